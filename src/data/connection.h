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
// SQLite is opened and closed by every Connection. For PostgreSQL a new server process per
// operation costs milliseconds, so each thread keeps one idle connection between operations: it
// holds no transaction, lock or cursor, is replaced transparently when the server dropped it, and
// LibertaBloqueios() closes it.
#include "data/database.h"

#include <QList>
#include <QSqlDatabase>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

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
    Query(Query &&other) noexcept = default;
    Query &operator=(Query &&other) noexcept = default;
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
    // PostgreSQL, from Connection::prepared: the name of the server-side statement that runs sql_,
    // and the types of its values.
    QString preparedName_, preparedTypes_;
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

    // A statement run often. PostgreSQL keeps it prepared in the server's session of this
    // connection (kept idle between operations), so each run is one round trip without parsing
    // or planning: name is unique per statement, types are the PostgreSQL types of its '?' values
    // in order ("integer, text"). SQLite runs it as query(sql) does.
    Query prepared(const QString &name, const QString &types, const QString &sql);

    // Raises the mapped error of an engine error met on this connection.
    [[noreturn]] void fail(const QSqlError &error);

    QSqlDatabase database() const { return db_; }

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
    QSet<QString> prepared_; // PostgreSQL: the statements this session has prepared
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
