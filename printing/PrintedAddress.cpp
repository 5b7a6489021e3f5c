/*
 * Joins street and number by overwriting rows of the data set itself, the function for whole sets
 * handing each row to the single-row one.
 */
#include "printing/PrintedAddress.h"

namespace qv {

void PrintStreetWithNumber(ReportDataSet& set, int row, const QString& streetField, const QString& number)
{
    const QVariant street = set.value(row, streetField);
    if (!number.trimmed().isEmpty()) // else the street as stored, null or not
        set.setValue(row, streetField, StreetWithNumber(street.toString(), number));
}

void PrintStreetsWithNumbers(ReportDataSet& set, const QString& streetField, const QString& numberField)
{
    for (int row = 0; row < set.rowCount(); ++row) {
        const QString number = set.value(row, numberField).toString();
        PrintStreetWithNumber(set, row, streetField, number);
        // Emptying the number keeps a second pass from appending it again.
        if (!number.trimmed().isEmpty())
            set.setValue(row, numberField, QString());
    }
}

} // namespace qv
