#include "reports/SalesReports.h"

#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"

namespace qv::reports {

namespace {

using K = ListColumn::Kind;

ListColumn Quantity(const QString& field, const QString& title) { return ListColumn(field, title, K::Number).withDecimals(3); }

// The issued documents of the period with the chosen customer and series.
SqlFilter IssuedDocuments(const ReportSelection& s, const QString& alias)
{
    SqlFilter where;
    where.add(alias + QStringLiteral(".InvNum > 0"));
    AddDateRange(where, alias + QStringLiteral(".InvDate"), s.dates);
    if (s.custId > 0)
        where.add(alias + QStringLiteral(".CustID = ?"), {s.custId});
    where.addIn(alias + QStringLiteral(".SeriesID"), s.seriesIds);
    return where;
}

// The customer rows (and VAT rates) of the documents' VAT analysis; amounts
// signed by the series' value direction and quantities by its quantity direction.
ReportSource CustomerSales(Database& db, const ReportSelection& s, bool byVatRate)
{
    const double total = PeriodNetSales(db, s.dates);
    if (total == 0)
        throw Error(TReport::NothingToPrint);
    const SqlFilter inside = IssuedDocuments(s, QStringLiteral("h"));
    const QString rate = byVatRate ? QStringLiteral(", va.VatPerc") : QString();
    const QString share = byVatRate ? QString() : QStringLiteral(", SUM(va.NetAmount * s.SrValMv) * 100.0 / ? AS cValPerc");
    ReportSource source;
    source.sql = QStringLiteral(
        "SELECT COALESCE(c.CustName, '') AS CustName, x.CustID%1, x.cTotQty, x.cNetAmount, x.cVatAmount, x.cExpences, "
        "x.cExpVatAmount, qv_round(x.cNetAmount + x.cVatAmount + x.cExpences + x.cExpVatAmount, -2) AS cTotAmount%2 "
        "FROM (SELECT va.CustID%3, SUM(va.Qty * s.SrQtyMv) AS cTotQty, "
        "qv_round(SUM(va.NetAmount * s.SrValMv), -2) AS cNetAmount, "
        "qv_round(SUM(va.VatAmount * s.SrValMv), -2) AS cVatAmount, "
        "qv_round(COALESCE(SUM(va.Expences * s.SrValMv), 0) + COALESCE(SUM(va.Taxes * s.SrValMv), 0), -2) AS cExpences, "
        "qv_round(COALESCE(SUM(va.ExpVatAmount * s.SrValMv), 0) + COALESCE(SUM(va.TaxVatAmount * s.SrValMv), 0), -2) "
        "AS cExpVatAmount%4 "
        "FROM (%5) va JOIN SERIES s ON s.SeriesID = va.SeriesID GROUP BY va.CustID%3) x "
        "LEFT JOIN CUSTOMERS c ON c.CustID = x.CustID")
                     .arg(byVatRate ? QStringLiteral(", x.VatPerc") : QString(),
                          byVatRate ? QString() : QStringLiteral(", x.cValPerc"), rate, share,
                          PeriodVatAnalysisSql(db.dialect(), inside.where()));
    if (!byVatRate)
        source.values << total;
    source.values << PeriodVatAnalysisValues(inside.values());
    return source;
}

ReportDefinition CustomerSalesReport(bool byVatRate)
{
    ReportDefinition d;
    d.caption = byVatRate ? QStringLiteral("Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ") : QStringLiteral("Πωλήσεις κατά πελάτη");
    d.spec.columns << ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία"));
    if (byVatRate)
        d.spec.columns << AmountColumn(QStringLiteral("VatPerc"), QStringLiteral("% ΦΠΑ"));
    d.spec.columns << Quantity(QStringLiteral("cTotQty"), QStringLiteral("Συν.Ποσότητα"))
                   << AmountColumn(QStringLiteral("cNetAmount"), QStringLiteral("Συν.Καθ.Αξίας"))
                   << AmountColumn(QStringLiteral("cVatAmount"), QStringLiteral("Συν.Αξίας ΦΠΑ"))
                   << AmountColumn(QStringLiteral("cExpences"), QStringLiteral("Συν.Εξόδων"))
                   << AmountColumn(QStringLiteral("cExpVatAmount"), QStringLiteral("Συν.ΦΠΑ Εξόδων"))
                   << AmountColumn(QStringLiteral("cTotAmount"), QStringLiteral("Συν.Αξία"));
    if (!byVatRate)
        d.spec.columns << AmountColumn(QStringLiteral("cValPerc"), QStringLiteral("% επί Συν.Πωλήσεων"));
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

QString PeriodVatAnalysisSql(const Dialect& dialect, const QString& documentCondition)
{
    // V_InvoiceVat_VatAnal's arithmetic (tests/reports/PeriodVatAnalysisTest.cpp
    // compares the two row by row), each of its arms reading the kept
    // documents only (their lines and charges through the documents' key,
    // joinEach), the VAT rate looked up once per category and day.
    return QStringLiteral(
        "WITH kept AS (SELECT t.InvID, t.VatCat, t.Qty, t.fAmount, t.NetAmount, t.Amount, t.Expences, t.discvalue, t.Taxes, "
        "i.LowVat, i.InvDate, i.DiscPerc, i.SeriesID, i.CustID "
        "FROM (SELECT InvID, VatCat, SUM(Qty) AS Qty, SUM(fAmount) AS fAmount, SUM(NetAmount) AS NetAmount, "
        "SUM(Amount) AS Amount, SUM(Expences) AS Expences, SUM(discvalue) AS discvalue, SUM(Taxes) AS Taxes "
        "FROM (SELECT l.InvID, l.VatCat, l.Qty, qv_round(l.Qty * l.Price, -2) AS fAmount, l.Amount AS NetAmount, l.Amount, "
        "0 AS Expences, COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0) AS discvalue, "
        "0 AS Taxes FROM INVOICES h %5 WHERE %1 "
        "UNION ALL "
        "SELECT ea.InvId, e.ExpVatCat, 0, 0, 0, 0, 0, 0, ea.ExpVal FROM INVOICES h %6 "
        "JOIN EXPENSES e ON e.ExpID = ea.ExpID WHERE %1) u "
        "GROUP BY InvID, VatCat "
        "UNION ALL "
        "SELECT h.InvID, h.ExpVatCat, 0, 0, 0, 0, h.Expences, 0, 0 FROM INVOICES h WHERE h.Expences <> 0 AND %1) t "
        "%7), "
        "%2 "
        "SELECT InvID, VatCat, Qty, NetAmount, Amount, Expences, Taxes, VatPerc, "
        "CASE WHEN RetailVatMode = 1 AND VatPerc <> 0 "
        "THEN qv_round(fAmount - qv_round((fAmount - discvalue) * DiscPerc / 100, -2) - NetAmount - discvalue, -2) "
        "ELSE qv_round(Amount * VatPerc / 100, -2) END AS VatAmount, "
        "qv_round(Expences * VatPerc / 100, -2) AS ExpVatAmount, qv_round(Taxes * VatPerc / 100, -2) AS TaxVatAmount, "
        "SeriesID, CustID "
        "FROM (SELECT d.InvID, d.VatCat, d.Qty, d.fAmount, d.NetAmount - d.Disc AS NetAmount, d.Amount - d.Disc AS Amount, "
        "d.Expences, d.discvalue, d.Taxes, d.VatPerc, d.RetailVatMode, d.DiscPerc, d.SeriesID, d.CustID "
        "FROM (SELECT r.*, qv_round(r.NetAmount * r.DiscPerc / 100, -2) AS Disc "
        "FROM (SELECT t.InvID, t.VatCat, t.Qty, t.fAmount, t.NetAmount, t.Amount, t.Expences, t.discvalue, t.Taxes, "
        "%3 AS VatPerc, s.RetailVatMode, COALESCE(t.DiscPerc, 0) AS DiscPerc, t.SeriesID, t.CustID "
        "FROM kept t %4 LEFT JOIN SERIES s ON s.SeriesID = t.SeriesID) r) d) v")
        .arg(QStringLiteral("(") + documentCondition + QStringLiteral(")"), VatRatesCte(dialect, QStringLiteral("rates"), QStringLiteral("kept")),
             VatRateOf(QStringLiteral("t"), QStringLiteral("rates")),
             VatRateJoin(dialect, QStringLiteral("t"), QStringLiteral("rates")),
             dialect.joinEach(QStringLiteral("INVLINES"), QStringLiteral("l"), QStringLiteral("l.InvID = h.InvID")),
             dialect.joinEach(QStringLiteral("EXPENSESANAL"), QStringLiteral("ea"), QStringLiteral("ea.InvId = h.InvID")),
             dialect.joinEach(QStringLiteral("INVOICES"), QStringLiteral("i"), QStringLiteral("i.InvID = t.InvID")));
}

QVariantList PeriodVatAnalysisValues(const QVariantList& conditionValues)
{
    return conditionValues + conditionValues + conditionValues;
}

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
