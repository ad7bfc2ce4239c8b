// The period report on the engine of DORVOS_TEST_ENGINE, over a small ledger written with set
// times: the grouping by day, week (from Monday) and month, the running total of all balances,
// the edges of the period (its last millisecond in, the next day out), an empty period, the
// prizes and cards in order, and the cards idle for 12 months as the period's last day saw them.
#include "enginedb.h"
#include "errors.h"

#include "data/movimentos.h"
#include "data/relatorio.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QtTest>

#include <memory>

using testsupport::EngineDatabase;
using testsupport::raisedNumber;

// Agrupamento is a QTest column type, so it must be registered as a metatype.
Q_DECLARE_METATYPE(data::Agrupamento)

class TstRelatorio : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;
    // Numbers the operation of each inserted movement as t1, t2 and so on. The ledger is written
    // once for the whole test case.
    int serial_ = 0;

    const data::Location &where() const { return db_->location(); }

    // Writes a movement straight into the table at a set time. The code is the card number times
    // 100, so card 1 is "100", which matches the cards addCard made. The description is a typed
    // Null string and saidas is 0 unless a prize is named, in which case saidas is 1.
    void move(const char *quando, const char *tipo, int cartao, qint64 diferenca, const QString &premio = {})
    {
        db_->exec(QStringLiteral("INSERT INTO movimentos (operação, quando, tipo, cartão, código, diferença,"
                                 " descrição, saidas) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("t%1").arg(++serial_), QString::fromLatin1(quando), QString::fromLatin1(tipo),
                   cartao, QString::number(cartao * 100), diferenca,
                   premio.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(premio),
                   premio.isEmpty() ? 0 : 1});
    }

    // One line per period: start date, end date, credited, redeemed and the balance at the
    // period's end.
    static QStringList periods(const data::Relatorio &r)
    {
        QStringList out;
        for (const data::PeriodoRelatorio &p : r.periodos)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(p.inicio.toString(Qt::ISODate), p.fim.toString(Qt::ISODate))
                       .arg(p.creditados)
                       .arg(p.resgatados)
                       .arg(p.saldo);
        return out;
    }

private slots:
    // No test clears this ledger. The upgrade tests change only indexes, so every test reads the
    // same movements.
    void initTestCase()
    {
        DORVOS_OPEN_DATABASE(db_);
        db_->clear();
        // Cards 1 and 2 move in the quarter; 3 moved last early in 2025; 4 never moved.
        for (int i = 1; i <= 4; ++i)
            db_->addCard(QString::number(i * 100), QStringLiteral("Cliente %1").arg(i), 0);
        // The three openings total 180, all before 2026.
        move("2025-01-10 09:00:00.000", "abertura", 1, 100);
        move("2025-01-10 09:00:00.000", "abertura", 2, 50);
        move("2025-01-10 09:00:00.000", "abertura", 3, 30);
        move("2026-01-05 00:00:00.000", "credito", 1, 10);          // a Monday
        move("2026-01-11 23:59:59.999", "credito", 2, 20);          // the Sunday after
        move("2026-01-12 08:00:00.000", "resgate", 1, -5, QStringLiteral("Caneca"));
        move("2026-02-01 12:00:00.000", "credito", 1, 7);
        move("2026-02-15 12:00:00.000", "resgate", 2, -15, QStringLiteral("Toalha"));
        move("2026-02-16 12:00:00.000", "resgate", 1, -4, QStringLiteral("Caneca"));
        move("2026-03-10 12:00:00.000", "alterado", 2, -2);         // in the balance, not a credit
        move("2026-03-31 23:59:59.999", "credito", 2, 3);
        move("2026-04-01 00:00:00.000", "credito", 1, 1000);        // the day after the quarter
    }
    void cleanupTestCase() { db_.reset(); }

    void groupsThePeriod_data()
    {
        QTest::addColumn<QDate>("de");
        QTest::addColumn<QDate>("ate");
        QTest::addColumn<data::Agrupamento>("por");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<qint64>("saldoInicial");

        // January: credits 10 + 20 = 30, redemptions 5, and 180 + 30 - 5 = 205. February: +7 and
        // -19 give 193. March: the -2 change and the +3 credit give 194, with only the 3 counted
        // as credited.
        QTest::newRow("months") << QDate(2026, 1, 1) << QDate(2026, 3, 31) << data::Agrupamento::Mes
                                << QStringList{"2026-01-01 2026-01-31 30 5 205", "2026-02-01 2026-02-28 7 19 193",
                                               "2026-03-01 2026-03-31 3 0 194"}
                                << qint64(180);
        // The period opens on 12 January at 180 + 10 + 20 = 210. The 16 February redemption of 4
        // falls after the end, so February closes at 205 + 7 - 15 = 197.
        QTest::newRow("months cut at both ends")
            << QDate(2026, 1, 12) << QDate(2026, 2, 15) << data::Agrupamento::Mes
            << QStringList{"2026-01-12 2026-01-31 0 5 205", "2026-02-01 2026-02-15 7 15 197"} << qint64(210);
        // 1 January 2026 is a Thursday, so the first week runs only to Sunday the 4th. The last
        // week is cut at the 20th. The credit at 23:59:59.999 on Sunday the 11th stays in the week
        // of the 5th.
        QTest::newRow("weeks from Monday")
            << QDate(2026, 1, 1) << QDate(2026, 1, 20) << data::Agrupamento::Semana
            << QStringList{"2026-01-01 2026-01-04 0 0 180", "2026-01-05 2026-01-11 30 0 210",
                           "2026-01-12 2026-01-18 0 5 205", "2026-01-19 2026-01-20 0 0 205"}
            << qint64(180);
        // The 11th opens at 180 + 10 = 190, and its 20 credit brings it to 210.
        QTest::newRow("days") << QDate(2026, 1, 11) << QDate(2026, 1, 12) << data::Agrupamento::Dia
                              << QStringList{"2026-01-11 2026-01-11 20 0 210", "2026-01-12 2026-01-12 0 5 205"}
                              << qint64(190);
        // The credit at the last millisecond of the 31st is inside the period. The period opens at
        // 194 - 3 = 191.
        QTest::newRow("last day to its last millisecond")
            << QDate(2026, 3, 31) << QDate(2026, 3, 31) << data::Agrupamento::Dia
            << QStringList{"2026-03-31 2026-03-31 3 0 194"} << qint64(191);
        // June has no movements, but its balance carries the 1000 credit of 1 April: 194 + 1000 =
        // 1194.
        QTest::newRow("empty month") << QDate(2026, 6, 1) << QDate(2026, 6, 30) << data::Agrupamento::Mes
                                     << QStringList{"2026-06-01 2026-06-30 0 0 1194"} << qint64(1194);
        // Before any movement every day still gets its own line, with zeros.
        QTest::newRow("before any movement") << QDate(2024, 1, 1) << QDate(2024, 1, 3) << data::Agrupamento::Dia
                                             << QStringList{"2024-01-01 2024-01-01 0 0 0", "2024-01-02 2024-01-02 0 0 0",
                                                            "2024-01-03 2024-01-03 0 0 0"}
                                             << qint64(0);
    }
    void groupsThePeriod()
    {
        QFETCH(QDate, de);
        QFETCH(QDate, ate);
        QFETCH(data::Agrupamento, por);
        QFETCH(QStringList, expected);
        QFETCH(qint64, saldoInicial);
        // Each row has at least one period, so back() always has a period to read.
        const data::Relatorio r = data::relatorio(where(), de, ate, por);
        QCOMPARE(periods(r), expected);
        QCOMPARE(r.saldoInicial, saldoInicial);
        qint64 creditados = 0, resgatados = 0;
        for (const data::PeriodoRelatorio &p : r.periodos) {
            creditados += p.creditados;
            resgatados += p.resgatados;
        }
        // The report's totals must equal the sums of its periods, and its final balance the last
        // period's balance.
        QCOMPARE(r.creditados, creditados);
        QCOMPARE(r.resgatados, resgatados);
        QCOMPARE(r.saldoFinal, r.periodos.back().saldo);
    }

    void prizesAndCardsMostFirst()
    {
        const data::Relatorio r = data::relatorio(where(), QDate(2026, 1, 1), QDate(2026, 3, 31), data::Agrupamento::Mes);
        QCOMPARE(r.premios.size(), 2u);
        // Caneca, with 2 redemptions totalling 5 + 4 = 9, comes before Toalha, with 1 redemption
        // of 15, though Toalha has more dorvos. Card 2 is credited 20 + 3 = 23, ahead of card 1
        // with 10 + 7 = 17. Cards 3 and 4 have no credits in the quarter and are left out.
        QCOMPARE(r.premios[0].descricao, QStringLiteral("Caneca"));
        QCOMPARE(r.premios[0].resgates, 2);
        QCOMPARE(r.premios[0].dorvos, 9);
        QCOMPARE(r.premios[1].descricao, QStringLiteral("Toalha"));
        QCOMPARE(r.premios[1].resgates, 1);
        QCOMPARE(r.premios[1].dorvos, 15);

        QCOMPARE(r.cartoes.size(), 2u);
        QCOMPARE(r.cartoes[0].codigo, QStringLiteral("200"));
        QCOMPARE(r.cartoes[0].nome, QStringLiteral("Cliente 2"));
        QCOMPARE(r.cartoes[0].creditados, 23);
        QCOMPARE(r.cartoes[0].creditos, 2);
        QCOMPARE(r.cartoes[1].codigo, QStringLiteral("100"));
        QCOMPARE(r.cartoes[1].creditados, 17);

        const data::Relatorio empty = data::relatorio(where(), QDate(2026, 6, 1), QDate(2026, 6, 30), data::Agrupamento::Mes);
        QVERIFY(empty.premios.empty());
        QVERIFY(empty.cartoes.empty());
        QCOMPARE(empty.creditados, 0);
        QCOMPARE(empty.resgatados, 0);
    }

    void idleCards_data()
    {
        QTest::addColumn<QDate>("ate");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QStringList>("expected"); // code and last day, oldest first
        // inactivosDesde is one year before ate plus one day. Idle cards are those whose last
        // movement up to ate is before that day; cards with no movement, shown as "-", come first
        // and the rest follow oldest first.
        QTest::newRow("quarter") << QDate(2026, 3, 31) << QDate(2025, 4, 1) << QStringList{"400 -", "300 2025-01-10"};
        // Card 3's last day, 2025-01-10, is exactly inactivosDesde, so the card is not idle.
        QTest::newRow("a year after the opening") << QDate(2026, 1, 9) << QDate(2025, 1, 10)
                                                  << QStringList{"400 -"};
        // Card 2's credit late on the next day is after the report: it does not count.
        QTest::newRow("a year and a day after") << QDate(2026, 1, 10) << QDate(2025, 1, 11)
                                                << QStringList{"400 -", "200 2025-01-10", "300 2025-01-10"};
        QTest::newRow("long after") << QDate(2028, 1, 1) << QDate(2027, 1, 2)
                                    << QStringList{"400 -", "300 2025-01-10", "200 2026-03-31", "100 2026-04-01"};
        // Cards whose movements all come later did not exist yet.
        QTest::newRow("before the cards") << QDate(2024, 6, 30) << QDate(2023, 7, 1) << QStringList{"400 -"};
    }
    void idleCards()
    {
        QFETCH(QDate, ate);
        QFETCH(QDate, desde);
        QFETCH(QStringList, expected);
        // A two-day report ending at ate is enough, because the idle list depends only on ate.
        const data::Relatorio r = data::relatorio(where(), ate.addDays(-1), ate, data::Agrupamento::Dia);
        QCOMPARE(r.inactivosDesde, desde);
        QStringList got;
        for (const data::CartaoInactivo &k : r.inactivos)
            got << k.codigo + QLatin1Char(' ') + (k.ultimo ? k.ultimo->toString(Qt::ISODate) : QStringLiteral("-"));
        QCOMPARE(got, expected);
    }

    void onlyTheTwentyMostCredited()
    {
        // A fresh database of its own, so the shared ledger keeps its figures.
        EngineDatabase db;
        DORVOS_REQUIRE_DATABASE(db);
        for (int i = 1; i <= 25; ++i) {
            // The code is the number padded to two digits, so 5 gives "905". Card i gets a credit
            // of i * 10 on day i % 9 + 1 of May.
            const int id = db.addCard(QStringLiteral("9%1").arg(i, 2, 10, QLatin1Char('0')), {}, 0);
            db.exec(QStringLiteral("INSERT INTO movimentos (operação, quando, tipo, cartão, código, diferença)"
                                   " VALUES (?, ?, 'credito', ?, ?, ?)"),
                    {QStringLiteral("c%1").arg(i), QStringLiteral("2026-05-0%1 10:00:00.000").arg(i % 9 + 1), id,
                     QStringLiteral("9%1").arg(i, 2, 10, QLatin1Char('0')), i * 10});
        }
        const data::Relatorio r = data::relatorio(db.location(), QDate(2026, 5, 1), QDate(2026, 5, 31), data::Agrupamento::Semana);
        // 25 cards have credits, but the list stops at kCartoesNoRelatorio. The largest credit,
        // 925 with 250, is first, and 906 with 60 is last.
        QCOMPARE(r.cartoes.size(), std::size_t(data::kCartoesNoRelatorio));
        QCOMPARE(r.cartoes.front().codigo, QStringLiteral("925"));
        QCOMPARE(r.cartoes.front().creditados, 250);
        QCOMPARE(r.cartoes.back().codigo, QStringLiteral("906"));
        // 10 * (1 + ... + 25) = 3250. The cards start at 0 and have no other movements, so the
        // final balance equals the credits.
        QCOMPARE(r.creditados, 3250);
        QCOMPARE(r.saldoFinal, 3250);
    }

    // A database made before an index of the report was added gets it from upgrade, and the
    // report reads the same figures with it.
    void upgradeAddsTheReportIndexes()
    {
        // SQLite lists its indexes in sqlite_master, while PostgreSQL's to_regclass returns Null
        // for a name that does not exist.
        const auto present = [&] {
            return db_->engine() == data::Engine::SQLite
                ? db_->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'movimentos_resgates'")).toInt() == 1
                : db_->scalar(QStringLiteral("SELECT to_regclass('movimentos_resgates') IS NOT NULL")).toBool();
        };
        db_->exec(QStringLiteral("DROP INDEX movimentos_resgates"));
        QVERIFY(!present());
        // The report still runs with the index gone, and this gives the figures to compare
        // against.
        const data::Relatorio without = data::relatorio(where(), QDate(2026, 1, 1), QDate(2026, 3, 31), data::Agrupamento::Mes);
        const data::Atualizacao a = data::atualizarBase(where());
        // The upgrade starts from the current schema version and still adds the missing index.
        QCOMPARE(a.de, data::kVersaoEsquema);
        QVERIFY(present());
        const data::Relatorio with = data::relatorio(where(), QDate(2026, 1, 1), QDate(2026, 3, 31), data::Agrupamento::Mes);
        QCOMPARE(with.premios.size(), without.premios.size());
        for (std::size_t i = 0; i < with.premios.size(); ++i) {
            QCOMPARE(with.premios[i].descricao, without.premios[i].descricao);
            QCOMPARE(with.premios[i].dorvos, without.premios[i].dorvos);
        }
    }

    // A database with the indexes of an earlier version gets the current ones from upgrade: two or
    // three indexes on cartão where one serves (each cost a credit a page of its own), and on
    // SQLite the day index ordered by amount (every new movement was inserted among the day's others).
    void upgradeReplacesOlderIndexes()
    {
        const bool sqlite = db_->engine() == data::Engine::SQLite;
        const auto has = [&](const char *name) {
            return sqlite ? db_->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                        {QString::fromUtf8(name)})
                                    .toInt()
                    == 1
                          : db_->scalar(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {QString::fromUtf8(name)}).toBool();
        };
        const data::Relatorio before = data::relatorio(where(), QDate(2026, 1, 1), QDate(2026, 3, 31), data::Agrupamento::Dia);
        QVERIFY(before.creditados > 0 && before.resgatados > 0);
        // The check's result before the index change, compared with the result after the upgrade.
        const data::Verificacao checked = data::verificar(where());
        // Replaces the current card index with two older ones that the upgrade must remove.
        db_->exec(QStringLiteral("DROP INDEX movimentos_por_cartão"));
        db_->exec(QStringLiteral("CREATE INDEX movimentos_cartão ON movimentos (cartão, diferença)"));
        db_->exec(QStringLiteral("CREATE INDEX movimentos_cartão_quando ON movimentos (cartão, quando)"));
        std::vector<const char *> gone{"movimentos_cartão", "movimentos_cartão_quando"};
        // On SQLite the older indexes also include a partial credit index and the day index
        // ordered by amount in place of movimentos_dias.
        if (sqlite) {
            db_->exec(QStringLiteral("CREATE INDEX movimentos_créditos ON movimentos (cartão, quando, diferença, tipo)"
                                     " WHERE tipo = 'credito'"));
            db_->exec(QStringLiteral("DROP INDEX movimentos_dias"));
            db_->exec(QStringLiteral("CREATE INDEX movimentos_dia ON movimentos (substr(quando, 1, 10), tipo, diferença, quando)"));
            gone.insert(gone.end(), {"movimentos_créditos", "movimentos_dia"});
        }
        // indices reports that the upgrade changed the indexes.
        QVERIFY(data::atualizarBase(where()).indices);
        for (const char *name : gone)
            QVERIFY2(!has(name), name);
        QVERIFY(has("movimentos_por_cartão"));
        // movimentos_dias is checked only on SQLite, since only SQLite had it dropped above.
        QVERIFY(!sqlite || has("movimentos_dias"));
        const data::Relatorio after = data::relatorio(where(), QDate(2026, 1, 1), QDate(2026, 3, 31), data::Agrupamento::Dia);
        // The periods, cards and idle cards read the same with the new indexes as with the old
        // ones.
        QCOMPARE(after.periodos.size(), before.periodos.size());
        for (std::size_t i = 0; i < after.periodos.size(); ++i) {
            QCOMPARE(after.periodos[i].creditados, before.periodos[i].creditados);
            QCOMPARE(after.periodos[i].resgatados, before.periodos[i].resgatados);
        }
        QCOMPARE(after.cartoes.size(), before.cartoes.size());
        for (std::size_t i = 0; i < after.cartoes.size(); ++i) {
            QCOMPARE(after.cartoes[i].codigo, before.cartoes[i].codigo);
            QCOMPARE(after.cartoes[i].creditados, before.cartoes[i].creditados);
        }
        QCOMPARE(after.inactivos.size(), before.inactivos.size());
        // verify sums along the card index too
        const data::Verificacao again = data::verificar(where());
        QCOMPARE(again.cartoesErrados.size(), checked.cartoesErrados.size());
        for (std::size_t i = 0; i < again.cartoesErrados.size(); ++i)
            QCOMPARE(again.cartoesErrados[i].soma, checked.cartoesErrados[i].soma);
    }

    void refusesAnInvertedPeriod()
    {
        // A start after the end, or a start that is not a valid date, raises InvalidCall.
        QCOMPARE(raisedNumber([&] { data::relatorio(where(), QDate(2026, 2, 1), QDate(2026, 1, 31), data::Agrupamento::Dia); }),
                 rt::InvalidCall);
        QCOMPARE(raisedNumber([&] { data::relatorio(where(), QDate(), QDate(2026, 1, 31), data::Agrupamento::Dia); }),
                 rt::InvalidCall);
    }
};

QTEST_GUILESS_MAIN(TstRelatorio)
#include "tst_relatorio.moc"
