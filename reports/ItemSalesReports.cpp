/*
 * Builds the two sales reports whose rows are line descriptions. ItemReport fills both definitions
 * and gives each a source, which TReport::run calls with the user's choices to get SQL text and
 * its values; the list then reads the rows. The share report first queries the period's total as
 * the divisor of its percentages, while the analysis works out net value and VAT line by line
 * before summing. In both, the values must stand in the order of the question marks in the SQL.
 */
#include "reports/ItemSalesReports.h"

#include "reports/SalesReports.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"

namespace qv::reports {

namespace {

using K = ListColumn::Kind;

// A line's value less its share of the document's discount, rounded to the cent.
const QString DiscountedLineValue =
    QStringLiteral("(d.Amount - qv_round(d.Amount * COALESCE(h.DiscPerc, 0) / 100, -2))");

// The documents (h) with their lines (d) and series (s), the documents
// first: a period's few documents, each with its lines through their key.
QString PeriodLinesFrom(const Dialect& dialect)
{
    return QStringLiteral("FROM INVOICES h%1 JOIN SERIES s ON s.SeriesID = h.SeriesID")
        .arg(dialect.joinEach(QStringLiteral("INVLINES"), QStringLiteral("d"), QStringLiteral("d.InvID = h.InvID")));
}

// The period and the goods or services series.
SqlFilter PeriodLines(const ReportSelection& s)
{
    // InvNum is not tested here, so saved documents with InvNum 0 count too, while PartyLines in
    // the party analyses keeps only InvNum > 0.
    SqlFilter where;
    AddDateRange(where, QStringLiteral("h.InvDate"), s.dates);
    // Types 0 (all) and -1 (none chosen) add no condition, so the series of both types stay in.
    if (s.mtrlType == 1 || s.mtrlType == 2)
        where.add(QStringLiteral("s.SeriesType = ?"), {s.mtrlType});
    return where;
}

// The range of line descriptions, when both ends are chosen.
void AddDescriptionRange(SqlFilter& where, const ReportSelection& s)
{
    // A single end is ignored and leaves every description in. Both ends belong to the range.
    if (!s.mtrlFrom.isEmpty() && !s.mtrlTo.isEmpty())
        where.add(QStringLiteral("d.MtrlDesc >= ? AND d.MtrlDesc <= ?"), {s.mtrlFrom, s.mtrlTo});
}

ReportSource ItemSales(Database& db, const ReportSelection& s)
{
    // The total knows nothing of the description range, so the shares stay relative to the whole
    // period: 250 out of 1000 shows 25 even when it is the only row.
    const double total = PeriodLineSales(db, s);
    // A period without lines sums to null, which reads as 0, and signed values that cancel out
    // also give 0. The total is a divisor below, so the run stops here.
    if (total == 0)
        throw Error(TReport::NothingToPrint);
    SqlFilter where = PeriodLines(s);
    AddDescriptionRange(where, s);
    ReportSource source;
    // The discount is rounded on each line before summing: 9.99 on a document with 10 percent off
    // counts as 9.99 - 1.00 = 8.99.
    source.sql = QStringLiteral("SELECT d.MtrlDesc, qv_round(SUM(%1 * s.SrValMv), -2) AS TotAmount, SUM(d.Qty * s.SrQtyMv) AS TotQty, "
                                "SUM(%1 * s.SrValMv) * 100.0 / ? AS ValPerc "
                                "%2 WHERE %3 GROUP BY d.MtrlDesc")
                     .arg(DiscountedLineValue, PeriodLinesFrom(db.dialect()), where.where());
    // The total comes first because its question mark is in the select list, ahead of those in the
    // WHERE.
    source.values << total << where.values();
    return source;
}

// The lines of V_MTRLINES (lines of a stored item and unit) that the
// choices keep, with their VAT rate looked up once per category and day.
ReportSource ItemSalesAnalysisRows(Database& db, const ReportSelection& s)
{
    SqlFilter where = PeriodLines(s);
    AddDescriptionRange(where, s);
    where.addIn(QStringLiteral("h.SeriesID"), s.seriesIds);
    // Here d is the outer subquery, not INVLINES, so the document's discount and the series' sign
    // are read from the columns that kept carries along.
    const QString net = QStringLiteral("(d.Amount - qv_round(d.Amount * COALESCE(d.DiscPerc, 0) / 100, -2)) * d.SrValMv");
    // The net is already signed, so VAT takes the same sign: a net of -8.99 at a rate of 24 gives
    // -2.16.
    const QString vat = QStringLiteral("qv_round(%1 * d.VatPerc / 100, -2)").arg(net);
    const Dialect& dialect = db.dialect();
    ReportSource source;
    // MTRLS and MTRUNITS supply no columns; their inner joins only drop lines without a stored
    // item or unit. The filter sits inside kept, so the rates and the totals both start from the
    // kept lines.
    source.sql = QStringLiteral("WITH kept AS (SELECT d.MtrlDesc, d.Qty, d.Amount, d.VatCat, h.InvDate, h.LowVat, h.DiscPerc, "
                                "s.SrValMv, s.SrQtyMv %7 JOIN MTRLS m ON m.MtrlID = d.MtrlID "
                                "JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID WHERE %1), "
                                "%2 "
                                "SELECT d.MtrlDesc, SUM(d.Qty * d.SrQtyMv) AS TotQty, qv_round(SUM(%3), -2) AS TotNetAmount, "
                                "qv_round(SUM(%4), -2) AS TotVatAmount, qv_round(SUM(%3) + SUM(%4), -2) AS totGrossAmount "
                                "FROM (SELECT l.*, %5 AS VatPerc FROM kept l %6) d GROUP BY d.MtrlDesc")
                     .arg(where.where(), VatRatesCte(dialect, QStringLiteral("rates"), QStringLiteral("kept")), net, vat,
                          VatRateOf(QStringLiteral("l"), QStringLiteral("rates")),
                          VatRateJoin(dialect, QStringLiteral("l"), QStringLiteral("rates")), PeriodLinesFrom(dialect));
    source.values = where.values();
    return source;
}


ReportDefinition ItemReport(bool analysis)
{
    ReportDefinition d;
    d.caption = analysis ? QStringLiteral("Πωλήσεις κατά είδος (Ποσότητα-Αξία)") : QStringLiteral("Πωλήσεις κατά είδος");
    d.spec.columns << ListColumn(QStringLiteral("MtrlDesc"), QStringLiteral("Περιγραφή"))
                   << ListColumn(QStringLiteral("TotQty"), QStringLiteral("Συν. Ποσότητα"), K::Number).withDecimals(3);
    if (analysis) {
        d.spec.columns << AmountColumn(QStringLiteral("TotNetAmount"), QStringLiteral("Συν.Καθ.Αξίας"))
                       << AmountColumn(QStringLiteral("TotVatAmount"), QStringLiteral("Συν.Αξίας ΦΠΑ"))
                       << AmountColumn(QStringLiteral("totGrossAmount"), QStringLiteral("Συν. Αξία"));
        // TReport::sum finds these names without regard to case and then totals the field, which
        // must be a column of the query.
        d.sums = {{QStringLiteral("SumTotQty"), QStringLiteral("TotQty")},
                  {QStringLiteral("SumTotNetAmount"), QStringLiteral("TotNetAmount")},
                  {QStringLiteral("SumTotVatAmount"), QStringLiteral("TotVatAmount")},
                  {QStringLiteral("SumtotGrossAmount"), QStringLiteral("totGrossAmount")}};
        // The analysis computes no total beforehand, so an empty period shows only in the row
        // count after the query.
        d.onEmpty = EmptyRun::Refused;
        d.source = [](Database& db, const ReportSelection& s) { return ItemSalesAnalysisRows(db, s); };
        d.templateName = QStringLiteral("MtrlSalesan.xml");
        d.pdfName = QStringLiteral("MtrlSalesAnal");
        d.pdfSubject = QStringLiteral("Πωλήσεις κατά είδος-αξία");
    } else {
        d.spec.columns << AmountColumn(QStringLiteral("TotAmount"), QStringLiteral("Συν. Αξία"))
                       << AmountColumn(QStringLiteral("ValPerc"), QStringLiteral("% Συν. Πωλήσεων"));
        d.sums = {{QStringLiteral("SumTotQty"), QStringLiteral("TotQty")},
                  {QStringLiteral("SumTotAmount"), QStringLiteral("TotAmount")},
                  {QStringLiteral("SumValPerc"), QStringLiteral("ValPerc")}};
        // onEmpty stays Shown: ItemSales itself refuses a zero total, and a description range that
        // matches nothing in a period with sales opens an empty grid.
        d.source = [](Database& db, const ReportSelection& s) { return ItemSales(db, s); };
        d.templateName = QStringLiteral("MtrlSales.xml");
        d.pdfName = QStringLiteral("MtrlSales");
        d.pdfSubject = d.caption;
    }
    // The queries group by description, which makes it unique per row. Materials sharing a text
    // fall into one row.
    d.spec.keyFields = {QStringLiteral("MtrlDesc")};
    d.spec.defaultOrder = QStringLiteral("MtrlDesc");
    d.dataSet = QStringLiteral("MtrlSales");
    return d;
}

} // namespace

// Uses the same filter and line value as ItemSales, so that its shares are parts of this total. A
// null sum becomes 0.
double PeriodLineSales(Database& db, const ReportSelection& selection)
{
    const SqlFilter where = PeriodLines(selection);
    return RoundValue(db.scalar(QStringLiteral("SELECT SUM(%1 * s.SrValMv) %2 WHERE %3")
                                    .arg(DiscountedLineValue, PeriodLinesFrom(db.dialect()), where.where()),
                                where.values())
                          .toDouble(),
                      -2);
}

ReportDefinition SalesPerItem() { return ItemReport(false); }
ReportDefinition ItemSalesAnalysis() { return ItemReport(true); }

} // namespace qv::reports
