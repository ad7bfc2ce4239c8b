#pragma once
// The one place where engine conditions become the system's error numbers (see errors.cpp).
#include "data/database.h"
#include "platform/runtime.h"

class QSqlError;

namespace data {

// An error the database engine reported. Its description gives the reason as a user can act on
// it, and names the database; messages show it beside the number.
class EngineError : public rt::RuntimeError {
public:
    using rt::RuntimeError::RuntimeError;
};

// The error number for an engine error reported by Qt Sql.
int errorNumber(Engine engine, const QSqlError &error);

// The engine's reason: in Portuguese for the conditions a shop meets (locked, read-only, disk
// full, a table missing before `dorvos-admin init`), else the engine's own text.
QString engineReason(Engine engine, const QSqlError &error);

// Raises EngineError with errorNumber() and a description giving the reason and the database.
[[noreturn]] void raiseEngineError(Engine engine, const QSqlError &error, const Location &where);

} // namespace data
