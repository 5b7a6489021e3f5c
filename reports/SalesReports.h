#pragma once

#include "reports/Report.h"
#include "shell/db/SchemaFunctions.h"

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
// once per day of the kept documents (VatRatesCte) instead of once per row.
// The values are the condition's (answered by PeriodVatAnalysisValues).
QString PeriodVatAnalysisSql(const Dialect& dialect, const QString& documentCondition);
QVariantList PeriodVatAnalysisValues(const QVariantList& conditionValues);

// A value rounded to cents as qv_round rounds it, in SQL. On PostgreSQL,
// whose qv_round converts to numeric and back as text, the usual case is
// answered by arithmetic as RoundValue answers it (value is written several
// times: a column or an aggregate, not a subquery).
QString CentsOf(const Dialect& dialect, const QString& value);

// The net sales of the issued documents of a period, every customer and
// series, signed by the series' value direction, to the cent.
double PeriodNetSales(Database& db, const ReportDates& dates);

// "Πωλήσεις κατά πελάτη": a row per customer of the issued documents of the
// period with its share of the period's net sales.
ReportDefinition SalesPerCustomer();
// "Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ": a row per customer and VAT rate.
ReportDefinition SalesPerCustomerVatAnalysis();

} // namespace qv::reports
