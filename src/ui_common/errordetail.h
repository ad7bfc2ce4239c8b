#pragma once
#include <QString>

namespace rt { class RuntimeError; }

namespace ui {

// A message with the error's description on a line of its own when the database engine raised it
// (its reason, in Portuguese for the common conditions, and the database) or when the database
// path holds no database (the description names the file).
QString withDetail(const QString &message, const rt::RuntimeError &e);

} // namespace ui
