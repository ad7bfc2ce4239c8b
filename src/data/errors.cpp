// Engine conditions -> error numbers, for both engines.
//
//   SQLite (primary result code, extended codes folded):
//     5 busy, 6 locked             -> 3218 record locked
//     14 cannot open               -> 3044 path unreachable
//     26 not a database            -> 3343 not a dorvos database
//     275 CHECK constraint         -> 6 overflow (the only CHECKs keep Dorvos within 32 bits)
//   PostgreSQL (SQLSTATE):
//     55P03 lock not available     -> 3218 record locked
//     40001 serialization, 40P01 deadlock -> 3260 locked by another user
//     none (libpq connection errors), class 08, 57P01-57P03 (server going away),
//     3D000 (no such database)     -> 3044 path unreachable
//     22003 numeric value out of range -> 6 overflow
//   Anything else                  -> 3146, with the engine's text in the description.
#include "data/errors.h"

#include "platform/runtime.h"

#include <QSqlError>

namespace data {

namespace {

int sqliteNumber(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return EngineFailure;
    if (code == 275) // SQLITE_CONSTRAINT_CHECK
        return rt::Overflow;
    switch (code & 0xff) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return RecordLocked;
    case 14: // SQLITE_CANTOPEN
        return PathUnreachable;
    case 26: // SQLITE_NOTADB
        return NotADatabase;
    default:
        return EngineFailure;
    }
}

int postgresNumber(const QSqlError &error)
{
    const QString state = error.nativeErrorCode().trimmed();
    if (state.isEmpty() || state.startsWith(QLatin1String("08")))
        return PathUnreachable;
    if (state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03") || state == QLatin1String("3D000"))
        return PathUnreachable;
    if (state == QLatin1String("55P03"))
        return RecordLocked;
    if (state == QLatin1String("40001") || state == QLatin1String("40P01"))
        return LockedByUser;
    if (state == QLatin1String("22003"))
        return rt::Overflow;
    return EngineFailure;
}

} // namespace

int errorNumber(Engine engine, const QSqlError &error)
{
    return engine == Engine::SQLite ? sqliteNumber(error) : postgresNumber(error);
}

void raiseEngineError(Engine engine, const QSqlError &error, const Location &where)
{
    const int number = errorNumber(engine, error);
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    QString description;
    switch (number) {
    case PathUnreachable:
        description = QStringLiteral("A base de dados %1 não está acessível: %2").arg(where.describe(), text);
        break;
    case NotADatabase:
        description = QStringLiteral("O ficheiro %1 não é uma base de dados do Dorvos: %2").arg(where.describe(), text);
        break;
    default:
        description = QStringLiteral("%1 (%2)").arg(text, where.describe());
        break;
    }
    rt::raise(number, description);
}

} // namespace data
