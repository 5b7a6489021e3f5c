#pragma once

#include "reports/Report.h"

namespace qv::reports {

// The net sales of the issued documents of a period, every customer and
// series, signed by the series' value direction, to the cent.
double PeriodNetSales(Database& db, const ReportDates& dates);

// "Πωλήσεις κατά πελάτη": a row per customer of the issued documents of the
// period with its share of the period's net sales.
ReportDefinition SalesPerCustomer();
// "Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ": a row per customer and VAT rate.
ReportDefinition SalesPerCustomerVatAnalysis();

} // namespace qv::reports
