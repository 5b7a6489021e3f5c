#include "printing/PrintedAddress.h"

namespace qv {

QString StreetWithNumber(const QString& street, const QString& number)
{
    const QString s = street.trimmed();
    const QString n = number.trimmed();
    if (s.isEmpty() || n.isEmpty())
        return s.isEmpty() ? n : s;
    return s + QLatin1Char(' ') + n;
}

void PrintStreetWithNumber(ReportDataSet& set, int row, const QString& streetField, const QString& number)
{
    const QVariant street = set.value(row, streetField);
    if (!number.trimmed().isEmpty()) // else the street as stored, null or not
        set.setValue(row, streetField, StreetWithNumber(street.toString(), number));
}

void PrintStreetsWithNumbers(ReportDataSet& set, const QString& streetField, const QString& numberField)
{
    for (int row = 0; row < set.rowCount(); ++row)
        PrintStreetWithNumber(set, row, streetField, set.value(row, numberField).toString());
}

} // namespace qv
