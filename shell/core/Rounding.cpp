#include "shell/core/Rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qv {

double RoundValue(double value, int digit)
{
    if (!std::isfinite(value) || value == 0.0)
        return value == 0.0 ? 0.0 : value;

    // 15 significant digits: what the value looks like to a person.
    // (to_chars writes what printf's "%.14e" writes, without the locale and
    // several times faster: totals round every amount of a document.)
    char text[40];
    *std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific, 14).ptr = '\0';
    // Layout: [-]d.dddddddddddddde[+-]xx
    const char* p = text;
    const bool negative = (*p == '-');
    if (negative)
        ++p;
    char digits[16];
    int n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
    const int exponent = std::atoi(p + 1); // place of the first digit is 10^exponent

    // Number of leading digits whose place is at least 10^digit.
    const int keep = exponent - digit + 1;
    if (keep >= n)
        return value; // nothing below the rounding place
    if (keep < 0)
        return 0.0; // below half a unit of the rounding place

    long long kept = 0;
    for (int i = 0; i < keep; ++i)
        kept = kept * 10 + (digits[i] - '0');
    if (digits[keep] >= '5')
        ++kept;
    if (kept == 0)
        return 0.0;

    // Let the library pick the double nearest to the decimal result.
    char result[48];
    char* end = result;
    if (negative)
        *end++ = '-';
    end = std::to_chars(end, result + 32, kept).ptr;
    *end++ = 'e';
    end = std::to_chars(end, result + sizeof result, digit).ptr;
    double rounded = 0;
    std::from_chars(result, end, rounded);
    return rounded;
}

} // namespace qv
