/*
 * The ledger of movements: one row is written per operation into movimentos, and rows are read
 * back as Movimento values for an operation, a card or a code. Every read selects the seventeen
 * columns listed by columns() and turns each row into a Movimento with fromRow, so the order there
 * and the indexes in fromRow must stay in step. Date limits are added as SQL by dateFilter and
 * bound by bindDates in the same order, de before ate, after the card or code parameter. verificar
 * checks balances and prize stock-outs against the sums in the ledger.
 */
#include "data/movimentos.h"

#include "platform/operacao_pendente.h"

#include <QSysInfo>
#include <QMetaType>
#include <QDateTime>

namespace data {

namespace {

// A null QVariant typed Int, so an absent amount is bound as an integer Null.
QVariant nullInt() { return QVariant(QMetaType(QMetaType::Int)); }

// The time as text on both engines: SQLite stores it so, PostgreSQL formats its timestamp.
QString columns(Engine engine)
{
    // PostgreSQL's timestamp is formatted into the same date, time and milliseconds text that
    // fromRow parses from SQLite.
    const QString quando = engine == Engine::SQLite ? QStringLiteral("quando")
                                                    : QStringLiteral("to_char(quando, 'YYYY-MM-DD HH24:MI:SS.MS')");
    return QStringLiteral("id, operação, %1, posto, quem, tipo, cartão, código, antes, depois, diferença,"
                          " prémio, descrição, custo, saidas, venda, nota")
        .arg(quando);
}

template <typename T>
std::optional<T> optionalOf(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    // Null gives an empty optional, so Null and 0 stay distinct; other values are read as 64-bit
    // and converted to T.
    return T(v.toLongLong());
}

Movimento fromRow(const QVariantList &r)
{
    Movimento m;
    m.id = r.at(0).toLongLong();
    m.operacao = r.at(1).toString();
    QString when = r.at(2).toString();
    // The stored text uses a space between date and time; replacing it with 'T' gives the ISO form
    // Qt::ISODateWithMs parses, and as the text has no zone the result is marked UTC.
    when.replace(QLatin1Char(' '), QLatin1Char('T'));
    m.quando = QDateTime::fromString(when, Qt::ISODateWithMs);
    m.quando.setTimeSpec(Qt::UTC);
    m.posto = r.at(3).toString();
    m.quem = r.at(4).toString();
    m.tipo = r.at(5).toString();
    m.cartao = optionalOf<qint64>(r.at(6));
    m.codigo = r.at(7).toString();
    m.antes = optionalOf<qint32>(r.at(8));
    m.depois = optionalOf<qint32>(r.at(9));
    // diferença and saidas have no Null check: a Null reads as 0.
    m.diferenca = r.at(10).toLongLong();
    m.premio = optionalOf<qint64>(r.at(11));
    m.descricao = r.at(12).toString();
    m.custo = optionalOf<qint32>(r.at(13));
    m.saidas = r.at(14).toInt();
    m.venda = optionalOf<qint32>(r.at(15));
    m.nota = r.at(16).toString();
    return m;
}

// Dates select whole UTC days: from the start of de to the start of the day after ate.
QString dateFilter(const std::optional<QDate> &de, const std::optional<QDate> &ate)
{
    // The filters compare quando with date text: ate is bound as the day after, with strict
    // less-than, so every time during the day ate falls below it.
    QString sql;
    if (de)
        sql += QStringLiteral(" AND quando >= ?");
    if (ate)
        sql += QStringLiteral(" AND quando < ?");
    return sql;
}

void bindDates(Query &q, const std::optional<QDate> &de, const std::optional<QDate> &ate)
{
    // The binds follow the placeholders dateFilter added: de first, then ate, each only when
    // given.
    if (de)
        q.bind(de->toString(Qt::ISODate));
    if (ate)
        q.bind(ate->addDays(1).toString(Qt::ISODate));
}

std::vector<Movimento> readAll(Query &q)
{
    std::vector<Movimento> out;
    for (const QVariantList &row : q.exec().rows())
        out.push_back(fromRow(row));
    return out;
}

} // namespace

QString novaOperacao() { return rt::novoIdOperacao(); }

QString postoDeTrabalho()
{
    // Worked out once per process; an empty host name is stored as "?".
    static const QString name = [] {
        const QString host = QSysInfo::machineHostName();
        return host.isEmpty() ? QStringLiteral("?") : host;
    }();
    return name;
}

QString nomeDoTipo(const QString &t)
{
    if (t == QLatin1String(tipo::Credito))
        return QStringLiteral("Crédito");
    if (t == QLatin1String(tipo::Resgate))
        return QStringLiteral("Resgate");
    if (t == QLatin1String(tipo::Criado))
        return QStringLiteral("Cartão criado");
    if (t == QLatin1String(tipo::Alterado))
        return QStringLiteral("Alterado pelo supervisor");
    if (t == QLatin1String(tipo::Eliminado))
        return QStringLiteral("Cartão eliminado");
    if (t == QLatin1String(tipo::Abertura))
        return QStringLiteral("Saldo de abertura");
    if (t == QLatin1String(tipo::Premios))
        return QStringLiteral("Tabela de prémios gravada");
    if (t == QLatin1String(tipo::Importado))
        return QStringLiteral("Importado de um ficheiro");
    // An unknown kind is returned as stored.
    return t;
}

QStringList cabecalhoHistorico()
{
    return {QStringLiteral("Data e hora (UTC)"), QStringLiteral("Movimento"), QStringLiteral("Diferença"),
            QStringLiteral("Saldo"), QStringLiteral("Prémio"), QStringLiteral("Posto")};
}

QStringList linhaHistorico(const Movimento &m)
{
    // Positive differences get a '+'; negatives already carry '-', and zero shows as 0.
    const QString diferenca = m.diferenca > 0 ? QStringLiteral("+%1").arg(m.diferenca) : QString::number(m.diferenca);
    // An empty depois leaves the balance column blank.
    return {m.quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), nomeDoTipo(m.tipo), diferenca,
            m.depois ? QString::number(*m.depois) : QString(), m.descricao, m.posto};
}

void registarMovimento(Connection &c, const NovoMovimento &m)
{
    // Every operation writes one: compiled once per SQLite connection.
    c.prepared(QStringLiteral("dorvos_movimento"), QString(),
               QStringLiteral("INSERT INTO movimentos (operação, posto, quem, tipo, cartão, código, antes, depois,"
                              " diferença, prémio, descrição, custo, saidas, venda, nota)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
        .bind(m.operacao)
        .bind(postoDeTrabalho())
        .bind(m.quem)
        .bind(QString::fromLatin1(m.tipo.toLatin1()))
        .bind(m.cartao.isNull() ? QVariant(QMetaType(QMetaType::LongLong)) : m.cartao)
        .bind(m.codigo.isNull() ? QVariant(QMetaType(QMetaType::QString)) : m.codigo)
        .bind(m.antes.isNull() ? nullInt() : m.antes)
        .bind(m.depois.isNull() ? nullInt() : m.depois)
        .bind(m.diferenca)
        .bind(m.premio.isNull() ? QVariant(QMetaType(QMetaType::LongLong)) : m.premio)
        .bind(m.descricao.isNull() ? QVariant(QMetaType(QMetaType::QString)) : m.descricao)
        .bind(m.custo.isNull() ? nullInt() : m.custo)
        .bind(m.saidas)
        .bind(m.venda.isNull() ? nullInt() : m.venda)
        .bind(m.nota.isNull() ? QVariant(QMetaType(QMetaType::QString)) : m.nota)
        .exec()
        .finish();
}

std::optional<Movimento> movimentoDaOperacao(const Location &where, const QString &operacao)
{
    Connection c(where);
    // The first row the query yields; empty when no movement has this operation id.
    const auto row = c.query(QStringLiteral("SELECT %1 FROM movimentos WHERE operação = ?").arg(columns(c.engine())))
                         .bind(operacao)
                         .exec()
                         .first();
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

std::vector<Movimento> movimentosDoCartao(const Location &where, qint64 cartao, std::optional<QDate> de,
                                          std::optional<QDate> ate)
{
    Connection c(where);
    // dateFilter's text goes in as %2, so its placeholders come after the card's.
    Query q = c.query(QStringLiteral("SELECT %1 FROM movimentos WHERE cartão = ?%2 ORDER BY id")
                          .arg(columns(c.engine()), dateFilter(de, ate)));
    q.bind(cartao);
    bindDates(q, de, ate);
    return readAll(q);
}

Historico historicoDoCodigo(const Location &where, const QString &codigo, std::optional<QDate> de,
                            std::optional<QDate> ate)
{
    Connection c(where);
    Historico h;
    // Checked first so that an unknown code (encontrado false) is told apart from a card with no
    // movements in the range.
    h.encontrado = c.query(QStringLiteral("SELECT ID FROM cartões WHERE Código = ? LIMIT 1")).bind(codigo).exec().first().has_value();
    if (!h.encontrado)
        return h;
    // The subquery takes every card with this code, so movements of all of them are listed
    // together, in id order.
    Query q = c.query(QStringLiteral("SELECT %1 FROM movimentos WHERE cartão IN (SELECT ID FROM cartões WHERE Código = ?)%2"
                                     " ORDER BY id")
                          .arg(columns(c.engine()), dateFilter(de, ate)));
    q.bind(codigo);
    bindDates(q, de, ate);
    h.movimentos = readAll(q);
    return h;
}

Verificacao verificar(const Location &where)
{
    Connection c(where);
    // SET LOCAL lasts only until the end of this transaction, which the commit at the end closes.
    c.beginRead();
    if (c.engine() == Engine::PostgreSQL) {
        // The sums per card come from one pass along movimentos_por_cartão in card order: a parallel
        // plan made each worker sum every card again, and compiling the plan (JIT) took longer
        // than the pass.
        c.exec(QStringLiteral("SET LOCAL max_parallel_workers_per_gather = 0"));
        c.exec(QStringLiteral("SET LOCAL jit = off"));
    }
    Verificacao v;
    // Each balance is cast to BIGINT before summing, so many large balances do not overflow; Null
    // balances count as 0. count(*) always returns one row, so totals is read without a check.
    const auto totals = c.query(QStringLiteral("SELECT count(*), COALESCE(SUM(CAST(COALESCE(Dorvos, 0) AS BIGINT)), 0)"
                                               " FROM cartões"))
                            .exec()
                            .first();
    v.cartoes = totals->at(0).toLongLong();
    v.dorvos = totals->at(1).toLongLong();
    v.premios = c.query(QStringLiteral("SELECT count(*) FROM prémios")).exec().scalar().toLongLong();
    v.movimentos = c.query(QStringLiteral("SELECT count(*) FROM movimentos")).exec().scalar().toLongLong();

    // Example: a card holding 50 dorvos whose movements add +30 and +15 sums to 45 and is listed;
    // a card with a Null balance and no movements compares 0 with 0 and is left out.
    Query cards = c.query(QStringLiteral(
        "SELECT c.ID, c.Código, c.Dorvos, COALESCE(s.soma, 0) FROM cartões c"
        " LEFT JOIN (SELECT cartão, SUM(diferença) AS soma FROM movimentos WHERE cartão IS NOT NULL GROUP BY cartão) s"
        " ON s.cartão = c.ID"
        " WHERE COALESCE(c.Dorvos, 0) <> COALESCE(s.soma, 0) ORDER BY c.Código, c.ID"));
    for (const QVariantList &r : cards.exec().rows())
        v.cartoesErrados.push_back({r.at(0).toLongLong(), r.at(1).toString(), optionalOf<qint32>(r.at(2)),
                                    r.at(3).toLongLong()});

    // The same check for prizes: stored saidas against the sum of saidas in the movements naming
    // the prize.
    Query prizes = c.query(QStringLiteral(
        "SELECT p.Id, p.descrição, p.saidas, COALESCE(s.soma, 0) FROM prémios p"
        " LEFT JOIN (SELECT prémio, SUM(saidas) AS soma FROM movimentos WHERE prémio IS NOT NULL GROUP BY prémio) s"
        " ON s.prémio = p.Id"
        " WHERE COALESCE(p.saidas, 0) <> COALESCE(s.soma, 0) ORDER BY p.Id"));
    for (const QVariantList &r : prizes.exec().rows())
        v.premiosErrados.push_back({r.at(0).toLongLong(), r.at(1).toString(), optionalOf<qint32>(r.at(2)),
                                    r.at(3).toLongLong()});
    c.commit();
    return v;
}

} // namespace data
