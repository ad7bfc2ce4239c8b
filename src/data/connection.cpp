#include "data/connection.h"

#include "data/errors.h"
#include "platform/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <map>
#include <utility>

#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace data {

namespace {

std::atomic<int> g_lockTimeoutMs{5000};
std::atomic<quint64> g_connectionNumber{0};

QString uniqueName()
{
    return QStringLiteral("dorvos-%1").arg(g_connectionNumber.fetch_add(1) + 1);
}

void closeAndRemove(QSqlDatabase &db, const QString &name)
{
    if (name.isEmpty())
        return;
    db.close();
    db = QSqlDatabase(); // the registry refuses to remove a connection that still has handles
    QSqlDatabase::removeDatabase(name);
}

// The SQLite files this process has open, by device and inode, with how many connections each.
// Closing any descriptor of a file drops every POSIX lock the process holds on it, SQLite's
// among them: the header is read with a descriptor of our own only while no connection of the
// process has the file open (one that has was checked when it opened it).
QMutex g_openFilesMutex;
std::map<Connection::FileId, int> g_openFiles;

void forgetOpenFile(std::optional<Connection::FileId> &file)
{
    if (!file)
        return;
    QMutexLocker lock(&g_openFilesMutex);
    const auto it = g_openFiles.find(*file);
    if (it != g_openFiles.end() && --it->second == 0)
        g_openFiles.erase(it);
    file.reset();
}

// The idle connection of this thread, keyed by engine, URL or file and lock timeout.
struct IdleConnection {
    QString name;
    QString key;
    QSqlDatabase db;
    QSet<QString> prepared;
    QHash<QString, QSqlQuery> statements;
    std::optional<Connection::FileId> open; // SQLite: the file it has open, as counted in g_openFiles
    void drop()
    {
        statements.clear(); // before the database they belong to
        closeAndRemove(db, name);
        forgetOpenFile(open);
        name.clear();
        key.clear();
        prepared.clear();
    }
    ~IdleConnection() { drop(); }
};
thread_local IdleConnection t_idle;

QString idleKey(const Location &where)
{
    const QString place = where.engine == Engine::SQLite
                              ? QStringLiteral("sqlite:") + QFileInfo(where.path).absoluteFilePath()
                              : where.url;
    return place + QLatin1Char('\n') + QString::number(g_lockTimeoutMs.load());
}

// file: URI for SQLite; mode=rw never creates the file, mode=rwc does.
QString sqliteUri(const QString &path, bool create)
{
    QString absolute = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!absolute.startsWith(QLatin1Char('/')))
        absolute.prepend(QLatin1Char('/')); // C:/x -> /C:/x
    const QByteArray encoded = QUrl::toPercentEncoding(absolute, "/:");
    return QStringLiteral("file://") + QString::fromLatin1(encoded)
           + (create ? QStringLiteral("?mode=rwc") : QStringLiteral("?mode=rw"));
}

QString quoteConnValue(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

[[noreturn]] void unreachable(const Location &where, const QString &why)
{
    rt::raise(PathUnreachable, QStringLiteral("A base de dados %1 %2.").arg(where.describe(), why));
}

// Each '?' of the statement outside quotes and identifiers, in order, replaced by what
// replacement(index) gives.
template <class Replacement>
QString replacePlaceholders(const QString &sql, Replacement replacement)
{
    QString out;
    out.reserve(sql.size() + 64);
    int next = 0;
    QChar quote;
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            out += ch;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            out += ch;
        } else if (ch == QLatin1Char('?')) {
            out += replacement(next++);
        } else {
            out += ch;
        }
    }
    return out;
}

// A value as a PostgreSQL literal, quoted by the driver as it quotes values for EXECUTE.
QString literal(const QSqlDatabase &db, const QVariant &v)
{
    QSqlField field(QString(), v.metaType());
    field.setValue(v);
    return db.driver()->formatValue(field);
}

// PostgreSQL: the values written into the statement as literals. A statement prepared through
// Qt costs PREPARE, EXECUTE and DEALLOCATE, three round trips where this is one.
QString withLiterals(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return replacePlaceholders(sql, [&](int i) { return i < values.size() ? literal(db, values.at(i)) : QStringLiteral("?"); });
}

// The file at a path, by device and inode: a path whose file was replaced or removed since names
// another file, which a new connection opens (and checks) again.
std::optional<Connection::FileId> fileId(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Connection::FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

} // namespace

int lockTimeoutMs() { return g_lockTimeoutMs.load(); }

void setLockTimeoutMs(int ms)
{
    g_lockTimeoutMs.store(ms);
    t_idle.drop();
}

void LibertaBloqueios()
{
    // Nothing is held between operations except this thread's idle connection.
    t_idle.drop();
}

// ---------------------------------------------------------------------------------------------
// Query

Query::Query(Connection &connection, QString sql) : connection_(&connection), sql_(std::move(sql)) {}

Query::Query(Query &&other) noexcept
    : connection_(other.connection_), sql_(std::move(other.sql_)), values_(std::move(other.values_)),
      query_(std::move(other.query_)), preparedName_(std::move(other.preparedName_)),
      preparedTypes_(std::move(other.preparedTypes_)), cached_(std::exchange(other.cached_, false))
{
}

Query &Query::operator=(Query &&other) noexcept
{
    if (this != &other) {
        Query gone(std::move(*this)); // gives back its statement
        connection_ = other.connection_;
        sql_ = std::move(other.sql_);
        values_ = std::move(other.values_);
        query_ = std::move(other.query_);
        preparedName_ = std::move(other.preparedName_);
        preparedTypes_ = std::move(other.preparedTypes_);
        cached_ = std::exchange(other.cached_, false);
    }
    return *this;
}

Query::~Query()
{
    if (!cached_)
        return;
    query_.finish();
    // A name already back (the same statement run twice at once) keeps the first.
    if (!connection_->statements_.contains(preparedName_))
        connection_->statements_.insert(preparedName_, std::move(query_));
}

Query &Query::bind(const QVariant &value)
{
    values_.append(value);
    return *this;
}

bool Query::attempt()
{
    if (!preparedName_.isEmpty() && connection_->engine() == Engine::PostgreSQL) {
        const QSqlDatabase &db = connection_->db_;
        // Made once per session, and again after a reconnection: a new session has none of the
        // old one's statements.
        if (!connection_->prepared_.contains(preparedName_)) {
            query_ = QSqlQuery(db);
            const QString numbered = replacePlaceholders(sql_, [](int i) { return QStringLiteral("$%1").arg(i + 1); });
            if (!query_.exec(QStringLiteral("PREPARE %1(%2) AS %3").arg(preparedName_, preparedTypes_, numbered)))
                return false;
            connection_->prepared_.insert(preparedName_);
        }
        QStringList arguments;
        for (const QVariant &v : std::as_const(values_))
            arguments << literal(db, v);
        query_ = QSqlQuery(db);
        query_.setForwardOnly(false);
        return query_.exec(QStringLiteral("EXECUTE %1(%2)").arg(preparedName_, arguments.join(QStringLiteral(", "))));
    }
    if (cached_ || (!preparedName_.isEmpty() && connection_->engine() == Engine::SQLite)) {
        if (!cached_) {
            if (connection_->statements_.contains(preparedName_)) {
                query_ = connection_->statements_.take(preparedName_);
            } else {
                query_ = QSqlQuery(connection_->db_);
                query_.setForwardOnly(true);
                if (!query_.prepare(sql_))
                    return false;
            }
            cached_ = true;
        }
        for (int i = 0; i < values_.size(); ++i)
            query_.bindValue(i, values_.at(i));
        return query_.exec();
    }
    query_ = QSqlQuery(connection_->db_);
    // PostgreSQL: the whole result arrives at exec, so a statement can run while another's rows
    // are being read (forward-only there means single-row mode, which the next statement breaks).
    query_.setForwardOnly(connection_->engine() == Engine::SQLite);
    if (values_.isEmpty())
        return query_.exec(sql_);
    if (connection_->engine() == Engine::PostgreSQL)
        return query_.exec(withLiterals(connection_->db_, sql_, values_));
    if (!query_.prepare(sql_))
        return false;
    for (const QVariant &v : std::as_const(values_))
        query_.addBindValue(v);
    return query_.exec();
}

Query &Query::exec()
{
    if (!attempt()) {
        QSqlError error = query_.lastError();
        query_ = QSqlQuery();
        cached_ = false; // a statement that failed is not given back
        if (!connection_->recover(error))
            connection_->fail(error);
        if (!attempt()) {
            error = query_.lastError();
            query_ = QSqlQuery();
            connection_->fail(error);
        }
    }
    connection_->confirmed_ = true;
    return *this;
}

bool Query::next()
{
    if (query_.next())
        return true;
    if (query_.lastError().isValid())
        connection_->fail(query_.lastError());
    return false;
}

QVariant Query::value(int column) const { return query_.value(column); }

int Query::numRowsAffected() const { return query_.numRowsAffected(); }

QVariantList Query::current() const
{
    QVariantList row;
    const int n = query_.record().count();
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row.append(query_.value(i));
    return row;
}

QList<QVariantList> Query::rows()
{
    QList<QVariantList> all;
    while (next())
        all.append(current());
    finish();
    return all;
}

std::optional<QVariantList> Query::first()
{
    std::optional<QVariantList> row;
    while (next()) {
        if (!row)
            row = current();
    }
    finish();
    return row;
}

QVariant Query::scalar()
{
    const auto row = first();
    return row && !row->isEmpty() ? row->first() : QVariant();
}

void Query::finish() { query_.finish(); }

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection(const Location &where, Mode mode) : where_(where)
{
    try {
        bool idle = !t_idle.name.isEmpty() && t_idle.key == idleKey(where_);
        if (idle && where_.engine == Engine::SQLite) {
            // Kept only while the path still names the file it has open.
            const std::optional<FileId> now = fileId(where_.path);
            idle = mode == Mode::Existing && now && now == t_idle.open;
            if (!idle)
                t_idle.drop();
        }
        if (idle) {
            name_ = t_idle.name;
            db_ = t_idle.db;
            prepared_ = std::exchange(t_idle.prepared, {});
            statements_ = std::exchange(t_idle.statements, {});
            open_ = std::exchange(t_idle.open, std::nullopt);
            t_idle.name.clear();
            t_idle.key.clear();
            t_idle.db = QSqlDatabase();
            reused_ = true;
        } else if (where_.engine == Engine::SQLite) {
            openSqlite(mode);
        } else {
            openPostgres();
        }
    } catch (...) {
        close();
        throw;
    }
}

Connection::~Connection()
{
    if (name_.isEmpty())
        return;
    if (inTransaction_) {
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("ROLLBACK")))
            broken_ = true;
        inTransaction_ = false;
    }
    // SQLite: a connection that met any error is closed rather than kept.
    if (!broken_ && db_.isOpen() && (where_.engine == Engine::PostgreSQL || (!failed_ && !retire_)))
        park();
    else
        close();
#ifdef __GLIBC__
    // The large cache's pages go back to the system: freed memory below the idle connection's
    // would otherwise stay with the process.
    if (retire_)
        malloc_trim(0);
#endif
}

void Connection::openSqlite(Mode mode)
{
    const QString &path = where_.path;
    const QFileInfo info(path);
    const bool creating = mode == Mode::MayCreate && (!info.exists() || (info.isFile() && info.size() == 0));
    if (creating) {
        if (!info.absoluteDir().exists())
            unreachable(where_, QStringLiteral("não pode ser criada: a pasta não existe ou não está acessível"));
    } else {
        if (!info.exists())
            unreachable(where_, QStringLiteral("não existe ou a pasta não está acessível"));
        if (!info.isFile())
            unreachable(where_, QStringLiteral("não é um ficheiro"));
    }
    {
        const std::optional<FileId> before = fileId(path);
        QMutexLocker lock(&g_openFilesMutex);
        if (!creating && !(before && g_openFiles.count(*before))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                unreachable(where_, QStringLiteral("não pode ser lida"));
            // Check before SQLite touches it: a legacy file at the path is never written to.
            static const QByteArray header("SQLite format 3\0", 16);
            if (file.read(16) != header)
                rt::raise(NotADatabase,
                          QStringLiteral("O ficheiro %1 não é uma base de dados do Dorvos.").arg(where_.describe()));
        }
        if (before) {
            ++g_openFiles[*before];
            open_ = before;
        }
    }

    name_ = uniqueName();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(sqliteUri(path, creating));
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(lockTimeoutMs()));
    if (!db_.open())
        fail(db_.lastError());
    // A rollback journal works on network folders, where WAL does not.
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // Opening, the pragmas and reading the schema cost more than a credit's statements: the
    // connection is kept idle between operations, as long as the path names this same file.
    if (const std::optional<FileId> id = fileId(path)) {
        if (open_ != id) { // created now, or replaced while it was being opened
            forgetOpenFile(open_);
            QMutexLocker lock(&g_openFilesMutex);
            ++g_openFiles[*id];
            open_ = id;
        }
    } else {
        failed_ = true;
    }
}

void Connection::openPostgres()
{
    const QUrl url(where_.url);
    if (!url.isValid()
        || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        unreachable(where_, QStringLiteral("não tem um URL válido (postgresql://utilizador@servidor:porta/base)"));

    QStringList options;
    // Notices ("already exists, skipping") would go to stderr.
    QString serverOptions = QStringLiteral("-c lock_timeout=%1 -c client_min_messages=warning").arg(lockTimeoutMs());
    bool connectTimeout = false, applicationName = false;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items) {
        if (key == QLatin1String("options")) {
            serverOptions += QLatin1Char(' ') + value;
            continue;
        }
        connectTimeout |= key == QLatin1String("connect_timeout");
        applicationName |= key == QLatin1String("application_name");
        options << key + QLatin1Char('=') + quoteConnValue(value);
    }
    if (!connectTimeout)
        options << QStringLiteral("connect_timeout=5");
    if (!applicationName)
        options << QStringLiteral("application_name=dorvos");
    // Passed in the start-up packet: no extra round trip.
    options << QStringLiteral("options=") + quoteConnValue(serverOptions);

    name_ = uniqueName();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    if (!url.host().isEmpty())
        db_.setHostName(url.host());
    if (url.port() != -1)
        db_.setPort(url.port());
    const QString database = url.path(QUrl::FullyDecoded).mid(1);
    if (!database.isEmpty())
        db_.setDatabaseName(database);
    if (!url.userName().isEmpty())
        db_.setUserName(url.userName(QUrl::FullyDecoded));
    if (!url.password().isEmpty())
        db_.setPassword(url.password(QUrl::FullyDecoded));
    db_.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db_.open()) {
        const QSqlError error = db_.lastError();
        broken_ = true;
        raiseEngineError(Engine::PostgreSQL, error, where_);
    }
}

void Connection::close()
{
    statements_.clear();
    closeAndRemove(db_, name_);
    forgetOpenFile(open_);
    name_.clear();
    prepared_.clear();
}

void Connection::park()
{
    t_idle.drop(); // one idle connection per thread
    t_idle.name = name_;
    t_idle.key = idleKey(where_);
    t_idle.db = db_;
    t_idle.prepared = std::exchange(prepared_, {});
    t_idle.statements = std::exchange(statements_, {});
    t_idle.open = std::exchange(open_, std::nullopt);
    db_ = QSqlDatabase();
    name_.clear();
}

bool Connection::recover(const QSqlError &error)
{
    // The server may have dropped the idle connection (restart, idle timeout). Before anything
    // ran on it, replacing it changes nothing for the operation.
    if (where_.engine != Engine::PostgreSQL || !reused_ || confirmed_
        || errorNumber(Engine::PostgreSQL, error) != PathUnreachable)
        return false;
    close();
    reused_ = false;
    inTransaction_ = false;
    openPostgres();
    return true;
}

void Connection::fail(const QSqlError &error)
{
    failed_ = true;
    if (errorNumber(where_.engine, error) == PathUnreachable)
        broken_ = true;
    raiseEngineError(where_.engine, error, where_);
}

Query Connection::query(const QString &sql) { return Query(*this, sql); }

void Connection::setCacheSizeKb(int kb)
{
    exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kb));
    retire_ = true;
}

Query Connection::prepared(const QString &name, const QString &types, const QString &sql)
{
    Query q(*this, sql);
    if (where_.engine == Engine::SQLite || !types.isEmpty()) {
        q.preparedName_ = name;
        q.preparedTypes_ = types;
    }
    return q;
}

void Connection::exec(const QString &sql)
{
    Query q(*this, sql);
    q.exec();
    while (q.next()) {
    }
    q.finish();
}

void Connection::begin()
{
    exec(where_.engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                         : QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
    inTransaction_ = true;
}

void Connection::beginRead()
{
    exec(where_.engine == Engine::SQLite ? QStringLiteral("BEGIN")
                                         : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    inTransaction_ = true;
}

void Connection::commit()
{
    exec(QStringLiteral("COMMIT"));
    inTransaction_ = false;
}

void Connection::rollback()
{
    inTransaction_ = false;
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace data
