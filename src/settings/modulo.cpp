#include "settings/modulo.h"

#include "platform/runtime.h"
#include "platform/seqfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sodium.h>

namespace startup {

// argon2id hashes (libsodium, interactive limits) of the factory secrets.
const char *const kFactoryPasswordHash =
    "$argon2id$v=19$m=65536,t=2,p=1$KYughxaWg/UwtahGi+FxVA$uuIGQghjxghVxAIjn/sesOX1/SNNA1a4WTFAd+uWq/w";
const char *const kFactoryAccessCodeHash =
    "$argon2id$v=19$m=65536,t=2,p=1$Vq2kVN5n0TClALqbcsv/tA$o0A7EdqRvfwi3zdLj25GoPPOm5xJTbsf84XIrx+G2l0";

namespace {
constexpr int kFactoryAccessCodeLength = 6;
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

Settings loadSettings(const QString &folder)
{
    Settings s;
    s.handoffFile = defaultHandoffFile();
    s.passwordHash = QString::fromLatin1(kFactoryPasswordHash);
    s.accessCodeHash = QString::fromLatin1(kFactoryAccessCodeHash);
    s.accessCodeLength = kFactoryAccessCodeLength;
    const QString path = iniPath(folder);
    QFileInfo info(path);
    if (!info.exists())
        return s;
    if (!info.isFile() || !info.isReadable())
        badSettings(path, QStringLiteral("não pode ser lido"));
    {
        // QSettings treats an unreadable file as empty: open it ourselves to tell the user.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            badSettings(path, QStringLiteral("não pode ser lido"));
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        badSettings(path, QStringLiteral("está mal formado"));
    s.baseUrl = ini.value(QStringLiteral("base/url")).toString().trimmed();
    if (ini.contains(QStringLiteral("acesso/palavra_chave")))
        s.passwordHash = ini.value(QStringLiteral("acesso/palavra_chave")).toString().trimmed();
    if (ini.contains(QStringLiteral("acesso/codigo_criacao"))) {
        s.accessCodeHash = ini.value(QStringLiteral("acesso/codigo_criacao")).toString().trimmed();
        // The length goes with the hash it was stored with; a hash without one is verified always.
        s.accessCodeLength = 0;
        if (ini.contains(QStringLiteral("acesso/codigo_criacao_tamanho"))) {
            bool ok = false;
            s.accessCodeLength = ini.value(QStringLiteral("acesso/codigo_criacao_tamanho")).toString().trimmed().toInt(&ok);
            if (!ok || s.accessCodeLength <= 0)
                badSettings(path, QStringLiteral("tem um valor inválido em acesso/codigo_criacao_tamanho"));
        }
    }
    s.shopName = ini.value(QStringLiteral("loja/nome")).toString();
    const QString handoff = ini.value(QStringLiteral("troca/ficheiro")).toString().trimmed();
    if (!handoff.isEmpty())
        s.handoffFile = handoff;
    s.printDestination = ini.value(QStringLiteral("impressao/destino")).toString().trimmed();

    // A security key that is present must be a hash we can verify, never silently the default.
    for (const auto &[key, value] : {std::pair{QStringLiteral("acesso/palavra_chave"), s.passwordHash},
                                     std::pair{QStringLiteral("acesso/codigo_criacao"), s.accessCodeHash}}) {
        if (ini.contains(key) && !value.startsWith(QLatin1String("$argon2")))
            badSettings(path, QStringLiteral("tem um valor inválido em %1").arg(key));
    }
    return s;
}

void saveSetting(const QString &folder, const QString &key, const QString &value)
{
    const QString path = iniPath(folder);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        badSettings(path, QStringLiteral("está mal formado"));
    ini.setValue(key, value);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        badSettings(path, QStringLiteral("não pode ser escrito"));
}

void saveAccessCode(const QString &folder, const QString &code)
{
    const QString hash = hashSecret(code);
    const QString path = iniPath(folder);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        badSettings(path, QStringLiteral("está mal formado"));
    ini.setValue(QStringLiteral("acesso/codigo_criacao"), hash);
    ini.setValue(QStringLiteral("acesso/codigo_criacao_tamanho"), QString::number(code.size()));
    ini.sync();
    if (ini.status() != QSettings::NoError)
        badSettings(path, QStringLiteral("não pode ser escrito"));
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

bool verifyAccessCode(const QString &typed, const Settings &settings)
{
    if (settings.accessCodeLength > 0 && typed.size() != settings.accessCodeLength)
        return false;
    return verifySecret(typed, settings.accessCodeHash);
}

QString hashSecret(const QString &secret)
{
    if (sodium_init() < 0)
        rt::raise(5, QStringLiteral("libsodium não iniciou"));
    char out[crypto_pwhash_STRBYTES];
    const QByteArray bytes = secret.toUtf8();
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        rt::raise(7, QStringLiteral("memória insuficiente para o hash"));
    return QString::fromLatin1(out);
}

} // namespace startup
