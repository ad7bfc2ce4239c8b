#pragma once
// The shared settings table, definições (chave, valor): what every workstation must read the same,
// such as the hashes of the supervisor password and of the card-batch access code.
#include "data/database.h"

#include <QString>

#include <optional>

namespace startup {
struct Settings;
}

namespace data {

class Connection;

// The value of a key; none when the key or the table is missing.
std::optional<QString> lerDefinicao(Connection &c, const QString &chave);
std::optional<QString> lerDefinicao(const Location &where, const QString &chave);
// Stores a value in one transaction, creating the table when it is missing.
void gravarDefinicao(const Location &where, const QString &chave, const QString &valor);

// The two secrets. Their hashes live in definições; where it has none, a hash left in dorvos.ini
// by an older version holds (until dorvos-admin upgrade takes it over), otherwise the factory one.
enum class Segredo { PalavraChave, CodigoCriacao };
QString chaveDoSegredo(Segredo s); // "palavra_chave", "codigo_criacao"

struct HashSegredo {
    enum class Origem { Base, Ini, Fabrica };
    QString hash; // empty: a damaged dorvos.ini key, which accepts nothing
    Origem origem = Origem::Fabrica;
};
HashSegredo hashDoSegredo(const Location &where, Segredo s, const startup::Settings &settings);

// Refuses (raises 5) a secret shorter than kMinSegredo characters, then stores its hash.
inline constexpr int kMinSegredo = 6;
void definirSegredo(const Location &where, Segredo s, const QString &segredo);

// Takes over the hash of dorvos.ini into definições when definições has none of its own.
enum class Tomada { NadaNoIni, Tomado, JaNaBase };
Tomada tomarSegredoDoIni(const Location &where, Segredo s, const startup::Settings &settings);

} // namespace data
