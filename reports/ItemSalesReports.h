#pragma once

#include "reports/Report.h"

namespace qv::reports {

// "Πωλήσεις κατά είδος": the lines of every saved document of the period
// totalled by the description written on them, each with its share of the
// period's sales (the document discount taken off each line first).
ReportDefinition SalesPerItem();
// "Πωλήσεις κατά είδος (Ποσότητα-Αξία)": the same with net value, VAT
// (rounded line by line) and gross value, restricted to the ticked series.
ReportDefinition ItemSalesAnalysis();

// The period's sales of the lines (every description), signed by the
// series' value direction; the type 1 or 2 keeps documents of goods or
// services series.
double PeriodLineSales(Database& db, const ReportSelection& selection);

} // namespace qv::reports
