#include "reports/SalesReports.h"

#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"

namespace qv::reports {

namespace {

using K = ListColumn::Kind;

ListColumn Amount(const QString& field, const QString& title) { return ListColumn(field, title, K::Number).withDecimals(2); }
ListColumn Quantity(const QString& field, const QString& title) { return ListColumn(field, title, K::Number).withDecimals(3); }

// The issued documents of the period with the chosen customer and series.
SqlFilter IssuedDocuments(const ReportSelection& s)
{
    SqlFilter where;
    where.add(QStringLiteral("i.InvNum > 0"));
    AddDateRange(where, QStringLiteral("i.InvDate"), s.dates);
    if (s.custId > 0)
        where.add(QStringLiteral("i.CustID = ?"), {s.custId});
    where.addIn(QStringLiteral("i.SeriesID"), s.seriesIds);
    return where;
}

// The customer rows (and VAT rates) of the documents' VAT analysis; amounts
// signed by the series' value direction and quantities by its quantity direction.
ReportSource CustomerSales(Database& db, const ReportSelection& s, bool byVatRate)
{
    const double total = PeriodNetSales(db, s.dates);
    if (total == 0)
        throw Error(TReport::NothingToPrint);
    const SqlFilter where = IssuedDocuments(s);
    const QString rate = byVatRate ? QStringLiteral(", va.VatPerc") : QString();
    const QString share = byVatRate ? QString() : QStringLiteral(", SUM(va.NetAmount * s.SrValMv) * 100.0 / ? AS cValPerc");
    ReportSource source;
    source.sql = QStringLiteral(
        "SELECT COALESCE(c.CustName, '') AS CustName, x.CustID%1, x.cTotQty, x.cNetAmount, x.cVatAmount, x.cExpences, "
        "x.cExpVatAmount, qv_round(x.cNetAmount + x.cVatAmount + x.cExpences + x.cExpVatAmount, -2) AS cTotAmount%2 "
        "FROM (SELECT i.CustID%3, SUM(va.Qty * s.SrQtyMv) AS cTotQty, "
        "qv_round(SUM(va.NetAmount * s.SrValMv), -2) AS cNetAmount, "
        "qv_round(SUM(va.VatAmount * s.SrValMv), -2) AS cVatAmount, "
        "qv_round(COALESCE(SUM(va.Expences * s.SrValMv), 0) + COALESCE(SUM(va.Taxes * s.SrValMv), 0), -2) AS cExpences, "
        "qv_round(COALESCE(SUM(va.ExpVatAmount * s.SrValMv), 0) + COALESCE(SUM(va.TaxVatAmount * s.SrValMv), 0), -2) "
        "AS cExpVatAmount%4 "
        "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID JOIN V_InvoiceVat_VatAnal va ON va.InvID = i.InvID "
        "WHERE %5 GROUP BY i.CustID%3) x "
        "LEFT JOIN CUSTOMERS c ON c.CustID = x.CustID")
                     .arg(byVatRate ? QStringLiteral(", x.VatPerc") : QString(),
                          byVatRate ? QString() : QStringLiteral(", x.cValPerc"), rate, share, where.where());
    if (!byVatRate)
        source.values << total;
    source.values << where.values();
    return source;
}

ReportDefinition CustomerSalesReport(bool byVatRate)
{
    ReportDefinition d;
    d.caption = byVatRate ? QStringLiteral("Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ") : QStringLiteral("Πωλήσεις κατά πελάτη");
    d.spec.columns << ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία"));
    if (byVatRate)
        d.spec.columns << Amount(QStringLiteral("VatPerc"), QStringLiteral("% ΦΠΑ"));
    d.spec.columns << Quantity(QStringLiteral("cTotQty"), QStringLiteral("Συν.Ποσότητα"))
                   << Amount(QStringLiteral("cNetAmount"), QStringLiteral("Συν.Καθ.Αξίας"))
                   << Amount(QStringLiteral("cVatAmount"), QStringLiteral("Συν.Αξίας ΦΠΑ"))
                   << Amount(QStringLiteral("cExpences"), QStringLiteral("Συν.Εξόδων"))
                   << Amount(QStringLiteral("cExpVatAmount"), QStringLiteral("Συν.ΦΠΑ Εξόδων"))
                   << Amount(QStringLiteral("cTotAmount"), QStringLiteral("Συν.Αξία"));
    if (!byVatRate)
        d.spec.columns << Amount(QStringLiteral("cValPerc"), QStringLiteral("% επί Συν.Πωλήσεων"));
    d.spec.columns << ListColumn(QStringLiteral("CustID"), QStringLiteral("CustID"), K::Integer).hidden();
    d.spec.keyFields = byVatRate ? QStringList{QStringLiteral("CustID"), QStringLiteral("VatPerc")}
                                 : QStringList{QStringLiteral("CustID")};
    d.spec.defaultOrder = QStringLiteral("CustName");
    d.sums = {{QStringLiteral("SumTotQty"), QStringLiteral("cTotQty")},
              {QStringLiteral("SumNetAmount"), QStringLiteral("cNetAmount")},
              {QStringLiteral("SumVatAmount"), QStringLiteral("cVatAmount")},
              {QStringLiteral("SumExpences"), QStringLiteral("cExpences")},
              {QStringLiteral("SumExpVatAmount"), QStringLiteral("cExpVatAmount")},
              {QStringLiteral("SumTotAmount"), QStringLiteral("cTotAmount")}};
    if (!byVatRate)
        d.sums << ReportSum{QStringLiteral("SumValPerc"), QStringLiteral("cValPerc")};
    d.source = [byVatRate](Database& db, const ReportSelection& s) { return CustomerSales(db, s, byVatRate); };
    d.templateName = byVatRate ? QStringLiteral("CustSalesVatAnal.xml") : QStringLiteral("CustSales.xml");
    d.dataSet = QStringLiteral("CustmSales");
    d.pdfName = byVatRate ? QStringLiteral("CustSalesVatAnal") : QStringLiteral("CustSales");
    d.pdfSubject = d.caption;
    return d;
}

} // namespace

double PeriodNetSales(Database& db, const ReportDates& dates)
{
    // The stored totals of the headers are the documents' net values as the views reckon them.
    SqlFilter where;
    where.add(QStringLiteral("i.InvNum > 0"));
    AddDateRange(where, QStringLiteral("i.InvDate"), dates);
    return RoundValue(db.scalar(QStringLiteral("SELECT SUM(i.DocNetAmount * s.SrValMv) FROM INVOICES i "
                                               "JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE %1")
                                    .arg(where.where()),
                                where.values())
                          .toDouble(),
                      -2);
}

ReportDefinition SalesPerCustomer() { return CustomerSalesReport(false); }
ReportDefinition SalesPerCustomerVatAnalysis() { return CustomerSalesReport(true); }

} // namespace qv::reports
