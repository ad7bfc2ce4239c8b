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
//   Anything else                  -> 3146.
//
// The description carries the reason: in Portuguese for locked (SQLite 5, 6; PostgreSQL 55P03,
// 40001, 40P01), read-only (SQLite 8; PostgreSQL 25006), disk full (SQLite 13; PostgreSQL 53100)
// and no such table (SQLite "no such table"; PostgreSQL 42P01); the engine's text otherwise.
#include "data/errors.h"

#include <QRegularExpression>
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

enum class Condition { Other, Locked, ReadOnly, DiskFull, NoTable };

QString engineText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.driverText().trimmed() : text;
}

Condition condition(Engine engine, const QSqlError &error)
{
    const QString code = error.nativeErrorCode().trimmed();
    if (engine == Engine::SQLite) {
        switch (code.toInt() & 0xff) {
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return Condition::Locked;
        case 8:  // SQLITE_READONLY
            return Condition::ReadOnly;
        case 13: // SQLITE_FULL
            return Condition::DiskFull;
        case 1:  // SQLITE_ERROR, which a missing table is one of
            return engineText(error).startsWith(QLatin1String("no such table")) ? Condition::NoTable
                                                                                : Condition::Other;
        default:
            return Condition::Other;
        }
    }
    if (code == QLatin1String("55P03") || code == QLatin1String("40001") || code == QLatin1String("40P01"))
        return Condition::Locked;
    if (code == QLatin1String("25006"))
        return Condition::ReadOnly;
    if (code == QLatin1String("53100"))
        return Condition::DiskFull;
    if (code == QLatin1String("42P01"))
        return Condition::NoTable;
    return Condition::Other;
}

// The table a "no such table" error names, as both engines word it.
QString missingTable(const QString &text)
{
    static const QRegularExpression sqlite(QStringLiteral("no such table: *([^\\s]+)"));
    static const QRegularExpression postgres(QStringLiteral("relation \"([^\"]+)\" does not exist"));
    for (const QRegularExpression *re : {&sqlite, &postgres}) {
        const auto m = re->match(text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

} // namespace

QString engineReason(Engine engine, const QSqlError &error)
{
    switch (condition(engine, error)) {
    case Condition::Locked:
        return QStringLiteral("A base de dados está bloqueada por outro posto.");
    case Condition::ReadOnly:
        return QStringLiteral("A base de dados só pode ser lida: o ficheiro, a pasta ou o servidor não deixam gravar.");
    case Condition::DiskFull:
        return QStringLiteral("O disco da base de dados está cheio.");
    case Condition::NoTable: {
        const QString table = missingTable(engineText(error));
        return (table.isEmpty() ? QStringLiteral("A base de dados não tem as tabelas do Dorvos.")
                                : QStringLiteral("A base de dados não tem a tabela %1.").arg(table))
               + QStringLiteral(" As tabelas criam-se com: dorvos-admin init");
    }
    case Condition::Other:
        break;
    }
    return engineText(error);
}

int errorNumber(Engine engine, const QSqlError &error)
{
    return engine == Engine::SQLite ? sqliteNumber(error) : postgresNumber(error);
}

void raiseEngineError(Engine engine, const QSqlError &error, const Location &where)
{
    const int number = errorNumber(engine, error);
    const QString text = engineText(error);
    QString description;
    switch (number) {
    case PathUnreachable:
        description = QStringLiteral("A base de dados %1 não está acessível: %2").arg(where.describe(), text);
        break;
    case NotADatabase:
        description = QStringLiteral("O ficheiro %1 não é uma base de dados do Dorvos: %2").arg(where.describe(), text);
        break;
    default:
        description = QStringLiteral("%1 (%2)").arg(engineReason(engine, error), where.describe());
        break;
    }
    throw EngineError(number, description);
}

} // namespace data
