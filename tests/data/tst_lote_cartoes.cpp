// Card batch creation on each engine: chunks, existing codes, progress, stopping, and an error
// in the middle of a run.
#include "data/connection.h"
#include "data/lote_cartoes.h"
#include "enginedb.h"
#include "platform/runtime.h"

#include <QtTest>

#include <optional>

using testsupport::EngineDatabase;

namespace {
// Builds the card map the database should hold after a run: each decimal code from `from` to `to`
// that is not already a key gets a single balance of 0, and existing keys keep their balances. For
// example, range(1, 3, {{"2", {40}}}) gives "1"={0}, "2"={40}, "3"={0}. When from is greater than
// to, m comes back unchanged.
QMap<QString, QList<qint64>> range(qint64 from, qint64 to, QMap<QString, QList<qint64>> m = {})
{
    // The counter is qint64, so the row ending at 2147483647 can step past the qint32 maximum and
    // the loop still ends.
    for (qint64 n = from; n <= to; ++n)
        if (!m.contains(QString::number(n)))
            m[QString::number(n)] = {0};
    return m;
}
} // namespace

class TstLoteCartoes : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;

private slots:
    // One database serves the whole test case, and init empties it before each test.
    void initTestCase() { db_ = std::make_unique<EngineDatabase>(); }
    void init()
    {
        DORVOS_REQUIRE_DATABASE(*db_);
        // Each test starts with no cards, so the counts the tests check are exact.
        db_->clear();
    }
    // errorKeepsCommittedChunks lowers the lock timeout to 200 ms, and this puts it back to 5000
    // ms for the tests that follow.
    void cleanup() { data::setLockTimeoutMs(5000); }

    void chunks_data()
    {
        QTest::addColumn<int>("primeiro");
        QTest::addColumn<int>("ultimo");
        QTest::addColumn<int>("fixos");
        QTest::addColumn<QList<qint32>>("reached");
        // reached lists the code passed to the progress callback after each chunk, which is the
        // chunk's last code. From -4 in chunks of 3 the chunks are -4..-2, -1..1, 2..4 and 5..7. A
        // fixos of 0 leaves the size to the default, which here covers each range in one chunk.
        QTest::newRow("across zero, chunks of 3") << -4 << 7 << 3 << QList<qint32>{-2, 1, 4, 7};
        QTest::newRow("one chunk") << 1 << 3 << 0 << QList<qint32>{3};
        QTest::newRow("one code") << 0 << 0 << 0 << QList<qint32>{0};
        // An empty range creates nothing and never calls back, yet the run still counts as
        // complete.
        QTest::newRow("first greater") << 10 << 5 << 0 << QList<qint32>{};
        // Chunks of 2 from 2147483645 end at 2147483646 and then at 2147483647 alone, so the last
        // chunk stops at the top of qint32.
        QTest::newRow("top of the range") << 2147483645 << 2147483647 << 2 << QList<qint32>{2147483646, 2147483647};
        QTest::newRow("bottom of the range") << -2147483647 - 1 << -2147483646 << 0 << QList<qint32>{-2147483646};
    }
    void chunks()
    {
        QFETCH(int, primeiro);
        QFETCH(int, ultimo);
        QFETCH(int, fixos);
        QFETCH(QList<qint32>, reached);
        // Present codes, some at chunk edges, and look-alikes that are other codes.
        QMap<QString, QList<qint64>> expected;
        // "-2" and "1" are the last codes of the first two chunks of the first row, and "2" opens
        // the third. "03", " 5" and "6 " differ from 3, 5 and 6 as text, so those numbers are
        // still created beside them.
        for (const auto &[code, dorvos] : {std::pair{"-2", 7}, {"1", 0}, {"2", 40}, {"03", 9}, {" 5", 1}, {"6 ", 2}}) {
            db_->addCard(code, QVariant(), dorvos);
            expected[code].append(dorvos);
        }
        QList<qint32> seen;
        data::LoteOpcoes opcoes;
        opcoes.codigosFixos = fixos;
        const data::Lote lote = data::criarCartoes(db_->location(), primeiro, ultimo, [&](qint32 n) {
            seen.append(n);
            return true;
        }, opcoes);

        const auto after = range(primeiro, ultimo, expected);
        QCOMPARE(db_->cardsByCode(), after);
        // criados counts only new cards: the total less the six cards added above.
        QCOMPARE(lote.criados, qint64(db_->cards().size() - 6));
        QVERIFY(lote.completo);
        QCOMPARE(seen, reached);
    }

    void sizedChunksCoverALongRun()
    {
        // One code in the middle already exists, so 30001 codes give 30000 new cards.
        db_->addCard("15000", "Rui", 3);
        QList<qint32> seen;
        const data::Lote lote = data::criarCartoes(db_->location(), 0, 30000, [&](qint32 n) {
            seen.append(n);
            return true;
        });
        QCOMPARE(lote.criados, qint64(30000));
        QCOMPARE(db_->cardsByCode(), range(0, 30000, {{"15000", {3}}}));
        // The default chunk is smaller than 30001 codes, so the callback runs several times, in
        // rising order, and last with the final code.
        QVERIFY(seen.size() > 1);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(seen.last(), 30000);
    }

    void progressStopsTheRun()
    {
        data::LoteOpcoes opcoes;
        opcoes.codigosFixos = 4;
        int calls = 0;
        // The first call returns true and the second returns false. Two chunks of 4 are committed,
        // 1..4 and 5..8, so the stop takes effect after the chunk it was asked about.
        const data::Lote lote = data::criarCartoes(db_->location(), 1, 20, [&](qint32) { return ++calls < 2; }, opcoes);
        QVERIFY(!lote.completo);
        QCOMPARE(lote.criados, qint64(8));
        QCOMPARE(db_->cardsByCode(), range(1, 8));
    }

    void errorKeepsCommittedChunks()
    {
        // With a short lock timeout, the chunk that meets the held lock fails quickly instead of
        // waiting.
        data::setLockTimeoutMs(200);
        data::LoteOpcoes opcoes;
        opcoes.codigosFixos = 5;
        // Another workstation takes the write lock after the first chunk and keeps it.
        std::optional<data::Connection> other;
        int number = 0;
        try {
            // The first callback comes after chunk 1..5 is committed. A second connection then
            // opens a transaction and keeps it open for the rest of the run.
            data::criarCartoes(db_->location(), 1, 20, [&](qint32) {
                if (!other) {
                    other.emplace(db_->location());
                    other->begin();
                    // Setting Dorvos to itself changes no value, but it makes the other connection
                    // take the write lock.
                    other->query(QStringLiteral("UPDATE cartões SET Dorvos = Dorvos WHERE Código = ?")).bind("1").exec();
                }
                return true;
            }, opcoes);
        } catch (const rt::RuntimeError &e) {
            number = e.number();
        }
        QCOMPARE(number, int(data::RecordLocked));
        // Destroying the other connection lets go of its lock before the check and the rerun.
        other.reset();
        // Only the first chunk stayed; the failed chunk left nothing behind.
        QCOMPARE(db_->cardsByCode(), range(1, 5));

        // The same range again completes it.
        const data::Lote lote = data::criarCartoes(db_->location(), 1, 20, {}, opcoes);
        QCOMPARE(lote.criados, qint64(15));
        QCOMPARE(db_->cardsByCode(), range(1, 20));
    }
};

QTEST_MAIN(TstLoteCartoes)
#include "tst_lote_cartoes.moc"
