#pragma once
// The ledger: every change of a balance (and of a prize's stock-outs) is one row of movimentos,
// written in the same transaction as the change. Rows are only ever added: triggers refuse an
// UPDATE or DELETE on both engines.
//
// Every operation carries an id (novaOperacao()) made when the user asks for it; a unique index
// makes a second apply of the same id impossible. When an operation's outcome is unknown (the
// connection dropped at the commit), the operation looks its id up in the ledger before it
// answers: found means done, and a retry with the same id finds it too.
#include "data/connection.h"
#include "data/database.h"
#include "platform/runtime.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

namespace data {

// A fresh operation id: a UUID as text, its first 48 bits the time in milliseconds.
QString novaOperacao();
// This workstation's host name, as recorded in each movement.
QString postoDeTrabalho();

// The kinds stored in movimentos.tipo.
namespace tipo {
inline constexpr const char *Credito = "credito";
inline constexpr const char *Resgate = "resgate";
inline constexpr const char *Criado = "criado";       // card save or batch creation
inline constexpr const char *Alterado = "alterado";   // the supervisor's line save
inline constexpr const char *Eliminado = "eliminado";
inline constexpr const char *Abertura = "abertura";   // opening balance (upgrade, demonstration)
inline constexpr const char *Premios = "premios";     // the prize table saved as a whole
inline constexpr const char *Importado = "importado"; // brought in from a file (dorvos-admin import)
} // namespace tipo
// The kind as the listings show it ("Crédito", "Resgate", ...).
QString nomeDoTipo(const QString &tipo);

// Who: "Super" for the supervisor's screens and tools, else the counter.
inline const QString kQuemSupervisor = QStringLiteral("Super");
inline const QString kQuemBalcao = QStringLiteral("Balcão");

struct Movimento {
    qint64 id = 0;
    QString operacao;
    QDateTime quando; // UTC
    QString posto;
    QString quem;
    QString tipo;
    std::optional<qint64> cartao;
    QString codigo;
    std::optional<qint32> antes;
    std::optional<qint32> depois;
    qint64 diferenca = 0;
    std::optional<qint64> premio; // the prize whose stock-outs changed
    QString descricao;            // redemption: the prize's description
    std::optional<qint32> custo;  // redemption: its cost
    qint32 saidas = 0;            // stock-outs added to premio
    std::optional<qint32> venda;  // credit: the sale's dorvos as passed
    QString nota;
};

// What an operation writes; the id, time and workstation are filled in.
struct NovoMovimento {
    QString operacao;
    QString quem;
    QString tipo;
    QVariant cartao;   // null: no single card
    QVariant codigo;
    QVariant antes;
    QVariant depois;
    qint64 diferenca = 0;
    QVariant premio;
    QVariant descricao;
    QVariant custo;
    qint32 saidas = 0;
    QVariant venda;
    QVariant nota;
};
// Inserts the movement on c, inside the caller's transaction.
void registarMovimento(Connection &c, const NovoMovimento &m);

// The movement of an operation id, or none when that operation was never committed.
std::optional<Movimento> movimentoDaOperacao(const Location &where, const QString &operacao);

// Runs apply(); when it raises, the ledger decides: a movement with the id means the operation
// was committed (its reply lost, or this is a retry) and fromLedger(movement) is the result;
// otherwise, or when the ledger cannot be read either, the original error goes on. A result for
// which applied() is false (no card, too small a balance) is also checked: a retry of an
// operation already done finds the card changed by it.
template <typename Apply, typename FromLedger, typename Applied>
auto umaVez(const Location &where, const QString &operacao, Apply apply, FromLedger fromLedger, Applied applied)
    -> decltype(apply())
{
    decltype(apply()) result;
    try {
        result = apply();
    } catch (const rt::RuntimeError &) {
        const std::exception_ptr original = std::current_exception();
        std::optional<Movimento> m;
        try {
            m = movimentoDaOperacao(where, operacao);
        } catch (const rt::RuntimeError &) {
            std::rethrow_exception(original);
        }
        if (!m)
            std::rethrow_exception(original);
        return fromLedger(*m);
    }
    if (!applied(result)) {
        if (const std::optional<Movimento> m = movimentoDaOperacao(where, operacao))
            return fromLedger(*m);
    }
    return result;
}

template <typename Apply, typename FromLedger>
auto umaVez(const Location &where, const QString &operacao, Apply apply, FromLedger fromLedger) -> decltype(apply())
{
    return umaVez(where, operacao, apply, fromLedger, [](const auto &) { return true; });
}

// The movements of one card (by its ID), oldest first, between two dates (UTC, both included).
std::vector<Movimento> movimentosDoCartao(const Location &where, qint64 cartao,
                                          std::optional<QDate> de = {}, std::optional<QDate> ate = {});

struct Historico {
    bool encontrado = false; // some card has the code
    std::vector<Movimento> movimentos;
};
// The movements of every card that has the code now, oldest first.
Historico historicoDoCodigo(const Location &where, const QString &codigo,
                            std::optional<QDate> de = {}, std::optional<QDate> ate = {});

// A card's history as text, as the listings show it: the headings, and one line per movement
// (date and time UTC, kind, difference, balance after, prize, workstation).
QStringList cabecalhoHistorico();
QStringList linhaHistorico(const Movimento &m);

struct DivergenciaCartao {
    qint64 id = 0;
    QString codigo;
    std::optional<qint32> saldo; // as stored
    qint64 soma = 0;             // of its movements
};
struct DivergenciaPremio {
    qint64 id = 0;
    QString descricao;
    std::optional<qint32> saidas; // as stored
    qint64 soma = 0;              // opening plus redemptions
};
struct Verificacao {
    qint64 cartoes = 0;
    qint64 premios = 0;
    qint64 movimentos = 0;
    qint64 dorvos = 0; // sum of the stored balances
    std::vector<DivergenciaCartao> cartoesErrados;
    std::vector<DivergenciaPremio> premiosErrados;
    bool certo() const { return cartoesErrados.empty() && premiosErrados.empty(); }
};
// Every card's balance against the sum of its movements, every prize's stock-outs against its
// opening count plus its redemptions; read in one snapshot.
Verificacao verificar(const Location &where);

} // namespace data
