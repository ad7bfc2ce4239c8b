// The card screen's operations on cartões (list a range, save a line, delete a card), on the engine
// of DORVOS_TEST_ENGINE.
#include "enginedb.h"
#include "errors.h"

#include "data/cartoes.h"
#include "data/connection.h"
#include "data/manutencao_cartoes.h"
#include "platform/runtime.h"

#include <QtTest>

#include <memory>

using testsupport::EngineDatabase;
using testsupport::raisedNumber;

namespace {
const QVariant kNull;

// Collects the code of each listed card in the order the listing returned them, so a comparison
// checks the order as well as which cards came back.
QStringList codes(const std::vector<data::CartaoListado> &cards)
{
    QStringList list;
    for (const auto &c : cards)
        list << c.codigo;
    return list;
}

// Turns an empty optional into a null QVariant, so one QCOMPARE checks both whether a balance is
// there and its value.
QVariant optionalInt(const std::optional<qint32> &v) { return v ? QVariant(*v) : kNull; }
} // namespace

class TstManutencaoCartoes : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    void init() { db_->clear(); }
    // Puts the lock timeout back to 5000 ms after each test, since
    // saveWaitsForAnotherWorkstationThenGivesUp lowers it to 300.
    void cleanup() { data::setLockTimeoutMs(5000); }
    void cleanupTestCase() { db_.reset(); }

    void listRangeAndOrder_data()
    {
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("ate");
        QTest::addColumn<int>("ordem");
        QTest::addColumn<QStringList>("expected");
        // As text these bounds take in every code in the fixture except O'Neil, because 'O' sorts
        // after '9'.
        const QString all0 = QStringLiteral("0"), all9 = QStringLiteral("9999999999999");
        // Codes compare as text, so "100003" comes before "2000" ('1' < '2'), even though 2000 is
        // the smaller number.
        QTest::newRow("by code, as text") << all0 << all9 << 1 << QStringList{"0", "100001", "100002", "100003", "2000"};
        // Ordered by name: the Null name (100002) first, then Ana, Bruno, Carla and Zé.
        QTest::newRow("by name, Null first") << all0 << all9 << 2 << QStringList{"100002", "2000", "100001", "100003", "0"};
        // The balances are 300, 300, 50, 10 and Null, and the Null one comes last; 100001 and
        // 100002 tie at 300 and are expected in this order.
        QTest::newRow("by dorvos, largest first, Null last")
            << all0 << all9 << 3 << QStringList{"100001", "100002", "100003", "0", "2000"};
        // Both ends of the range are inclusive: "100001" and "100002" are each listed.
        QTest::newRow("both ends included") << "100001" << "100002" << 1 << QStringList{"100001", "100002"};
        // A start above the end is not swapped, so the range is empty.
        QTest::newRow("first after last lists nothing") << "9" << "1" << 1 << QStringList{};
        // "100001'" sorts just after "100001" as text, so the range starts at 100002; the quote is
        // only compared and does not break the query.
        QTest::newRow("a quote is text to compare") << "100001'" << "100003" << 1 << QStringList{"100002", "100003"};
        // "O'" < "O'Neil" < "O'Z" as text, so only the card whose code holds a quote matches.
        QTest::newRow("a quote that matches") << "O'" << "O'Z" << 1 << QStringList{"O'Neil"};
    }
    void listRangeAndOrder()
    {
        QFETCH(QString, de);
        QFETCH(QString, ate);
        QFETCH(int, ordem);
        QFETCH(QStringList, expected);
        db_->addCard(QStringLiteral("100003"), QStringLiteral("Carla"), 50);
        db_->addCard(QStringLiteral("100001"), QStringLiteral("Bruno"), 300);
        db_->addCard(QStringLiteral("100002"), kNull, 300);
        db_->addCard(QStringLiteral("2000"), QStringLiteral("Ana"), kNull);
        db_->addCard(QStringLiteral("0"), QStringLiteral("Zé"), 10);
        db_->addCard(QStringLiteral("O'Neil"), QStringLiteral("Fora"), 1); // sorts after the digits
        QCOMPARE(codes(data::listarCartoes(db_->location(), de, ate, ordem)), expected);
    }

    void listedFieldsAndNulls()
    {
        const int a = db_->addCard(QStringLiteral("100001"), kNull, kNull);
        const int b = db_->addCard(QStringLiteral("100002"), QStringLiteral("Ana Conceição"), -7);
        const auto cards = data::listarCartoes(db_->location(), QStringLiteral("0"), QStringLiteral("9"), 1);
        QCOMPARE(cards.size(), std::size_t(2));
        QCOMPARE(cards[0].id, qint64(a));
        // A Null name comes back as an empty string and a Null balance as an empty optional.
        QVERIFY(cards[0].nome.isEmpty());
        QVERIFY(!cards[0].dorvos);
        QCOMPARE(cards[1].id, qint64(b));
        QCOMPARE(cards[1].nome, QStringLiteral("Ana Conceição"));
        QCOMPARE(optionalInt(cards[1].dorvos), QVariant(-7));
        // Unordered: the same cards.
        auto unordered = codes(data::listarCartoes(db_->location(), QStringLiteral("0"), QStringLiteral("9"), 0));
        // Order 0 promises no order, so the codes are sorted before they are compared.
        unordered.sort();
        QCOMPARE(unordered, (QStringList{"100001", "100002"}));
    }

    void newLineAddsARecord()
    {
        db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 5);
        // An empty id marks a new line: the save inserts a record and returns its new id.
        const qint64 id = data::gravarLinhaCartao(db_->location(), {QStringLiteral("100009"), QStringLiteral("Rui"), 42, {}, {}});
        const auto row = db_->card(int(id));
        QVERIFY(row);
        QCOMPARE(row->codigo.toString(), QStringLiteral("100009"));
        QCOMPARE(row->nome.toString(), QStringLiteral("Rui"));
        QCOMPARE(row->dorvos.toInt(), 42);
        // The record that was already there is left alone, so there are two in all.
        QCOMPARE(db_->cards().size(), 2);
    }

    // An altered line is written only while the stored balance is the one the line was read with.
    void updateOnlyOverTheBalanceRead_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("read");
        QTest::addColumn<bool>("written");
        QTest::newRow("unchanged since read") << QVariant(100) << QVariant(100) << true;
        QTest::newRow("Null read and still Null") << kNull << kNull << true;
        QTest::newRow("credited since read") << QVariant(250) << QVariant(100) << false;
        QTest::newRow("Null read, credited since") << QVariant(150) << kNull << false;
        // Null is not treated as 0: a line read with 0 over a stored Null is refused.
        QTest::newRow("0 read, Null stored") << kNull << QVariant(0) << false;
    }
    void updateOnlyOverTheBalanceRead()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, read);
        QFETCH(bool, written);
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), stored);
        data::LinhaCartao linha{QStringLiteral("100011"), QStringLiteral("Ana Maria"), 900, id, {}};
        // Leaving dorvosLido unset means the line was read over a Null balance.
        if (!read.isNull())
            linha.dorvosLido = read.toInt();
        if (written) {
            // A successful rewrite returns the id it updated.
            QCOMPARE(data::gravarLinhaCartao(db_->location(), linha), qint64(id));
        } else {
            // raisedNumber runs the save and returns the error number it raised.
            const int number = raisedNumber([&] { data::gravarLinhaCartao(db_->location(), linha); });
            // Changed by another user: the screen shows the card as it is now, no waiting.
            QCOMPARE(number, int(data::ChangedByOtherUser));
            // This error is not counted as a lock conflict, so it is shown at once and not waited
            // out.
            QVERIFY(!data::isLockConflict(number, false));
        }
        const auto row = db_->card(id);
        QCOMPARE(row->codigo.toString(), written ? QStringLiteral("100011") : QStringLiteral("100001"));
        QCOMPARE(row->nome.toString(), written ? QStringLiteral("Ana Maria") : QStringLiteral("Ana"));
        const QVariant expected = written ? QVariant(900) : stored;
        // Checking isNull as well as toInt tells a kept Null apart from 0.
        QCOMPARE(row->dorvos.isNull(), expected.isNull());
        QCOMPARE(row->dorvos.toInt(), expected.toInt());
        QCOMPARE(db_->cards().size(), 1);
    }

    void creditAtTheCounterIsNotOverwritten()
    {
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 100);
        const auto listed = data::listarCartoes(db_->location(), QStringLiteral("0"), QStringLiteral("9"), 1);
        // The balance is credited from 100 to 250 after the listing read 100.
        data::creditarCartao(db_->location(), QStringLiteral("100001"), 150, QString());
        const data::LinhaCartao linha{QStringLiteral("100001"), QStringLiteral("Ana"), 100, id, listed[0].dorvos};
        // The line still carries the 100 it was read with, so it is refused and the credited 250
        // stays.
        QCOMPARE(raisedNumber([&] { data::gravarLinhaCartao(db_->location(), linha); }), int(data::ChangedByOtherUser));
        QCOMPARE(db_->card(id)->dorvos.toInt(), 250);
        const auto now = data::lerCartao(db_->location(), id);
        QVERIFY(now && now->dorvos == 250);
        QCOMPARE(now->codigo, QStringLiteral("100001"));
        QVERIFY(data::existeCodigo(db_->location(), QStringLiteral("100001")));
        // A code that is only a prefix of a stored code ("10000" against "100001") does not count
        // as existing.
        QVERIFY(!data::existeCodigo(db_->location(), QStringLiteral("10000")));
    }

    void lineOfAGoneRecordAddsANewOne()
    {
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 10);
        QVERIFY(data::eliminarCartao(db_->location(), id));
        // The line points at the deleted record's id, so saving inserts a new record instead of
        // failing.
        const qint64 now = data::gravarLinhaCartao(db_->location(), {QStringLiteral("100001"), QStringLiteral("Ana"), 10, id, 10});
        QVERIFY(now != id);
        QCOMPARE(db_->cards().size(), 1);
        QCOMPARE(db_->card(int(now))->dorvos.toInt(), 10);
    }

    void saveWaitsForAnotherWorkstationThenGivesUp()
    {
        // A short timeout makes the wait below end quickly.
        data::setLockTimeoutMs(300);
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 100);
        {
            data::Connection holder(db_->location());
            holder.begin();
            // This update leaves the value as it is but holds a lock on the row inside the open
            // transaction.
            holder.query(QStringLiteral("UPDATE cartões SET Dorvos = Dorvos WHERE ID = ?")).bind(id).exec();
            const data::LinhaCartao linha{QStringLiteral("100001"), QStringLiteral("Rui"), 7, id, 100};
            // Both the save and the delete wait out the timeout and then raise RecordLocked.
            QCOMPARE(raisedNumber([&] { data::gravarLinhaCartao(db_->location(), linha); }), int(data::RecordLocked));
            QCOMPARE(raisedNumber([&] { data::eliminarCartao(db_->location(), id); }), int(data::RecordLocked));
            holder.rollback();
        }
        // The name is unchanged because the locked save never went through.
        QCOMPARE(db_->card(id)->nome.toString(), QStringLiteral("Ana"));
    }

    void deleteById()
    {
        const int a = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 1);
        const int b = db_->addCard(QStringLiteral("100002"), QStringLiteral("Rui"), 2);
        QVERIFY(data::eliminarCartao(db_->location(), a));
        // Deleting an id that is already gone returns false and raises nothing.
        QVERIFY(!data::eliminarCartao(db_->location(), a));
        QCOMPARE(db_->cards().size(), 1);
        QCOMPARE(db_->cards().first().id, b);
    }
};

QTEST_GUILESS_MAIN(TstManutencaoCartoes)
#include "tst_manutencao_cartoes.moc"
