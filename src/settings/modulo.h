#pragma once
// Values shared by every screen for the whole run, and the settings beside dorvos.txt.
#include "platform/runtime.h"

#include <QList>
#include <QMap>
#include <QString>

namespace startup {

// A dorvos.ini that cannot be used; the description names the file.
class SettingsError : public rt::RuntimeError {
public:
    using rt::RuntimeError::RuntimeError;
};

// Something in dorvos.ini that was not used as written: an unknown section or key, a value that
// cannot be used, a line that is not a setting. Problems are shown at start-up and by
// dorvos-admin check; notes only by the latter.
struct SettingsNotice {
    enum class Kind { Problem, Note };
    Kind kind = Kind::Problem;
    QString file;
    int line = 0;    // 0: the file as a whole
    QString key;     // "[secção] chave", or empty
    QString text;
    QString describe() const; // "<file>, linha 3, [loja] nomes: chave desconhecida"
};

// dorvos.ini, beside dorvos.txt. Every key is optional.
struct Settings {
    QString baseUrl;          // [base] url: PostgreSQL URI; empty = the SQLite file from dorvos.txt
    // [acesso] palavra_chave / codigo_criacao: where older versions kept the secrets' hashes. The
    // shared database holds them now; these count only where it has none (see data/definicoes.h).
    struct IniSecret {
        bool present = false;
        int line = 0;
        QString hash; // empty when the value is not a hash
    };
    IniSecret iniPassword;
    IniSecret iniAccessCode;
    QString shopName;         // [loja] nome
    QString handoffFile;      // [troca] ficheiro
    QString printDestination; // [impressao] destino: empty = default printer, else a folder for PDFs
    QMap<QString, QString> labels; // [etiquetas]: key (lower case) -> value, read by the labels layer
    QList<SettingsNotice> notices;
    QList<SettingsNotice> problems() const;
};

// Hashes of the factory password and access code: a shop that changes nothing keeps them.
extern const char *const kFactoryPasswordHash;
extern const char *const kFactoryAccessCodeHash;

QString defaultHandoffFile();

// Reads dorvos.ini in folder. A missing file gives the defaults; one that cannot be read as text,
// or a [base] url that is not a PostgreSQL address (the program would otherwise work on another
// database), raises SettingsError (75) naming the file. Everything else not used is a notice.
Settings loadSettings(const QString &folder);
// A commented dorvos.ini that lists every key with what it does and an example.
QString iniTemplate();
// Writes a file that may hold a secret or a server address: owner-only (0600), replaced at once.
// Run as root in a folder that belongs to someone else, the file is given to the folder's owner.
// Raises SettingsError (75) naming the file.
void writeOwnerOnly(const QString &path, const QByteArray &content);

// The module values of the general module.
struct Geral {
    QString CaminhoBase;   // first field of dorvos.txt
    QString Operador;      // "Super" or empty
    QString NomeLoja;      // 40 characters, blank-padded
    QString startFolder;   // folder of dorvos.txt / dorvos.ini
    Settings settings;
};
Geral &geral();

// Reads dorvos.txt and dorvos.ini in folder into geral(). Raises 53 / 62 for dorvos.txt,
// SettingsError 75 for a bad dorvos.ini, SettingsError 76 for a dorvos.txt naming a Windows path
// on another system (it would become a file called "C:\...").
void loadConfiguration(const QString &folder);

// The shop name as listings print it: cut or blank-padded to 40 characters.
QString fixedShopName(const QString &name);

// "C:\x", "C:/x" or "\\server\share": a path that only Windows can open.
bool isWindowsPath(const QString &path);

// The database file: CaminhoBase without its last three characters, then "mdb".
// A value shorter than three characters raises 5 (invalid call).
QString databasePath(const QString &caminhoBase);

// Password and access-code checks against a libsodium hash; an empty hash accepts nothing.
bool verifySecret(const QString &typed, const QString &hash);
// The supervisor password's hash: argon2id at libsodium's interactive limits.
QString hashSecret(const QString &secret);
// The card-batch access code is checked at every keystroke of its screen, so its hash is a
// cheaper argon2id (3 passes over 2 MiB: a few milliseconds). It opens one screen of a program
// that already reaches the database, so a cheaper hash gives little away.
QString hashAccessCode(const QString &code);

} // namespace startup
