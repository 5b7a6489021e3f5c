/*
 * Checks a tax number's characters, its length and its check digit, in that order.
 */
#include "shell/core/TaxNumber.h"

namespace qv {

bool CheckAfm(const QString& text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    if (text.size() != 9)
        return false;
    if (text == QLatin1String("000000000"))
        return false;
    // For 12345678 the weights 256 down to 2 give 1004, and 1004 mod 11 is 3, so 123456783 passes.
    // A remainder of 10 stands as digit 0.
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (text[i].unicode() - '0') << (8 - i);
    return (sum % 11) % 10 == text[8].unicode() - '0';
}

} // namespace qv
