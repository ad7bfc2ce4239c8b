#include "settings/modulo.h"

#include "platform/runtime.h"
#include "platform/seqfile.h"
#include "settings/ini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QRegularExpression>

#include <algorithm>

#include <sodium.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace startup {

// argon2id hashes of the factory secrets (the access code's with its cheaper parameters).
const char *const kFactoryPasswordHash =
    "$argon2id$v=19$m=65536,t=2,p=1$KYughxaWg/UwtahGi+FxVA$uuIGQghjxghVxAIjn/sesOX1/SNNA1a4WTFAd+uWq/w";
const char *const kFactoryAccessCodeHash =
    "$argon2id$v=19$m=2048,t=3,p=1$+K7jTh14u9LlT0QQsPLcGA$Yf7UmUklysLjiD9pRSKiUTstixJw2ENjSN6nIKfCOqY";

namespace {
constexpr unsigned long long kAccessCodeOps = 3;
constexpr size_t kAccessCodeMemory = 2048 * 1024;
constexpr int kSettingsError = 75; // path/file access error

QString iniPath(const QString &folder) { return QDir(folder).filePath(QStringLiteral("dorvos.ini")); }

[[noreturn]] void badSettings(const QString &path, const QString &why)
{
    throw SettingsError(kSettingsError,
                        QStringLiteral("O ficheiro de configuração %1 %2.").arg(QDir::toNativeSeparators(path), why));
}
} // namespace

QString defaultHandoffFile()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\QUORVEX\\INFDORVO.TMP");
#else
    return QDir::home().filePath(QStringLiteral("QUORVEX/INFDORVO.TMP"));
#endif
}

QString SettingsNotice::describe() const
{
    QString where = QDir::toNativeSeparators(file);
    if (line > 0)
        where += QStringLiteral(", linha %1").arg(line);
    if (!key.isEmpty())
        where += QStringLiteral(", ") + key;
    return where + QStringLiteral(": ") + text;
}

QList<SettingsNotice> Settings::problems() const
{
    QList<SettingsNotice> list;
    for (const SettingsNotice &n : notices)
        if (n.kind == SettingsNotice::Kind::Problem)
            list.append(n);
    return list;
}

bool isWindowsPath(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    static const QRegularExpression kWindows(QStringLiteral("^([A-Za-z]:[\\\\/]|\\\\\\\\)"));
    return kWindows.match(path).hasMatch();
#endif
}

namespace {

enum class Key { BaseUrl, Password, AccessCode, AccessCodeLength, ShopName, Handoff, PrintDestination, Label };

struct KeyName {
    const char *section;
    const char *name;
    Key key;
    const char *help;    // for the commented dorvos.ini that init writes; nullptr: an older key
    const char *example;
};
const KeyName kKeys[] = {
    {"base", "url", Key::BaseUrl,
     "Endereço PostgreSQL da base partilhada por vários postos; sem ele usa-se o ficheiro SQLite\n"
     "indicado em dorvos.txt. A palavra-passe não vai aqui: fica no ficheiro de palavras-passe do\n"
     "PostgreSQL (~/.pgpass, ou %APPDATA%\\postgresql\\pgpass.conf no Windows).",
     "postgresql://dorvos@servidor/dorvos"},
    {"acesso", "palavra_chave", Key::Password, nullptr, nullptr},
    {"acesso", "codigo_criacao", Key::AccessCode, nullptr, nullptr},
    {"acesso", "codigo_criacao_tamanho", Key::AccessCodeLength, nullptr, nullptr},
    {"loja", "nome", Key::ShopName, "Nome da loja impresso nas listagens (até 40 caracteres).", "Talho Silva, Lda."},
    {"troca", "ficheiro", Key::Handoff,
     "Ficheiro de troca com o programa de vendas; a pasta tem de existir. Sem esta linha:\n"
     "C:\\QUORVEX\\INFDORVO.TMP no Windows, ~/QUORVEX/INFDORVO.TMP nos outros sistemas.",
     nullptr},
    {"impressao", "destino", Key::PrintDestination,
     "Sem esta linha as listagens vão para a impressora predefinida; com uma pasta, são escritas\n"
     "nela em PDF.",
     nullptr},
    // Read and checked by the labels' own code (dorvos-admin labels); sizes in millimetres.
    {"etiquetas", "simbologia", Key::Label, "Etiquetas (dorvos-admin labels). Código de barras: code128 ou ean13.", "code128"},
    {"etiquetas", "pagina", Key::Label, "Folha: A4, A5, Letter ou LARGURAxALTURA em mm (62x29 numa impressora de etiquetas).", "A4"},
    {"etiquetas", "colunas", Key::Label, "Etiquetas por linha e por coluna da folha.", "3"},
    {"etiquetas", "linhas", Key::Label, "", "8"},
    {"etiquetas", "largura", Key::Label, "Tamanho de uma etiqueta, em mm.", "70"},
    {"etiquetas", "altura", Key::Label, "", "37"},
    {"etiquetas", "margem_esquerda", Key::Label, "Onde começa a primeira etiqueta; sem valor, centradas na folha.", "0"},
    {"etiquetas", "margem_superior", Key::Label, "", "0"},
    {"etiquetas", "espaco_horizontal", Key::Label, "Espaço entre etiquetas.", "0"},
    {"etiquetas", "espaco_vertical", Key::Label, "", "0"},
    {"etiquetas", "margem_interior", Key::Label, "Margem em branco dentro de cada etiqueta.", "4"},
};

const KeyName *findKey(const QString &section, const QString &name)
{
    for (const KeyName &k : kKeys)
        if (section == QLatin1String(k.section) && name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

bool knownSection(const QString &section)
{
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [&](const KeyName &k) { return section == QLatin1String(k.section); });
}

QString keyLabel(const QString &section, const QString &name)
{
    return section.isEmpty() ? name : QStringLiteral("[%1] %2").arg(section, name);
}

bool isPostgresUrl(const QString &url)
{
    return url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool urlHasPassword(const QString &url)
{
    // postgresql://user:password@host/...: a ':' in the part before '@'.
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype at = url.indexOf(QLatin1Char('@'), scheme + 3);
    return at > 0 && url.mid(scheme + 3, at - scheme - 3).contains(QLatin1Char(':'));
}

} // namespace

Settings loadSettings(const QString &folder)
{
    Settings s;
    s.handoffFile = defaultHandoffFile();
    const QString path = iniPath(folder);
    QFileInfo info(path);
    if (!info.exists())
        return s;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        badSettings(path, QStringLiteral("não pode ser lido"));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        badSettings(path, QStringLiteral("não pode ser lido (%1)").arg(file.errorString()));
    QString why;
    const QString text = ini::decode(bytes, &why);
    if (text.isNull())
        badSettings(path, QStringLiteral("não pode ser lido: %1").arg(why));
    const ini::Document doc = ini::parse(text);

    const auto notice = [&](int line, const QString &key, const QString &what,
                            SettingsNotice::Kind kind = SettingsNotice::Kind::Problem) {
        s.notices.append({kind, path, line, key, what});
    };
    for (const ini::BadLine &bad : doc.bad)
        notice(bad.line, QString(), QStringLiteral("linha ignorada, %1: %2").arg(bad.why, bad.text));

    QMap<const KeyName *, int> seen; // key -> line of its first occurrence, which holds (as on Windows)
    for (const ini::Entry &e : doc.entries) {
        const QString label = keyLabel(e.section, e.name);
        const KeyName *k = findKey(e.section, e.name);
        if (!k) {
            if (e.section.isEmpty())
                notice(e.line, label, QStringLiteral("chave fora de qualquer secção, ignorada (falta a linha [secção] antes dela?)"));
            else if (!knownSection(e.section))
                notice(e.line, label, QStringLiteral("secção desconhecida, ignorada"));
            else
                notice(e.line, label, QStringLiteral("chave desconhecida, ignorada"));
            continue;
        }
        if (seen.contains(k)) {
            notice(e.line, label, QStringLiteral("repetida, ignorada: vale a da linha %1").arg(seen.value(k)));
            continue;
        }
        seen.insert(k, e.line);
        const QString &v = e.value;
        switch (k->key) {
        case Key::BaseUrl:
            if (!v.isEmpty() && !isPostgresUrl(v))
                throw SettingsError(kSettingsError,
                                    QStringLiteral("O ficheiro de configuração %1, linha %2, %3: \"%4\" não é um endereço "
                                                   "PostgreSQL (postgresql://servidor/base). Corrija-o ou apague a "
                                                   "linha para usar o ficheiro indicado em dorvos.txt.")
                                        .arg(QDir::toNativeSeparators(path))
                                        .arg(e.line)
                                        .arg(label, v));
            if (urlHasPassword(v))
                notice(e.line, label,
                       QStringLiteral("tem uma palavra-passe à vista: guarde-a no ficheiro de palavras-passe do "
                                      "PostgreSQL (~/.pgpass ou %APPDATA%\\postgresql\\pgpass.conf) e tire-a daqui"));
            s.baseUrl = v;
            break;
        case Key::Password:
        case Key::AccessCode: {
            Settings::IniSecret &secret = k->key == Key::Password ? s.iniPassword : s.iniAccessCode;
            secret.present = true;
            secret.line = e.line;
            if (v.startsWith(QLatin1String("$argon2")))
                secret.hash = v;
            else
                // Never the factory value in its place: a damaged key accepts nothing.
                notice(e.line, label,
                       QStringLiteral("não é um hash de dorvos-admin; enquanto a base de dados não tiver o seu, "
                                      "nenhum valor é aceite (defina-o com dorvos-admin)"));
            break;
        }
        case Key::AccessCodeLength:
            notice(e.line, label, QStringLiteral("já não é usada: pode apagar a linha"), SettingsNotice::Kind::Note);
            break;
        case Key::ShopName:
            s.shopName = v;
            if (v.size() > 40)
                notice(e.line, label,
                       QStringLiteral("tem %1 caracteres; as listagens imprimem só os primeiros 40").arg(v.size()),
                       SettingsNotice::Kind::Note);
            break;
        case Key::Handoff:
            if (isWindowsPath(v))
                notice(e.line, label,
                       QStringLiteral("\"%1\" é um caminho do Windows, que este sistema não abre; usa-se %2")
                           .arg(v, QDir::toNativeSeparators(s.handoffFile)));
            else if (!v.isEmpty())
                s.handoffFile = v;
            break;
        case Key::Label:
            s.labels.insert(QString::fromLatin1(k->name), v);
            break;
        case Key::PrintDestination:
            if (isWindowsPath(v))
                notice(e.line, label,
                       QStringLiteral("\"%1\" é um caminho do Windows, que este sistema não abre; imprime-se na "
                                      "impressora predefinida").arg(v));
            else
                s.printDestination = v;
            break;
        }
    }
    return s;
}

QString iniTemplate()
{
    QString text = QStringLiteral(
        "; dorvos.ini: as definições deste posto, todas opcionais. Uma linha começada por ; ou # é um\r\n"
        "; comentário: tire o ; do início de uma linha para a usar. Os nomes podem ir em maiúsculas ou\r\n"
        "; minúsculas; o valor é tudo o que vem depois do primeiro '=' (vírgulas e ; incluídos), com ou\r\n"
        "; sem aspas. dorvos-admin check mostra o que não for usado.\r\n");
    QString section;
    for (const KeyName &k : kKeys) {
        if (!k.help)
            continue;
        if (section != QLatin1String(k.section)) {
            section = QLatin1String(k.section);
            text += QStringLiteral("\r\n[%1]\r\n").arg(section);
        }
        if (*k.help)
            for (const QString &line : QString::fromUtf8(k.help).split(QLatin1Char('\n')))
                text += QStringLiteral("; ") + line + QStringLiteral("\r\n");
        QString example = k.example ? QString::fromUtf8(k.example) : QString();
        if (k.key == Key::Handoff)
            example = defaultHandoffFile();
        else if (k.key == Key::PrintDestination)
            example = QDir::home().filePath(QStringLiteral("listagens"));
        text += QStringLiteral("; %1=%2\r\n").arg(QLatin1String(k.name), QDir::toNativeSeparators(example));
    }
    return text;
}

void writeOwnerOnly(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    // The temporary file gets the permissions before any byte is written; the rename keeps them.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(content) != content.size() || !file.commit())
        badSettings(path, QStringLiteral("não pode ser escrito (%1)").arg(file.errorString()));
#ifdef Q_OS_UNIX
    // Written by root for a shop's own folder: the folder's owner is the one who runs the program.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (::geteuid() == 0 && folder.ownerId() != 0)
        if (::chown(QFile::encodeName(path).constData(), folder.ownerId(), folder.groupId()) != 0)
            badSettings(path, QStringLiteral("foi escrito mas não pôde passar para o dono da pasta"));
#endif
}

Geral &geral()
{
    static Geral g;
    return g;
}

QString fixedShopName(const QString &name)
{
    return name.left(40).leftJustified(40, QLatin1Char(' '));
}

void loadConfiguration(const QString &folder)
{
    Geral &g = geral();
    g.startFolder = folder;
    g.CaminhoBase = seqfile::readFirstField(QDir(folder).filePath(QStringLiteral("dorvos.txt")));
    g.settings = loadSettings(folder);
    if (g.settings.baseUrl.isEmpty() && isWindowsPath(g.CaminhoBase))
        throw SettingsError(rt::PathNotFound,
                            QStringLiteral("%1 indica um caminho do Windows (%2), que este sistema não abre. Escreva "
                                           "nele o caminho da base de dados neste sistema, por exemplo "
                                           "/srv/dorvos/dorvos.dat (a base é o mesmo caminho acabado em mdb).")
                                .arg(QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("dorvos.txt"))),
                                     g.CaminhoBase));
    g.NomeLoja = fixedShopName(g.settings.shopName);
}

QString databasePath(const QString &caminhoBase)
{
    if (caminhoBase.size() < 3)
        rt::raise(rt::InvalidCall);
    return caminhoBase.left(caminhoBase.size() - 3) + QStringLiteral("mdb");
}

bool verifySecret(const QString &typed, const QString &hash)
{
    if (sodium_init() < 0)
        return false;
    const QByteArray stored = hash.toLatin1();
    if (stored.isEmpty())
        return false;
    const QByteArray secret = typed.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

namespace {
QString hashWith(const QString &secret, unsigned long long ops, size_t memory)
{
    if (sodium_init() < 0)
        rt::raise(5, QStringLiteral("libsodium não iniciou"));
    char out[crypto_pwhash_STRBYTES];
    const QByteArray bytes = secret.toUtf8();
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), ops, memory) != 0)
        rt::raise(7, QStringLiteral("memória insuficiente para o hash"));
    return QString::fromLatin1(out);
}
} // namespace

QString hashSecret(const QString &secret)
{
    return hashWith(secret, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

QString hashAccessCode(const QString &code) { return hashWith(code, kAccessCodeOps, kAccessCodeMemory); }

} // namespace startup
