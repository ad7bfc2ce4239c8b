/*
 * Reads and writes key/value rows of the definições table and resolves the two secret hashes.
 * Every read first checks that the table exists, so a database without it yields none rather than
 * an engine error. Writes run inside inTransaction and create the table first. hashDoSegredo falls
 * back from the table to the dorvos.ini hash, then to the factory constant. tomarSegredoDoIni
 * copies the ini hash in only when the table has no row for that key.
 */
#include "data/definicoes.h"

#include "data/connection.h"
#include "data/schema.h"
#include "platform/runtime.h"
#include "settings/modulo.h"

namespace data {

namespace {

// SQLite looks the name up in sqlite_master. PostgreSQL uses to_regclass, which gives NULL for a
// missing relation instead of raising.
bool temDefinicoes(Connection &c)
{
    if (c.engine() == Engine::SQLite)
        return c.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'definições'"))
            .exec()
            .first()
            .has_value();
    return c.query(QStringLiteral("SELECT to_regclass('definições') IS NOT NULL")).exec().scalar().toBool();
}

const startup::Settings::IniSecret &doIni(Segredo s, const startup::Settings &settings)
{
    return s == Segredo::PalavraChave ? settings.iniPassword : settings.iniAccessCode;
}

} // namespace

std::optional<QString> lerDefinicao(Connection &c, const QString &chave)
{
    if (!temDefinicoes(c))
        return std::nullopt;
    const auto row = c.query(QStringLiteral("SELECT valor FROM definições WHERE chave = ?")).bind(chave).exec().first();
    // A stored NULL is treated the same as a missing key.
    if (!row || row->at(0).isNull())
        return std::nullopt;
    return row->at(0).toString();
}

std::optional<QString> lerDefinicao(const Location &where, const QString &chave)
{
    Connection c(where);
    return lerDefinicao(c, chave);
}

void gravarDefinicao(const Location &where, const QString &chave, const QString &valor)
{
    inTransaction(where, [&](Connection &c) {
        criarDefinicoes(c);
        // An upsert, so writing an existing key replaces its value instead of failing on the
        // duplicate.
        c.query(QStringLiteral("INSERT INTO definições (chave, valor) VALUES (?, ?) "
                               "ON CONFLICT (chave) DO UPDATE SET valor = excluded.valor"))
            .bind(chave)
            .bind(valor)
            .exec()
            .finish();
    });
}

QString chaveDoSegredo(Segredo s)
{
    return s == Segredo::PalavraChave ? QStringLiteral("palavra_chave") : QStringLiteral("codigo_criacao");
}

HashSegredo hashDoSegredo(const Location &where, Segredo s, const startup::Settings &settings)
{
    // Any stored row wins, even an empty string, because only a missing key or NULL gives none.
    if (const auto stored = lerDefinicao(where, chaveDoSegredo(s)))
        return {*stored, HashSegredo::Origem::Base};
    const startup::Settings::IniSecret &ini = doIni(s, settings);
    // A present ini key is returned even when its hash is empty.
    if (ini.present)
        return {ini.hash, HashSegredo::Origem::Ini};
    return {QString::fromLatin1(s == Segredo::PalavraChave ? startup::kFactoryPasswordHash
                                                           : startup::kFactoryAccessCodeHash),
            HashSegredo::Origem::Fabrica};
}

void definirSegredo(const Location &where, Segredo s, const QString &segredo)
{
    // The length is checked before hashing, so a refused value writes nothing. For example, 5
    // characters raises and 6 passes.
    if (segredo.size() < kMinSegredo)
        rt::raise(rt::InvalidCall, QStringLiteral("O valor tem %1 caracteres; são precisos pelo menos %2. Nada foi alterado.")
                                       .arg(segredo.size())
                                       .arg(kMinSegredo));
    // The two secrets use different hash functions, so one secret's hash cannot stand in for the
    // other's.
    const QString hash = s == Segredo::PalavraChave ? startup::hashSecret(segredo) : startup::hashAccessCode(segredo);
    gravarDefinicao(where, chaveDoSegredo(s), hash);
}

Tomada tomarSegredoDoIni(const Location &where, Segredo s, const startup::Settings &settings)
{
    const startup::Settings::IniSecret &ini = doIni(s, settings);
    // An empty ini hash is not taken over and reports NadaNoIni.
    if (!ini.present || ini.hash.isEmpty())
        return Tomada::NadaNoIni;
    return inTransaction(where, [&](Connection &c) {
        criarDefinicoes(c);
        // The check and the insert share one transaction, so a value already in the table is never
        // overwritten.
        if (lerDefinicao(c, chaveDoSegredo(s)))
            return Tomada::JaNaBase;
        c.query(QStringLiteral("INSERT INTO definições (chave, valor) VALUES (?, ?)"))
            .bind(chaveDoSegredo(s))
            .bind(ini.hash)
            .exec()
            .finish();
        return Tomada::Tomado;
    });
}

} // namespace data
