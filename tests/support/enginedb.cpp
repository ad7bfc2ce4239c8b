#include "enginedb.h"

#include "startfolder.h"

#include "data/connection.h"
#include "data/schema.h"
#include "platform/seqfile.h"
#include "platform/runtime.h"
#include "settings/modulo.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QUrl>

namespace testsupport {

data::Engine testEngine()
{
    return qEnvironmentVariable("DORVOS_TEST_ENGINE") == QLatin1String("postgres") ? data::Engine::PostgreSQL
                                                                                   : data::Engine::SQLite;
}

EngineDatabase::EngineDatabase(Tables tables)
{
    try {
        if (testEngine() == data::Engine::SQLite) {
            location_ = data::sqliteLocation(QDir(dir_.path()).filePath(QStringLiteral("dorvos.mdb")));
            if (tables == Tables::Created)
                data::initDatabase(location_);
            return;
        }
        location_.engine = data::Engine::PostgreSQL;
        adminUrl_ = qEnvironmentVariable("DORVOS_TEST_PG_URL");
        if (adminUrl_.isEmpty()) {
            problem_ = QStringLiteral("DORVOS_TEST_PG_URL is not set: no PostgreSQL to test on");
            return;
        }
        dbName_ = QStringLiteral("dorvos_t_%1_%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        {
            data::Connection admin(data::postgresLocation(adminUrl_));
            admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(dbName_));
        }
        QUrl url(adminUrl_);
        url.setPath(QLatin1Char('/') + dbName_);
        location_ = data::postgresLocation(url.toString());
        if (tables == Tables::Created)
            data::initDatabase(location_);
    } catch (const rt::RuntimeError &e) {
        problem_ = QStringLiteral("cannot prepare the %1 test database: %2 (%3)")
                       .arg(testEngine() == data::Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"),
                            e.description())
                       .arg(e.number());
    }
}

EngineDatabase::~EngineDatabase()
{
    data::LibertaBloqueios();
    if (dbName_.isEmpty() || adminUrl_.isEmpty())
        return;
    try {
        data::Connection admin(data::postgresLocation(adminUrl_));
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName_));
    } catch (const rt::RuntimeError &e) {
        qWarning("could not drop test database %s: %s", qPrintable(dbName_), e.what());
    }
    data::LibertaBloqueios();
}

bool EngineDatabase::mustFail() const
{
    if (isReady())
        return false;
    return engine() == data::Engine::SQLite || qEnvironmentVariable("CI") == QLatin1String("true");
}

void EngineDatabase::useInGeral() const
{
    startup::Geral &g = startup::geral();
    if (engine() == data::Engine::SQLite) {
        g.CaminhoBase = location_.path.left(location_.path.size() - 3) + QStringLiteral("dat");
        g.settings.baseUrl.clear();
    } else {
        g.settings.baseUrl = location_.url;
    }
}

void EngineDatabase::configure(const StartFolder &start, const QByteArray &extraIni) const
{
    QByteArray ini;
    if (engine() == data::Engine::SQLite) {
        const QString base = location_.path.left(location_.path.size() - 3) + QStringLiteral("dat");
        start.write(QStringLiteral("dorvos.txt"), "\"" + seqfile::encodeCp1252(base) + "\"\r\n");
    } else {
        start.writeDorvosTxt();
        ini = "[base]\nurl=" + location_.url.toUtf8() + "\n";
    }
    ini += extraIni;
    if (!ini.isEmpty())
        start.writeIni(ini);
}

void EngineDatabase::clear() const
{
    data::Connection c(location_);
    if (engine() == data::Engine::SQLite) {
        c.begin();
        c.exec(QStringLiteral("DELETE FROM cartões"));
        c.exec(QStringLiteral("DELETE FROM prémios"));
        // The ledger refuses deletions: its triggers go for the moment and come back.
        const bool ledger = c.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'movimentos'")).exec().first().has_value();
        if (ledger) {
            c.exec(QStringLiteral("DROP TRIGGER IF EXISTS movimentos_sem_alteração"));
            c.exec(QStringLiteral("DROP TRIGGER IF EXISTS movimentos_sem_eliminação"));
            c.exec(QStringLiteral("DELETE FROM movimentos"));
            data::createSchema(c);
        }
        // The secrets go; the schema version stays.
        if (c.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'definições'")).exec().first().has_value())
            c.exec(QStringLiteral("DELETE FROM definições WHERE chave <> 'versão'"));
        c.exec(QStringLiteral("DELETE FROM sqlite_sequence"));
        c.commit();
    } else {
        // TRUNCATE does not fire the ledger's row triggers.
        const bool ledger = c.query(QStringLiteral("SELECT to_regclass('movimentos') IS NOT NULL")).exec().scalar().toBool();
        c.exec(ledger ? QStringLiteral("TRUNCATE cartões, prémios, movimentos RESTART IDENTITY")
                      : QStringLiteral("TRUNCATE cartões, prémios RESTART IDENTITY"));
        if (c.query(QStringLiteral("SELECT to_regclass('definições') IS NOT NULL")).exec().scalar().toBool())
            c.exec(QStringLiteral("DELETE FROM definições WHERE chave <> 'versão'"));
    }
}

QVariant EngineDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    data::Connection c(location_);
    auto q = c.query(sql);
    for (const QVariant &v : values)
        q.bind(v);
    return q.exec().scalar();
}

void EngineDatabase::exec(const QString &sql, const QVariantList &values) const
{
    data::Connection c(location_);
    auto q = c.query(sql);
    for (const QVariant &v : values)
        q.bind(v);
    q.exec().rows();
}

namespace {
QVariant textOrNull(const QVariant &v)
{
    return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : v;
}
} // namespace

int EngineDatabase::addCard(const QString &codigo, const QVariant &nome, const QVariant &dorvos) const
{
    return scalar(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) VALUES (?, ?, ?) RETURNING ID"),
                  {codigo, textOrNull(nome), dorvos.isNull() ? QVariant(QMetaType::fromType<int>()) : dorvos})
        .toInt();
}

int EngineDatabase::addPrize(const QString &descricao, const QVariant &dorvos, const QVariant &saidas) const
{
    return scalar(QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) VALUES (?, ?, ?) RETURNING Id"),
                  {descricao, dorvos.isNull() ? QVariant(QMetaType::fromType<int>()) : dorvos,
                   saidas.isNull() ? QVariant(QMetaType::fromType<int>()) : saidas})
        .toInt();
}

QMap<QString, QList<qint64>> EngineDatabase::cardsByCode() const
{
    QMap<QString, QList<qint64>> m;
    for (const auto &c : cards())
        m[c.codigo.toString()].append(c.dorvos.toLongLong());
    return m;
}

QList<EngineDatabase::Card> EngineDatabase::cards() const
{
    data::Connection c(location_);
    QList<Card> out;
    for (const QVariantList &r :
         c.query(QStringLiteral("SELECT ID, Código, Nome, Dorvos FROM cartões ORDER BY ID")).exec().rows())
        out.append(Card{r[0].toInt(), r[1], r[2], r[3]});
    return out;
}

std::optional<EngineDatabase::Card> EngineDatabase::card(int id) const
{
    data::Connection c(location_);
    const auto r = c.query(QStringLiteral("SELECT ID, Código, Nome, Dorvos FROM cartões WHERE ID = ?")).bind(id).exec().first();
    if (!r)
        return std::nullopt;
    return Card{r->at(0).toInt(), r->at(1), r->at(2), r->at(3)};
}

QList<EngineDatabase::Prize> EngineDatabase::prizes() const
{
    data::Connection c(location_);
    QList<Prize> out;
    for (const QVariantList &r :
         c.query(QStringLiteral("SELECT Id, descrição, Dorvos, saidas FROM prémios ORDER BY Id")).exec().rows())
        out.append(Prize{r[0].toInt(), r[1], r[2], r[3]});
    return out;
}

} // namespace testsupport
