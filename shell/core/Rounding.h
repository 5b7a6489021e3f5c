#pragma once

namespace qv {

// Rounds half away from zero to the power of ten given by digit (-2: hundredths,
// -4: ten-thousandths, 0: units), on the decimal value a user sees: the double
// is first read as its 15 significant digits, so 1.005 (stored as
// 1.00499999999999989...) gives 1.01 and 4.50 * 0.13 gives 0.59.
double RoundValue(double value, int digit);

// Amounts are rounded to hundredths everywhere; this names that case.
inline double RoundAmount(double value) { return RoundValue(value, -2); }

// An amount of whole cents less a percentage of it, rounded to the cent (half
// away from zero): amount × (1 − percent / 100) worked out exactly on the
// decimals a user sees of both. The doubles' own amount − percent / 100 ×
// amount loses the digits its subtraction cancels (10,00 less 99,95 % came
// to 0,00 where it is 0,005, so 0,01).
double AmountLessPercent(double amount, double percent);

// The decimals a unit price is shown with: as many as it has up to
// maxDecimals, trailing zeros dropped, and at least two (1.859 shows 1.859,
// 2.5 shows 2.50).
int PriceDecimals(double price, int maxDecimals);

// A whole number of cents written with two decimals ("-12.05"); no sign for
// none. out holds at least 24 characters; answers the end of the text (no
// NUL is written).
char* WriteCents(char* out, long long cents, bool negative);

namespace detail {
// RoundValue worked out on the text of the 15 digits, for every value and
// place; RoundValue answers the same, and takes it only near a half.
double RoundValueByText(double value, int digit);
} // namespace detail

} // namespace qv
