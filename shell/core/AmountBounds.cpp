#include "shell/core/AmountBounds.h"

#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

// The 15 significant digits of a value as a whole number, trailing zeros
// dropped (what RoundValue reads of it).
unsigned long long SeenDigits(double value)
{
    char text[40];
    // d.dddddddddddddde[+-]xx
    const char* end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14).ptr;
    unsigned long long digits = 0;
    for (const char* p = text; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits = digits * 10 + unsigned(*p - '0');
    while (digits != 0 && digits % 10 == 0)
        digits /= 10;
    return digits;
}

} // namespace

bool ProductHeldExactly(double a, double b)
{
    if (a == 0 || b == 0)
        return true;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    // The usual case by arithmetic: at most three decimals times at most four,
    // below 10^8 together, is at most 15 digits. A value of more decimals
    // never scales to a whole number; one of three that does not (its double
    // a hair off) takes the way of the digits.
    const double thousandths = a * 1e3, tenThousandths = b * 1e4;
    if (std::fabs(a * b) < 1e8 && std::fabs(thousandths) < 1e15 && std::fabs(tenThousandths) < 1e15
        && thousandths == std::nearbyint(thousandths) && tenThousandths == std::nearbyint(tenThousandths))
        return true;
    unsigned __int128 product = (unsigned __int128)SeenDigits(a) * SeenDigits(b);
    while (product % 10 == 0)
        product /= 10;
    return product < (unsigned __int128)1'000'000'000'000'000ULL;
}

void TAmountBounds::CheckQuantity(double qty)
{
    if (!(std::fabs(qty) <= MaxQuantity))
        throw Error(QuantityBeyond);
}

void TAmountBounds::CheckPrice(double price)
{
    if (!(std::fabs(price) <= MaxAmount))
        throw Error(PriceBeyond);
}

void TAmountBounds::CheckLineValue(double qty, double price)
{
    CheckQuantity(qty);
    CheckPrice(price);
    // Rounded only near the bound, where the cent decides.
    const double value = std::fabs(qty * price);
    if (!(value < MaxAmount - 1) && !(RoundAmount(value) <= MaxAmount))
        throw Error(LineValueBeyond);
    if (!ProductHeldExactly(qty, price))
        throw Error(LineValueInexact);
}

void TAmountBounds::CheckAmount(double amount)
{
    if (!(std::fabs(amount) <= MaxAmount))
        throw Error(AmountBeyond);
}

void TAmountBounds::CheckPercent(double percent)
{
    if (!(std::fabs(percent) <= 100))
        throw Error(PercentBeyond);
}

void TAmountBounds::CheckLineDiscount(double value, double percent)
{
    CheckPercent(percent);
    if (!ProductHeldExactly(value, percent))
        throw Error(DiscountInexact);
}

void TAmountBounds::CheckTotal(double total)
{
    if (!(std::fabs(total) <= MaxAmount))
        throw Error(TotalBeyond);
}

} // namespace qv
