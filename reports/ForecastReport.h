#pragma once

#include "reports/Report.h"

namespace qv::reports {

// "Πρόβλεψη ΦΠΑ - Κέρδοι - Ζημίες": month by month over a range of months of
// one year (ReportSelection::year, monthFrom, monthTo), the net value and VAT
// of the issued sales documents and of the purchases, the profit or loss and
// the VAT to pay (V_Sales_Purchases).
ReportDefinition SalesPurchasesForecast();
// A run's refusal of a year that is no number.
inline const QString ForecastYearNotANumber = QStringLiteral("Το έτος δεν είναι αριθμός.");

// The years the forecast offers: this year and the ten before it, newest first.
QList<int> ForecastYears(int thisYear);

} // namespace qv::reports
