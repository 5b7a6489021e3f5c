#pragma once

#include "printing/ReportData.h"
#include "shell/core/StreetAddress.h"

#include <QString>

namespace qv {

// The street field of every row of a data set, printed with the number
// field's value after it, once (StreetWithNumber); the number field is then
// left empty, so a form that prints both prints the number once too. Cards
// keep the number apart ("Αριθμός:"), and the registry fills both: a
// template that prints the street alone prints it with its number, shipped
// or kept in a home.
void PrintStreetsWithNumbers(ReportDataSet& set, const QString& streetField, const QString& numberField);
// The same for one row, the number given (a set that does not carry it);
// without a number the street stays as stored.
void PrintStreetWithNumber(ReportDataSet& set, int row, const QString& streetField, const QString& number);

} // namespace qv
