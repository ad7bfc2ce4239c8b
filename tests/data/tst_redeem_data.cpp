// The counter's prize list and the redemption of a prize, on the engine of DORVOS_TEST_ENGINE.
#include "enginedb.h"
#include "errors.h"

#include "data/premios.h"
#include "data/movimentos.h"
#include "platform/runtime.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using testsupport::EngineDatabase;
using testsupport::raisedNumber;
using Resultado = data::Desconto::Resultado;

// Resultado is a QTest column type, so it must be registered as a metatype.
Q_DECLARE_METATYPE(Resultado)

namespace {
// A default QVariant, stored as Null for names, balances and redemption counts.
const QVariant kNull;
} // namespace

class TstRedeemData : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;

    // Gives each redemption a fresh operation from novaOperacao.
    data::Desconto descontar(const QString &codigo, qint32 custo, const QString &descricao)
    {
        return data::descontarPremio(db_->location(), codigo, custo, descricao, data::novaOperacao());
    }
    // The prize's redemption count, which a counted redemption raises by one.
    QVariant saidas(int prizeId) const { return db_->scalar(QStringLiteral("SELECT saidas FROM prémios WHERE Id = ?"), {prizeId}); }

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    // Each test starts with no cards and no prizes.
    void init() { db_->clear(); }
    void cleanupTestCase() { db_.reset(); }

    void prizeList()
    {
        QVERIFY(data::listarPremios(db_->location()).isEmpty());
        db_->addPrize(QStringLiteral("Toalha"), 300);
        db_->addPrize(QStringLiteral("Bicicleta"), 40000);
        db_->addPrize(QStringLiteral("Caneca d'Ouro"), 0);
        db_->addPrize(QStringLiteral("Bicicleta"), 12345); // equal descriptions: both, in Id order
        db_->addPrize(QStringLiteral("bicicleta"), 5);     // byte order: lower case after upper
        db_->addPrize(QString(), kNull);
        // The prize added with an empty description gets a real Null, so the list has to place a
        // Null description.
        db_->exec(QStringLiteral("UPDATE prémios SET descrição = NULL WHERE descrição = ''"));
        const QList<data::Premio> premios = data::listarPremios(db_->location());
        QStringList got;
        for (const data::Premio &p : premios)
            got << QStringLiteral("%1=%2").arg(p.descricao).arg(p.dorvos);
        // The Null description comes first, shown as empty text, and its Null cost reads as 0.
        // Upper case sorts before lower case. The two equal "Bicicleta" entries keep the order
        // they were added in.
        QCOMPARE(got, (QStringList{"=0", "Bicicleta=40000", "Bicicleta=12345", "Caneca d'Ouro=0", "Toalha=300",
                                   "bicicleta=5"}));
    }

    void redeem_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("cost");
        QTest::addColumn<Resultado>("resultado");
        QTest::addColumn<QVariant>("after");
        // A debit happens only when the balance less the cost is 0 or more. 500 - 500 = 0 passes,
        // while 499 - 500 = -1 is refused and the balance stays at 499.
        QTest::newRow("down to exactly 0") << QVariant(500) << 500 << Resultado::Descontado << QVariant(0);
        QTest::newRow("one dorvo short") << QVariant(499) << 500 << Resultado::Recusado << QVariant(499);
        QTest::newRow("more than enough") << QVariant(1000) << 150 << Resultado::Descontado << QVariant(850);
        // 52000 - 40000 = 12000; neither the cost nor the balance fits in 16 bits.
        QTest::newRow("a cost above 16 bits") << QVariant(52000) << 40000 << Resultado::Descontado << QVariant(12000);
        QTest::newRow("free prize on an empty card") << QVariant(0) << 0 << Resultado::Descontado << QVariant(0);
        // Null minus the cost is Null, never 0 or more: even a free prize is refused.
        QTest::newRow("null balance") << kNull << 500 << Resultado::Recusado << kNull;
        QTest::newRow("null balance, free prize") << kNull << 0 << Resultado::Recusado << kNull;
        // -5 - 0 = -5 is below 0, so even a free prize is refused.
        QTest::newRow("negative balance, free prize") << QVariant(-5) << 0 << Resultado::Recusado << QVariant(-5);
    }
    void redeem()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, cost);
        QFETCH(Resultado, resultado);
        QFETCH(QVariant, after);
        // A second card and a second prize, each with its own values, show that only the chosen
        // card and prize change.
        const int before = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 9000);
        const int id = db_->addCard(QStringLiteral("100002"), kNull, stored);
        // The third argument is the prize's starting redemption count.
        const int other = db_->addPrize(QStringLiteral("Bicicleta"), 40000, 3);
        const int prize = db_->addPrize(QStringLiteral("Toalha"), cost, 7);

        const data::Desconto d = descontar(QStringLiteral("100002"), cost, QStringLiteral("Toalha"));
        QCOMPARE(d.resultado, resultado);
        const bool debited = resultado == Resultado::Descontado;
        // A prize with the chosen description exists, so the prize is counted exactly when the
        // card pays.
        QCOMPARE(d.premioContado, debited);
        if (debited)
            QCOMPARE(d.dorvos, after.toInt());
        const QVariant now = db_->card(id)->dorvos;
        QCOMPARE(now.isNull(), after.isNull());
        if (!after.isNull())
            QCOMPARE(now.toInt(), after.toInt());
        // The count goes from 7 to 8 only on a debit.
        QCOMPARE(saidas(prize).toInt(), debited ? 8 : 7);
        QCOMPARE(saidas(other).toInt(), 3);
        QCOMPARE(db_->card(before)->dorvos.toInt(), 9000);
    }

    void noCardWritesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        // An unknown code finds no card and writes nothing. The quote row shows the code is
        // matched as a value, not as query text, and the zero row shows that "0100001" is not
        // "100001".
        QTest::newRow("unknown code") << "999999";
        QTest::newRow("empty code") << "";
        QTest::newRow("quote injection") << "' OR ''='";
        QTest::newRow("leading zeros matter") << "0100001";
    }
    void noCardWritesNothing()
    {
        QFETCH(QString, typed);
        const int id = db_->addCard(QStringLiteral("100001"), kNull, 800);
        const int prize = db_->addPrize(QStringLiteral("Toalha"), 300);
        const data::Desconto d = descontar(typed, 300, QStringLiteral("Toalha"));
        QCOMPARE(d.resultado, Resultado::CartaoInexistente);
        QVERIFY(!d.premioContado);
        QCOMPARE(db_->card(id)->dorvos.toInt(), 800);
        QCOMPARE(saidas(prize).toInt(), 0);
    }

    void prizeCounted_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("counted");
        // The prize is counted only when its description matches exactly. Case and trailing spaces
        // count, and a description missing from the catalogue still debits the card.
        QTest::newRow("apostrophe") << "Caneca d'Ouro" << true;
        QTest::newRow("deleted meanwhile") << "Guarda-chuva" << false;
        QTest::newRow("case matters") << "caneca d'ouro" << false;
        QTest::newRow("trailing space matters") << "Caneca d'Ouro " << false;
        QTest::newRow("nothing chosen") << "" << false;
    }
    void prizeCounted()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, counted);
        const int id = db_->addCard(QStringLiteral("100001"), kNull, 800);
        const int prize = db_->addPrize(QStringLiteral("Caneca d'Ouro"), 300);
        // A prize not in the catalogue any more still costs the card its dorvos.
        const data::Desconto d = descontar(QStringLiteral("100001"), 300, chosen);
        QCOMPARE(d.resultado, Resultado::Descontado);
        QCOMPARE(d.dorvos, 500);
        QCOMPARE(d.premioContado, counted);
        QCOMPARE(db_->card(id)->dorvos.toInt(), 500);
        QCOMPARE(saidas(prize).toInt(), counted ? 1 : 0);
    }

    void firstOfDuplicates()
    {
        // Two cards share one code. The one added first pays, and the one added second keeps its
        // 900.
        const int first = db_->addCard(QStringLiteral("100001"), kNull, 100);
        const int second = db_->addCard(QStringLiteral("100001"), kNull, 900);
        // The first prize with the description is the one counted: its Null count becomes 1, and
        // the other prize keeps 4.
        const int p1 = db_->addPrize(QStringLiteral("Toalha"), 50, kNull); // a Null count starts at 0
        const int p2 = db_->addPrize(QStringLiteral("Toalha"), 60, 4);
        const data::Desconto d = descontar(QStringLiteral("100001"), 50, QStringLiteral("Toalha"));
        QCOMPARE(d.dorvos, 50);
        QCOMPARE(db_->card(first)->dorvos.toInt(), 50);
        QCOMPARE(db_->card(second)->dorvos.toInt(), 900);
        QCOMPARE(saidas(p1).toInt(), 1);
        QCOMPARE(saidas(p2).toInt(), 4);
        // The first card cannot pay again; the second one is never looked at.
        QCOMPARE(descontar(QStringLiteral("100001"), 60, QStringLiteral("Toalha")).resultado, Resultado::Recusado);
        QCOMPARE(db_->card(second)->dorvos.toInt(), 900);
    }

    void errorAfterTheDebitWritesNothing()
    {
        // The count cannot go past 32 bits: the failure comes after the debit, which must not stay.
        const int id = db_->addCard(QStringLiteral("100001"), kNull, 800);
        // A count already at the qint32 maximum cannot go up by one.
        const int prize = db_->addPrize(QStringLiteral("Toalha"), 300, 2147483647);
        // raisedNumber returns the error number raised by the call. The card keeps 800, so the
        // debit made before the failure was undone with it.
        QCOMPARE(raisedNumber([&] { descontar(QStringLiteral("100001"), 300, QStringLiteral("Toalha")); }), int(rt::Overflow));
        QCOMPARE(db_->card(id)->dorvos.toInt(), 800);
        QCOMPARE(saidas(prize).toInt(), 2147483647);
    }

    void unreachableDatabase()
    {
        // SQLite gets a path inside a missing "falta" folder. PostgreSQL gets its URL with the
        // database name changed to one that does not exist.
        const data::Location nowhere =
            db_->engine() == data::Engine::SQLite
                ? data::sqliteLocation(db_->folder() + QStringLiteral("/falta/dorvos.mdb"))
                : data::postgresLocation(QString(db_->location().url).replace(QStringLiteral("dorvos_t_"), QStringLiteral("falta_")));
        // Both listing and redeeming report PathUnreachable for the missing database.
        QCOMPARE(raisedNumber([&] { data::listarPremios(nowhere); }), int(data::PathUnreachable));
        QCOMPARE(raisedNumber([&] { data::descontarPremio(nowhere, QStringLiteral("1"), 1, QStringLiteral("x"), data::novaOperacao()); }),
                 int(data::PathUnreachable));
    }

    void concurrentRedemptionsNeverGoBelowZero()
    {
        // Several workstations redeeming on one card at once: each debit is made against the
        // stored balance, so the card stops at what it cannot pay and every debit is counted once.
        const int start = 1000, cost = 7, workers = 4, attempts = 60;
        const int id = db_->addCard(QStringLiteral("100001"), kNull, start);
        const int neighbour = db_->addCard(QStringLiteral("100002"), kNull, start);
        const int prize = db_->addPrize(QStringLiteral("Toalha"), cost);
        std::atomic<int> retries{0}, refusals{0}, failures{0};
        // Each worker writes only its own vector of balances, so the threads share no container.
        std::vector<std::vector<int>> balances(workers);
        std::vector<std::thread> threads;
        const data::Location where = db_->location();
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                for (int i = 0; i < attempts; ++i) {
                    // A lock conflict repeats the same attempt after LibertaBloqueios. Any other
                    // error is printed and counted as a failure, and the worker moves on.
                    for (;;) {
                        try {
                            const data::Desconto d =
                                data::descontarPremio(where, QStringLiteral("100001"), cost, QStringLiteral("Toalha"), data::novaOperacao());
                            if (d.resultado == Resultado::Descontado)
                                balances[w].push_back(d.dorvos);
                            else if (d.resultado == Resultado::Recusado)
                                ++refusals;
                            else
                                ++failures;
                            break;
                        } catch (const rt::RuntimeError &e) {
                            if (!data::isLockConflict(e.number(), true)) {
                                qWarning("%s", e.what());
                                ++failures;
                                break;
                            }
                            data::LibertaBloqueios();
                            ++retries;
                        }
                    }
                }
                // Each thread calls LibertaBloqueios once more when its attempts are done.
                data::LibertaBloqueios();
            });
        }
        for (std::thread &t : threads)
            t.join();
        qInfo("%d lock conflicts answered by retrying", retries.load());
        QCOMPARE(failures.load(), 0);

        std::vector<int> all;
        for (const auto &b : balances)
            all.insert(all.end(), b.begin(), b.end());
        // In descending order, the balances from all workers must be exactly 993, 986, ..., 6. If
        // two debits had read the same stored balance, a value would repeat and another would be
        // missing.
        std::sort(all.begin(), all.end(), std::greater<>());
        // Each debit saw the balance the previous one left: 993, 986, ..., 6.
        const int debits = start / cost;
        std::vector<int> expected;
        for (int k = 1; k <= debits; ++k)
            expected.push_back(start - k * cost);
        QCOMPARE(all, expected);
        // Every attempt that was not a debit must be a refusal, since failures is 0.
        QCOMPARE(refusals.load(), workers * attempts - debits);
        QCOMPARE(db_->card(id)->dorvos.toInt(), start % cost);
        QCOMPARE(saidas(prize).toInt(), debits);
        // The other card with the same balance is never touched.
        QCOMPARE(db_->card(neighbour)->dorvos.toInt(), start);
    }
};

QTEST_GUILESS_MAIN(TstRedeemData)
#include "tst_redeem_data.moc"
