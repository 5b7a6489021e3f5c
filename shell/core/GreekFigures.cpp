#include "shell/core/GreekFigures.h"

#include "shell/core/Rounding.h"

#include <QLocale>
#include <cmath>

namespace qv {

const QLocale& GreekFigureLocale()
{
    static const QLocale greek(QLocale::Greek, QLocale::Greece);
    return greek;
}

QString GreekFigure(double value, int decimals)
{
    double rounded = RoundValue(value, -decimals);
    if (rounded == 0)
        rounded = 0; // no minus on a zero
    // Amounts are shown at every change of an editor's line and for every
    // cell of a grid: below 10^12 a value rounded to the cent is its whole
    // cents, written with the point before the last two digits at a tenth of
    // the locale's work, then grouped. Above, the locale writes it.
    if (decimals != 2 || !(std::fabs(rounded) < 1e12))
        return GreekFigureLocale().toString(rounded, 'f', decimals);
    char digits[24];
    const char* end = WriteCents(digits, std::llabs(std::llround(rounded * 100)), rounded < 0);
    const qsizetype length = end - digits;
    const bool negative = digits[0] == '-';
    const qsizetype whole = length - 3 - (negative ? 1 : 0); // the digits before the point
    QString text;
    text.reserve(length + whole / 3);
    if (negative)
        text += QLatin1Char('-');
    const char* digit = digits + (negative ? 1 : 0);
    for (qsizetype i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0)
            text += QLatin1Char('.');
        text += QLatin1Char(digit[i]);
    }
    text += QLatin1Char(',');
    text += QLatin1Char(digit[whole + 1]);
    text += QLatin1Char(digit[whole + 2]);
    return text;
}

QString GreekFigureAsStored(double value) { return GreekFigureLocale().toString(value, 'g', 15); }

} // namespace qv
