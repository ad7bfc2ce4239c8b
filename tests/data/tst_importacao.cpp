// Cards and prizes imported from CSV files as spreadsheets and export tools write them.
#include "enginedb.h"

#include "data/connection.h"
#include "data/importacao.h"
#include "data/movimentos.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QFile>
#include <QtTest>

using testsupport::EngineDatabase;

Q_DECLARE_METATYPE(data::Importar)

class TstImportacao : public QObject {
    Q_OBJECT

    std::unique_ptr<EngineDatabase> db_;

    // Writes the bytes to entrada.csv in the database's folder and truncates it, so each call
    // replaces the file the last call wrote. An empty path comes back when the file cannot be
    // opened. manyLines depends on this file name, because each movement's note names it.
    QString write(const QByteArray &bytes)
    {
        const QString path = db_->folder() + QStringLiteral("/entrada.csv");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(bytes);
        return path;
    }
    // True when data::verificar finds no card or prize whose stored values disagree with its
    // movements. Every test that applies an import checks this.
    bool reconciles() { return data::verificar(db_->location()).certo(); }

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    void init()
    {
        // Each test starts from an empty database, so the counts in report() (two rows, a known
        // movement total) hold whatever ran before.
        db_->clear();
        db_->exec(QStringLiteral("DELETE FROM movimentos WHERE 1 = 0")); // the ledger only grows
        // One card and one prize already there, with their opening movements.
        data::inTransaction(db_->location(), [](data::Connection &c) {
            // The card and prize are inserted by plain SQL, which writes no movement.
            // registarAberturas then gives them their opening movements, so reconciliation holds
            // before any import.
            c.exec(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) VALUES ('100001', 'Ana', 50)"));
            c.exec(QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) VALUES ('Caneca', 1500, 3)"));
            // Inside inTransaction, the two rows and their openings are committed together or not
            // at all.
            data::registarAberturas(c);
        });
    }

    // Each dialect and each rejection, as a report: lines read, new, existing, rejected lines.
    void report_data()
    {
        QTest::addColumn<data::Importar>("kind");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("fresh");
        QTest::addColumn<int>("existing");
        QTest::addColumn<QStringList>("rejected"); // "line: part of the reason"
        QTest::addColumn<QString>("name");         // the name of card 200001 once applied (cards)

        const auto cards = data::Importar::Cartoes;
        const auto prizes = data::Importar::Premios;
        // Card 100001 is already there from init(), so of the two data lines one is new and one is
        // existing. The heading line is not counted in the total.
        QTest::newRow("comma, LF, UTF-8")
            << cards << QByteArray("code,name,dorvos\n200001,Rui Sá,10\n100001,Ana,50\n") << "UTF-8" << "," << 2 << 1 << 1
            << QStringList{} << "Rui Sá";
        // The three leading bytes are the UTF-8 byte order mark, and the report must name the
        // encoding "UTF-8 com BOM". Columns are matched by heading, in Portuguese or English, not
        // by position, so Dorvos first still works.
        QTest::newRow("semicolon, CR LF, BOM, Portuguese headings in another order")
            << cards << QByteArray("\xEF\xBB\xBF" "Dorvos;Código;Nome\r\n10;200001;Rui Sá\r\n") << "UTF-8 com BOM" << ";" << 1
            << 1 << 0 << QStringList{} << "Rui Sá";
        // These bytes are not valid UTF-8. The report must name Windows-1252 and decode the name
        // as "João Gonçalves".
        QTest::newRow("Windows-1252")
            << cards << QByteArray("C\xF3" "digo;Nome;Dorvos\r\n200001;Jo\xE3o Gon\xE7" "alves;7\r\n") << "Windows-1252" << ";"
            << 1 << 1 << 0 << QStringList{} << "João Gonçalves";
        // The first record spans two physical lines, yet lines is 2, so a CR LF inside quotes does
        // not end a record. The expected name shows the doubled quotes become one quote, the comma
        // stays, and the quoted CR LF arrives as a bare LF.
        QTest::newRow("quotes: separator, doubled quotes and a line break inside")
            << cards << QByteArray("code,name,dorvos\r\n\"200001\",\"Rui \"\"o Ruço\"\", Lda\r\nfiliais\",\"10\"\r\n200002,x,1\r\n")
            << "UTF-8" << "," << 2 << 2 << 0 << QStringList{} << "Rui \"o Ruço\", Lda\nfiliais";
        // ID and Notas are not card columns and are ignored. ";;;;" and the empty line are not
        // counted, so lines is 1. " 200001 " and " Rui " lose their spaces.
        QTest::newRow("unknown columns ignored, blank rows skipped, spaces trimmed")
            << cards << QByteArray("ID;Código;Nome;Dorvos;Notas\n1; 200001 ; Rui ; 10 ;x\n;;;;\n\n") << "UTF-8" << ";" << 1 << 1
            << 0 << QStringList{} << "Rui";
        QTest::newRow("rejections")
            << cards
            << QByteArray("code,name,dorvos\n"
                          ",sem código,1\n"          // 2
                          "200001,a,doze\n"          // 3
                          "200002,b,2147483648\n"    // 4
                          "200003,c,12.5\n"          // 5
                          "12345678901234,d,1\n"     // 6
                          "200004,e,\n"              // 7
                          "200005,f,1,extra\n"       // 8
                          "200006,g,1\n"             // 9
                          "200006,h,2\n"             // 10
                          "200007,i,-2147483648\n"   // 11
                          "200008,\"j,3\n")          // 12: never closed
            << "UTF-8" << "," << 11 << 2 << 0
            << QStringList{"2:falta o código", "3:doze", "4:2147483648", "5:12.5", "6:14 caracteres", "7:falta o valor",
                           "8:campos", "10:repetido (já na linha 9)", "12:aspas"}
            << QString();
        QTest::newRow("prizes, export headings")
            << prizes << QByteArray("Descrição;Dorvos;Total de saídas\r\nCaneca;1500;3\r\nToalha;6000;\r\n;5;1\r\nBola;x;1\r\n")
            << "UTF-8" << ";" << 4 << 1 << 1 << QStringList{"4:falta a descrição", "5:\"x\""} << QString();
    }
    void report()
    {
        QFETCH(data::Importar, kind);
        QFETCH(QByteArray, csv);
        QFETCH(QString, encoding);
        QFETCH(QString, separator);
        QFETCH(int, lines);
        QFETCH(int, fresh);
        QFETCH(int, existing);
        QFETCH(QStringList, rejected);
        QFETCH(QString, name);
        const QString file = write(csv);
        // The movement count is taken before the report, so a report that wrote anything would
        // show a difference below.
        const qint64 moves = db_->scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toLongLong();

        // The first flag decides whether the import is applied and the second whether existing
        // rows are changed (see update()). Here it is report only.
        const data::Importacao r = data::importar(db_->location(), kind, file, false, false);
        QCOMPARE(r.codificacao, encoding);
        QCOMPARE(QString(r.separador), separator);
        QCOMPARE(r.linhas, lines);
        QCOMPARE(r.novos, fresh);
        QCOMPARE(r.existentes, existing);
        QCOMPARE(int(r.rejeitadas.size()), int(rejected.size()));
        for (std::size_t i = 0; i < r.rejeitadas.size(); ++i) {
            const QString expected = rejected[qsizetype(i)];
            QCOMPARE(r.rejeitadas[i].linha, expected.section(QLatin1Char(':'), 0, 0).toLongLong());
            QVERIFY2(r.rejeitadas[i].motivo.contains(expected.section(QLatin1Char(':'), 1)), qPrintable(r.rejeitadas[i].motivo));
        }
        QVERIFY(!r.aplicada);
        // The report writes nothing.
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toLongLong(), moves);
        // The row total from init() is 2 (one card, one prize), and a report must leave it there.
        QCOMPARE(db_->cards().size() + db_->prizes().size(), 2);

        // Applied: all or nothing.
        const data::Importacao a = data::importar(db_->location(), kind, file, true, false);
        // One rejected line is enough to refuse the whole file, so only the rows with an empty
        // rejection list are applied.
        QCOMPARE(a.aplicada, rejected.isEmpty());
        if (!a.aplicada) {
            QCOMPARE(db_->cards().size() + db_->prizes().size(), 2);
            return;
        }
        // Only new rows are added. Lines matching existing codes or descriptions add nothing
        // without the update flag.
        QCOMPARE(db_->cards().size() + db_->prizes().size(), 2 + fresh);
        if (!name.isEmpty())
            QCOMPARE(db_->scalar(QStringLiteral("SELECT Nome FROM cartões WHERE Código = '200001'")).toString(), name);
        // Every imported row must have received a movement matching its values.
        QVERIFY(reconciles());
        // The same file again creates nothing.
        const qint64 after = db_->scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toLongLong();
        // After the first apply every line matches an existing row, so a second apply must report
        // no new rows and write no movement.
        const data::Importacao again = data::importar(db_->location(), kind, file, true, false);
        QCOMPARE(again.novos, 0);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toLongLong(), after);
    }

    // --update replaces balance and name (a prize's cost and stock-outs) with a movement each;
    // unchanged lines and a second run write nothing.
    void update()
    {
        // Card 100001 goes from 50 to 80 and from Ana to Ana Maria. 200001 is new, giving one new
        // row and one changed row.
        const QString cards = write("code,name,dorvos\n100001,Ana Maria,80\n200001,Rui,5\n");
        data::Importacao r = data::importar(db_->location(), data::Importar::Cartoes, cards, true, true);
        QVERIFY(r.aplicada);
        QCOMPARE(r.novos, 1);
        QCOMPARE(r.alterados, 1);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = '100001'")).toInt(), 80);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT Nome FROM cartões WHERE Código = '100001'")).toString(), QStringLiteral("Ana Maria"));
        const auto h = data::historicoDoCodigo(db_->location(), QStringLiteral("100001"));
        // The two movements are the opening written in init() and the import's change.
        QCOMPARE(h.movimentos.size(), std::size_t(2));
        QCOMPARE(h.movimentos.back().tipo, QString::fromLatin1(data::tipo::Importado));
        // The change movement records the balance before (50) and the difference 80 − 50 = 30.
        QCOMPARE(h.movimentos.back().antes, std::optional<qint32>(50));
        QCOMPARE(h.movimentos.back().diferenca, 30);
        QVERIFY(reconciles());
        const qint64 moves = db_->scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toLongLong();
        r = data::importar(db_->location(), data::Importar::Cartoes, cards, true, true);
        // The rerun finds every line equal to what is stored, so no counter moves and no movement
        // is written.
        QCOMPARE(r.novos + r.alterados + r.diferentes, 0);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toLongLong(), moves);

        // Without a name column the names stay.
        r = data::importar(db_->location(), data::Importar::Cartoes, write("code;dorvos\n100001;90\n"), true, true);
        // Only the balance changes (80 to 90), which still counts as one changed row.
        QCOMPARE(r.alterados, 1);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT Nome FROM cartões WHERE Código = '100001'")).toString(), QStringLiteral("Ana Maria"));

        // Caneca's cost goes from 1500 to 1600 and its stock-outs from 3 to 10.
        r = data::importar(db_->location(), data::Importar::Premios, write("description,dorvos,stock-outs\nCaneca,1600,10\n"), true, true);
        QCOMPARE(r.alterados, 1);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT saidas FROM prémios WHERE descrição = 'Caneca'")).toInt(), 10);
        QVERIFY(reconciles());
    }

    // More lines than one statement writes: every card keeps the id of its place in the file and
    // its movement names its own line, whatever the order of the codes.
    void manyLines()
    {
        QByteArray csv("code;name;dorvos\n");
        const int n = 150;
        // Line i holds code 9000 − i, so codes fall from 8999 to 8850 while the file order rises.
        // Each name carries a backslash, braces, a comma and doubled quotes, and the balance is
        // 3·i.
        for (int i = 1; i <= n; ++i) // codes in descending order
            csv += QByteArray::number(9000 - i) + ";\"Cliente " + QByteArray::number(i) + " \\ {a,b} \"\"q\"\"\";"
                   + QByteArray::number(i * 3) + "\n";
        const data::Importacao r = data::importar(db_->location(), data::Importar::Cartoes, write(csv), true, false);
        QVERIFY(r.aplicada);
        QCOMPARE(r.novos, n);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM movimentos m JOIN cartões t ON t.ID = m.cartão"
                                            " WHERE m.tipo = 'importado' AND m.código = t.Código AND m.depois = t.Dorvos"
                                            " AND m.diferença = t.Dorvos AND t.Dorvos = 3 * (9000 - CAST(t.Código AS INTEGER))"
                                            " AND m.nota = 'entrada.csv, linha ' || (9001 - CAST(t.Código AS INTEGER))"))
                     .toInt(),
                 n);
        // Counts pairs of imported cards where the lower ID has the lower code. Since codes
        // descend in the file, any such pair means rows were not given IDs in file order. The LIKE
        // '8%' filter leaves out card 100001.
        QCOMPARE(db_->scalar(QStringLiteral("SELECT count(*) FROM cartões a JOIN cartões b ON a.ID < b.ID"
                                            " WHERE a.Código < b.Código AND a.Código LIKE '8%' AND b.Código LIKE '8%'"))
                     .toInt(),
                 0);
        QCOMPARE(db_->scalar(QStringLiteral("SELECT Nome FROM cartões WHERE Código = '8999'")).toString(),
                 QStringLiteral("Cliente 1 \\ {a,b} \"q\""));
        QVERIFY(reconciles());
    }

    void wrongFiles_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("says");
        // These faults concern the whole file, not single lines, so they end the import with an
        // error instead of a rejection list.
        QTest::newRow("empty") << QByteArray() << "vazio";
        QTest::newRow("no code heading") << QByteArray("nome,dorvos\nAna,1\n") << "primeira linha";
        // "code" and "código" both name the code column (compare the first two rows of
        // report_data), so the heading names it twice.
        QTest::newRow("a column twice") << QByteArray("code,código,dorvos\n1,1,1\n") << "duas vezes";
    }
    void wrongFiles()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, says);
        try {
            // Reaching the next line means importar returned without throwing.
            data::importar(db_->location(), data::Importar::Cartoes, write(csv), true, false);
            QFAIL("no error raised");
        } catch (const rt::RuntimeError &e) {
            QVERIFY2(e.description().contains(says), qPrintable(e.description()));
        }
        // Only card 100001 from init() remains, so a refused file must add no card.
        QCOMPARE(db_->cards().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstImportacao)
#include "tst_importacao.moc"
