#pragma once

#include "shell/core/Errors.h"

namespace qv {

// A failure as the daily logs keep it: its kind (errorClassName), a line
// break and its message. A box shows the message alone (errorBoxText).
inline QString ErrorWithKind(const std::exception& e) { return errorClassName(e) + QStringLiteral("\r\n") + errorText(e); }

} // namespace qv
