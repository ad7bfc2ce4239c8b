#pragma once
// A fresh dorvos database with its tables, on the engine that DORVOS_TEST_ENGINE names
// (sqlite when unset): SQLite, dorvos.mdb in a temporary folder; PostgreSQL, a new database on the
// server of DORVOS_TEST_PG_URL, dropped again by the destructor.
//
// Typical use: a suite member created and required in initTestCase() with
// DORVOS_OPEN_DATABASE(db_), and db_->clear() in init(). A database that cannot be made skips the suite, except that a missing
// PostgreSQL under CI=true (and any SQLite failure) fails it.
#include "data/database.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>

namespace testsupport {

class StartFolder;

data::Engine testEngine();

class EngineDatabase {
public:
    enum class Tables { Created, None };
    explicit EngineDatabase(Tables tables = Tables::Created); // None: SQLite, no file; PostgreSQL, an empty database
    ~EngineDatabase();
    EngineDatabase(const EngineDatabase &) = delete;
    EngineDatabase &operator=(const EngineDatabase &) = delete;

    bool isReady() const { return problem_.isEmpty(); }
    const QString &problem() const { return problem_; }
    bool mustFail() const; // not ready and not allowed to skip

    data::Engine engine() const { return location_.engine; }
    const data::Location &location() const { return location_; }
    QString folder() const { return dir_.path(); } // a scratch folder, also for PostgreSQL

    // After StartFolder::load(): points the module values at this database.
    void useInGeral() const;
    // Writes dorvos.txt (for SQLite naming this database) and, for PostgreSQL, dorvos.ini with
    // [base] url; extraIni is appended to dorvos.ini.
    void configure(const StartFolder &start, const QByteArray &extraIni = {}) const;

    void clear() const; // empties both tables; numbering starts again at 1

    struct Card {
        int id = 0;
        QVariant codigo, nome, dorvos;
    };
    struct Prize {
        int id = 0;
        QVariant descricao, dorvos, saidas;
    };
    // Seeding: a null QVariant stores Null. Returns the new row's ID.
    int addCard(const QString &codigo, const QVariant &nome = {}, const QVariant &dorvos = 0) const;
    int addPrize(const QString &descricao, const QVariant &dorvos, const QVariant &saidas = 0) const;
    QList<Card> cards() const; // in ID order
    // Code -> the dorvos of every card with that code, one per row, in ID order.
    QMap<QString, QList<qint64>> cardsByCode() const;
    std::optional<Card> card(int id) const;
    QList<Prize> prizes() const; // in Id order

    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    void exec(const QString &sql, const QVariantList &values = {}) const;

private:
    QTemporaryDir dir_;
    data::Location location_;
    QString adminUrl_; // PostgreSQL: the server's maintenance database
    QString dbName_;
    QString problem_;
};

} // namespace testsupport

#define DORVOS_REQUIRE_DATABASE(db)                                                                \
    do {                                                                                           \
        if (!(db).isReady()) {                                                                     \
            if ((db).mustFail())                                                                   \
                QFAIL(qPrintable((db).problem()));                                                 \
            QSKIP(qPrintable((db).problem()));                                                     \
        }                                                                                          \
    } while (false)

// Creates the suite's database in db, a std::unique_ptr<EngineDatabase>, and requires it.
#define DORVOS_OPEN_DATABASE(db)                                                                   \
    do {                                                                                           \
        (db) = std::make_unique<testsupport::EngineDatabase>();                                    \
        DORVOS_REQUIRE_DATABASE(*(db));                                                            \
    } while (false)
