#include "data/importacao.h"

#include "data/connection.h"
#include "data/movimentos.h"
#include "data/schema.h"
#include "platform/csv.h"
#include "platform/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaType>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <optional>

namespace data {

namespace {

enum Campo { Codigo, Nome, Dorvos, Saidas, nCampos };

// Headings by their key (csv::chave): English, and the Portuguese ones of the program's listings
// and exports.
const QHash<QString, Campo> &headings(Importar oque)
{
    static const QHash<QString, Campo> cards = {
        {QStringLiteral("code"), Codigo},     {QStringLiteral("codigo"), Codigo}, {QStringLiteral("codcartao"), Codigo},
        {QStringLiteral("cardcode"), Codigo}, {QStringLiteral("name"), Nome},     {QStringLiteral("nome"), Nome},
        {QStringLiteral("dorvos"), Dorvos},   {QStringLiteral("balance"), Dorvos}, {QStringLiteral("saldo"), Dorvos},
    };
    static const QHash<QString, Campo> prizes = {
        {QStringLiteral("description"), Codigo}, {QStringLiteral("descricao"), Codigo},
        {QStringLiteral("designacao"), Codigo},  {QStringLiteral("dorvos"), Dorvos},
        {QStringLiteral("cost"), Dorvos},        {QStringLiteral("stockouts"), Saidas},
        {QStringLiteral("saidas"), Saidas},      {QStringLiteral("totaldesaidas"), Saidas},
    };
    return oque == Importar::Cartoes ? cards : prizes;
}

std::optional<qint32> wholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]{1,12}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 v = text.toLongLong();
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(v);
}

QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }

struct Linha {
    qint64 linha;
    QString codigo;
    QVariant nome;
    qint32 dorvos;
    qint32 saidas;
};

constexpr int kLote = 200; // PostgreSQL: rows per INSERT, their values written in as literals

class Carga {
public:
    explicit Carga(Connection &c) : c_(c)
    {
        if (c.engine() == Engine::SQLite) {
            // One statement prepared once: the SQLite driver looks each placeholder up by
            // position, which makes a statement of many rows cost the square of its values.
            one_ = QSqlQuery(c.database());
            if (!one_.prepare(QStringLiteral("INSERT INTO linhas_importadas (linha, codigo, nome, dorvos, saidas)"
                                             " VALUES (?, ?, ?, ?, ?)")))
                c.fail(one_.lastError());
        }
    }
    void add(Linha l)
    {
        if (c_.engine() == Engine::SQLite) {
            one_.bindValue(0, l.linha);
            one_.bindValue(1, l.codigo);
            one_.bindValue(2, l.nome);
            one_.bindValue(3, l.dorvos);
            one_.bindValue(4, l.saidas);
            if (!one_.exec())
                c_.fail(one_.lastError());
            return;
        }
        lote_.push_back(std::move(l));
        if (lote_.size() == kLote)
            flush();
    }
    void flush()
    {
        one_.finish();
        if (lote_.empty())
            return;
        QString sql = QStringLiteral("INSERT INTO linhas_importadas (linha, codigo, nome, dorvos, saidas) VALUES ");
        for (std::size_t i = 0; i < lote_.size(); ++i)
            sql += i ? QStringLiteral(",(?,?,?,?,?)") : QStringLiteral("(?,?,?,?,?)");
        Query q = c_.query(sql);
        for (const Linha &l : lote_)
            q.bind(l.linha).bind(l.codigo).bind(l.nome).bind(l.dorvos).bind(l.saidas);
        q.exec().finish();
        lote_.clear();
    }

private:
    Connection &c_;
    QSqlQuery one_;
    std::vector<Linha> lote_;
};

qint64 count(Connection &c, const QString &sql)
{
    return c.query(sql).exec().scalar().toLongLong();
}

} // namespace

Importacao importar(const Location &where, Importar oque, const QString &ficheiro, bool aplicar, bool actualizar)
{
    QFile file(ficheiro);
    if (!QFileInfo::exists(ficheiro))
        rt::raise(rt::FileNotFound, QStringLiteral("O ficheiro %1 não existe.").arg(QDir::toNativeSeparators(ficheiro)));
    if (!file.open(QIODevice::ReadOnly))
        rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível ler %1 (%2).")
                                          .arg(QDir::toNativeSeparators(ficheiro), file.errorString()));
    QByteArray bytes = file.readAll();
    file.close();

    const bool cards = oque == Importar::Cartoes;
    const bool pg = where.engine == Engine::PostgreSQL;
    const QString distinct = pg ? QStringLiteral("IS DISTINCT FROM") : QStringLiteral("IS NOT");
    // Table and fields of what is imported.
    const QString table = cards ? QStringLiteral("cartões") : QStringLiteral("prémios");
    const QString id = cards ? QStringLiteral("ID") : QStringLiteral("Id");
    const QString key = cards ? QStringLiteral("Código") : QStringLiteral("descrição");
    const QString second = cards ? QStringLiteral("Nome") : QStringLiteral("saidas");
    const QString secondNew = cards ? QStringLiteral("i.nome") : QStringLiteral("i.saidas");

    Connection c(where);
    if (aplicar) {
        c.begin();
        if (pg) // no card or prize written by someone else between the count and the insert
            c.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table));
    } else if (pg) {
        c.begin(); // a temporary table cannot be made in a read-only transaction
    } else {
        c.beginRead();
    }
    exigirVersaoAtual(c);
    c.exec(pg ? QStringLiteral("CREATE TEMP TABLE linhas_importadas (linha bigint PRIMARY KEY, codigo text COLLATE \"C\","
                               " nome text COLLATE \"C\", dorvos integer, saidas integer, existe integer NOT NULL DEFAULT 0)"
                               " ON COMMIT DROP")
              : QStringLiteral("CREATE TEMP TABLE linhas_importadas (linha INTEGER PRIMARY KEY, codigo TEXT, nome TEXT,"
                               " dorvos INTEGER, saidas INTEGER, existe INTEGER NOT NULL DEFAULT 0)"));

    Importacao r;
    Carga carga(c);
    bool heading = true;
    int columns = 0;
    int where_[nCampos] = {-1, -1, -1, -1};
    const csv::Formato formato = csv::ler(std::move(bytes), [&](qint64 linha, const QStringList &f, const QString &erro) {
        if (heading) {
            heading = false;
            columns = int(f.size());
            for (int i = 0; i < f.size(); ++i) {
                const auto it = headings(oque).constFind(csv::chave(f[i]));
                if (it == headings(oque).cend()) {
                    r.colunasIgnoradas << f[i].trimmed();
                } else if (where_[*it] >= 0) {
                    rt::raise(rt::InvalidCall, QStringLiteral("A coluna %1 aparece duas vezes no cabeçalho.").arg(f[i].trimmed()));
                } else {
                    where_[*it] = i;
                }
            }
            if (where_[Codigo] < 0 || where_[Dorvos] < 0)
                rt::raise(rt::InvalidCall,
                          cards ? QStringLiteral("A primeira linha tem de nomear as colunas: code, name, dorvos (ou Código,"
                                                 " Nome, Dorvos); faltam o código ou os dorvos.")
                                : QStringLiteral("A primeira linha tem de nomear as colunas: description, dorvos, stock-outs"
                                                 " (ou Descrição, Dorvos, Total de saídas); faltam a descrição ou os dorvos."));
            return;
        }
        ++r.linhas;
        auto reject = [&](const QString &why) { r.rejeitadas.push_back({linha, why}); };
        if (!erro.isEmpty())
            return reject(erro);
        for (qsizetype i = columns; i < f.size(); ++i)
            if (!f[i].trimmed().isEmpty())
                return reject(QStringLiteral("tem %1 campos e o cabeçalho só %2").arg(f.size()).arg(columns));
        auto field = [&](Campo k) { return where_[k] < 0 ? QString() : f.value(where_[k]).trimmed(); };
        Linha l;
        l.linha = linha;
        l.codigo = field(Codigo);
        if (l.codigo.isEmpty())
            return reject(cards ? QStringLiteral("falta o código") : QStringLiteral("falta a descrição"));
        if (cards && l.codigo.size() > kMaxCodigo)
            return reject(QStringLiteral("o código %1 tem %2 caracteres; o balcão aceita até %3")
                              .arg(l.codigo).arg(l.codigo.size()).arg(kMaxCodigo));
        const QString dorvos = field(Dorvos);
        if (dorvos.isEmpty())
            return reject(QStringLiteral("falta o valor de dorvos"));
        const auto d = wholeNumber(dorvos);
        if (!d)
            return reject(QStringLiteral("dorvos \"%1\" não é um número inteiro entre -2147483648 e 2147483647").arg(dorvos));
        l.dorvos = *d;
        const QString nome = field(Nome);
        l.nome = nome.isEmpty() ? nullText() : QVariant(nome);
        l.saidas = 0;
        const QString saidas = field(Saidas);
        if (!saidas.isEmpty()) {
            const auto s = wholeNumber(saidas);
            if (!s)
                return reject(QStringLiteral("saídas \"%1\" não é um número inteiro entre -2147483648 e 2147483647").arg(saidas));
            l.saidas = *s;
        }
        carga.add(std::move(l));
    });
    carga.flush();
    if (heading)
        rt::raise(rt::InvalidCall, QStringLiteral("O ficheiro %1 está vazio.").arg(QDir::toNativeSeparators(ficheiro)));
    r.codificacao = formato.codificacao;
    r.separador = formato.separador;

    c.exec(QStringLiteral("CREATE INDEX linhas_importadas_codigo ON linhas_importadas (codigo)"));
    // A code twice in the file: the first line counts, the others are rejected.
    for (const QVariantList &row :
         c.query(QStringLiteral("SELECT t.linha, (SELECT MIN(u.linha) FROM linhas_importadas u WHERE u.codigo = t.codigo)"
                                " FROM linhas_importadas t WHERE EXISTS (SELECT 1 FROM linhas_importadas u"
                                " WHERE u.codigo = t.codigo AND u.linha < t.linha)"))
             .exec()
             .rows())
        r.rejeitadas.push_back({row.at(0).toLongLong(),
                                QStringLiteral("%1 repetido (já na linha %2)")
                                    .arg(cards ? QStringLiteral("código") : QStringLiteral("descrição"))
                                    .arg(row.at(1).toLongLong())});
    std::sort(r.rejeitadas.begin(), r.rejeitadas.end(), [](const Rejeitada &a, const Rejeitada &b) { return a.linha < b.linha; });
    c.exec(QStringLiteral("DELETE FROM linhas_importadas WHERE EXISTS (SELECT 1 FROM linhas_importadas u"
                          " WHERE u.codigo = linhas_importadas.codigo AND u.linha < linhas_importadas.linha)"));

    c.exec(QStringLiteral("UPDATE linhas_importadas SET existe = 1 WHERE EXISTS (SELECT 1 FROM %1 t WHERE t.%2 = linhas_importadas.codigo)")
               .arg(table, key));
    // A column the file does not have keeps what is stored.
    if ((cards && where_[Nome] < 0) || (!cards && where_[Saidas] < 0))
        c.exec(QStringLiteral("UPDATE linhas_importadas SET %1 = (SELECT t.%2 FROM %3 t WHERE t.%4 = linhas_importadas.codigo"
                              " ORDER BY t.%5 LIMIT 1) WHERE existe = 1")
                   .arg(cards ? QStringLiteral("nome") : QStringLiteral("saidas"), second, table, key, id));
    const QString differs = QStringLiteral("(t.Dorvos %1 i.dorvos OR t.%2 %1 %3)").arg(distinct, second, secondNew);
    r.novos = count(c, QStringLiteral("SELECT count(*) FROM linhas_importadas WHERE existe = 0"));
    r.existentes = count(c, QStringLiteral("SELECT count(*) FROM linhas_importadas WHERE existe = 1"));
    r.diferentes = count(c, QStringLiteral("SELECT count(*) FROM linhas_importadas i WHERE i.existe = 1 AND EXISTS"
                                           " (SELECT 1 FROM %1 t WHERE t.%2 = i.codigo AND %3)")
                                .arg(table, key, differs));

    if (!aplicar || !r.rejeitadas.empty()) {
        c.rollback();
        return r;
    }

    // Movement ids from one id of this import and the row's id: a row appears once per import.
    const QString operacao = QStringLiteral("importado:%1:%2:").arg(cards ? QStringLiteral("cartão") : QStringLiteral("prémio"),
                                                                   novaOperacao());
    const QString nota = QStringLiteral("%1, linha ").arg(QFileInfo(ficheiro).fileName());
    const qint64 maxId = count(c, QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(id, table));
    c.query(cards ? QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) SELECT codigo, nome, dorvos FROM linhas_importadas"
                                   " WHERE existe = 0 ORDER BY linha")
                  : QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) SELECT codigo, dorvos, saidas FROM linhas_importadas"
                                   " WHERE existe = 0 ORDER BY linha"))
        .exec()
        .finish();
    const QString tipo = QString::fromLatin1(tipo::Importado);
    if (cards)
        c.query(QStringLiteral("INSERT INTO movimentos (operação, posto, quem, tipo, cartão, código, depois, diferença, nota)"
                               " SELECT ? || CAST(t.ID AS TEXT), ?, ?, ?, t.ID, t.Código, t.Dorvos, COALESCE(t.Dorvos, 0),"
                               " ? || CAST(i.linha AS TEXT)"
                               " FROM cartões t JOIN linhas_importadas i ON i.codigo = t.Código WHERE t.ID > ? AND i.existe = 0"))
            .bind(operacao).bind(postoDeTrabalho()).bind(kQuemSupervisor).bind(tipo).bind(nota).bind(maxId)
            .exec()
            .finish();
    else
        c.query(QStringLiteral("INSERT INTO movimentos (operação, posto, quem, tipo, prémio, descrição, saidas, nota)"
                               " SELECT ? || CAST(t.Id AS TEXT), ?, ?, ?, t.Id, t.descrição, COALESCE(t.saidas, 0),"
                               " ? || CAST(i.linha AS TEXT)"
                               " FROM prémios t JOIN linhas_importadas i ON i.codigo = t.descrição WHERE t.Id > ? AND i.existe = 0"))
            .bind(operacao).bind(postoDeTrabalho()).bind(kQuemSupervisor).bind(tipo).bind(nota).bind(maxId)
            .exec()
            .finish();

    if (actualizar && r.diferentes > 0) {
        // The movement first, while the old values are there to be read.
        if (cards)
            c.query(QStringLiteral("INSERT INTO movimentos (operação, posto, quem, tipo, cartão, código, antes, depois, diferença, nota)"
                                   " SELECT ? || CAST(t.ID AS TEXT), ?, ?, ?, t.ID, t.Código, t.Dorvos, i.dorvos,"
                                   " CAST(i.dorvos AS BIGINT) - COALESCE(t.Dorvos, 0), ? || CAST(i.linha AS TEXT)"
                                   " FROM cartões t JOIN linhas_importadas i ON i.codigo = t.Código"
                                   " WHERE t.ID <= ? AND i.existe = 1 AND %1")
                        .arg(differs))
                .bind(operacao).bind(postoDeTrabalho()).bind(kQuemSupervisor).bind(tipo).bind(nota).bind(maxId)
                .exec()
                .finish();
        else
            c.query(QStringLiteral("INSERT INTO movimentos (operação, posto, quem, tipo, prémio, descrição, saidas, nota)"
                                   " SELECT ? || CAST(t.Id AS TEXT), ?, ?, ?, t.Id, t.descrição,"
                                   " COALESCE(i.saidas, 0) - COALESCE(t.saidas, 0), ? || CAST(i.linha AS TEXT)"
                                   " FROM prémios t JOIN linhas_importadas i ON i.codigo = t.descrição"
                                   " WHERE t.Id <= ? AND i.existe = 1 AND %1")
                        .arg(differs))
                .bind(operacao).bind(postoDeTrabalho()).bind(kQuemSupervisor).bind(tipo).bind(nota).bind(maxId)
                .exec()
                .finish();
        const QString of = QStringLiteral("(SELECT i.%1 FROM linhas_importadas i WHERE i.codigo = %2.%3)");
        Query update = c.query(QStringLiteral("UPDATE %1 SET Dorvos = %2, %3 = %4 WHERE %5 <= ? AND EXISTS"
                                              " (SELECT 1 FROM linhas_importadas i WHERE i.codigo = %1.%6 AND"
                                              " (%1.Dorvos %7 i.dorvos OR %1.%3 %7 %8))")
                                   .arg(table, of.arg(QStringLiteral("dorvos"), table, key), second,
                                        of.arg(cards ? QStringLiteral("nome") : QStringLiteral("saidas"), table, key), id, key,
                                        distinct, secondNew));
        update.bind(maxId).exec();
        r.alterados = update.numRowsAffected();
        update.finish();
    }
    c.commit();
    r.aplicada = true;
    return r;
}

} // namespace data
