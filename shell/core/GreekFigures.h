#pragma once

#include <QString>
#include <QtGlobal>

class QLocale;

namespace qv {

// A figure as the program shows it to a user, wherever it stands (a grid's
// cell, a footer's sum, a total, a statement): in Greek, the decimal comma
// and the thousands grouped ("2.879.892,80"), rounded half away from zero on
// the decimal value the user sees (RoundValue), no minus on a zero. Numbers
// written to files or sent to outside services keep "." and never come here.
QString GreekFigure(double value, int decimals = 2);

// A whole number of cents written as GreekFigure writes an amount
// ("-1.234.567,89"), exact at any size: the sums of lists are added in cents.
QString GreekFigureOfCents(qint64 cents);

// A figure shown as it is stored, without fixed decimals (up to fifteen
// significant digits: a VAT rate "24", a quantity "1,5").
QString GreekFigureAsStored(double value);

// The Greek locale the figures are written in, to read back one a user typed.
const QLocale& GreekFigureLocale();

} // namespace qv
