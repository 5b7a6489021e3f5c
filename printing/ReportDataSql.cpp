/*
 * Copies the rows an executed query has still to deliver into a report data set, matching columns
 * to fields by name.
 */
#include "printing/ReportDataSql.h"

#include <QSqlRecord>

namespace qv {

ReportDataSet ReportDataSetFromQuery(const QString& name, const QStringList& fields, QSqlQuery query)
{
    ReportDataSet set(name, fields);
    std::vector<int> columns;
    const QSqlRecord record = query.record();
    columns.reserve(size_t(fields.size()));
    // Positions are looked up once, not per row; -1 marks a missing column.
    for (const QString& f : fields)
        columns.push_back(record.indexOf(f));
    while (query.next()) {
        QVariantList row;
        row.reserve(fields.size());
        for (int c : columns)
            row.append(c < 0 ? QVariant() : query.value(c));
        set.addRow(std::move(row));
    }
    return set;
}

} // namespace qv
