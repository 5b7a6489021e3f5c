/*
 * Describes the list from which documents are picked for recalculation, builds the condition that
 * narrows it, and runs the recalculation over the chosen ones. The filter is written against the
 * aliases i, s and h that the list's FROM clause sets, so the two belong together and an alias
 * changed in one breaks the other. RecalcMyDataInvoices hands each ID to RecalcMyDataInvoice and
 * sorts the results into the counts that text() words.
 */
#include "mydata/MyDataRecalc.h"

#include "mydata/MyDataState.h"
#include "mydata/MyDataSubmitFilter.h"
#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"

namespace qv {

namespace {
using K = ListColumn::Kind;

// Multiplies the stored amount by the series' SrValMv: 124 in a series with -1 lists as -124. The
// stored name is spliced into the SQL, so it must be a column of INVOICES.
ListColumn amount(const QString& field, const QString& title, const QString& stored)
{
    return ListColumn(field, title, K::Number).from(QStringLiteral("i.%1 * s.SrValMv").arg(stored)).withDecimals(2);
}

// Shared by the state column and the state filter, so a row is filtered by the same state it
// shows.
QString stateSql() { return MyDataListStateSql(QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("h")); }
} // namespace

ListSpec MyDataRecalcListSpec()
{
    ListSpec spec;
    // The header is left joined so that a document with no staging yet still appears.
    spec.from = QStringLiteral("INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID JOIN CUSTOMERS c ON c.CustID = i.CustID "
                               "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID");
    spec.columns = {
        ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημερ/νία"), K::Date).from(QStringLiteral("i.InvDate")),
        ListColumn(QStringLiteral("InvCode"), QStringLiteral("Παραστατικό"))
            .from(QStringLiteral("s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12))")),
        ListColumn(QStringLiteral("InvNum"), QStringLiteral("Αριθμός"), K::Integer).from(QStringLiteral("i.InvNum")),
        ListColumn(QStringLiteral("sInfo1"), QStringLiteral("Κατάσταση myDATA")).from(stateSql()).withTexts(MyDataListStateTexts()),
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία")).from(QStringLiteral("c.CustName")),
        ListColumn(QStringLiteral("VatNum"), QStringLiteral("Α.Φ.Μ.")).from(QStringLiteral("c.VatNum")),
        amount(QStringLiteral("ExportNetAmount"), QStringLiteral("Καθαρή Αξία"), QStringLiteral("DocNetAmount")),
        amount(QStringLiteral("ExportVatAmount"), QStringLiteral("Αξία Φ.Π.Α."), QStringLiteral("DocVatAmount")),
        amount(QStringLiteral("ExportTotAmount"), QStringLiteral("Συνολ. Αξία"), QStringLiteral("DocTotAmount")),
        ListColumn(QStringLiteral("InvID"), QStringLiteral("InvID"), K::Integer).from(QStringLiteral("i.InvID")).hidden(),
    };
    spec.keyFields = {QStringLiteral("InvID")};
    spec.nameField = QStringLiteral("CustName");
    spec.defaultOrder = QStringLiteral("InvDate");
    spec.defaultDescending = true;
    spec.thenBy = {QStringLiteral("InvNum"), QStringLiteral("InvID")}; // the date index's own order
    return spec;
}

SqlFilter MyDataRecalcFilter(const TMyDataRecalcSearch& search, const TMyDataRec& rec)
{
    SqlFilter filter;
    filter.addIn(QStringLiteral("i.SeriesID"), search.seriesIds);
    // Without an end date the search covers one day. The upper bound is the next day, exclusive:
    // from 5 March alone gives 5 March up to but not including 6 March, which keeps documents
    // stored with a time of day.
    const QDate last = search.to.isValid() ? search.to : search.from;
    filter.add(QStringLiteral("(i.InvDate >= ? AND i.InvDate < ?)"), {search.from, last.addDays(1)});
    if (search.state) {
        // In SQL an equals test never matches null, so the no-state choice needs its own
        // condition.
        if (*search.state == NoMyDataState)
            filter.add(stateSql() + QStringLiteral(" IS NULL"));
        else
            filter.add(stateSql() + QStringLiteral(" = ?"), {*search.state});
    }
    // RecalcMyDataInvoice raises an error for a document numbered 0, so such documents are kept
    // out of the list.
    filter.add(QStringLiteral("(i.InvNum > 0)"));
    filter.add(QStringLiteral("(COALESCE(s.MyData_sendDoc, 0) = 1)"));
    filter.add(QStringLiteral("(i.MyData_invoiceMark IS NULL)"));
    if (rec.IsParoxos) {
        // What goes to myDATA directly: the same kinds as the submission's share.
        filter.add(QStringLiteral("(i.MyData_authenticationCode IS NULL)"));
        if (const QString kinds = MyDataDirectKinds(rec.ParoxosSubmitType, QStringLiteral("s.SrSaleMv")); !kinds.isEmpty())
            filter.add(kinds);
    }
    return filter;
}

QString TMyDataRecalcSummary::text() const
{
    return QStringLiteral("Επανυπολογίστηκαν: %1, χωρίς εγγραφές myDATA: %2, παραλείφθηκαν: %3")
        .arg(restaged)
        .arg(unstaged)
        .arg(skipped);
}

// An exception from one document ends the loop and reaches the caller, so the IDs after it are not
// processed.
TMyDataRecalcSummary RecalcMyDataInvoices(Database& db, TDmMain& dm, const QList<int>& invIds)
{
    // Each document's start dates are checked against the company as it
    // stands at this run: one copy for the whole run.
    const TMyDataRec rec = dm.FreshMyDataRec();
    TMyDataRecalcSummary summary;
    for (int invId : invIds) {
        switch (RecalcMyDataInvoice(db, rec, invId)) {
        case TMyDataRecalcResult::Restaged:
            ++summary.restaged;
            break;
        case TMyDataRecalcResult::Unstaged:
            ++summary.unstaged;
            break;
        // Counted nowhere, so the three counts can add up to less than the number of IDs given.
        case TMyDataRecalcResult::NoDocument:
            break;
        // Takes in the start-date and already-sent results; a result added to the enum later would
        // also count as skipped.
        default:
            ++summary.skipped;
            break;
        }
    }
    return summary;
}

} // namespace qv
