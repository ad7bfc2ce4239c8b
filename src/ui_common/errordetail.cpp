#include "ui_common/errordetail.h"

#include "data/database.h"
#include "data/errors.h"
#include "platform/runtime.h"

namespace ui {

QString withDetail(const QString &message, const rt::RuntimeError &e)
{
    // A runtime number the engine's condition was mapped onto (6, overflow) speaks for itself.
    const bool fromEngine = dynamic_cast<const data::EngineError *>(&e) != nullptr && e.number() >= 3000;
    if ((fromEngine || e.number() == data::NotADatabase) && !e.description().isEmpty())
        return message + QStringLiteral("\n\r") + e.description();
    return message;
}

} // namespace ui
