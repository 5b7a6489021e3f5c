#pragma once

#include "shell/core/Errors.h"

namespace qv {

// A failure as the transmissions show it: its kind (errorClassName), a line
// break and its message.
inline QString ErrorWithKind(const std::exception& e) { return errorClassName(e) + QStringLiteral("\r\n") + errorText(e); }

} // namespace qv
