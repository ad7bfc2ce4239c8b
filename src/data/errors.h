#pragma once
// The one place where engine conditions become the system's error numbers (see errors.cpp).
#include "data/database.h"

class QSqlError;

namespace data {

// The error number for an engine error reported by Qt Sql.
int errorNumber(Engine engine, const QSqlError &error);

// Raises rt::RuntimeError with errorNumber() and a description naming the database.
[[noreturn]] void raiseEngineError(Engine engine, const QSqlError &error, const Location &where);

} // namespace data
