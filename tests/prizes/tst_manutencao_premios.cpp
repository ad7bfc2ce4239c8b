// The prize screen's operations on prémios (list the catalogue, rewrite it), on the engine of
// DORVOS_TEST_ENGINE.
#include "enginedb.h"
#include "errors.h"

#include "data/connection.h"
#include "data/movimentos.h"
#include "data/manutencao_premios.h"
#include "platform/runtime.h"

#include <QtTest>

#include <functional>
#include <memory>

using testsupport::EngineDatabase;
using testsupport::raisedNumber;

namespace {
// The null QVariant that addPrize receives to store a Null cost or count.
const QVariant kNull;

// Descriptions as listed, "<Null>" for a Null one.
QStringList descriptions(const std::vector<data::PremioListado> &prizes)
{
    QStringList list;
    for (const auto &p : prizes)
        list << (p.descricao.isNull() ? QStringLiteral("<Null>") : p.descricao);
    return list;
}

// The stored table, row by row in Id order: description, dorvos, stock-outs.
QList<QVariantList> table(const EngineDatabase &db)
{
    // Each row includes the Id and the stock-outs, so comparing two tables shows whether any
    // record was replaced.
    QList<QVariantList> rows;
    for (const auto &p : db.prizes())
        rows.append({p.id, p.descricao, p.dorvos, p.saidas});
    return rows;
}
} // namespace

class TstManutencaoPremios : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;

    // Five prizes: a Null description, a Null cost and count, a tie on 150 dorvos.
    void seed() const
    {
        db_->addPrize(QStringLiteral("Caneca"), 300, 2);
        db_->addPrize(QStringLiteral("Bola"), 150, 3);
        db_->addPrize(QStringLiteral("T-shirt"), 500, 0);
        db_->addPrize(QStringLiteral("Agenda"), kNull, kNull);
        // Added through raw SQL; it takes Id 5, after the four records added above.
        db_->exec(QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) VALUES (NULL, 150, 7)"));
    }

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    // Every test starts from an empty prize table.
    void init() { db_->clear(); }
    // Restores the lock timeout that the "lock" case lowers to 300 ms.
    void cleanup() { data::setLockTimeoutMs(5000); }
    void cleanupTestCase() { db_.reset(); }

    void listOrders_data()
    {
        QTest::addColumn<int>("ordem");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("by description, Null first") << 1 << QStringList{"<Null>", "Agenda", "Bola", "Caneca", "T-shirt"};
        // Agenda's Null cost sorts before every number. On the 150 tie, Bola (Id 2) comes before
        // the Null description (Id 5).
        QTest::newRow("by dorvos, cheapest first, ties by Id")
            << 2 << QStringList{"Agenda", "Bola", "<Null>", "Caneca", "T-shirt"};
        // Sorted on stock-outs 7, 3, 2, 0; Agenda's Null comes last.
        QTest::newRow("by stock-outs, most first, Null last")
            << 3 << QStringList{"<Null>", "Bola", "Caneca", "T-shirt", "Agenda"};
    }
    void listOrders()
    {
        QFETCH(int, ordem);
        QFETCH(QStringList, expected);
        seed();
        QCOMPARE(descriptions(data::listarPremios(db_->location(), ordem)), expected);
    }

    void listedFieldsAndNulls()
    {
        seed();
        // Ordem 0 is not one of the checked orders, so the lines are sorted below before they are
        // compared.
        const auto prizes = data::listarPremios(db_->location(), 0);
        QCOMPARE(prizes.size(), std::size_t(5));
        QStringList seen;
        for (const auto &p : prizes) {
            const QString d = p.descricao.isNull() ? QStringLiteral("<Null>") : p.descricao;
            seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(d, p.dorvos ? QString::number(*p.dorvos) : QStringLiteral("-"),
                             p.saidas ? QString::number(*p.saidas) : QStringLiteral("-"))
                        .arg(p.id);
        }
        seen.sort();
        QCOMPARE(seen, (QStringList{"<Null> 150 7 5", "Agenda - - 4", "Bola 150 3 2", "Caneca 300 2 1", "T-shirt 500 0 3"}));
        QVERIFY(data::listarPremios(db_->location(), 1).size() == 5);
        db_->clear();
        // An empty table gives an empty vector.
        QVERIFY(data::listarPremios(db_->location(), 1).empty());
    }

    void saveRewritesTheTableInLineOrder()
    {
        seed();
        // Every saved row must get an Id above this one. That shows the save deletes and
        // reinserts, even for "Bola", which was already stored.
        const qint64 lastId = db_->scalar(QStringLiteral("SELECT MAX(Id) FROM prémios")).toLongLong();
        // Costs arrive as text: " 1,150 " has spaces around it and a group mark, and 2.5 and 3.5
        // must be rounded.
        data::gravarPremios(db_->location(), {{QStringLiteral("Zebra de peluche"), QStringLiteral("10")},
                                              {QStringLiteral("Bola"), QStringLiteral("150")},
                                              {QStringLiteral("Avião"), QStringLiteral(" 1,150 ")},
                                              {QStringLiteral("Meio"), QStringLiteral("2.5")},
                                              {QStringLiteral("Meio e um"), QStringLiteral("3.5")}}, data::novaOperacao());
        // prizes() returns rows in Id order, so the insert order must match the line order.
        const auto rows = db_->prizes();
        QCOMPARE(rows.size(), 5);
        const QStringList names{"Zebra de peluche", "Bola", "Avião", "Meio", "Meio e um"};
        const QList<int> dorvos{10, 150, 1150, 2, 4}; // grouped in the locale; halves to even
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].descricao.toString(), names[i]);
            QCOMPARE(rows[i].dorvos.toInt(), dorvos[i]);
            // New records: stock-outs start again, under new ids.
            QCOMPARE(rows[i].saidas.toInt(), 0);
            // Stock-outs must be stored as 0, not left Null.
            QVERIFY(!rows[i].saidas.isNull());
            QVERIFY(rows[i].id > lastId);
        }
    }

    void emptyListEmptiesTheTable()
    {
        seed();
        // An empty list deletes every row and inserts nothing.
        data::gravarPremios(db_->location(), {}, data::novaOperacao());
        QCOMPARE(db_->prizes().size(), 0);
    }

    // Whatever stops the save, the table is the one before it.
    void failureLeavesTheTableWhole_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("number");
        QTest::newRow("letters in the fifth row") << "letters" << int(rt::TypeMismatch);
        // 2147483648 is one past the largest 32-bit signed int.
        QTest::newRow("dorvos out of range") << "range" << int(rt::Overflow);
        QTest::newRow("table held by another workstation") << "lock" << int(data::RecordLocked);
        // Zero means any nonzero error number is accepted.
        QTest::newRow("engine refuses the fourth insert") << "insert" << 0;
    }
    void failureLeavesTheTableWhole()
    {
        QFETCH(QString, fault);
        QFETCH(int, number);
        seed();
        const auto before = table(*db_);
        std::vector<data::LinhaPremio> linhas{{QStringLiteral("Um"), QStringLiteral("1")},
                                              {QStringLiteral("Dois"), QStringLiteral("2")},
                                              {QStringLiteral("Três"), QStringLiteral("3")},
                                              {QStringLiteral("Quatro"), QStringLiteral("4")},
                                              {QStringLiteral("Cinco"), QStringLiteral("5")}};
        if (fault == QLatin1String("letters"))
            linhas[4].dorvos = QStringLiteral("cinco");
        if (fault == QLatin1String("range"))
            linhas[4].dorvos = QStringLiteral("2147483648");
        // The fourth line repeats the first under a unique index: it fails after the delete and
        // three inserts.
        if (fault == QLatin1String("insert")) {
            db_->exec(QStringLiteral("CREATE UNIQUE INDEX prémios_teste ON prémios (descrição)"));
            linhas[3].descricao = QStringLiteral("Um");
        }
        int raised = 0;
        if (fault == QLatin1String("lock")) {
            // Shortened so the save gives up on the held lock quickly.
            data::setLockTimeoutMs(300);
            // A second connection opens a transaction and updates row 2. It holds that row's lock
            // until the rollback below.
            data::Connection holder(db_->location());
            holder.begin();
            holder.query(QStringLiteral("UPDATE prémios SET saidas = saidas WHERE Id = 2")).exec();
            // raisedNumber returns the error number raised inside the save; the checks below take
            // 0 as nothing raised.
            raised = raisedNumber([&] { data::gravarPremios(db_->location(), linhas, data::novaOperacao()); });
            // Releases the lock before the table is compared.
            holder.rollback();
        } else {
            raised = raisedNumber([&] { data::gravarPremios(db_->location(), linhas, data::novaOperacao()); });
        }
        // Dropped so the same lines can be saved once the faults are gone.
        if (fault == QLatin1String("insert"))
            db_->exec(QStringLiteral("DROP INDEX prémios_teste"));
        if (number)
            QCOMPARE(raised, number);
        else
            QVERIFY(raised != 0);
        // Ids, costs and stock-outs are all unchanged, so the delete and any inserts before the
        // failure were rolled back together.
        QCOMPARE(table(*db_), before);

        // The same lines go through once the fault is gone.
        linhas[3].descricao = QStringLiteral("Quatro");
        linhas[4].dorvos = QStringLiteral("5");
        data::gravarPremios(db_->location(), linhas, data::novaOperacao());
        // Listing by cost (1 to 5) gives the saved lines in their entry order.
        QCOMPARE(descriptions(data::listarPremios(db_->location(), 2)),
                 (QStringList{"Um", "Dois", "Três", "Quatro", "Cinco"}));
    }
};

QTEST_GUILESS_MAIN(TstManutencaoPremios)
#include "tst_manutencao_premios.moc"
