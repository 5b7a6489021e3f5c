#pragma once

#include <QString>

namespace qv {

// The Greek tax number (ΑΦΜ) check: nine digits, not all zero, and the ninth
// equals (sum of digit(i) * 2^(9-i) for i = 1..8) mod 11 mod 10.
bool CheckAfm(const QString& text);

} // namespace qv
