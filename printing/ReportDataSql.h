#pragma once

#include "printing/ReportData.h"

#include <QSqlQuery>

namespace qv {

// A data set of the listed fields filled from an executed query. A field the
// query does not return reads as null, so a template sees every field its
// data set promises, also before an upgrade adds the column.
ReportDataSet ReportDataSetFromQuery(const QString& name, const QStringList& fields, QSqlQuery query);

} // namespace qv
