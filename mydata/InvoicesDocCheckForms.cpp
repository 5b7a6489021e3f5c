/*
 * Reads amounts, integers, dates and cents straight from the bytes of an element's text, without
 * allocating. The three Quick readers answer Valid or Unknown and never Invalid, so a caller must
 * take Unknown as "read it the general way" and not as a refusal. quickCents returns a value
 * instead of a verdict, and is stricter about decimals than quickAmount. The functions share no
 * state and can be called in any order.
 */
#include "mydata/InvoicesDocCheckForms.h"

#include <QDate>

namespace qv::mydata::check {

namespace {

// Compares ASCII codes, so the locale plays no part and the bytes of UTF-8 letters are never
// digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

Quick quickAmount(std::string_view t)
{
    size_t i = 0;
    size_t whole = 0, fraction = 0;
    // Stops before the last digit of a run of zeros, so "000" still counts one whole digit and
    // "00.5" keeps the zero before its point.
    while (i < t.size() && t[i] == '0' && i + 1 < t.size() && isDigit(t[i + 1]))
        ++i; // leading zeros
    const size_t wholeStart = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    whole = i - wholeStart;
    // Covers the empty text, ".5" and any sign.
    if (whole == 0)
        return Quick::Unknown;
    if (i < t.size()) {
        if (t[i] != '.')
            return Quick::Unknown;
        const size_t fractionStart = ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        if (i != t.size())
            return Quick::Unknown;
        size_t end = i;
        // Closing zeros do not count as decimals: "12.3400" has two.
        while (end > fractionStart && t[end - 1] == '0')
            --end;
        fraction = end - fractionStart;
    }
    return fraction <= 2 && whole + fraction <= 15 ? Quick::Valid : Quick::Unknown;
}

Quick quickInteger(std::string_view t, qint64 min, qint64 max)
{
    const bool negative = !t.empty() && t[0] == '-';
    const std::string_view digits = negative ? t.substr(1) : t;
    // Eighteen digits stay below the qint64 maximum, so the sum below cannot overflow. A lone "-"
    // ends here too.
    if (digits.empty() || digits.size() > 18)
        return Quick::Unknown;
    qint64 n = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return Quick::Unknown;
        n = n * 10 + (c - '0');
    }
    if (negative)
        n = -n;
    // A number out of range is Unknown as well, which leaves the sentence about the range to the
    // caller's general path.
    return n >= min && n <= max ? Quick::Valid : Quick::Unknown;
}

Quick quickDate(std::string_view t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return Quick::Unknown;
    int parts[3] = {0, 0, 0};
    // Start and length of year, month and day within the ten characters.
    const std::pair<size_t, size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int k = 0; k < 3; ++k)
        for (size_t i = spans[k].first; i < spans[k].first + spans[k].second; ++i) {
            if (!isDigit(t[i]))
                return Quick::Unknown;
            parts[k] = parts[k] * 10 + (t[i] - '0');
        }
    // QDate knows the calendar, so "2023-02-29" is not accepted although its form is right.
    return QDate(parts[0], parts[1], parts[2]).isValid() ? Quick::Valid : Quick::Unknown;
}

std::optional<qint64> quickCents(std::string_view t)
{
    const bool negative = !t.empty() && t[0] == '-';
    size_t i = negative ? 1 : 0;
    qint64 whole = 0;
    size_t digits = 0;
    for (; i < t.size() && isDigit(t[i]); ++i, ++digits)
        whole = whole * 10 + (t[i] - '0');
    // Thirteen whole digits and two decimals make the 15 allowed. Leading zeros count here, unlike
    // in quickAmount.
    if (digits == 0 || digits > 13)
        return std::nullopt;
    qint64 fraction = 0;
    int decimals = 0;
    if (i < t.size()) {
        if (t[i] != '.')
            return std::nullopt;
        // Stops after two decimals, so a third one, even a zero as in "1.230", leaves text over
        // and gives no value.
        for (++i; i < t.size() && isDigit(t[i]) && decimals < 2; ++i, ++decimals)
            fraction = fraction * 10 + (t[i] - '0');
        if (i != t.size())
            return std::nullopt;
    }
    // Scales to cents: "12.5" has the fraction 5, which becomes 50, and the result is 1250. "12."
    // gives 1200.
    for (int d = decimals; d < 2; ++d)
        fraction *= 10;
    const qint64 cents = whole * 100 + fraction;
    // The sign is applied last because a zero whole part cannot carry it: "-0.05" gives -5.
    return negative ? -cents : cents;
}

} // namespace qv::mydata::check
