#pragma once
#include <QString>

namespace rt { class RuntimeError; }

namespace ui {

// A message with the error's description added when the database path holds no database (the
// description names the file).
QString withDetail(const QString &message, const rt::RuntimeError &e);

} // namespace ui
