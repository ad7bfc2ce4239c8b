/*
 * Reads a CSV file of cards or prizes, checks every line, and, when asked to apply and no line was
 * rejected, writes the new rows with one movement each and can update stored rows that differ,
 * recording the old values beside the new. importar drives it all within one connection
 * transaction: the csv::ler callback fills a Leitura with compact Linha records whose texts live
 * in one Textos buffer, a sort by code marks repeated codes, readStored attaches the stored rows
 * that share a line's code, and the counts are taken. Writing then goes through writeSqlite, on
 * prepared statements over SQLite's own handle, or through writePostgres, via a temporary table,
 * before the commit. A dry run, or a file with any rejected line, is rolled back and returns only
 * the counts and the rejections.
 */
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
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace data {

namespace {

// Indices into the where_ and scratch arrays of importar; nCampos is their size. A prize's
// description uses the Codigo slot, so prizes and cards share the code logic.
enum Campo { Codigo, Nome, Dorvos, Saidas, nCampos };

// Headings by their key (csv::chave): English, and the Portuguese ones of the program's listings
// and exports.
const QHash<QString, Campo> &headings(Importar oque)
{
    // Keys are the form csv::chave gives a heading; card files have no stock-outs column.
    static const QHash<QString, Campo> cards = {
        {QStringLiteral("code"), Codigo},     {QStringLiteral("codigo"), Codigo}, {QStringLiteral("codcartao"), Codigo},
        {QStringLiteral("cardcode"), Codigo}, {QStringLiteral("name"), Nome},     {QStringLiteral("nome"), Nome},
        {QStringLiteral("dorvos"), Dorvos},   {QStringLiteral("balance"), Dorvos}, {QStringLiteral("saldo"), Dorvos},
    };
    // Prize files have no name column; "dorvos" is a heading in both maps.
    static const QHash<QString, Campo> prizes = {
        {QStringLiteral("description"), Codigo}, {QStringLiteral("descricao"), Codigo},
        {QStringLiteral("designacao"), Codigo},  {QStringLiteral("dorvos"), Dorvos},
        {QStringLiteral("cost"), Dorvos},        {QStringLiteral("stockouts"), Saidas},
        {QStringLiteral("saidas"), Saidas},      {QStringLiteral("totaldesaidas"), Saidas},
    };
    // Both maps are built once, on the first call, and shared by every import afterwards.
    return oque == Importar::Cartoes ? cards : prizes;
}

// A whole number in 32 bits: an optional sign and 1 to 12 digits, nothing else.
std::optional<qint32> wholeNumber(QByteArrayView text)
{
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        ++at;
    }
    // The sign is not counted: "", "+" or "-" give 0 digits and fail. Leading zeros pass, so
    // "000000000007" is 7. Twelve digits at most keep v*10 well inside 64 bits, so the loop never
    // overflows before the range check.
    const qsizetype digits = text.size() - at;
    if (digits < 1 || digits > 12)
        return std::nullopt;
    qint64 v = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return std::nullopt;
        v = v * 10 + (text[at] - '0');
    }
    if (negative)
        v = -v;
    // Example: "-2147483648" has 10 digits and equals the 32-bit minimum, so it passes;
    // "2147483648" is one above the maximum and fails.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(v);
}

// Bytes of the file to a QString, as csv::texto decodes them; used for headings and the texts of
// rejections.
QString text(QByteArrayView utf8) { return csv::texto(utf8); }

// The file's lines in a compact form: a million of them fit in a few tens of MB. Texts are UTF-8
// in one shared buffer.
struct Texto {
    // Byte offset into the Textos buffer; as a quint32 it caps the buffer at 4 GiB, which
    // Textos::add enforces.
    quint32 at = 0;
    // A null Texto (size -1) is distinct from an empty one (size 0): Textos::view gives a
    // null-data view for the first, which Comando::text binds as SQL NULL.
    qint32 size = -1; // -1: NULL
    bool null() const { return size < 0; }
};

// One accepted line of the file; rejected lines never become a Linha.
struct Linha {
    // The file's line number as csv::ler reports it, used in rejections and in the movement's
    // note.
    qint64 linha = 0;
    Texto codigo, nome; // the prize's description is its codigo
    qint32 dorvos = 0;
    std::optional<qint32> saidas;
    // Filled by readStored after it sorts guardados by line; guardados == 0 means the code is new
    // and the line becomes a new row.
    quint32 primeiro = 0; // its cards (prizes) already stored: guardados[primeiro, primeiro + guardados)
    quint32 guardados = 0;
    // Set in importar; such a line is skipped by every later step.
    bool repetida = false; // its code is on an earlier line
};

// A card (prize) already stored whose code (description) is on a line of the file.
struct Guardado {
    // Index into Leitura::linhas, not the file's line number.
    quint32 linha = 0; // index in the lines
    qint64 id = 0;
    // Empty when the stored Dorvos is NULL; Leitura::difere then counts the row as differing.
    std::optional<qint32> dorvos;
    Texto nome;                   // cards
    std::optional<qint32> saidas; // prizes
};

// Append-only byte store: a Texto stays valid however the buffer grows, because it holds an
// offset, not a pointer.
class Textos {
public:
    Texto add(QByteArrayView v)
    {
        // Keeps every offset and end within quint32, so Texto::at never wraps; the import stops
        // with InvalidCall instead.
        if (qsizetype(buffer_.size()) + v.size() > std::numeric_limits<quint32>::max())
            rt::raise(rt::InvalidCall, QStringLiteral("O ficheiro é grande demais para ser importado de uma vez; divida-o."));
        // The offset is taken before the append, so it points at the first byte of v.
        const Texto t{quint32(buffer_.size()), qint32(v.size())};
        buffer_.append(v.data(), std::size_t(v.size()));
        return t;
    }
    void reserve(qsizetype bytes) { buffer_.reserve(std::size_t(bytes)); }
    // For a non-null Texto, even of size 0, the view points into the buffer, so its data is not
    // null and Comando::text binds an empty text rather than NULL.
    std::string_view view(Texto t) const { return t.null() ? std::string_view() : std::string_view(buffer_).substr(t.at, std::size_t(t.size)); }
    QByteArrayView bytes(Texto t) const { const auto v = view(t); return QByteArrayView(v.data(), qsizetype(v.size())); }
    // Two nulls are equal; null and empty differ, so a NULL name stored against a line with a name
    // counts as a difference.
    bool equal(Texto a, Texto b) const { return a.null() == b.null() && view(a) == view(b); }

private:
    std::string buffer_;
};


// One statement on SQLite's own handle: a million rows through QSqlQuery cost a QVariant per value
// and a driver call per row, several times what the engine itself spends.
class Comando {
public:
    // On a failed prepare, failed() reports the handle's error through the connection, so no
    // Comando is left half made.
    Comando(Connection &c, sqlite3 *h, const char *sql) : c_(c), h_(h)
    {
        if (sqlite3_prepare_v2(h, sql, -1, &st_, nullptr) != SQLITE_OK)
            failed();
    }
    // sqlite3_finalize accepts a null statement, so a Comando whose prepare failed can still be
    // destroyed.
    ~Comando() { sqlite3_finalize(st_); }
    Comando(const Comando &) = delete;
    Comando &operator=(const Comando &) = delete;

    // The text must stay where it is until the statement has run.
    Comando &text(int i, std::string_view v)
    {
        // With SQLITE_STATIC the engine does not copy the text. A null-data view binds NULL; an
        // empty non-null view is bound as "" so the column gets an empty text, not NULL.
        check(v.data() ? sqlite3_bind_text(st_, i, v.empty() ? "" : v.data(), int(v.size()), SQLITE_STATIC)
                       : sqlite3_bind_null(st_, i));
        return *this;
    }
    Comando &integer(int i, qint64 v)
    {
        check(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    // An empty optional binds NULL, as the stored Dorvos or saidas column may be.
    Comando &integer(int i, std::optional<qint32> v) { return v ? integer(i, qint64(*v)) : null(i); }
    Comando &null(int i)
    {
        check(sqlite3_bind_null(st_, i));
        return *this;
    }
    // For statements that return no rows: a row or an error both go to failed(). The reset lets
    // the statement run again; SQLite keeps bindings across a reset, so values bound once, such as
    // the constant parameters, stay for later runs.
    void run()
    {
        if (sqlite3_step(st_) != SQLITE_DONE)
            failed();
        sqlite3_reset(st_);
    }
    // Returns true while there is a row to read, false at the end; any other result code goes to
    // failed().
    bool next()
    {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            failed();
        return false;
    }
    bool isNull(int column) const { return sqlite3_column_type(st_, column) == SQLITE_NULL; }
    std::string_view textAt(int column) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st_, column));
        return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(st_, column))) : std::string_view();
    }
    qint64 integerAt(int column) const { return sqlite3_column_int64(st_, column); }
    // The 64-bit column value is cut to 32 bits; an SQL NULL becomes an empty optional.
    std::optional<qint32> optionalAt(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<qint32>(qint32(sqlite3_column_int64(st_, column)));
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            failed();
    }
    // Wraps SQLite's message and extended code in a QSqlError, so errorNumber in errors.cpp maps
    // it as it maps the Qt driver's errors: 5 or 6 become record locked, 275, a failed CHECK,
    // becomes overflow. The statement is reset before the connection reports the error; declared
    // [[noreturn]], so callers continue as though it never returns.
    [[noreturn]] void failed()
    {
        const QSqlError error(QString(), QString::fromUtf8(sqlite3_errmsg(h_)), QSqlError::StatementError,
                              QString::number(sqlite3_extended_errcode(h_)));
        sqlite3_reset(st_);
        c_.fail(error);
    }

    Connection &c_;
    sqlite3 *h_;
    sqlite3_stmt *st_ = nullptr;
};

// QSqlDriver::handle wraps the native handle in a QVariant; the type name is checked first, since
// reading constData as a sqlite3 pointer is only meaningful for the SQLite driver.
sqlite3 *sqliteHandle(Connection &c)
{
    const QVariant v = c.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        rt::raise(rt::InvalidCall, QStringLiteral("A ligação à base de dados não é SQLite."));
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        rt::raise(rt::InvalidCall, QStringLiteral("A ligação à base de dados está fechada."));
    return h;
}

// Appends the decimal digits of n to a copy of prefix.
const std::string &withNumber(std::string &out, std::size_t prefix, qint64 n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.resize(prefix);
    out.append(digits, std::size_t(end - digits));
    return out;
}

// A UTF-8 copy that lives for the whole write, so views of it can be bound with SQLITE_STATIC.
std::string utf8(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

// First column of the first row of sql, as a 64-bit number.
qint64 count(Connection &c, const QString &sql)
{
    return c.query(sql).exec().scalar().toLongLong();
}

// All the state of one import, shared by importar, readStored and the two writers.
struct Leitura {
    Importacao r;
    Textos textos;
    std::vector<Linha> linhas;
    std::vector<Guardado> guardados;
    bool cards = true;
    // When set, importar copies the missing column's value from the first stored row, so only the
    // values in the file can make a line differ.
    bool semSegunda = false; // the file has no name (stock-outs) column

    // A stored NULL Dorvos always differs. Cards then compare names byte for byte, with NULL and
    // empty unequal; prizes compare saidas as optionals. Example: line dorvos 10, name "Ana";
    // stored 10 with a NULL name: differs.
    bool difere(const Linha &l, const Guardado &g) const
    {
        if (!g.dorvos || *g.dorvos != l.dorvos)
            return true;
        return cards ? !textos.equal(g.nome, l.nome) : g.saidas != l.saidas;
    }
};

// The cards (prizes) already stored under a code of the file, each found by halving the lines
// sorted by code.
void readStored(Connection &c, Leitura &d, const std::vector<quint32> &byCode)
{
    // byCode holds one line index per distinct code, sorted by the code's bytes.
    d.guardados.reserve(byCode.size()); // one each, unless codes are stored twice
    // Finds the line with a stored row's code by binary search and records the row; rows whose
    // code is in no line are dropped. second fills the name or the stock-outs.
    auto add = [&](std::string_view code, qint64 id, std::optional<qint32> dorvos, auto &&second) {
        // The comparison is on the raw bytes, the same order importar sorted byCode by, which
        // lower_bound needs.
        const auto it = std::lower_bound(byCode.begin(), byCode.end(), code,
                                         [&](quint32 l, std::string_view k) { return d.textos.view(d.linhas[l].codigo) < k; });
        if (it == byCode.end() || d.textos.view(d.linhas[*it].codigo) != code)
            return;
        Guardado g;
        g.linha = *it;
        g.id = id;
        g.dorvos = dorvos;
        second(g);
        d.guardados.push_back(g);
    };
    // The whole table is read and filtered in memory against the file's codes, not one query per
    // line.
    const char *sql = d.cards ? "SELECT Código, ID, Dorvos, Nome FROM cartões" : "SELECT descrição, Id, Dorvos, saidas FROM prémios";
    if (c.engine() == Engine::SQLite) {
        Comando scan(c, sqliteHandle(c), sql);
        while (scan.next()) {
            // A NULL code can match no line of the file, which requires a code.
            if (scan.isNull(0))
                continue;
            // Stored names go into the same Textos buffer as the file's texts, which is why
            // importar reserves twice the file's size.
            add(scan.textAt(0), scan.integerAt(1), scan.optionalAt(2), [&](Guardado &g) {
                if (!d.cards)
                    g.saidas = scan.optionalAt(3);
                else if (!scan.isNull(3))
                    g.nome = d.textos.add(QByteArrayView(scan.textAt(3).data(), qsizetype(scan.textAt(3).size())));
            });
        }
    } else {
        // Row by row from the server (forward only), not the whole table held at once.
        QSqlQuery scan(c.database());
        // Forward only lets the driver hand out rows as it reads them instead of keeping the whole
        // result.
        scan.setForwardOnly(true);
        if (!scan.exec(QString::fromUtf8(sql)))
            c.fail(scan.lastError());
        while (scan.next()) {
            const QVariant code = scan.value(0);
            if (code.isNull())
                continue;
            // PostgreSQL values arrive as QString; they are encoded back to UTF-8 to compare with
            // the file's bytes.
            const QByteArray key = code.toString().toUtf8();
            const QVariant dorvos = scan.value(2), second = scan.value(3);
            add(std::string_view(key.constData(), std::size_t(key.size())), scan.value(1).toLongLong(),
                dorvos.isNull() ? std::nullopt : std::optional<qint32>(dorvos.toInt()), [&](Guardado &g) {
                    if (!d.cards)
                        g.saidas = second.isNull() ? std::nullopt : std::optional<qint32>(second.toInt());
                    else if (!second.isNull())
                        g.nome = d.textos.add(second.toString().toUtf8());
                });
        }
        // A failure while fetching ends the loop like the last row does; only lastError tells them
        // apart.
        if (scan.lastError().isValid())
            c.fail(scan.lastError());
    }
    std::sort(d.guardados.begin(), d.guardados.end(),
              [](const Guardado &a, const Guardado &b) { return a.linha != b.linha ? a.linha < b.linha : a.id < b.id; });
    for (std::size_t i = 0; i < d.guardados.size(); ++i) {
        Linha &l = d.linhas[d.guardados[i].linha];
        if (l.guardados++ == 0)
            l.primeiro = quint32(i);
    }
}

// SQLite: every card (prize) and its movement, one row at a time on prepared statements, inside
// the connection's transaction.
void writeSqlite(Connection &c, Leitura &d, bool actualizar, const QString &operacao, const QString &nota)
{
    // Raises InvalidCall unless the connection is SQLite, before anything is written.
    sqlite3 *h = sqliteHandle(c);
    const bool cards = d.cards;
    // A million rows touch every page of the indexes on movements, in no order: with the default
    // cache of 2 MB SQLite writes pages out and reads them back all along.
    c.setCacheSizeKb(65536);
    // Stays empty if the query returns no row.
    std::string quando;
    {
        // One time for the whole import, as one INSERT ... SELECT would give its rows.
        Comando now(c, h, "SELECT strftime('%Y-%m-%d %H:%M:%f', 'now')");
        if (now.next())
            quando = std::string(now.textAt(0));
    }
    // These strings live until the function returns, so views of them bound with SQLITE_STATIC
    // stay valid across every run.
    const std::string posto = utf8(postoDeTrabalho()), quem = utf8(kQuemSupervisor), tipo = tipo::Importado;
    std::string op = utf8(operacao), linha = utf8(nota);
    // withNumber cuts op and linha back to these lengths before appending each id or line number.
    const std::size_t opPrefix = op.size(), linhaPrefix = linha.size();

    // New rows go in statements of many rows: the engine's work per statement (opening every index,
    // the statement journal) then counts once for all of them. The values common to every
    // movement are the first four parameters.
    constexpr int kConstantes = 4;
    // Cards take code, name, dorvos; a card's movement takes operação, nota, cartão, código,
    // antes, depois, diferença; a prize's movement takes operação, nota, prémio, descrição,
    // saidas.
    const int perCard = 3, perMove = cards ? 7 : 5;
    const char *cardHead = cards ? "INSERT INTO cartões (Código, Nome, Dorvos) VALUES "
                                 : "INSERT INTO prémios (descrição, saidas, Dorvos) VALUES ";
    const char *moveHead = cards ? "INSERT INTO movimentos (quando, posto, quem, tipo, operação, nota, cartão, código, antes, depois,"
                                   " diferença) VALUES "
                                 : "INSERT INTO movimentos (quando, posto, quem, tipo, operação, nota, prémio, descrição, saidas) VALUES ";
    // Every row reuses ?1..?constants and then numbers its own parameters onward. Example:
    // constants 4, perRow 5, rows 2 give "(?1,?2,?3,?4,?5,...,?9),(?1,?2,?3,?4,?10,...,?14)"; with
    // constants 0 and perRow 3 it is "(?1,?2,?3),(?4,?5,?6)".
    auto rowsSql = [](const char *head, int constants, int perRow, int rows) {
        std::string sql = head;
        int next = constants + 1;
        for (int r = 0; r < rows; ++r) {
            sql += r ? ",(" : "(";
            for (int k = 1; k <= constants; ++k) {
                sql += '?';
                sql += std::to_string(k);
                sql += ',';
            }
            for (int k = 0; k < perRow; ++k) {
                sql += '?';
                sql += std::to_string(next++);
                sql += k + 1 < perRow ? ',' : ')';
            }
        }
        return sql;
    };
    // Only lines neither repeated nor already stored become new rows; the others are left to the
    // update phase.
    std::vector<const Linha *> novas;
    for (const Linha &l : d.linhas) // in the file's order, as the ids then run
        if (!l.repetida && !l.guardados)
            novas.push_back(&l);
    // A full batch of card movements binds 4 + 64 * 7 = 452 parameters.
    constexpr int kLote = 64;
    std::vector<std::string> ops(kLote), notas(kLote);
    std::unique_ptr<Comando> fullCards, fullMoves;
    for (std::size_t from = 0; from < novas.size(); from += kLote) {
        const int n = int(std::min<std::size_t>(kLote, novas.size() - from));
        std::unique_ptr<Comando> partCards, partMoves;
        // Full-batch statements are prepared once, on the first full batch, and reused; only the
        // last batch, when shorter, gets statements of its own, prepared for exactly n rows.
        if (n == kLote && !fullCards) {
            fullCards = std::make_unique<Comando>(c, h, rowsSql(cardHead, 0, perCard, n).c_str());
            fullMoves = std::make_unique<Comando>(c, h, rowsSql(moveHead, kConstantes, perMove, n).c_str());
        } else if (n < kLote) {
            partCards = std::make_unique<Comando>(c, h, rowsSql(cardHead, 0, perCard, n).c_str());
            partMoves = std::make_unique<Comando>(c, h, rowsSql(moveHead, kConstantes, perMove, n).c_str());
        }
        Comando &inserir = n == kLote ? *fullCards : *partCards;
        Comando &movimento = n == kLote ? *fullMoves : *partMoves;
        // Row r takes parameters r*3+1 to r*3+3, matching the numbering rowsSql gave the card
        // statement.
        for (int r = 0; r < n; ++r) {
            const Linha &l = *novas[from + std::size_t(r)];
            const int p = r * perCard;
            inserir.text(p + 1, d.textos.view(l.codigo));
            if (cards)
                inserir.text(p + 2, d.textos.view(l.nome));
            else
                inserir.integer(p + 2, l.saidas);
            inserir.integer(p + 3, qint64(l.dorvos));
        }
        inserir.run();
        // One statement's new rows take ids one above another (AUTOINCREMENT: one above the
        // largest there has ever been), in the order of its rows.
        if (sqlite3_changes(h) != n)
            rt::raise(rt::InvalidCall, QStringLiteral("A importação escreveu um número inesperado de linhas; nada foi gravado."));
        // last_insert_rowid is the id of the batch's last row. Example: n 64 and a last id of 1064
        // give 1001, and row r then has id 1001 + r.
        const qint64 firstId = sqlite3_last_insert_rowid(h) - n + 1;
        // The four common values are bound once per batch, as ?1 to ?4 of every row.
        movimento.text(1, quando).text(2, posto).text(3, quem).text(4, tipo);
        for (int r = 0; r < n; ++r) {
            const Linha &l = *novas[from + std::size_t(r)];
            const qint64 id = firstId + r;
            const int p = kConstantes + r * perMove;
            // ops and notas hold each row's text until movimento.run, because op and linha are
            // rewritten for the next row and the binding does not copy.
            ops[std::size_t(r)] = withNumber(op, opPrefix, id);
            notas[std::size_t(r)] = withNumber(linha, linhaPrefix, l.linha);
            movimento.text(p + 1, ops[std::size_t(r)]).text(p + 2, notas[std::size_t(r)]).integer(p + 3, id)
                .text(p + 4, d.textos.view(l.codigo));
            // A new card's movement has no previous balance: antes NULL, depois and diferença both
            // the file's dorvos. A new prize's movement records its stock-outs, 0 if none.
            if (cards)
                movimento.null(p + 5).integer(p + 6, qint64(l.dorvos)).integer(p + 7, qint64(l.dorvos));
            else
                movimento.integer(p + 5, qint64(l.saidas.value_or(0)));
        }
        movimento.run();
    }
    // The update phase runs only when asked and when importar counted a line that differs.
    if (!actualizar || d.r.diferentes == 0)
        return;
    // One statement for every changed row: ?2 to ?5 are bound once below and survive each reset,
    // as run() leaves bindings in place.
    Comando movimento(c, h,
                      cards ? "INSERT INTO movimentos (operação, quando, posto, quem, tipo, nota, cartão, código, antes, depois,"
                              " diferença) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"
                            : "INSERT INTO movimentos (operação, quando, posto, quem, tipo, nota, prémio, descrição, saidas)"
                              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    movimento.text(2, quando).text(3, posto).text(4, quem).text(5, tipo);
    Comando mudar(c, h, cards ? "UPDATE cartões SET Dorvos = ?1, Nome = ?2 WHERE ID = ?3"
                              : "UPDATE prémios SET Dorvos = ?1, saidas = ?2 WHERE Id = ?3");
    // Every stored row under a line's code that differs gets its own movement and update, so a
    // code stored twice updates both rows.
    for (const Linha &l : d.linhas) {
        if (l.repetida)
            continue;
        for (quint32 k = l.primeiro; k < l.primeiro + l.guardados; ++k) {
            const Guardado &g = d.guardados[k];
            if (!d.difere(l, g))
                continue;
            // The movement keeps the old values beside the new.
            movimento.text(1, withNumber(op, opPrefix, g.id)).text(6, withNumber(linha, linhaPrefix, l.linha)).integer(7, g.id)
                .text(8, d.textos.view(l.codigo));
            // Example card: stored 40, file 25 gives antes 40, depois 25, diferença -15; a NULL
            // stored balance counts as 0, and the sum is taken in 64 bits. For prizes saidas holds
            // the change, e.g. stored 3 and file 5 give 2.
            if (cards)
                movimento.integer(9, g.dorvos).integer(10, qint64(l.dorvos)).integer(11, qint64(l.dorvos) - g.dorvos.value_or(0));
            else
                movimento.integer(9, qint64(l.saidas.value_or(0)) - g.saidas.value_or(0));
            // The movement goes in before the update, and both follow the values readStored read.
            movimento.run();
            mudar.integer(1, qint64(l.dorvos));
            if (cards)
                mudar.text(2, d.textos.view(l.nome));
            else
                mudar.integer(2, l.saidas);
            mudar.integer(3, g.id).run();
            // Adds the rows the update changed, which can be 0 if the row was removed meanwhile.
            d.r.alterados += sqlite3_changes(h);
        }
    }
}

// PostgreSQL: the lines to write go to a temporary table in statements of many rows, and the
// cards (prizes) and their movements are written from it by a few statements.
void writePostgres(Connection &c, Leitura &d, bool actualizar, const QString &operacao, const QString &nota)
{
    // The temporary table holds the lines to write; new and changed rows are then found by joining
    // it on the code.
    const bool cards = d.cards;
    const QString table = cards ? QStringLiteral("cartões") : QStringLiteral("prémios");
    const QString id = cards ? QStringLiteral("ID") : QStringLiteral("Id");
    const QString key = cards ? QStringLiteral("Código") : QStringLiteral("descrição");
    const QString second = cards ? QStringLiteral("Nome") : QStringLiteral("saidas");
    const QString secondNew = cards ? QStringLiteral("i.nome") : QStringLiteral("i.saidas");
    // IS DISTINCT FROM treats two NULLs as equal and NULL against a value as different, the same
    // rule as Leitura::difere.
    const QString distinct = QStringLiteral("IS DISTINCT FROM");
    // ON COMMIT DROP removes the table at the transaction's end, so nothing from one import
    // remains for the next.
    c.exec(QStringLiteral("CREATE TEMP TABLE linhas_importadas (linha bigint PRIMARY KEY, codigo text COLLATE \"C\","
                          " nome text COLLATE \"C\", dorvos integer, saidas integer, existe integer NOT NULL DEFAULT 0)"
                          " ON COMMIT DROP"));
    // The lines go in as one array per column, many thousand rows a statement: a statement per
    // row, or a value bound per row, costs the server and the driver more than the rows themselves.
    constexpr int kLote = 20000;
    // Six array literals, one per column of linhas_importadas in order, each started with "{".
    std::string arrays[6];
    int rows = 0;
    // A size above 1 means an element already follows the "{". Texts are quoted, with a backslash
    // before " and \, so a"b becomes "a\"b"; NULL stays unquoted.
    auto textElement = [](std::string &a, std::string_view v, bool null) {
        if (a.size() > 1)
            a += ',';
        if (null) {
            a += "NULL";
            return;
        }
        a += '"';
        for (const char ch : v) {
            if (ch == '"' || ch == '\\')
                a += '\\';
            a += ch;
        }
        a += '"';
    };
    // Numbers are written bare, with to_chars, and an empty optional as NULL.
    auto numberElement = [](std::string &a, std::optional<qint64> v) {
        if (a.size() > 1)
            a += ',';
        if (!v) {
            a += "NULL";
            return;
        }
        char digits[24];
        a.append(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, *v).ptr - digits));
    };
    // Closes every literal, binds the six in column order, runs the insert and starts the literals
    // again, ready for the next batch.
    auto flush = [&] {
        if (!rows)
            return;
        Query q = c.query(QStringLiteral("INSERT INTO linhas_importadas (linha, codigo, nome, dorvos, saidas, existe)"
                                         " SELECT * FROM unnest(CAST(? AS bigint[]), CAST(? AS text[]), CAST(? AS text[]),"
                                         " CAST(? AS integer[]), CAST(? AS integer[]), CAST(? AS integer[]))"));
        for (std::string &a : arrays) {
            a += '}';
            q.bind(QString::fromUtf8(a.data(), qsizetype(a.size())));
            a.assign(1, '{');
        }
        q.exec().finish();
        rows = 0;
    };
    for (std::string &a : arrays)
        a.assign(1, '{');
    // A stored line is sent only when updating; existe marks it so the inserts below leave it
    // alone.
    for (const Linha &l : d.linhas) {
        if (l.repetida || (l.guardados && !actualizar))
            continue;
        numberElement(arrays[0], l.linha);
        textElement(arrays[1], d.textos.view(l.codigo), false);
        textElement(arrays[2], d.textos.view(l.nome), l.nome.null());
        numberElement(arrays[3], l.dorvos);
        numberElement(arrays[4], l.saidas ? std::optional<qint64>(*l.saidas) : std::nullopt);
        numberElement(arrays[5], l.guardados ? 1 : 0);
        if (++rows == kLote)
            flush();
    }
    flush();
    // The index is built after loading, for the joins and lookups by code that follow.
    c.exec(QStringLiteral("CREATE INDEX linhas_importadas_codigo ON linhas_importadas (codigo)"));

    // For cards this expands to "(t.Dorvos IS DISTINCT FROM i.dorvos OR t.Nome IS DISTINCT FROM
    // i.nome)".
    const QString differs = QStringLiteral("(t.Dorvos %1 i.dorvos OR t.%2 %1 %3)").arg(distinct, second, secondNew);
    // Rows inserted below are told apart from older ones by an id above maxId, with the table
    // locked by importar.
    const qint64 maxId = count(c, QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(id, table));
    // ORDER BY linha inserts in the file's order, as writeSqlite does.
    c.query(cards ? QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) SELECT codigo, nome, dorvos FROM linhas_importadas"
                                   " WHERE existe = 0 ORDER BY linha")
                  : QStringLiteral("INSERT INTO prémios (descrição, Dorvos, saidas) SELECT codigo, dorvos, saidas FROM linhas_importadas"
                                   " WHERE existe = 0 ORDER BY linha"))
        .exec()
        .finish();
    const QString tipo = QString::fromLatin1(tipo::Importado);
    // Movements of the new rows, found by code among rows above maxId; depois is the balance and
    // diferença the same value, NULL read as 0.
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

    // As in writeSqlite, the update phase runs only when asked and when a line differs.
    if (!actualizar || d.r.diferentes == 0)
        return;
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
    // Example: with dorvos, cartões and Código it gives "(SELECT i.dorvos FROM linhas_importadas i
    // WHERE i.codigo = cartões.Código)". Repeated lines were never loaded, so each code has one
    // line and the subquery at most one value.
    const QString of = QStringLiteral("(SELECT i.%1 FROM linhas_importadas i WHERE i.codigo = %2.%3)");
    // Only older rows whose line differs are changed, so numRowsAffected counts real changes.
    Query update = c.query(QStringLiteral("UPDATE %1 SET Dorvos = %2, %3 = %4 WHERE %5 <= ? AND EXISTS"
                                          " (SELECT 1 FROM linhas_importadas i WHERE i.codigo = %1.%6 AND"
                                          " (%1.Dorvos %7 i.dorvos OR %1.%3 %7 %8))")
                               .arg(table, of.arg(QStringLiteral("dorvos"), table, key), second,
                                    of.arg(cards ? QStringLiteral("nome") : QStringLiteral("saidas"), table, key), id, key,
                                    distinct, secondNew));
    update.bind(maxId).exec();
    d.r.alterados = update.numRowsAffected();
    update.finish();
}

} // namespace

// The file is read whole first; then the connection, the transaction and the schema check come
// before parsing, and writing happens only after every line has passed.
Importacao importar(const Location &where, Importar oque, const QString &ficheiro, bool aplicar, bool actualizar)
{
    QFile file(ficheiro);
    // The existence check comes first so a missing file gives FileNotFound rather than
    // PathFileAccess.
    if (!QFileInfo::exists(ficheiro))
        rt::raise(rt::FileNotFound, QStringLiteral("O ficheiro %1 não existe.").arg(QDir::toNativeSeparators(ficheiro)));
    if (!file.open(QIODevice::ReadOnly))
        rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível ler %1 (%2).")
                                          .arg(QDir::toNativeSeparators(ficheiro), file.errorString()));
    QByteArray bytes = file.readAll();
    file.close();

    const bool cards = oque == Importar::Cartoes;
    const bool pg = where.engine == Engine::PostgreSQL;
    Connection c(where);
    // Applying takes a write transaction; a dry run takes a read transaction and is always rolled
    // back.
    if (aplicar) {
        c.begin();
        if (pg) // no card or prize written by someone else between the reading and the writing
            c.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(cards ? QStringLiteral("cartões") : QStringLiteral("prémios")));
    } else {
        c.beginRead();
    }
    exigirVersaoAtual(c);

    Leitura d;
    d.cards = cards;
    // Room for every field at once, and for the names of as many stored cards, so that a million
    // lines do not grow by copies (pages not written to take no memory).
    d.textos.reserve(2 * bytes.size());
    // One Linha per newline, plus one for a last line without newline: an upper bound, since the
    // heading and rejected lines take none.
    d.linhas.reserve(std::size_t(std::count(bytes.cbegin(), bytes.cend(), '\n') + 1));
    Importacao &r = d.r;
    bool heading = true;
    qsizetype columns = 0;
    // Each Campo's column in the file, -1 while absent; scratch gives each field its own buffer
    // for csv::aparado.
    int where_[nCampos] = {-1, -1, -1, -1};
    QByteArray scratch[nCampos];
    // The first record is the heading; every later one is a data line or is rejected.
    const csv::Formato formato = csv::ler(std::move(bytes), [&](qint64 linha, const std::vector<QByteArrayView> &f, const QString &erro) {
        if (heading) {
            heading = false;
            columns = qsizetype(f.size());
            for (qsizetype i = 0; i < columns; ++i) {
                const QString name = text(f[std::size_t(i)]);
                // Unknown headings are kept for the result; two headings for the same Campo, such
                // as code and codigo, stop the import.
                const auto it = headings(oque).constFind(csv::chave(name));
                if (it == headings(oque).cend()) {
                    r.colunasIgnoradas << name.trimmed();
                } else if (where_[*it] >= 0) {
                    rt::raise(rt::InvalidCall, QStringLiteral("A coluna %1 aparece duas vezes no cabeçalho.").arg(name.trimmed()));
                } else {
                    where_[*it] = int(i);
                }
            }
            // Name and stock-outs columns may be missing; code and dorvos may not.
            if (where_[Codigo] < 0 || where_[Dorvos] < 0)
                rt::raise(rt::InvalidCall,
                          cards ? QStringLiteral("A primeira linha tem de nomear as colunas: code, name, dorvos (ou Código,"
                                                 " Nome, Dorvos); faltam o código ou os dorvos.")
                                : QStringLiteral("A primeira linha tem de nomear as colunas: description, dorvos, stock-outs"
                                                 " (ou Descrição, Dorvos, Total de saídas); faltam a descrição ou os dorvos."));
            return;
        }
        // Counts every data line, rejected or accepted.
        ++r.linhas;
        auto reject = [&](const QString &why) { r.rejeitadas.push_back({linha, why}); };
        if (!erro.isEmpty())
            return reject(erro);
        // Extra fields beyond the heading's count only matter when not blank, so trailing
        // separators pass.
        for (std::size_t i = std::size_t(columns); i < f.size(); ++i)
            if (!csv::emBranco(f[i]))
                return reject(QStringLiteral("tem %1 campos e o cabeçalho só %2").arg(f.size()).arg(columns));
        // A missing column or a short record reads as an empty field.
        auto field = [&](Campo k) {
            return where_[k] < 0 || std::size_t(where_[k]) >= f.size() ? QByteArrayView()
                                                                        : csv::aparado(f[std::size_t(where_[k])], scratch[k]);
        };
        const QByteArrayView codigo = field(Codigo);
        if (codigo.isEmpty())
            return reject(cards ? QStringLiteral("falta o código") : QStringLiteral("falta a descrição"));
        // A character takes at least one byte, so only codes longer in bytes than kMaxCodigo need
        // decoding to count their characters.
        if (cards && codigo.size() > kMaxCodigo) { // a character is one byte or more
            const qsizetype size = text(codigo).size();
            if (size > kMaxCodigo)
                return reject(QStringLiteral("o código %1 tem %2 caracteres; o balcão aceita até %3")
                                  .arg(text(codigo)).arg(size).arg(kMaxCodigo));
        }
        const QByteArrayView dorvos = field(Dorvos);
        if (dorvos.isEmpty())
            return reject(QStringLiteral("falta o valor de dorvos"));
        const auto valor = wholeNumber(dorvos);
        if (!valor)
            return reject(QStringLiteral("dorvos \"%1\" não é um número inteiro entre -2147483648 e 2147483647").arg(text(dorvos)));
        const QByteArrayView nome = field(Nome);
        const QByteArrayView saidas = field(Saidas);
        // Blank stock-outs read as 0; when the column is missing, the stored value replaces this
        // later.
        std::optional<qint32> s = 0;
        if (!saidas.isEmpty()) {
            s = wholeNumber(saidas);
            if (!s)
                return reject(QStringLiteral("saídas \"%1\" não é um número inteiro entre -2147483648 e 2147483647").arg(text(saidas)));
        }
        Linha l;
        l.linha = linha;
        l.codigo = d.textos.add(codigo);
        // A blank name stays a null Texto, written as NULL.
        if (!nome.isEmpty())
            l.nome = d.textos.add(nome);
        l.dorvos = *valor;
        l.saidas = s;
        d.linhas.push_back(l);
    });
    // Still true means the callback never ran.
    if (heading)
        rt::raise(rt::InvalidCall, QStringLiteral("O ficheiro %1 está vazio.").arg(QDir::toNativeSeparators(ficheiro)));
    r.codificacao = formato.codificacao;
    r.separador = formato.separador;

    // The lines by code: a code twice sits beside itself, the first line counts and the others are rejected.
    std::vector<quint32> byCode(d.linhas.size());
    for (std::size_t i = 0; i < byCode.size(); ++i)
        byCode[i] = quint32(i);
    std::stable_sort(byCode.begin(), byCode.end(),
                     [&](quint32 a, quint32 b) { return d.textos.view(d.linhas[a].codigo) < d.textos.view(d.linhas[b].codigo); });
    {
        // Compacts byCode in place to the first line of each code, the form readStored needs.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < byCode.size();) {
            const quint32 first = byCode[i];
            const std::string_view code = d.textos.view(d.linhas[first].codigo);
            std::size_t j = i + 1;
            for (; j < byCode.size() && d.textos.view(d.linhas[byCode[j]].codigo) == code; ++j) {
                Linha &again = d.linhas[byCode[j]];
                again.repetida = true;
                r.rejeitadas.push_back({again.linha, QStringLiteral("%1 repetido (já na linha %2)")
                                                         .arg(cards ? QStringLiteral("código") : QStringLiteral("descrição"))
                                                         .arg(d.linhas[first].linha)});
            }
            byCode[kept++] = first;
            i = j;
        }
        byCode.resize(kept);
    }
    // Joins the parser's rejections and the repeated codes in line order; each line is rejected at
    // most once.
    std::sort(r.rejeitadas.begin(), r.rejeitadas.end(), [](const Rejeitada &a, const Rejeitada &b) { return a.linha < b.linha; });

    // After this call byCode is no longer needed, so its memory is released.
    readStored(c, d, byCode);
    byCode = std::vector<quint32>();
    // A column the file does not have keeps what is stored (of the first card with that code).
    d.semSegunda = cards ? where_[Nome] < 0 : where_[Saidas] < 0;
    // Counts each remaining line as new or existing, and an existing one as different once,
    // however many of its stored rows differ.
    for (Linha &l : d.linhas) {
        if (l.repetida)
            continue;
        if (!l.guardados) {
            ++r.novos;
            continue;
        }
        ++r.existentes;
        // The first stored row is the one with the lowest id, as readStored sorted them.
        if (d.semSegunda) {
            const Guardado &first = d.guardados[l.primeiro];
            if (cards)
                l.nome = first.nome;
            else
                l.saidas = first.saidas;
        }
        for (quint32 k = l.primeiro; k < l.primeiro + l.guardados; ++k)
            if (d.difere(l, d.guardados[k])) {
                ++r.diferentes;
                break;
            }
    }

    // Any rejected line means nothing is written; the counts and rejections still return.
    if (!aplicar || !r.rejeitadas.empty()) {
        c.rollback();
        return r;
    }

    // Movement ids from one id of this import and the row's id: a row appears once per import.
    const QString operacao = QStringLiteral("importado:%1:%2:").arg(cards ? QStringLiteral("cartão") : QStringLiteral("prémio"),
                                                                   novaOperacao());
    // The note gives the file's name, and each movement appends its line number.
    const QString nota = QStringLiteral("%1, linha ").arg(QFileInfo(ficheiro).fileName());
    if (pg)
        writePostgres(c, d, actualizar, operacao, nota);
    else
        writeSqlite(c, d, actualizar, operacao, nota);
    // Only after both phases succeed is the transaction committed and the import marked applied.
    c.commit();
    r.aplicada = true;
    return r;
}

} // namespace data
