#include "shell/core/Rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

// 10^0 .. 10^15, every one exact in a double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace

double RoundValue(double value, int digit)
{
    // Totals round every amount of a document several times, so the usual
    // case is answered by arithmetic: the value scaled to units of the place
    // is within 5.2e-15 of itself of the scaled 15-digit decimal (half a unit
    // of the 15th digit, and the one rounding of the product), so unless its
    // fraction is that close to a half, both round to the same whole number,
    // and that number divided by the exact power of ten is the double nearest
    // to the decimal result, as the text's parse gives it.
    if (digit <= 0 && digit >= -15 && std::isfinite(value)) {
        const double scale = kPowersOfTen[-digit];
        const double scaled = std::fabs(value) * scale;
        if (scaled < 1e13) {
            const double whole = std::floor(scaled);
            const double fraction = scaled - whole; // exact
            if (std::fabs(fraction - 0.5) > scaled * 1e-14) {
                const double kept = fraction > 0.5 ? whole + 1 : whole;
                if (kept == 0)
                    return 0.0;
                const double rounded = kept / scale;
                return value < 0 ? -rounded : rounded;
            }
        }
    }
    return detail::RoundValueByText(value, digit);
}

double AmountLessPercent(double amount, double percent)
{
    const double cents = std::round(amount * 100);
    if (percent == 0 || !std::isfinite(amount) || !std::isfinite(percent) || std::fabs(cents) >= 1e15)
        return RoundAmount(amount - percent / 100 * amount);
    // The percentage's 15 digits: digits × 10^(exponent - 14).
    char text[40];
    const char* end = std::to_chars(text, text + sizeof text, percent, std::chars_format::scientific, 14).ptr;
    long long digits = 0;
    const char* p = text;
    const bool negative = *p == '-';
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits = digits * 10 + (*p - '0');
    int exponent = std::atoi(p + 1) - 14;
    while (digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }
    if (negative)
        digits = -digits;
    if (exponent > 2 || exponent < -20)
        return RoundAmount(amount - percent / 100 * amount);
    // cents × (100 − percent) / 100 = cents × (100·10^k − digits·10^(k+exponent)) / (100·10^k).
    const int k = exponent < 0 ? -exponent : 0;
    __int128 scale = 100;
    for (int i = 0; i < k; ++i)
        scale *= 10;
    __int128 part = digits;
    for (int i = 0; i < k + exponent; ++i)
        part *= 10;
    const __int128 numerator = (__int128)(long long)cents * (scale - part);
    const __int128 magnitude = numerator < 0 ? -numerator : numerator;
    const __int128 rounded = (2 * magnitude + scale) / (2 * scale);
    const double result = double(rounded) / 100;
    return numerator < 0 ? -result : result;
}

int PriceDecimals(double price, int maxDecimals)
{
    const double shown = RoundValue(price, -maxDecimals);
    int decimals = 2;
    while (decimals < maxDecimals && RoundValue(shown, -decimals) != shown)
        ++decimals;
    return decimals;
}

char* WriteCents(char* out, long long cents, bool negative)
{
    if (negative && cents != 0)
        *out++ = '-';
    out = std::to_chars(out, out + 21, cents / 100).ptr;
    *out++ = '.';
    *out++ = char('0' + cents % 100 / 10);
    *out++ = char('0' + cents % 10);
    return out;
}

double detail::RoundValueByText(double value, int digit)
{
    if (!std::isfinite(value) || value == 0.0)
        return value == 0.0 ? 0.0 : value;

    // 15 significant digits: what the value looks like to a person.
    // (to_chars writes what printf's "%.14e" writes, without the locale.)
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
