#pragma once

#include "printing/ReportData.h"

#include <QString>

namespace qv {

// A street as paper shows it: its number after it ("Λαγκαδά" and "12" print
// "Λαγκαδά 12"); either alone when the other is empty.
QString StreetWithNumber(const QString& street, const QString& number);

// The street field of every row of a data set, printed with the number
// field's value after it. The counterparty's card keeps the number apart
// ("Αριθμός:"), and the registry fills both: a template that prints the
// street alone prints it with its number, shipped or kept in a home.
void PrintStreetsWithNumbers(ReportDataSet& set, const QString& streetField, const QString& numberField);
// The same for one row, the number given (a set that does not carry it);
// without a number the street stays as stored.
void PrintStreetWithNumber(ReportDataSet& set, int row, const QString& streetField, const QString& number);

} // namespace qv
