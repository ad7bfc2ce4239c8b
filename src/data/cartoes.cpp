/*
 * Credits a sale's dorvos to the first card with a code and records the movement. On PostgreSQL
 * one prepared statement does both; on other engines a transaction runs the update and then
 * registarMovimento. In both paths the UPDATE adds to the stored balance and refuses any sum
 * outside the signed 32-bit range. When no row comes back, looking the code up again tells an
 * overflow apart from a missing card. creditarCartao runs this work through umaVez, keyed by the
 * operation.
 */
#include "data/cartoes.h"

#include "data/movimentos.h"
#include "data/schema.h"
#include "platform/runtime.h"

namespace data {

// Used both by primeiroCartao and, as a subquery, by the credit statements, so every path picks
// the same card when codes repeat.
QString sqlPrimeiroCartao()
{
    // The index on Código holds equal codes in ID order: no sort, no table scan.
    return QStringLiteral("SELECT ID FROM cartões WHERE Código = ? ORDER BY ID LIMIT 1");
}

QVariant primeiroCartao(Connection &c, const QString &codigo)
{
    return c.query(sqlPrimeiroCartao()).bind(codigo).exec().scalar();
}

bool cartaoExiste(Connection &c, const QVariant &id)
{
    // True when a row with the id exists; the row itself is not used.
    return c.query(QStringLiteral("SELECT ID FROM cartões WHERE ID = ?")).bind(id).exec().first().has_value();
}

namespace {

void overflow(const QString &codigo)
{
    // Raises rt::Overflow, so the caller gets an error rather than a result that looks like "not
    // found".
    rt::raise(rt::Overflow, QStringLiteral("O saldo do cartão %1 ficaria fora dos limites.").arg(codigo));
}

// The update credits the stored balance, so concurrent credits never get lost; a blank stored
// name (Null, empty or spaces) takes the typed one. Values: dorvos, name, dorvos, code.
const char *const kCreditUpdate =
    "UPDATE cartões SET Dorvos = COALESCE(Dorvos, 0) + ?,"
    " Nome = CASE WHEN TRIM(COALESCE(Nome, '')) = '' THEN ? ELSE Nome END"
    " WHERE ID = (SELECT ID FROM cartões WHERE Código = ? ORDER BY ID LIMIT 1)"
    " AND CAST(COALESCE(Dorvos, 0) AS BIGINT) + ? BETWEEN -2147483648 AND 2147483647"
    " RETURNING ID, Código, Dorvos, Nome";

// PostgreSQL: the update and its movement in one autocommitted statement, one round trip,
// prepared once per session (parsing and planning it cost more than running it).
const char *const kPostgresCredit =
    "WITH u AS (UPDATE cartões SET dorvos = COALESCE(dorvos, 0) + ?,"
    " nome = CASE WHEN TRIM(COALESCE(nome, '')) = '' THEN ? ELSE nome END"
    " WHERE id = (SELECT id FROM cartões WHERE código = ? ORDER BY id LIMIT 1)"
    " AND CAST(COALESCE(dorvos, 0) AS BIGINT) + ? BETWEEN -2147483648 AND 2147483647"
    " RETURNING id, código, dorvos, nome),"
    " m AS (INSERT INTO movimentos (operação, posto, quem, tipo, cartão, código, antes, depois, diferença, venda)"
    " SELECT ?, ?, ?, 'credito', u.id, u.código, u.dorvos - ?, u.dorvos, ?, ? FROM u)"
    " SELECT dorvos, nome FROM u";

Credito applyCredit(const Location &where, const QString &codigo, qint32 dorvos, const QString &nomeDigitado,
                    const QString &operacao)
{
    Credito credito;
    Connection c(where);
    // Checked before anything is written, on both engines.
    exigirVersaoAtual(c);
    if (c.engine() == Engine::PostgreSQL) {
        // The ten binds follow the ten placeholders and types. The fourth goes as a 64-bit value
        // for the BIGINT range check. Example: a sale of 500 on a balance of 1000 makes dorvos
        // 1500, and the movement gets antes 1500 − 500 = 1000, depois 1500, diferença 500 and
        // venda 500.
        const auto row = c.prepared(QStringLiteral("dorvos_credito"),
                                    QStringLiteral("integer, text, text, bigint, text, text, text, integer, bigint, integer"),
                                    QString::fromUtf8(kPostgresCredit))
                             .bind(dorvos)
                             .bind(nomeDigitado)
                             .bind(codigo)
                             .bind(qint64(dorvos))
                             .bind(operacao)
                             .bind(postoDeTrabalho())
                             .bind(kQuemBalcao)
                             .bind(dorvos)
                             .bind(dorvos)
                             .bind(dorvos)
                             .exec()
                             .first();
        if (!row) {
            // No row while the code still finds a card means only the range check refused the
            // update, so it is an overflow; otherwise encontrado stays false.
            if (!primeiroCartao(c, codigo).isNull())
                overflow(codigo);
            return credito; // no card with the code, or deleted meanwhile by another workstation
        }
        credito.encontrado = true;
        // This statement returns only dorvos and nome, at 0 and 1; the other engine's RETURNING
        // puts them at 2 and 3, after ID and Código.
        credito.dorvos = qint32(row->at(0).toLongLong());
        credito.nome = row->at(1).toString();
        return credito;
    }

    c.begin();
    const auto row = c.prepared(QStringLiteral("dorvos_credito"), QString(), QString::fromUtf8(kCreditUpdate))
                         .bind(dorvos)
                         .bind(nomeDigitado)
                         .bind(codigo)
                         .bind(qint64(dorvos))
                         .exec()
                         .first();
    if (!row) {
        if (!primeiroCartao(c, codigo).isNull())
            overflow(codigo);
        return credito;
    }
    credito.encontrado = true;
    credito.dorvos = qint32(row->at(2).toLongLong());
    credito.nome = row->at(3).toString();
    NovoMovimento m;
    m.operacao = operacao;
    m.quem = kQuemBalcao;
    m.tipo = QString::fromLatin1(tipo::Credito);
    m.cartao = row->at(0);
    m.codigo = row->at(1);
    // The balance before is derived from the one returned, not read separately, so it matches the
    // update that was actually made.
    m.antes = credito.dorvos - dorvos;
    m.depois = credito.dorvos;
    m.diferenca = dorvos;
    m.venda = dorvos;
    registarMovimento(c, m);
    c.commit();
    return credito;
}

} // namespace

QVariant nomeDoCartao(const Location &where, const std::optional<qint64> &id)
{
    // Without an id it returns a null QVariant and opens no connection.
    if (!id)
        return {};
    Connection c(where);
    return c.query(QStringLiteral("SELECT Nome FROM cartões WHERE ID = ?")).bind(*id).exec().scalar();
}

Credito creditarCartao(const Location &where, const QString &codigo, qint32 dorvos, const QString &nomeDigitado,
                       const QString &operacao)
{
    return umaVez(
        where, operacao, [&] { return applyCredit(where, codigo, dorvos, nomeDigitado, operacao); },
        [&](const Movimento &m) {
            Credito credito;
            credito.encontrado = true;
            // A movement with no balance after gives 0; the name is read from the card now, not
            // from the movement.
            credito.dorvos = m.depois.value_or(0);
            credito.nome = nomeDoCartao(where, m.cartao).toString();
            return credito;
        },
        [](const Credito &c) { return c.encontrado; });
}

} // namespace data
