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
    const Dialect& dialect = db.dialect();
    ReportSource source;
    source.sql = QStringLiteral(
        "SELECT COALESCE(c.CustName, '') AS CustName, x.CustID%1, x.cTotQty, x.cNetAmount, x.cVatAmount, x.cExpences, "
        "x.cExpVatAmount, %6 AS cTotAmount%2 "
        "FROM (SELECT va.CustID%3, SUM(va.Qty * s.SrQtyMv) AS cTotQty, %7 AS cNetAmount, %8 AS cVatAmount, "
        "%9 AS cExpences, %10 AS cExpVatAmount%4 "
        "FROM (%5) va JOIN SERIES s ON s.SeriesID = va.SeriesID GROUP BY va.CustID%3) x "
        "LEFT JOIN CUSTOMERS c ON c.CustID = x.CustID")
                     .arg(byVatRate ? QStringLiteral(", x.VatPerc") : QString(),
                          byVatRate ? QString() : QStringLiteral(", x.cValPerc"), rate, share,
                          PeriodVatAnalysisSql(dialect, inside.where()),
                          CentsOf(dialect, QStringLiteral("x.cNetAmount + x.cVatAmount + x.cExpences + x.cExpVatAmount")),
                          CentsOf(dialect, QStringLiteral("SUM(va.NetAmount * s.SrValMv)")),
                          CentsOf(dialect, QStringLiteral("SUM(va.VatAmount * s.SrValMv)")),
                          CentsOf(dialect, QStringLiteral("COALESCE(SUM(va.Expences * s.SrValMv), 0) + "
                                                          "COALESCE(SUM(va.Taxes * s.SrValMv), 0)")),
                          CentsOf(dialect, QStringLiteral("COALESCE(SUM(va.ExpVatAmount * s.SrValMv), 0) + "
                                                          "COALESCE(SUM(va.TaxVatAmount * s.SrValMv), 0)")));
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

QString CentsOf(const Dialect& dialect, const QString& value)
{
    // PostgreSQL's qv_round was a fifth of a month's per-customer report. As
    // in RoundValue (shell/core/Rounding.cpp): unless the value in cents is
    // within its 15th digit's error of a half, or past 1e13, the whole number
    // of cents nearest to it, over 100, is the double the numeric rounding
    // gives (+ 0.0: a nought without sign). SQLite's qv_round is RoundValue.
    const QString rounded = QStringLiteral("qv_round(%1, -2)").arg(value);
    if (dialect.engine() == Engine::SQLite)
        return rounded;
    return QStringLiteral("CASE WHEN %1 < 1e13 AND abs(%1 - floor(%1) - 0.5) > %1 * 1e-14 "
                          "THEN sign(%2) * floor(%1 + 0.5) / 100 + 0.0 ELSE %3 END")
        .arg(QStringLiteral("abs(%1) * 100").arg(value), value, rounded);
}

QString PeriodVatAnalysisSql(const Dialect& dialect, const QString& documentCondition)
{
    // V_InvoiceVat_VatAnal's arithmetic (tests/reports/PeriodVatAnalysisTest.cpp
    // compares the two row by row) over the kept documents, read once (docs),
    // each document's lines through its key (joinEach: PostgreSQL then knows
    // how many there are, where it takes the keys of an array for ten and
    // sorts to merge on every step after it), their charges through the
    // documents' keys (joinByKeys: few), the VAT rate looked up once per
    // category and day. A document's own columns go along with its lines into
    // the grouping, as they hold one value per document, instead of a join
    // back to the documents after it, which PostgreSQL misjudges. A line's
    // gross value and discount enter only the retail VAT, so they are worked
    // out for the retail series alone, and a nought is not rounded: the
    // roundings (a numeric conversion each on PostgreSQL) were most of a
    // month's run; the many, a row's VAT and the customers' sums, are CentsOf.
    const QString document = QStringLiteral("LowVat, InvDate, DiscPerc, SeriesID, CustID, RetailVatMode");
    const QString documentOfLine = QStringLiteral("h.LowVat, h.InvDate, h.DiscPerc, h.SeriesID, h.CustID, h.RetailVatMode");
    return QStringLiteral(
        "WITH docs AS MATERIALIZED (SELECT h.InvID, h.LowVat, h.InvDate, COALESCE(h.DiscPerc, 0) AS DiscPerc, h.SeriesID, "
        "h.CustID, h.Expences, h.ExpVatCat, sr.RetailVatMode FROM INVOICES h LEFT JOIN SERIES sr ON sr.SeriesID = h.SeriesID "
        "WHERE %1), "
        "kept AS (SELECT InvID, VatCat, SUM(Qty) AS Qty, SUM(fAmount) AS fAmount, SUM(Amount) AS Amount, 0 AS Expences, "
        "SUM(discvalue) AS discvalue, SUM(Taxes) AS Taxes, %7 "
        "FROM (SELECT l.InvID, l.VatCat, l.Qty, "
        "CASE WHEN h.RetailVatMode = 1 THEN qv_round(l.Qty * l.Price, -2) ELSE 0 END AS fAmount, l.Amount, "
        "CASE WHEN h.RetailVatMode = 1 THEN COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0) "
        "ELSE 0 END AS discvalue, 0 AS Taxes, %8 FROM docs h%2 "
        "UNION ALL "
        "SELECT ea.InvId, e.ExpVatCat, 0, 0, 0, 0, ea.ExpVal, %8 FROM docs h%3 JOIN EXPENSES e ON e.ExpID = ea.ExpID) u "
        "GROUP BY InvID, VatCat, %7 "
        "UNION ALL "
        "SELECT InvID, ExpVatCat, 0, 0, 0, Expences, 0, 0, %7 FROM docs WHERE Expences <> 0), "
        "%4 "
        "SELECT InvID, VatCat, Qty, Amount AS NetAmount, Amount, Expences, Taxes, VatPerc, "
        "CASE WHEN RetailVatMode = 1 AND VatPerc <> 0 "
        "THEN qv_round(fAmount - qv_round((fAmount - discvalue) * DiscPerc / 100, -2) - Amount - discvalue, -2) "
        "ELSE %9 END AS VatAmount, "
        "CASE WHEN Expences = 0 AND VatPerc IS NOT NULL THEN 0.0 ELSE %10 END AS ExpVatAmount, "
        "CASE WHEN Taxes = 0 AND VatPerc IS NOT NULL THEN 0.0 ELSE %11 END AS TaxVatAmount, "
        "SeriesID, CustID "
        "FROM (SELECT t.InvID, t.VatCat, t.Qty, t.fAmount, "
        "t.Amount - CASE WHEN t.DiscPerc = 0 THEN 0 ELSE qv_round(t.Amount * t.DiscPerc / 100, -2) END AS Amount, "
        "t.Expences, t.discvalue, t.Taxes, %5 AS VatPerc, t.RetailVatMode, t.DiscPerc, t.SeriesID, t.CustID "
        "FROM kept t %6%12) v")
        .arg(QStringLiteral("(") + documentCondition + QStringLiteral(")"),
             dialect.joinEach(QStringLiteral("INVLINES"), QStringLiteral("l"), QStringLiteral("l.InvID = h.InvID")),
             dialect.joinByKeys(QStringLiteral("EXPENSESANAL"), QStringLiteral("ea"), QStringLiteral("InvId"),
                                QStringLiteral("h.InvID"), QStringLiteral("SELECT InvID FROM docs")),
             VatRatesCte(dialect, QStringLiteral("rates"), QStringLiteral("kept")),
             VatRateOf(QStringLiteral("t"), QStringLiteral("rates")),
             VatRateJoin(dialect, QStringLiteral("t"), QStringLiteral("rates")), document, documentOfLine,
             CentsOf(dialect, QStringLiteral("Amount * VatPerc / 100")),
             CentsOf(dialect, QStringLiteral("Expences * VatPerc / 100")),
             CentsOf(dialect, QStringLiteral("Taxes * VatPerc / 100")),
             // Else PostgreSQL writes the subquery's expressions in place of
             // its columns, each worked out again wherever CentsOf names it.
             dialect.engine() == Engine::PostgreSQL ? QStringLiteral(" OFFSET 0") : QString());
}

QVariantList PeriodVatAnalysisValues(const QVariantList& conditionValues) { return conditionValues; }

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
