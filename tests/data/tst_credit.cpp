// Crediting a sale to a card, on the engine of DORVOS_TEST_ENGINE.
#include "enginedb.h"
#include "errors.h"

#include "data/cartoes.h"
#include "data/movimentos.h"
#include "data/connection.h"
#include "platform/runtime.h"

#include <QProcess>
#include <QtTest>

#include <memory>

using testsupport::EngineDatabase;
using testsupport::raisedNumber;

namespace {
const QVariant kNull;
} // namespace

class TstCredit : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    void init() { db_->clear(); }
    void cleanupTestCase() { db_.reset(); }

    void credit_data()
    {
        QTest::addColumn<QVariant>("storedName");
        QTest::addColumn<QVariant>("storedDorvos");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<int>("sale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dorvos");
        QTest::newRow("stored name wins") << QVariant("Ana Conceição") << QVariant(1000) << "Outro" << 150 << "Ana Conceição" << 1150;
        QTest::newRow("stored name kept as stored") << QVariant(" Rui ") << QVariant(5) << "Outro" << 1 << " Rui " << 6;
        QTest::newRow("null name takes the typed one") << kNull << QVariant(0) << "João Gonçalves" << 10 << "João Gonçalves" << 10;
        QTest::newRow("empty name takes the typed one") << QVariant("") << QVariant(7) << "Inês" << 3 << "Inês" << 10;
        QTest::newRow("spaces count as blank") << QVariant("   ") << QVariant(7) << "Inês" << 3 << "Inês" << 10;
        QTest::newRow("blank name, nothing typed") << kNull << QVariant(0) << "" << 20 << "" << 20;
        QTest::newRow("null balance counts as 0") << QVariant("Ana") << kNull << "" << 150 << "Ana" << 150;
        QTest::newRow("sale of 0") << QVariant("Ana") << QVariant(42) << "" << 0 << "Ana" << 42;
        QTest::newRow("balance ends at 0") << QVariant("Ana") << QVariant(50) << "" << -50 << "Ana" << 0;
        QTest::newRow("up to the largest balance") << QVariant("Ana") << QVariant(2147483600) << "" << 47 << "Ana" << 2147483647;
        QTest::newRow("down to the smallest balance") << QVariant("Ana") << QVariant(-2147483600) << "" << -48 << "Ana" << int(-2147483648LL);
    }
    void credit()
    {
        QFETCH(QVariant, storedName);
        QFETCH(QVariant, storedDorvos);
        QFETCH(QString, typedName);
        QFETCH(int, sale);
        QFETCH(QString, name);
        QFETCH(int, dorvos);
        db_->addCard(QStringLiteral("100001"), QStringLiteral("Outra pessoa"), 500);
        const int id = db_->addCard(QStringLiteral("100002"), storedName, storedDorvos);
        db_->addCard(QStringLiteral("100003"), kNull, 0);

        const data::Credito c = data::creditarCartao(db_->location(), QStringLiteral("100002"), sale, typedName, data::novaOperacao());
        QVERIFY(c.encontrado);
        QCOMPARE(c.dorvos, dorvos);
        QCOMPARE(c.nome, name);

        const auto row = db_->card(id);
        QCOMPARE(row->dorvos.toInt(), dorvos);
        QCOMPARE(row->nome.toString(), name);
        QCOMPARE(row->codigo.toString(), QStringLiteral("100002"));
        // Neighbours untouched.
        QCOMPARE(db_->card(id - 1)->dorvos.toInt(), 500);
        QVERIFY(db_->card(id + 1)->nome.isNull());
        QCOMPARE(db_->card(id + 1)->dorvos.toInt(), 0);
    }

    void codesAreOrdinaryText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("apostrophe") << "O'Neil 12" << "O'Neil 12" << true;
        QTest::newRow("quote injection finds nothing") << "100001" << "' OR ''='" << false;
        QTest::newRow("percent is not a wildcard") << "100001" << "1000%" << false;
        QTest::newRow("leading zeros matter") << "0123" << "123" << false;
        QTest::newRow("trailing space matters") << "123" << "123 " << false;
        QTest::newRow("accented code") << "Çé-7" << "Çé-7" << true;
    }
    void codesAreOrdinaryText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        const int id = db_->addCard(stored, QStringLiteral("Ana"), 10);
        const data::Credito c = data::creditarCartao(db_->location(), typed, 5, QStringLiteral("X"), data::novaOperacao());
        QCOMPARE(c.encontrado, found);
        QCOMPARE(db_->card(id)->dorvos.toInt(), found ? 15 : 10);
        QCOMPARE(db_->cards().size(), 1);
    }

    void notFoundWritesNothing()
    {
        db_->addCard(QStringLiteral("100001"), kNull, 0);
        db_->addCard(QStringLiteral("100002"), QStringLiteral("Ana"), 30);
        const auto before = db_->cards();
        const data::Credito c = data::creditarCartao(db_->location(), QStringLiteral("999999"), 150, QStringLiteral("Rui"), data::novaOperacao());
        QVERIFY(!c.encontrado);
        QCOMPARE(c.dorvos, 0);
        QVERIFY(c.nome.isEmpty());
        const auto after = db_->cards();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            QCOMPARE(after[i].nome, before[i].nome);
            QCOMPARE(after[i].dorvos, before[i].dorvos);
        }
    }

    void overflowRaises6AndWritesNothing_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("sale");
        QTest::newRow("above 32 bits") << 2147483600 << 48;
        QTest::newRow("far above") << 2147483647 << 2147483647;
        QTest::newRow("below 32 bits") << -2147483600 << -49;
    }
    void overflowRaises6AndWritesNothing()
    {
        QFETCH(int, stored);
        QFETCH(int, sale);
        const int id = db_->addCard(QStringLiteral("100001"), kNull, stored);
        QCOMPARE(raisedNumber([&] { data::creditarCartao(db_->location(), QStringLiteral("100001"), sale, QStringLiteral("Rui"), data::novaOperacao()); }),
                 6);
        const auto row = db_->card(id);
        QCOMPARE(row->dorvos.toInt(), stored);
        QVERIFY2(row->nome.isNull(), "the name is not stored either");
    }

    void firstOfDuplicateCodes()
    {
        const int first = db_->addCard(QStringLiteral("100001"), kNull, 10);
        const int other = db_->addCard(QStringLiteral("100002"), kNull, 20);
        const int second = db_->addCard(QStringLiteral("100001"), kNull, 30);
        // The stored name tells which card was credited.
        db_->exec(QStringLiteral("UPDATE cartões SET Nome = 'x' WHERE ID = ?"), {first});
        const data::Credito c = data::creditarCartao(db_->location(), QStringLiteral("100001"), 5, QStringLiteral("Rui"), data::novaOperacao());
        QCOMPARE(c.dorvos, 15);
        QCOMPARE(c.nome, QStringLiteral("x"));
        QCOMPARE(db_->card(first)->dorvos.toInt(), 15);
        QCOMPARE(db_->card(other)->dorvos.toInt(), 20);
        QCOMPARE(db_->card(second)->dorvos.toInt(), 30);
    }

    void lookupUsesTheIndex()
    {
        // Enough distinct codes for the planner to prefer the index on PostgreSQL too.
        data::Connection c(db_->location());
        if (c.engine() == data::Engine::SQLite) {
            c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                  "INSERT INTO cartões (Código, Dorvos) SELECT printf('%06d', i), 0 FROM n"));
            c.exec(QStringLiteral("ANALYZE"));
            const auto plan = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + data::sqlPrimeiroCartao())
                                  .bind(QStringLiteral("000042"))
                                  .exec()
                                  .rows();
            QStringList details;
            for (const auto &row : plan)
                details << row.last().toString();
            const QString text = details.join(QLatin1Char('|'));
            QVERIFY2(text.contains(QStringLiteral("USING COVERING INDEX cartões_código")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("SCAN")) && !text.contains(QLatin1String("TEMP B-TREE")), qPrintable(text));
        } else {
            c.exec(QStringLiteral("INSERT INTO cartões (Código, Dorvos) SELECT lpad(i::text, 6, '0'), 0 "
                                  "FROM generate_series(1, 5000) AS i"));
            c.exec(QStringLiteral("ANALYZE cartões"));
            // EXPLAIN cannot be prepared: the code goes in as a literal here.
            QString sql = data::sqlPrimeiroCartao();
            sql.replace(QLatin1Char('?'), QLatin1String("'000042'"));
            const auto plan = c.query(QStringLiteral("EXPLAIN ") + sql).exec().rows();
            QStringList lines;
            for (const auto &row : plan)
                lines << row.first().toString();
            const QString text = lines.join(QLatin1Char('\n'));
            QVERIFY2(text.contains(QStringLiteral("cartões_código")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("Seq Scan")), qPrintable(text));
        }
    }

    void concurrentCreditsAllCount()
    {
        // Several workstations crediting the same card at once: no credit is lost or doubled.
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 1000);
        db_->addCard(QStringLiteral("100002"), QStringLiteral("Rui"), 0);
        const int workers = 4, times = 200;
        const QString engine = db_->engine() == data::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
        const QString where = db_->engine() == data::Engine::SQLite ? db_->location().path : db_->location().url;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < workers; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(DORVOS_CREDIT_WORKER), {engine, where, QStringLiteral("100001"), QString::number(times)});
            processes.push_back(std::move(p));
        }
        int retries = 0;
        for (auto &p : processes) {
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            retries += p->readAllStandardOutput().trimmed().toInt();
        }
        qInfo("%d lock conflicts answered by retrying", retries);
        QCOMPARE(db_->card(id)->dorvos.toInt(), 1000 + workers * times);
        QCOMPARE(db_->card(id + 1)->dorvos.toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstCredit)
#include "tst_credit.moc"
