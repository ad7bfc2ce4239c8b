#include "data/lote_cartoes.h"

#include "data/connection.h"
#include "data/movimentos.h"
#include "data/schema.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace data {

namespace {

// One statement per chunk: the range is generated in the database, and each code is looked up
// through the index on Código before it is inserted. A per-code round trip costs several times more.
const char *const kSqliteChunk =
    "WITH RECURSIVE r(n) AS (SELECT CAST(? AS INTEGER) UNION ALL SELECT n + 1 FROM r WHERE n < CAST(? AS INTEGER))"
    " INSERT INTO cartões (Código, Dorvos) SELECT CAST(r.n AS TEXT), 0 FROM r"
    " WHERE NOT EXISTS (SELECT 1 FROM cartões c WHERE c.Código = CAST(r.n AS TEXT))";

const char *const kPostgresChunk =
    "INSERT INTO cartões (Código, Dorvos) SELECT CAST(r.n AS TEXT), 0"
    " FROM generate_series(CAST(? AS BIGINT), CAST(? AS BIGINT)) AS r(n)"
    " WHERE NOT EXISTS (SELECT 1 FROM cartões c WHERE c.Código = CAST(r.n AS TEXT))";

// SQLite's BEGIN IMMEDIATE already keeps other writers out until the commit. On PostgreSQL the
// lock does the same, so that two workstations creating the same codes never both add them.
const char *const kPostgresLock = "LOCK TABLE cartões IN SHARE ROW EXCLUSIVE MODE";

constexpr qint64 kFirstChunk = 512;
constexpr qint64 kSmallestChunk = 256;
constexpr qint64 kLargestChunk = 1 << 20;

} // namespace

Lote criarCartoes(const Location &where, qint32 primeiro, qint32 ultimo, const std::function<bool(qint32)> &progress,
                  const LoteOpcoes &opcoes)
{
    Lote lote;
    if (primeiro > ultimo)
        return lote;

    Connection c(where);
    if (c.engine() == Engine::SQLite) {
        // Codes in ascending numbers land all over the index on Código (it sorts them as text):
        // a cache the size of a large index keeps each chunk short.
        c.setCacheSizeKb(32768);
    }
    const QString insert = QString::fromUtf8(c.engine() == Engine::SQLite ? kSqliteChunk : kPostgresChunk);
    const double alvoNs = std::max(1, opcoes.alvoMs) * 1e6;
    qint64 chunk = opcoes.codigosFixos > 0 ? opcoes.codigosFixos : kFirstChunk;
    qint64 n = primeiro;
    while (n <= ultimo) {
        const qint64 ate = std::min<qint64>(ultimo, n + chunk - 1);
        c.begin();
        if (c.engine() == Engine::PostgreSQL)
            c.exec(QString::fromUtf8(kPostgresLock));
        QElapsedTimer held; // from the moment the lock is ours
        held.start();
        if (n == primeiro)
            exigirVersaoAtual(c);
        auto q = c.query(insert);
        q.bind(n).bind(ate).exec();
        const int made = std::max(0, q.numRowsAffected());
        lote.criados += made;
        q.finish();
        if (made > 0) {
            // One movement per chunk: the cards start at 0, so no balance needs one of its own.
            NovoMovimento m;
            m.operacao = novaOperacao();
            m.quem = kQuemSupervisor;
            m.tipo = QString::fromLatin1(tipo::Criado);
            m.nota = QStringLiteral("Lote %1 a %2: %3 cartões criados com 0 dorvos").arg(n).arg(ate).arg(made);
            registarMovimento(c, m);
        }
        const qint64 workNs = std::max<qint64>(held.nsecsElapsed(), 1);
        c.commit();
        lote.maiorBloqueioNs = std::max(lote.maiorBloqueioNs, held.nsecsElapsed());

        if (opcoes.codigosFixos <= 0) {
            // Size the next chunk from this one's cost per code; grow gently, shrink at once. The
            // commit costs the same for any size (a slow disk must not shrink chunks to nothing).
            const qint64 done = ate - n + 1;
            const auto fits = qint64(alvoNs * double(done) / double(workNs));
            chunk = std::clamp<qint64>(fits, kSmallestChunk, std::max(kSmallestChunk, std::min(kLargestChunk, chunk * 2)));
        }
        n = ate + 1;
        QElapsedTimer free;
        free.start();
        if (progress && !progress(qint32(ate)) && n <= ultimo) {
            lote.completo = false;
            break;
        }
        if (c.engine() == Engine::SQLite && n <= ultimo) {
            const qint64 left = opcoes.pausaMs - free.elapsed();
            if (left > 0)
                QThread::msleep(static_cast<unsigned long>(left));
        }
    }
    return lote;
}

} // namespace data
