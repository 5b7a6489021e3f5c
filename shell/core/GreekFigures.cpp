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

QString GreekFigureOfCents(qint64 cents)
{
    // Written from the last digit back, a point before every third of the
    // whole part: shown for every cell of a grid, so without the locale's work.
    quint64 rest = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    char16_t text[40];
    char16_t* at = text + sizeof text / sizeof *text;
    *--at = char16_t(u'0' + rest % 10);
    rest /= 10;
    *--at = char16_t(u'0' + rest % 10);
    rest /= 10;
    *--at = u',';
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            *--at = u'.';
        *--at = char16_t(u'0' + rest % 10);
        rest /= 10;
        ++digits;
    } while (rest > 0);
    if (cents < 0)
        *--at = u'-';
    return QString(reinterpret_cast<const QChar*>(at), text + sizeof text / sizeof *text - at);
}

QString GreekFigure(double value, int decimals)
{
    double rounded = RoundValue(value, -decimals);
    if (rounded == 0)
        rounded = 0; // no minus on a zero
    // Amounts are shown at every change of an editor's line and for every
    // cell of a grid: below 10^12 a value rounded to the cent is its whole
    // cents, written without the locale's work. Above, the locale writes it.
    if (decimals != 2 || !(std::fabs(rounded) < 1e12))
        return GreekFigureLocale().toString(rounded, 'f', decimals);
    return GreekFigureOfCents(std::llround(rounded * 100));
}

QString GreekFigureAsStored(double value) { return GreekFigureLocale().toString(value, 'g', 15); }

} // namespace qv
