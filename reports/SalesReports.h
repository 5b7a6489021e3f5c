#pragma once

#include "reports/Report.h"

namespace qv {
class Dialect;
}

namespace qv::reports {

// The rows of V_InvoiceVat_VatAnal (per document and VAT category: Qty,
// NetAmount, Amount, VatPerc, VatAmount, Expences, ExpVatAmount, Taxes,
// TaxVatAmount) of the documents that a condition on INVOICES (alias h) keeps,
// as a derived table to join: the condition is applied inside the grouping,
// so only those documents' lines and charge rows are read, where a join with
// the view adds up every document of the company first. Each row also names
// its document's SeriesID and CustID. The VAT rate of a category is looked up
// once per day of the kept documents (VatRatesSql) instead of once per row.
// The values are the condition's, three times over (answered by
// PeriodVatAnalysisValues).
QString PeriodVatAnalysisSql(const Dialect& dialect, const QString& documentCondition);
QVariantList PeriodVatAnalysisValues(const QVariantList& conditionValues);

// The VAT rates that rows of documents need: a query of the rate (Rate) of each
// VatCat, day (RateDay) and LowVat flag (RateLow) among `rows`, a table or CTE
// with the columns VatCat, InvDate and LowVat, each worked out once by
// VatPercent. VatRateJoin joins it to a row of those columns (alias) and
// VatRateOf gives the row's rate as the views reckon it (none at LowVat 2).
QString VatRatesSql(const Dialect& dialect, const QString& rows);
QString VatRateJoin(const Dialect& dialect, const QString& alias, const QString& rates);
QString VatRateOf(const QString& alias, const QString& rates);

// The net sales of the issued documents of a period, every customer and
// series, signed by the series' value direction, to the cent.
double PeriodNetSales(Database& db, const ReportDates& dates);

// "Πωλήσεις κατά πελάτη": a row per customer of the issued documents of the
// period with its share of the period's net sales.
ReportDefinition SalesPerCustomer();
// "Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ": a row per customer and VAT rate.
ReportDefinition SalesPerCustomerVatAnalysis();

} // namespace qv::reports
