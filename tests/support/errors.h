#pragma once
// The error number a piece of work raises as rt::RuntimeError; 0 when it returns.
#include "platform/runtime.h"

#include <utility>

namespace testsupport {

template <typename Work>
int raisedNumber(Work &&work)
{
    try {
        std::forward<Work>(work)();
    } catch (const rt::RuntimeError &e) {
        return e.number();
    }
    return 0;
}

} // namespace testsupport
