#pragma once
// One open database for the length of one data operation.
//
//   data::Connection c(where);              // opens; raises 3044, 3343, ... as rt::RuntimeError
//   c.begin();                              // on SQLite BEGIN IMMEDIATE: the write lock is taken here
//   auto q = c.query("UPDATE cartões SET Dorvos = Dorvos + ? WHERE ID = ? RETURNING Dorvos");
//   q.bind(dorvos).bind(id).exec();
//   const auto row = q.first();             // reads the result to its end
//   c.commit();                             // the destructor rolls back whatever was not committed
//
// or, for a whole operation:
//
//   return data::inTransaction(where, [&](data::Connection &c) { ...; return result; });
//
// Every failure is raised as rt::RuntimeError with the mapped error number (errors.cpp).
// Opening costs more than a short operation (PostgreSQL: a new server process; SQLite: the file,
// the pragmas and the schema), so each thread keeps one idle connection between operations: it
// holds no transaction, lock or cursor; PostgreSQL's is replaced transparently when the server
// dropped it, SQLite's when the path no longer names the file it opened or an error was met on
// it; LibertaBloqueios() closes it.
#include "data/database.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <compare>
#include <optional>
#include <type_traits>

class QSqlError;

namespace data {

// How long a statement waits for another connection's lock before raising 3218: the SQLite busy
// timeout and the PostgreSQL lock_timeout. 5000 ms; tests shorten it.
int lockTimeoutMs();
void setLockTimeoutMs(int ms);

class Connection;

// A statement on a Connection. Values are bound in the order of the '?' placeholders; a statement
// with no bound values runs as it stands (BEGIN, PRAGMA, DDL).
class Query {
public:
    Query(Query &&other) noexcept;
    Query &operator=(Query &&other) noexcept;
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Query &bind(const QVariant &value);
    Query &exec();                     // raises the mapped error
    bool next();                       // false at the end; raises on error
    QVariant value(int column) const;  // of the current row
    int numRowsAffected() const;

    // Read the result to its end and finish it.
    QList<QVariantList> rows();
    std::optional<QVariantList> first(); // the first row; the others are read and dropped
    QVariant scalar();                   // first column of the first row; null without a row

    void finish();

private:
    friend class Connection;
    Query(Connection &connection, QString sql);
    bool attempt();
    QVariantList current() const;

    Connection *connection_;
    QString sql_;
    QVariantList values_;
    QSqlQuery query_;
    // From Connection::prepared: the name of the statement. PostgreSQL: the server-side statement
    // that runs sql_, with the types of its values. SQLite: the compiled statement is taken from
    // the connection and given back when this query ends (cached_).
    QString preparedName_, preparedTypes_;
    bool cached_ = false;
};

class Connection {
public:
    enum class Mode {
        Existing,  // the database must exist (SQLite: a file with the SQLite header)
        MayCreate, // SQLite only, for init: a missing or empty file is created as a database
    };

    explicit Connection(const Location &where, Mode mode = Mode::Existing);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Engine engine() const { return where_.engine; }
    const Location &location() const { return where_; }

    void begin();  // SQLite: BEGIN IMMEDIATE; PostgreSQL: BEGIN, read committed
    // A read-only snapshot: SQLite BEGIN (no write lock); PostgreSQL repeatable read, read only.
    void beginRead();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }

    Query query(const QString &sql);
    void exec(const QString &sql); // no bound values; any rows are read and dropped

    // A statement run often, compiled once per connection (kept idle between operations): name is
    // unique per statement. PostgreSQL keeps it prepared in the server's session, so each run is
    // one round trip without parsing or planning; types are the PostgreSQL types of its '?'
    // values in order ("integer, text"), and without them PostgreSQL runs it as query(sql) does.
    Query prepared(const QString &name, const QString &types, const QString &sql);

    // SQLite: a page cache of kb kilobytes for a large operation. The connection is then closed
    // at the end rather than kept idle with that much memory.
    void setCacheSizeKb(int kb);

    // Raises the mapped error of an engine error met on this connection.
    [[noreturn]] void fail(const QSqlError &error);

    QSqlDatabase database() const { return db_; }

    // A file by device and inode, to tell when a path names another file than before.
    struct FileId {
        unsigned long long dev = 0, ino = 0;
        auto operator<=>(const FileId &) const = default;
    };

private:
    friend class Query;
    void openSqlite(Mode mode);
    void openPostgres();
    void close();
    void park();
    bool recover(const QSqlError &error);

    Location where_;
    QString name_;
    QSqlDatabase db_;
    bool reused_ = false;    // taken from the idle PostgreSQL connection
    bool confirmed_ = false; // a statement has succeeded on it
    bool broken_ = false;    // a connection failure was seen: never kept idle
    bool inTransaction_ = false;
    bool failed_ = false;    // an engine error was raised on it
    bool retire_ = false;    // SQLite: closed at the end, never kept idle
    QSet<QString> prepared_; // PostgreSQL: the statements this session has prepared
    QHash<QString, QSqlQuery> statements_; // SQLite: compiled statements not in use, by name
    std::optional<FileId> open_; // SQLite: the file opened, as counted among the process's open files
};

// Opens, begins, runs work(Connection &), commits and closes; on an exception the transaction is
// rolled back and the exception goes on.
template <class Work>
auto inTransaction(const Location &where, Work &&work) -> std::invoke_result_t<Work, Connection &>
{
    Connection c(where);
    c.begin();
    if constexpr (std::is_void_v<std::invoke_result_t<Work, Connection &>>) {
        work(c);
        c.commit();
    } else {
        auto result = work(c);
        c.commit();
        return result;
    }
}

} // namespace data
