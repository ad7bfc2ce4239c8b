/*
 * Makes, reads back and restores copies of the database. For SQLite, the live file is copied page
 * by page through SQLite's online backup into a ".parcial" file beside the target. For PostgreSQL,
 * pg_dump writes that file from a snapshot exported by a read-only transaction. In both cases the
 * copy is read back, its counts of cards, dorvos, prizes, movements and version are compared with
 * the live counts taken in the same transaction, and only then is it renamed into place. Restoring
 * first makes a safeguard copy of what is live through copiarBase, then writes the file over the
 * live database in one transaction, and finally drops the cached schema versions and this thread's
 * idle connection before counting again.
 */
#include "data/copia.h"

#include "data/connection.h"
#include "data/schema.h"
#include "platform/runtime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace data {

namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// ---------------------------------------------------------------------------------------------
// SQLite through its C interface: the online backup is not reachable through Qt Sql.

struct Lite {
    // Null until openLite. The destructor closes it with sqlite3_close_v2 only when it was set.
    sqlite3 *db = nullptr;
    Lite() = default;
    Lite(const Lite &) = delete;
    Lite &operator=(const Lite &) = delete;
    ~Lite()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

// A full disk gets its own message. Every other code gets the generic one. Both raise
// PathFileAccess.
[[noreturn]] void cannotWrite(const QString &path, int rc, const QString &detail)
{
    if (rc == SQLITE_FULL)
        rt::raise(rt::PathFileAccess, QStringLiteral("O disco onde fica %1 está cheio: a cópia não foi feita.").arg(native(path)));
    rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível escrever %1 (%2): confirme que a pasta existe, que"
                                                 " pode escrever nela e que o disco tem espaço.")
                                      .arg(native(path), detail));
}

void openLite(Lite &lite, const QString &path, int flags)
{
    // sqlite3_open_v2 can set lite.db even when it fails, so the detail comes from that handle
    // when there is one, else from the result code. A failed open with SQLITE_OPEN_CREATE is the
    // copy's destination, so it is reported as a write failure.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &lite.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = lite.db ? lite.error() : QString::fromUtf8(sqlite3_errstr(rc));
        if (flags & SQLITE_OPEN_CREATE)
            cannotWrite(path, rc, detail);
        rt::raise(PathUnreachable, QStringLiteral("Não foi possível abrir %1 (%2).").arg(native(path), detail));
    }
    // Each statement on this handle waits up to 30 s for another connection's lock before it
    // reports busy.
    sqlite3_busy_timeout(lite.db, 30000);
}

// Runs a statement and returns its first column of its first row (null text: empty).
std::optional<QString> liteScalar(Lite &lite, const char *sql, const QString &path)
{
    // With no row the result stays empty. The statement is finalized before the error check, so it
    // is released on both paths.
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(lite.db, sql, -1, &st, nullptr) != SQLITE_OK)
        rt::raise(NotADatabase, QStringLiteral("%1 não pode ser lido (%2).").arg(native(path), lite.error()));
    std::optional<QString> value;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        rt::raise(NotADatabase, QStringLiteral("%1 não pode ser lido (%2).").arg(native(path), lite.error()));
    return value;
}

void liteExec(Lite &lite, const char *sql, const QString &path)
{
    char *message = nullptr;
    // sqlite3_exec allocates the message; it is copied before it is freed.
    if (sqlite3_exec(lite.db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "?");
        sqlite3_free(message);
        rt::raise(EngineFailure, QStringLiteral("%1: %2").arg(native(path), text));
    }
}

bool liteHasTable(Lite &lite, const char *table, const QString &path)
{
    // The table name is pasted into the SQL text; the callers here pass fixed names only. count(*)
    // always yields one row, so any value but "0" means the table exists.
    const QByteArray sql = QByteArray("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '") + table + "'";
    return liteScalar(lite, sql.constData(), path).value_or(QString()) != QLatin1String("0");
}

ContagemCopia liteCount(Lite &lite, const QString &path)
{
    // Only cartões and prémios are required. Without movimentos, the movement count stays unset;
    // without definições, the version keeps ContagemCopia's default.
    if (!liteHasTable(lite, "cartões", path) || !liteHasTable(lite, "prémios", path))
        rt::raise(NotADatabase,
                  QStringLiteral("%1 não é uma cópia do Dorvos: não tem as tabelas cartões e prémios.").arg(native(path)));
    ContagemCopia n;
    n.cartoes = liteScalar(lite, "SELECT count(*) FROM cartões", path)->toLongLong();
    // The inner COALESCE counts a NULL balance as 0. The outer one gives 0 for an empty table.
    n.dorvos = liteScalar(lite, "SELECT COALESCE(SUM(COALESCE(Dorvos, 0)), 0) FROM cartões", path)->toLongLong();
    n.premios = liteScalar(lite, "SELECT count(*) FROM prémios", path)->toLongLong();
    if (liteHasTable(lite, "movimentos", path))
        n.movimentos = liteScalar(lite, "SELECT count(*) FROM movimentos", path)->toLongLong();
    if (liteHasTable(lite, "definições", path))
        n.versao = liteScalar(lite, "SELECT COALESCE(MAX(valor), '1') FROM definições WHERE chave = 'versão'", path)->toInt();
    return n;
}

// Copies every page of from into to within one step, so readers of to see the old or the new
// database and the copy is from one moment. A lock held by a writer is waited for.
void liteBackup(Lite &to, Lite &from, const QString &toPath)
{
    // A failed init leaves its error on the destination handle.
    sqlite3_backup *b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b)
        cannotWrite(toPath, sqlite3_errcode(to.db), to.error());
    int rc;
    QDeadlineTimer deadline(60000);
    for (;;) {
        // A step of -1 copies every page at once. While another connection holds a lock, the step
        // is retried every 20 ms until the one-minute deadline passes.
        rc = sqlite3_backup_step(b, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired()) {
            QThread::msleep(20);
            continue;
        }
        break;
    }
    // The backup is always finished, even after an error, so its handles are released before
    // raising.
    sqlite3_backup_finish(b);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        rt::raise(RecordLocked, QStringLiteral("A base de dados esteve ocupada durante um minuto: tente outra vez."));
    if (rc != SQLITE_DONE)
        cannotWrite(toPath, rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

// How thoroughly a copy is read back. A copy just made page by page from one moment of the live
// database is checked for what writing it could have spoilt: every page read and its b-tree
// structure, records and free list verified (quick_check; a million cards in about a second). A
// file brought from elsewhere to be restored is checked whole, indexes against their tables too
// (integrity_check; ten times as long).
enum class Exame { Copia, Completo };

// The header is read with a QFile of its own, closed at the end of the block, so a file that is
// not SQLite is rejected before SQLite opens it.
ContagemCopia readSqliteCopy(const QString &path, Exame exame)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            rt::raise(rt::FileNotFound, QStringLiteral("Não foi possível ler %1.").arg(native(path)));
        if (file.read(16) != QByteArray("SQLite format 3\0", 16))
            rt::raise(NotADatabase, QStringLiteral("%1 não é uma cópia do Dorvos (não é uma base SQLite).").arg(native(path)));
    }
    Lite lite;
    openLite(lite, path, SQLITE_OPEN_READONLY);
    const QString check = liteScalar(lite, exame == Exame::Copia ? "PRAGMA quick_check(1)" : "PRAGMA integrity_check(1)", path)
                              .value_or(QString());
    if (check != QLatin1String("ok"))
        rt::raise(NotADatabase, QStringLiteral("%1 está danificado: %2").arg(native(path), check));
    return liteCount(lite, path);
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL: its own client programs.

struct Tool {
    QString url; // without the password
    QProcessEnvironment env;
};

Tool toolFor(const Location &where)
{
    QUrl url(where.url);
    Tool t;
    t.env = QProcessEnvironment::systemEnvironment();
    // The password goes into PGPASSWORD and is taken out of the URL the tools receive. A
    // PGCONNECT_TIMEOUT already in the environment is left as it is.
    if (!url.password().isEmpty())
        t.env.insert(QStringLiteral("PGPASSWORD"), url.password(QUrl::FullyDecoded)); // never on a command line
    url.setPassword(QString());
    t.url = url.toString(QUrl::FullyEncoded);
    if (!t.env.contains(QStringLiteral("PGCONNECT_TIMEOUT")))
        t.env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    return t;
}

void startTool(QProcess &p, const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Waits without limit. Any failure to start is reported as the program not being installed.
    if (!p.waitForStarted(-1))
        rt::raise(rt::FileNotFound, QStringLiteral("O programa %1 não foi encontrado: instale o pacote postgresql-client.")
                                        .arg(program));
}

QString toolError(QProcess &p, const QString &program)
{
    QString text = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // Only the last 600 characters of stderr are kept.
    if (text.size() > 600)
        text = text.right(600);
    return QStringLiteral("%1 falhou (saída %2): %3").arg(program).arg(p.exitCode()).arg(text);
}

void runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env, int failNumber)
{
    QProcess p;
    startTool(p, program, args, env);
    // Standard input is closed so the tool never waits on it. A crash or a nonzero exit raises the
    // number the caller gives.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        rt::raise(failNumber, toolError(p, program));
}

// Quoted identifiers in a COPY line then compare as plain names.
QString unquoted(QString s) { return s.remove(QLatin1Char('"')); }

// Reads the whole dump through pg_restore (which checks every block) and counts its rows.
ContagemCopia readPostgresCopy(const QString &path)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            rt::raise(rt::FileNotFound, QStringLiteral("Não foi possível ler %1.").arg(native(path)));
        // A pg_dump custom-format archive starts with these five bytes.
        if (file.read(5) != "PGDMP")
            rt::raise(NotADatabase,
                      QStringLiteral("%1 não é uma cópia do Dorvos (não é uma cópia do pg_dump em formato próprio).").arg(native(path)));
    }
    QProcess p;
    // With --data-only and --file=-, pg_restore writes the data to standard output as COPY blocks:
    // a "COPY table (columns) FROM stdin;" line, one line per row with tab-separated fields, and a
    // closing "\." line.
    startTool(p, QStringLiteral("pg_restore"), {QStringLiteral("--data-only"), QStringLiteral("--file=-"), path},
              QProcessEnvironment::systemEnvironment());
    p.closeWriteChannel();

    ContagemCopia n;
    bool cards = false, prizes = false;
    enum { None, Cards, Prizes, Moves, Settings, Other } table = None;
    int dorvosColumn = -1;
    QByteArray pending;
    auto onLine = [&](const QByteArray &raw) {
        QByteArray line = raw;
        if (line.endsWith('\n'))
            line.chop(1);
        if (table == None) {
            if (!line.startsWith("COPY "))
                return;
            const QString head = unquoted(QString::fromUtf8(line));
            // For "COPY public.cartões (id, dorvos) FROM stdin;", the second word with its schema
            // dropped gives cartões, and the text between the parentheses gives the columns [id,
            // dorvos].
            const QString name = head.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('.'), -1);
            const QStringList cols = head.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0)
                                         .split(QStringLiteral(", "));
            if (name == QStringLiteral("cartões")) {
                table = Cards;
                cards = true;
                // Stays -1 when the block has no dorvos column, and then no balance is summed.
                dorvosColumn = int(cols.indexOf(QStringLiteral("dorvos")));
            } else if (name == QStringLiteral("prémios")) {
                table = Prizes;
                prizes = true;
            } else if (name == QLatin1String("movimentos")) {
                table = Moves;
                // Set to 0 only when the table's block appears, so a dump without movimentos
                // leaves the count unset, as liteCount does.
                n.movimentos = 0;
            } else if (name == QStringLiteral("definições")) {
                table = Settings;
            } else {
                table = Other;
            }
            return;
        }
        if (line == "\\.") {
            table = None;
            return;
        }
        switch (table) {
        case Cards: {
            ++n.cartoes;
            if (dorvosColumn >= 0) {
                const QByteArray v = line.split('\t').value(dorvosColumn);
                // "\N" is COPY's NULL and counts as 0, like the COALESCE in the other counts.
                if (v != "\\N")
                    n.dorvos += v.toLongLong();
            }
            break;
        }
        case Prizes: ++n.premios; break;
        case Moves: ++*n.movimentos; break;
        case Settings: {
            const QList<QByteArray> f = line.split('\t');
            // This takes the setting's key from the first field and its value from the second.
            if (f.value(0) == QByteArray("versão"))
                n.versao = f.value(1).toInt();
            break;
        }
        default: break;
        }
    };
    auto drain = [&] {
        // Only complete lines go to onLine. The unfinished tail stays in pending until more output
        // arrives.
        pending += p.readAllStandardOutput();
        qsizetype from = 0;
        for (qsizetype nl; (nl = pending.indexOf('\n', from)) >= 0; from = nl + 1)
            onLine(pending.mid(from, nl - from + 1));
        pending.remove(0, from);
    };
    // Output is read while the tool runs, so a large dump never fills the pipe and stalls it.
    // After it exits, a last drain runs, and a final line without a newline is still counted.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        drain();
    }
    p.waitForFinished(-1);
    drain();
    if (!pending.isEmpty())
        onLine(pending);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        rt::raise(NotADatabase, QStringLiteral("%1 não pode ser lido: %2").arg(native(path), toolError(p, QStringLiteral("pg_restore"))));
    if (!cards || !prizes)
        rt::raise(NotADatabase,
                  QStringLiteral("%1 não é uma cópia do Dorvos: não tem as tabelas cartões e prémios.").arg(native(path)));
    return n;
}

ContagemCopia countConnection(Connection &c)
{
    ContagemCopia n;
    // The sum is cast to BIGINT so it is computed in 64 bits on either engine. count(*) always
    // gives a row, so first() is never empty here.
    const auto cards = c.query(QStringLiteral("SELECT count(*), COALESCE(SUM(CAST(COALESCE(Dorvos, 0) AS BIGINT)), 0)"
                                              " FROM cartões"))
                           .exec()
                           .first();
    n.cartoes = cards->at(0).toLongLong();
    n.dorvos = cards->at(1).toLongLong();
    n.premios = c.query(QStringLiteral("SELECT count(*) FROM prémios")).exec().scalar().toLongLong();
    n.versao = versaoEsquema(c);
    // movimentos is counted only from schema version 2 on.
    if (n.versao >= 2)
        n.movimentos = c.query(QStringLiteral("SELECT count(*) FROM movimentos")).exec().scalar().toLongLong();
    return n;
}

// ---------------------------------------------------------------------------------------------

const QRegularExpression &copyName()
{
    // Matches the names made by resolveTarget and freeName: dorvos-, eight digits, -, six digits,
    // an optional -number, and .mdb or .dump.
    static const QRegularExpression re(QStringLiteral("^dorvos-\\d{8}-\\d{6}(-\\d+)?\\.(mdb|dump)$"));
    return re;
}

QString stamp() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

QString extension(Engine engine) { return engine == Engine::SQLite ? QStringLiteral(".mdb") : QStringLiteral(".dump"); }

// A name in dir not yet taken: base + ext, else base-2 + ext, ...
QString freeName(const QDir &dir, const QString &base, const QString &ext)
{
    QString name = base + ext;
    // A name with a ".parcial" file beside it counts as taken, so a copy still being written keeps
    // its name.
    for (int i = 2; QFileInfo::exists(dir.filePath(name)) || QFileInfo::exists(dir.filePath(name + QStringLiteral(".parcial"))); ++i)
        name = QStringLiteral("%1-%2%3").arg(base).arg(i).arg(ext);
    return dir.filePath(name);
}

struct Target {
    QString path;
    bool inFolder = false;
};

Target resolveTarget(const Location &where, const QString &destino)
{
    if (destino.isEmpty())
        rt::raise(rt::InvalidCall, QStringLiteral("Falta o destino da cópia (um ficheiro ou uma pasta)."));
    const QFileInfo info(destino);
    Target t;
    if (info.isDir()) {
        t.inFolder = true;
        // Within the same second the copies are numbered on from the highest number there, so
        // that a newer copy never takes the name of one that --keep has removed.
        const QDir dir(info.absoluteFilePath());
        const QString base = QStringLiteral("dorvos-") + stamp();
        // For each file that begins with base, rest is the text before the first '.'. If it is
        // empty, the unnumbered name exists, so numbering starts at 2. If it is "-3", the next
        // number is 4. So with base.mdb and base-3.mdb present, the copy is named base-4.mdb.
        int next = 1;
        for (const QString &name : dir.entryList({base + QStringLiteral("*")}, QDir::Files)) {
            const QString rest = name.mid(base.size()).section(QLatin1Char('.'), 0, 0);
            next = std::max(next, rest.isEmpty() ? 2 : rest.mid(1).toInt() + 1);
        }
        t.path = next == 1 ? freeName(dir, base, extension(where.engine))
                           : freeName(dir, QStringLiteral("%1-%2").arg(base).arg(next), extension(where.engine));
        return t;
    }
    // A trailing separator names a folder, and the isDir check has already found none, so no file
    // is made under that name.
    if (destino.endsWith(QLatin1Char('/')) || destino.endsWith(QLatin1Char('\\')))
        rt::raise(rt::PathNotFound, QStringLiteral("A pasta %1 não existe.").arg(native(destino)));
    if (!info.absoluteDir().exists())
        rt::raise(rt::PathNotFound, QStringLiteral("A pasta %1 não existe.").arg(native(info.absolutePath())));
    if (info.exists())
        rt::raise(rt::PathFileAccess, QStringLiteral("O ficheiro %1 já existe: a cópia nunca substitui um ficheiro;"
                                                     " indique outro nome ou uma pasta.")
                                          .arg(native(info.absoluteFilePath())));
    // Only the absolute paths are compared.
    if (where.engine == Engine::SQLite && info.absoluteFilePath() == QFileInfo(where.path).absoluteFilePath())
        rt::raise(rt::PathFileAccess, QStringLiteral("O destino é a própria base de dados."));
    t.path = info.absoluteFilePath();
    return t;
}

// Made before the copy is written, so that a folder that cannot be written is named at once.
void claim(const QString &part)
{
    QFile f(part);
    // NewOnly fails when the file exists, so two copies never write the same ".parcial" file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível escrever %1 (%2): confirme que a pasta existe e"
                                                     " que pode escrever nela.")
                                          .arg(native(part), f.errorString()));
}

void removeQuietly(const QString &path)
{
    QFile::remove(path);
    // Also removes a journal SQLite may have left beside the partial copy.
    QFile::remove(path + QStringLiteral("-journal"));
}

QStringList keepNewest(const QDir &dir, int manter)
{
    QStringList names;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (copyName().match(name).hasMatch())
            names << name;
    // The name carries the time: later names are newer copies.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // The first 22 characters are "dorvos-" plus the time stamp. Different stamps sort newest
        // first. Within one second, longer names are higher numbers, so base-10, base-2 and base
        // come in that order.
        return a.left(22) != b.left(22) ? a > b : a.size() != b.size() ? a.size() > b.size() : a > b;
    });
    QStringList removed;
    // Everything after the first manter names is removed. Only the files actually removed are
    // reported.
    for (qsizetype i = manter; i < names.size(); ++i)
        if (QFile::remove(dir.filePath(names[i])))
            removed << dir.filePath(names[i]);
    return removed;
}

ContagemCopia writeCopy(const Location &where, const QString &part)
{
    if (where.engine == Engine::SQLite) {
        { Connection check(where); } // missing file, not a database: its own messages
        Lite from, to;
        openLite(from, where.path, SQLITE_OPEN_READONLY);
        openLite(to, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // One read transaction: the counts and the pages are of the same moment.
        liteExec(from, "BEGIN", where.path);
        const ContagemCopia live = liteCount(from, where.path);
        liteBackup(to, from, part);
        liteExec(from, "COMMIT", where.path);
        return live;
    }
    Connection c(where);
    c.beginRead();
    // The snapshot exists only while this transaction stays open. pg_dump dumps from that same
    // snapshot, so the dump and the counts are of one moment, and the commit comes only after
    // pg_dump ends.
    const QString snapshot = c.query(QStringLiteral("SELECT pg_export_snapshot()")).exec().scalar().toString();
    const ContagemCopia live = countConnection(c);
    const Tool tool = toolFor(where);
    runTool(QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--snapshot=") + snapshot, QStringLiteral("--file=") + part,
             QStringLiteral("--dbname=") + tool.url},
            tool.env, rt::PathFileAccess);
    c.commit();
    return live;
}

} // namespace

bool nomeDeCopia(const QString &fileName) { return copyName().match(fileName).hasMatch(); }

ContagemCopia lerCopia(Engine engine, const QString &ficheiro)
{
    const QFileInfo info(ficheiro);
    if (!info.exists())
        rt::raise(rt::FileNotFound, QStringLiteral("O ficheiro %1 não existe.").arg(native(ficheiro)));
    if (!info.isFile())
        rt::raise(rt::FileNotFound, QStringLiteral("%1 não é um ficheiro.").arg(native(ficheiro)));
    // A file brought from elsewhere gets the full integrity check on SQLite and a full pg_restore
    // read on PostgreSQL.
    return engine == Engine::SQLite ? readSqliteCopy(ficheiro, Exame::Completo) : readPostgresCopy(ficheiro);
}

ContagemCopia contarBase(const Location &where)
{
    Connection c(where);
    c.beginRead();
    const ContagemCopia n = countConnection(c);
    c.commit();
    return n;
}

Copia copiarBase(const Location &where, const QString &destino, int manter)
{
    // resolveTarget raises before anything is written. From claim on, any exception removes the
    // partial file.
    const Target target = resolveTarget(where, destino);
    const QString part = target.path + QStringLiteral(".parcial");
    claim(part);
    Copia copia;
    try {
        copia.viva = writeCopy(where, part);
        // The whole ContagemCopia is compared, though the message shows only cards and dorvos.
        copia.copia = where.engine == Engine::SQLite ? readSqliteCopy(part, Exame::Copia) : lerCopia(where.engine, part);
        if (!(copia.copia == copia.viva))
            rt::raise(NotADatabase, QStringLiteral("A cópia não confere com a base de dados (%1 cartões e %2 dorvos na"
                                                   " cópia, %3 e %4 na base).")
                                        .arg(copia.copia.cartoes)
                                        .arg(copia.copia.dorvos)
                                        .arg(copia.viva.cartoes)
                                        .arg(copia.viva.dorvos));
        // The copy takes its final name only after it has been read back and has matched the live
        // counts.
        if (!QFile::rename(part, target.path))
            rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível dar o nome %1 à cópia.").arg(native(target.path)));
    } catch (...) {
        removeQuietly(part);
        throw;
    }
    copia.ficheiro = target.path;
    // Old copies are pruned only when the destination was a folder, and only after the rename, so
    // the new copy is among those kept.
    if (target.inFolder && manter > 0)
        copia.removidas = keepNewest(QFileInfo(target.path).absoluteDir(), manter);
    return copia;
}

Reposicao reporCopia(const Location &where, const QString &ficheiro)
{
    Reposicao r;
    r.copia = lerCopia(where.engine, ficheiro);
    // A copy from a newer schema version is refused before anything is written.
    if (r.copia.versao > kVersaoEsquema)
        rt::raise(WrongSchemaVersion, QStringLiteral("%1 é de uma versão mais recente do programa (versão %2): instale a"
                                                     " versão mais recente do Dorvos antes de a repor.")
                                          .arg(native(ficheiro))
                                          .arg(r.copia.versao));
    const QString absolute = QFileInfo(ficheiro).absoluteFilePath();
    if (where.engine == Engine::SQLite && absolute == QFileInfo(where.path).absoluteFilePath())
        rt::raise(rt::InvalidCall, QStringLiteral("%1 é a própria base de dados.").arg(native(ficheiro)));

    // What is there now is kept first, in a copy of its own.
    const QFileInfo live(where.engine == Engine::SQLite ? where.path : absolute);
    const QString base = (where.engine == Engine::SQLite ? live.completeBaseName() : QStringLiteral("dorvos"))
                         + QStringLiteral("-antes-de-repor-") + stamp();
    r.salvaguarda = copiarBase(where, freeName(live.absoluteDir(), base, extension(where.engine))).ficheiro;

    if (where.engine == Engine::SQLite) {
        Lite from, to;
        openLite(from, absolute, SQLITE_OPEN_READONLY);
        // Opened without SQLITE_OPEN_CREATE, so a missing live file raises instead of being
        // created.
        openLite(to, where.path, SQLITE_OPEN_READWRITE);
        // The pages go in as one write transaction of the live file: a counter sees the old
        // database or the restored one.
        liteBackup(to, from, where.path);
    } else {
        const Tool tool = toolFor(where);
        // --single-transaction with --exit-on-error makes the restore all or nothing. --clean with
        // --if-exists drops the existing objects first. A failure raises EngineFailure.
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--single-transaction"), QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                 QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--dbname=") + tool.url, absolute},
                tool.env, EngineFailure);
    }
    // The schema was replaced, so the cached version checks and this thread's idle connection are
    // dropped, and the count that follows opens the restored database afresh.
    esquecerVersoesVerificadas();
    LibertaBloqueios();
    r.viva = contarBase(where);
    return r;
}

} // namespace data
