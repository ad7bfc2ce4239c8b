#include "ui_common/errordetail.h"

#include "data/database.h"
#include "platform/runtime.h"

namespace ui {

QString withDetail(const QString &message, const rt::RuntimeError &e)
{
    if (e.number() == data::NotADatabase && !e.description().isEmpty())
        return message + QStringLiteral("\n\r") + e.description();
    return message;
}

} // namespace ui
