/*
 * Builds a Location for either engine, picks the current one from the module settings, renders a
 * location for messages, and sorts error numbers into unreachable and locking-conflict cases.
 */
#include "data/database.h"

#include "settings/modulo.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace data {

QString Location::describe() const
{
    if (engine == Engine::SQLite)
        return QDir::toNativeSeparators(path);
    // Never show a password, whether it came in the user part or as a parameter.
    QUrl u(url);
    if (!u.isValid())
        return QStringLiteral("(URL inválido)");
    // The password goes both from the user part and from any query item named password. Other
    // parameters stay in the text shown.
    u.setPassword(QString());
    QUrlQuery query(u);
    query.removeAllQueryItems(QStringLiteral("password"));
    u.setQuery(query);
    return u.toString(QUrl::RemovePassword);
}

Location sqliteLocation(const QString &path)
{
    Location l;
    l.engine = Engine::SQLite;
    l.path = path;
    return l;
}

Location postgresLocation(const QString &url)
{
    Location l;
    l.engine = Engine::PostgreSQL;
    l.url = url;
    return l;
}

Location currentLocation()
{
    const startup::Geral &g = startup::geral();
    // A non-empty baseUrl wins over CaminhoBase, so settings holding both give PostgreSQL.
    if (!g.settings.baseUrl.isEmpty())
        return postgresLocation(g.settings.baseUrl);
    return sqliteLocation(startup::databasePath(g.CaminhoBase));
}

bool isUnreachable(int number) { return number == PathUnreachable || number == ObjectInvalid; }

bool isLockConflict(int number, bool counts3197)
{
    switch (number) {
    case 3046:
    case 3158:
    case RecordLocked:
    case LockedByUser:
        return true;
    case ChangedByOtherUser:
        return counts3197;
    default:
        // Besides the listed numbers, 3186 to 3189 count too. For example, 3190 gives false, and
        // 3197 gives true only when counts3197.
        return number > 3185 && number < 3190;
    }
}

} // namespace data
