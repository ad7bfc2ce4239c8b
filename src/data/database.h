#pragma once
// Where the dorvos database is, and the shared rules of every data operation: open, work, close
// within one call; engine conditions mapped onto the error numbers that messages show.
#include <QString>

namespace data {

enum class Engine { SQLite, PostgreSQL };

struct Location {
    Engine engine = Engine::SQLite;
    QString path; // SQLite file
    QString url;  // PostgreSQL URI
    QString describe() const; // the path or the URL without credentials, for messages
};

Location sqliteLocation(const QString &path);
Location postgresLocation(const QString &url);
// From the module values: [base] url when set, else the path derived from CaminhoBase.
Location currentLocation();

// Error numbers raised (as rt::RuntimeError) by data operations.
enum DbErrorNumber : int {
    NoCurrentRecord = 3021,
    PathUnreachable = 3044,
    ObjectInvalid = 3420,
    RecordLocked = 3218,       // busy / lock not available
    LockedByUser = 3260,       // deadlock, serialization failure
    ChangedByOtherUser = 3197,
    NotADatabase = 3343,       // the file at the path is not a dorvos database; description names it
    TableExists = 3010,        // init refused: the database already holds tables
    EngineFailure = 3146,
    WrongSchemaVersion = 3000, // older (the description names dorvos-admin upgrade) or newer than the program      // any other engine error; the description carries the engine's text
};

bool isUnreachable(int number);
// The crediting counts 3197 as a locking conflict; the maintenance saves do not.
bool isLockConflict(int number, bool counts3197);

// Releases what the engine holds and drops cached state, before telling the user data is busy.
void LibertaBloqueios();

} // namespace data
