#include "shell/core/Rounding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qv {

double RoundValue(double value, int digit)
{
    if (!std::isfinite(value) || value == 0.0)
        return value == 0.0 ? 0.0 : value;

    // 15 significant digits: what the value looks like to a person.
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", value);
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

    // Let strtod pick the double nearest to the decimal result.
    char result[48];
    std::snprintf(result, sizeof result, "%s%llde%d", negative ? "-" : "", kept, digit);
    return std::strtod(result, nullptr);
}

} // namespace qv
