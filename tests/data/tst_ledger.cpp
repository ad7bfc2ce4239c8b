// The ledger on the engine of DORVOS_TEST_ENGINE: every balance change writes its movement in the
// same transaction, an operation id applies once, movements cannot be changed, the
// reconciliation finds what was changed outside, and an older database is upgraded.
#include "enginedb.h"
#include "errors.h"

#include "data/cartoes.h"
#include "data/connection.h"
#include "data/lote_cartoes.h"
#include "data/manutencao_cartoes.h"
#include "data/manutencao_premios.h"
#include "data/movimentos.h"
#include "data/premios.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QProcess>
#include <QUrlQuery>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using testsupport::EngineDatabase;
using testsupport::raisedNumber;

class TstLedger : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;

    // Every data:: call in this case takes the location of the database opened once in
    // initTestCase.
    const data::Location &where() const { return db_->location(); }
    qint64 movements() const { return db_->scalar(QStringLiteral("SELECT count(*) FROM movimentos")).toLongLong(); }

    // The tables of a database made before the ledger.
    void makeOlder() const
    {
        // Dropping the ledger and settings tables leaves cards and prizes as a database made
        // before the ledger would have them.
        db_->exec(QStringLiteral("DROP TABLE movimentos"));
        db_->exec(QStringLiteral("DROP TABLE definições"));
        // On PostgreSQL the function movimentos_imutaveis exists apart from the dropped tables, so
        // it is dropped as well.
        if (db_->engine() == data::Engine::PostgreSQL)
            db_->exec(QStringLiteral("DROP FUNCTION movimentos_imutaveis()"));
        // Clears the versions data:: has already checked, so the next operation reads the schema
        // version again instead of trusting an earlier check.
        data::esquecerVersoesVerificadas();
    }

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    void init()
    {
        db_->clear();
        // Some tests drop tables or change the stored version, so no test may reuse a version
        // checked by an earlier one.
        data::esquecerVersoesVerificadas();
    }
    void cleanupTestCase() { db_.reset(); }

    void everyOperationRecordsItsMovement()
    {
        const QString op1 = data::novaOperacao(), op2 = data::novaOperacao(), op3 = data::novaOperacao();
        // The brace list is code, name, balance, the row's ID, and the balance the caller last
        // saw. The last two are empty for a new card, and the call returns the card's ID.
        const qint64 id = data::gravarLinhaCartao(where(), {QStringLiteral("500"), QStringLiteral("Ana"), 100, {}, {}}, op1);
        data::gravarPremios(where(), {{QStringLiteral("Caneca"), QStringLiteral("30")}}, data::novaOperacao());
        // 100 plus the 45 credited gives 145.
        QCOMPARE(data::creditarCartao(where(), QStringLiteral("500"), 45, QString(), op2).dorvos, 145);
        // 145 minus the cost of 30 gives 115. premioContado is true because a prize named Caneca
        // exists to count the stock-out.
        const data::Desconto d = data::descontarPremio(where(), QStringLiteral("500"), 30, QStringLiteral("Caneca"), op3);
        QCOMPARE(d.dorvos, 115);
        QVERIFY(d.premioContado);
        // The supervisor renames card 500 to 501 and sets 200, passing 115 as the balance last
        // seen. This movement is checked below: type Alterado, difference 200 − 115 = 85.
        data::gravarLinhaCartao(where(), {QStringLiteral("501"), QStringLiteral("Ana"), 200, id, 115}, data::novaOperacao());

        const auto created = data::movimentoDaOperacao(where(), op1);
        QVERIFY(created);
        QCOMPARE(created->tipo, QString::fromLatin1(data::tipo::Criado));
        // Saving a card line is recorded as the supervisor's act. The credit below is recorded as
        // the counter's (kQuemBalcao).
        QCOMPARE(created->quem, data::kQuemSupervisor);
        QCOMPARE(created->cartao, std::optional<qint64>(id));
        QCOMPARE(created->diferenca, 100);
        QCOMPARE(created->posto, data::postoDeTrabalho());
        // The time is compared with the current UTC time, with up to two minutes either way
        // allowed.
        QVERIFY(qAbs(created->quando.secsTo(QDateTime::currentDateTimeUtc())) < 120);

        const auto credit = data::movimentoDaOperacao(where(), op2);
        QCOMPARE(credit->tipo, QString::fromLatin1(data::tipo::Credito));
        QCOMPARE(credit->quem, data::kQuemBalcao);
        QCOMPARE(credit->antes, std::optional<qint32>(100));
        QCOMPARE(credit->depois, std::optional<qint32>(145));
        // venda holds the amount credited, 45.
        QCOMPARE(credit->venda, std::optional<qint32>(45));
        QCOMPARE(credit->codigo, QStringLiteral("500"));

        const auto redeem = data::movimentoDaOperacao(where(), op3);
        QCOMPARE(redeem->tipo, QString::fromLatin1(data::tipo::Resgate));
        QCOMPARE(redeem->diferenca, -30);
        QCOMPARE(redeem->custo, std::optional<qint32>(30));
        QCOMPARE(redeem->descricao, QStringLiteral("Caneca"));
        QCOMPARE(redeem->saidas, 1);
        QVERIFY(redeem->premio.has_value());

        // The code changed by the supervisor: the history follows the card.
        const data::Historico h = data::historicoDoCodigo(where(), QStringLiteral("501"));
        QVERIFY(h.encontrado);
        QCOMPARE(int(h.movimentos.size()), 4);
        QCOMPARE(h.movimentos.back().tipo, QString::fromLatin1(data::tipo::Alterado));
        QCOMPARE(h.movimentos.back().diferenca, 85);
        QCOMPARE(h.movimentos.back().depois, std::optional<qint32>(200));
        QVERIFY(!data::historicoDoCodigo(where(), QStringLiteral("500")).encontrado);

        // After the card is deleted and criarCartoes runs, the verification counts 700 cards with
        // a total of 0 Dorvos. So the deleted card's balance is no longer counted.
        QVERIFY(data::eliminarCartao(where(), id, data::novaOperacao()));
        data::criarCartoes(where(), 1, 700);
        const data::Verificacao v = data::verificar(where());
        QVERIFY(v.certo());
        QCOMPARE(v.cartoes, 700);
        QCOMPARE(v.premios, 1);
        QCOMPARE(v.dorvos, 0);
        QVERIFY(v.movimentos >= 7); // five above, the deletion, at least one for the run
    }

    // What a lost reply followed by a retry looks like: the same id again.
    void sameOperationAppliesOnce()
    {
        // addCard inserts directly and writes no movement, so each movement counted below comes
        // from the calls in the loop.
        const qint64 id = db_->addCard(QStringLiteral("700"), QStringLiteral("Rui"), 100);
        db_->addPrize(QStringLiteral("Toalha"), 10, 0);
        const QString credit = data::novaOperacao(), redeem = data::novaOperacao(), save = data::novaOperacao();
        // Each operation ID is reused on all three passes, as a retry after a lost reply would be.
        // Every pass must give the first pass's answer: 150 after the credit, 140 after the
        // redemption, and the same ID from the save.
        for (int i = 0; i < 3; ++i) {
            const data::Credito c = data::creditarCartao(where(), QStringLiteral("700"), 50, QString(), credit);
            QVERIFY(c.encontrado);
            QCOMPARE(c.dorvos, 150);
            QCOMPARE(c.nome, QStringLiteral("Rui"));
            const data::Desconto d = data::descontarPremio(where(), QStringLiteral("700"), 10, QStringLiteral("Toalha"), redeem);
            QCOMPARE(d.resultado, data::Desconto::Resultado::Descontado);
            QCOMPARE(d.dorvos, 140);
            QVERIFY(d.premioContado);
            QCOMPARE(data::gravarLinhaCartao(where(), {QStringLiteral("700"), QStringLiteral("Rui"), 90, id, 140}, save), id);
        }
        // The save set 90, and the later passes neither credited nor redeemed again.
        QCOMPARE(db_->card(int(id))->dorvos.toInt(), 90);
        QCOMPARE(db_->prizes().first().saidas.toInt(), 1);
        // One credit, one redemption and one save, however many times each was sent.
        QCOMPARE(movements(), 3);

        const QString del = data::novaOperacao(), prizes = data::novaOperacao();
        QVERIFY(data::eliminarCartao(where(), id, del));
        QVERIFY(data::eliminarCartao(where(), id, del)); // answered from the ledger
        // A fresh operation ID is a new request, and the card is already gone.
        QVERIFY(!data::eliminarCartao(where(), id, data::novaOperacao()));
        data::gravarPremios(where(), {{QStringLiteral("A"), QStringLiteral("1")}}, prizes);
        // Changes the prize outside the ledger, so a second write by gravarPremios would show as A
        // again.
        db_->exec(QStringLiteral("UPDATE prémios SET descrição = 'B'"));
        data::gravarPremios(where(), {{QStringLiteral("A"), QStringLiteral("1")}}, prizes);
        QCOMPARE(db_->prizes().first().descricao.toString(), QStringLiteral("B")); // not written again
        // Three from the loop, plus the deletion, plus the prize save.
        QCOMPARE(movements(), 5);
    }

    // The reply of a redemption that took the whole balance is lost: the retry finds the balance
    // too small, and must still answer that it was done.
    void retryAfterTheBalanceWasUsedAnswersDone()
    {
        db_->addCard(QStringLiteral("710"), {}, 10);
        const QString op = data::novaOperacao();
        // The redemption of 10 takes card 710's whole balance.
        QCOMPARE(data::descontarPremio(where(), QStringLiteral("710"), 10, QStringLiteral("X"), op).resultado,
                 data::Desconto::Resultado::Descontado);
        // The balance is now 0, too small for a second redemption. Because the ID is known, the
        // answer is still Descontado with 0, not Recusado, and no movement is added.
        const data::Desconto again = data::descontarPremio(where(), QStringLiteral("710"), 10, QStringLiteral("X"), op);
        QCOMPARE(again.resultado, data::Desconto::Resultado::Descontado);
        QCOMPARE(again.dorvos, 0);
        QCOMPARE(movements(), 1);
    }

    void failedOperationsWriteNoMovement()
    {
        // 2147483600 + 100 is past the largest 32-bit value (2147483647), so the credit raises
        // rt::Overflow.
        const qint64 id = db_->addCard(QStringLiteral("800"), {}, 2147483600);
        db_->addCard(QStringLiteral("801"), {}, 5);
        QCOMPARE(raisedNumber([&] { data::creditarCartao(where(), QStringLiteral("800"), 100, QString(), data::novaOperacao()); }),
                 int(rt::Overflow));
        QVERIFY(!data::creditarCartao(where(), QStringLiteral("nenhum"), 1, QString(), data::novaOperacao()).encontrado);
        // A balance of 5 cannot pay a cost of 6, so the redemption is refused.
        QCOMPARE(data::descontarPremio(where(), QStringLiteral("801"), 6, QStringLiteral("X"), data::novaOperacao()).resultado,
                 data::Desconto::Resultado::Recusado);
        // The caller claims it last saw 7, but 2147483600 is stored, so the save is refused as
        // changed by another user.
        QCOMPARE(raisedNumber([&] {
                     data::gravarLinhaCartao(where(), {QStringLiteral("800"), {}, 1, id, 7}, data::novaOperacao());
                 }),
                 int(data::ChangedByOtherUser));
        // None of the four failures left a movement behind.
        QCOMPARE(movements(), 0);
    }

    void movementsCannotBeChangedOrDeleted()
    {
        db_->addCard(QStringLiteral("900"), {}, 0);
        data::creditarCartao(where(), QStringLiteral("900"), 5, QString(), data::novaOperacao());
        // The engine refuses both the update and the delete, and raisedNumber returns the error
        // number of what was thrown.
        QVERIFY(raisedNumber([&] { db_->exec(QStringLiteral("UPDATE movimentos SET diferença = 500")); }) != 0);
        QVERIFY(raisedNumber([&] { db_->exec(QStringLiteral("DELETE FROM movimentos")); }) != 0);
        // The credit of 5 is still the stored difference.
        QCOMPARE(db_->scalar(QStringLiteral("SELECT diferença FROM movimentos")).toInt(), 5);
    }

    void verifyReportsChangesMadeOutside()
    {
        // These rows are written through the ledger, so the check must pass before anything is
        // changed outside.
        const qint64 id = data::gravarLinhaCartao(where(), {QStringLiteral("1"), {}, 10, {}, {}}, data::novaOperacao());
        data::gravarLinhaCartao(where(), {QStringLiteral("2"), {}, 20, {}, {}}, data::novaOperacao());
        data::gravarPremios(where(), {{QStringLiteral("P"), QStringLiteral("1")}}, data::novaOperacao());
        QVERIFY(data::verificar(where()).certo());

        // Changing the balance and stock-outs by plain SQL writes no movement, so stored values
        // and movement sums now differ.
        db_->exec(QStringLiteral("UPDATE cartões SET Dorvos = 999 WHERE ID = ?"), {id});
        db_->exec(QStringLiteral("UPDATE prémios SET saidas = 4"));
        db_->addCard(QStringLiteral("3"), {}, kNullBalance);
        const data::Verificacao v = data::verificar(where());
        QVERIFY(!v.certo());
        QCOMPARE(int(v.cartoesErrados.size()), 1); // a Null balance and no movement agree
        QCOMPARE(v.cartoesErrados[0].codigo, QStringLiteral("1"));
        QCOMPARE(v.cartoesErrados[0].saldo, std::optional<qint32>(999));
        // The movements of card 1 add up to its opening 10, while 999 is stored.
        QCOMPARE(v.cartoesErrados[0].soma, 10);
        QCOMPARE(int(v.premiosErrados.size()), 1);
        QCOMPARE(v.premiosErrados[0].saidas, std::optional<qint32>(4));
        // No redemption was recorded for prize P, so its movements add up to 0 stock-outs against
        // the 4 stored.
        QCOMPARE(v.premiosErrados[0].soma, 0);
        // 999 + 20 = 1019, the sum of stored balances, to which the null balance of card 3 adds
        // nothing.
        QCOMPARE(v.dorvos, 1019);
    }

    void historyBetweenDates()
    {
        db_->addCard(QStringLiteral("42"), {}, 0);
        // Credits of 1, 2 and 3 leave balances of 1, 3 and 6.
        for (int i = 1; i <= 3; ++i)
            data::creditarCartao(where(), QStringLiteral("42"), i, QString(), data::novaOperacao());
        const QDate today = QDateTime::currentDateTimeUtc().date();
        // Both dates include the given day, so today to today finds all three. The day is taken in
        // UTC.
        QCOMPARE(int(data::historicoDoCodigo(where(), QStringLiteral("42"), today, today).movimentos.size()), 3);
        QCOMPARE(int(data::historicoDoCodigo(where(), QStringLiteral("42"), today.addDays(1)).movimentos.size()), 0);
        // An empty date leaves that end of the range open.
        QCOMPARE(int(data::historicoDoCodigo(where(), QStringLiteral("42"), {}, today.addDays(-1)).movimentos.size()), 0);
        const auto all = data::historicoDoCodigo(where(), QStringLiteral("42")).movimentos;
        QCOMPARE(all.at(0).depois, std::optional<qint32>(1));
        QCOMPARE(all.at(2).depois, std::optional<qint32>(6));
        // Columns 1 to 3 of a history line are the type label, the signed difference and the
        // balance after.
        QCOMPARE(data::linhaHistorico(all.at(2)).mid(1, 3), (QStringList{QStringLiteral("Crédito"), QStringLiteral("+3"), QStringLiteral("6")}));
    }

    void olderDatabaseIsRefusedThenUpgraded()
    {
        makeOlder();
        const qint64 id = db_->addCard(QStringLiteral("10"), QStringLiteral("Ana"), 250);
        // A card with a null balance, stored without any value.
        db_->addCard(QStringLiteral("11"), {}, kNullBalance);
        db_->addPrize(QStringLiteral("Caneca"), 30, 7);
        db_->addPrize(QStringLiteral("Saco"), 5, 0);

        // Every writing operation refuses, naming the command, and writes nothing.
        const auto refused = [&](auto &&work) {
            try {
                work();
            } catch (const rt::RuntimeError &e) {
                return e.number() == data::WrongSchemaVersion && e.description().contains(QStringLiteral("dorvos-admin upgrade"));
            }
            return false;
        };
        QVERIFY(refused([&] { data::creditarCartao(where(), QStringLiteral("10"), 5, QString(), data::novaOperacao()); }));
        QVERIFY(refused([&] { data::descontarPremio(where(), QStringLiteral("10"), 30, QStringLiteral("Caneca"), data::novaOperacao()); }));
        QVERIFY(refused([&] { data::gravarLinhaCartao(where(), {QStringLiteral("12"), {}, 1, {}, {}}, data::novaOperacao()); }));
        QVERIFY(refused([&] { data::eliminarCartao(where(), id, data::novaOperacao()); }));
        // Even an empty prize list is refused, so the check comes before any work.
        QVERIFY(refused([&] { data::gravarPremios(where(), {}, data::novaOperacao()); }));
        QVERIFY(refused([&] { data::criarCartoes(where(), 1, 3); }));
        // The refused calls changed nothing: both cards, card 10's 250 and both prizes are as
        // inserted.
        QCOMPARE(db_->cards().size(), 2);
        QCOMPARE(db_->card(int(id))->dorvos.toInt(), 250);
        QCOMPARE(db_->prizes().size(), 2);

        const data::Atualizacao a = data::atualizarBase(where());
        // The upgrade reports the version found and the version reached.
        QCOMPARE(a.de, 1);
        QCOMPARE(a.para, data::kVersaoEsquema);
        QCOMPARE(a.aberturas, 2);
        QVERIFY(data::verificar(where()).certo());
        QCOMPARE(movements(), 3); // two cards, one prize with stock-outs

        // A second upgrade starts at the current version and writes no openings.
        const data::Atualizacao again = data::atualizarBase(where());
        QCOMPARE(again.de, data::kVersaoEsquema);
        QCOMPARE(again.aberturas, 0);
        QCOMPARE(movements(), 3);

        QCOMPARE(data::creditarCartao(where(), QStringLiteral("10"), 5, QString(), data::novaOperacao()).dorvos, 255);
        const auto h = data::historicoDoCodigo(where(), QStringLiteral("10")).movimentos;
        QCOMPARE(int(h.size()), 2);
        // The first movement in the history is the opening of 250 from the upgrade, and the credit
        // of 5 follows it.
        QCOMPARE(h.front().tipo, QString::fromLatin1(data::tipo::Abertura));
        QCOMPARE(h.front().diferenca, 250);
        QVERIFY(data::verificar(where()).certo());
    }

    void newerDatabaseIsRefused()
    {
        // Marks the database as version 3, newer than this code.
        db_->exec(QStringLiteral("UPDATE definições SET valor = '3' WHERE chave = 'versão'"));
        data::esquecerVersoesVerificadas();
        db_->addCard(QStringLiteral("10"), {}, 1);
        const int n = raisedNumber([&] { data::creditarCartao(where(), QStringLiteral("10"), 5, QString(), data::novaOperacao()); });
        QCOMPARE(n, int(data::WrongSchemaVersion));
        // The upgrade refuses too, so a newer database is never taken back.
        QCOMPARE(raisedNumber([&] { data::atualizarBase(where()); }), int(data::WrongSchemaVersion));
        QCOMPARE(db_->cards().first().dorvos.toInt(), 1);
        // Puts back version 2 so the tests after this one do not meet the refused version.
        db_->exec(QStringLiteral("UPDATE definições SET valor = '2' WHERE chave = 'versão'"));
    }

    // The server drops connections at any moment, the commit included, while workers credit and
    // redeem, each retrying with its operation's id until told it is done: every balance must
    // equal its opening plus exactly the operations reported done.
    void droppedConnectionsApplyEachOperationOnce()
    {
        if (db_->engine() != data::Engine::PostgreSQL)
            QSKIP("the server-side drop is a PostgreSQL test");
        // Every fifth operation (i % 5 == 4) redeems 1, so each worker makes 120 credits and 30
        // redemptions.
        constexpr int kWorkers = 4, kOps = 150;
        for (int w = 0; w < kWorkers; ++w)
            db_->addCard(QStringLiteral("K%1").arg(w), {}, 0);
        db_->addPrize(QStringLiteral("Brinde"), 1, 0);
        data::atualizarBase(where()); // nothing to do, but the version is read before the drops
        const qint64 before = movements();

        std::atomic<bool> stop{false};
        std::atomic<int> errors{0}, kills{0};
        std::vector<qint64> expected(kWorkers, 0);
        std::vector<int> redeemed(kWorkers, 0);
        std::vector<QString> failures(kWorkers);
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            // Each worker writes only its own index of expected, redeemed and failures, so these
            // vectors need no lock.
            workers.emplace_back([&, w] {
                const QString code = QStringLiteral("K%1").arg(w);
                for (int i = 0; i < kOps; ++i) {
                    const QString op = data::novaOperacao();
                    const bool redeem = i % 5 == 4;
                    // The retry keeps the same operation ID. If a drop lands after the commit, the
                    // retry is answered from the ledger rather than applied again. The expectation
                    // is updated only when a call returns, so each operation is counted once.
                    for (int attempt = 0;; ++attempt) {
                        try {
                            if (redeem) {
                                const auto d = data::descontarPremio(where(), code, 1, QStringLiteral("Brinde"), op);
                                if (d.resultado == data::Desconto::Resultado::Descontado) {
                                    expected[std::size_t(w)] -= 1;
                                    redeemed[std::size_t(w)] += 1;
                                }
                            } else {
                                data::creditarCartao(where(), code, i + 1, QString(), op);
                                // The credit for operation i is i + 1.
                                expected[std::size_t(w)] += i + 1;
                            }
                            break;
                        } catch (const rt::RuntimeError &e) {
                            ++errors;
                            if (attempt > 200) {
                                failures[std::size_t(w)] = e.description();
                                return;
                            }
                            QThread::msleep(5);
                        }
                    }
                }
            });
        }

        // The killer: its own application name, so it never drops itself.
        data::Location killerAt = where();
        QUrl url(killerAt.url);
        QUrlQuery q(url);
        q.addQueryItem(QStringLiteral("application_name"), QStringLiteral("killer"));
        url.setQuery(q);
        killerAt.url = url.toString();
        std::thread killer([&] {
            // A fixed seed repeats the pattern of pauses, each between 2 and 30 ms.
            QRandomGenerator random(7);
            while (!stop) {
                QThread::usleep(random.bounded(2000u, 30000u));
                try {
                    data::Connection c(killerAt);
                    // Terminates every backend of this database named 'dorvos' and adds how many
                    // were hit. Errors on the killer's own connection are ignored so it keeps
                    // running.
                    kills += c.query(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
                                                    " WHERE application_name = 'dorvos' AND datname = current_database()"))
                                 .exec()
                                 .scalar()
                                 .toInt();
                } catch (const rt::RuntimeError &) {
                }
            }
        });
        for (std::thread &t : workers)
            t.join();
        // The killer stops only after every worker has finished, so drops continue until the last
        // operation.
        stop = true;
        killer.join();

        for (int w = 0; w < kWorkers; ++w)
            QVERIFY2(failures[std::size_t(w)].isEmpty(), qPrintable(failures[std::size_t(w)]));
        // Unless at least one connection was dropped and one attempt retried, the test proves
        // nothing.
        QVERIFY(kills > 0);
        QVERIFY(errors > 0);
        qint64 totalRedeemed = 0;
        for (int w = 0; w < kWorkers; ++w) {
            const QVariant stored = db_->scalar(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = ?"),
                                                {QStringLiteral("K%1").arg(w)});
            QCOMPARE(stored.toLongLong(), expected[std::size_t(w)]);
            totalRedeemed += redeemed[std::size_t(w)];
        }
        // Each credit and each successful redemption adds exactly one movement: 4 × (150 − 30)
        // credits plus the redemptions reported done.
        QCOMPARE(movements() - before, qint64(kWorkers) * (kOps - kOps / 5) + totalRedeemed);
        QCOMPARE(db_->prizes().first().saidas.toLongLong(), totalRedeemed);
        QVERIFY(data::verificar(where()).certo());
        qInfo("%d connections dropped, %d failed attempts retried", kills.load(), errors.load());
    }

    // Workstations killed (SIGKILL) at any moment while they credit and redeem: the engine rolls
    // back what a killed one left half done, so every card still equals the sum of its movements
    // and every prize's stock-outs its redemptions.
    void killedWorkstationsLeaveNoHalfOperation()
    {
        if (db_->engine() != data::Engine::SQLite)
            QSKIP("a killed PostgreSQL client is the dropped connection above");
        // Three worker processes are killed in each of eight rounds.
        constexpr int kWorkers = 3, kRounds = 8;
        for (int w = 0; w < kWorkers; ++w)
            db_->addCard(QStringLiteral("K%1").arg(w), {}, 0);
        db_->addPrize(QStringLiteral("Brinde"), 1, 0);
        data::atualizarBase(where());
        const qint64 before = movements();

        QRandomGenerator random(11);
        int killed = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> running;
            for (int w = 0; w < kWorkers; ++w) {
                auto p = std::make_unique<QProcess>();
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                // The worker program is given the engine, the database path, the card code, 100000
                // and the prize name.
                p->start(QStringLiteral(DORVOS_CREDIT_WORKER),
                         {QStringLiteral("sqlite"), where().path, QStringLiteral("K%1").arg(w), QStringLiteral("100000"),
                          QStringLiteral("Brinde")});
                QVERIFY(p->waitForStarted());
                running.push_back(std::move(p));
            }
            // The workers run for 150 to 400 ms before they are killed. The seed is fixed so the
            // timing repeats.
            QThread::msleep(random.bounded(150u, 400u));
            for (auto &p : running) {
                if (p->state() == QProcess::Running) {
                    p->kill();
                    ++killed;
                }
                p->waitForFinished();
                // A worker that exits on its own means it finished before the kill, and the test
                // treats that as a failure.
                QVERIFY2(p->exitStatus() == QProcess::CrashExit, "a worker ended before it was killed");
            }
        }
        QCOMPARE(killed, kWorkers * kRounds);
        // More than one movement per killed worker shows the workers were writing when they were
        // stopped.
        QVERIFY(movements() > before + kWorkers * kRounds);
        // SQLite's own check that the file survived the kills intact.
        QCOMPARE(db_->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const data::Verificacao v = data::verificar(where());
        QVERIFY2(v.certo(), qPrintable(QStringLiteral("%1 cards, %2 prizes differ from their movements")
                                           .arg(v.cartoesErrados.size())
                                           .arg(v.premiosErrados.size())));
        QVERIFY(db_->prizes().first().saidas.toLongLong() > 0);
    }

private:
    // A QVariant of type Int holding no value, which addCard stores as a null balance.
    const QVariant kNullBalance{QMetaType(QMetaType::Int)};
};

QTEST_GUILESS_MAIN(TstLedger)
#include "tst_ledger.moc"
