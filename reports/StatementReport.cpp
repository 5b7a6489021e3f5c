/*
 * Builds the account statement as a report definition. One SQL statement sums the earlier
 * movements into an opening row, puts the period's movements after it and adds a running balance.
 * The definition wraps that query with its columns, sums and print names. Its source is called
 * with the selection of each run, which brings the counterparty, the kind of account and the two
 * period bounds.
 */
#include "reports/StatementReport.h"

#include "shell/app/AccountBalance.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

namespace qv::reports {

namespace {

// Example: earlier debits of 100 and credits of 40 make row 0 with a balance of 60. A debit of 50
// and then a credit of 30 in the period bring LnTotBalance to 110 and 80, as the window sum adds
// up TkngsBalance along RowOrder.
ReportSource StatementRows(const Dialect& dialect, const ReportSelection& s)
{
    // An id of 0 or less means nobody is chosen, so the run stops before any SQL is built.
    if (s.custId <= 0)
        throw Error(QStringLiteral("Πρέπει να επιλέξετε συναλλασσόμενο για να\r\n\r\nπροχωρήσετε με την εκτύπωση!"));
    ReportSource source;
    // The carried-forward row is numbered 0 and has no date; a period without
    // movements gives no row at all. The movements run in the ledger's order.
    source.sql = QStringLiteral(
        "SELECT m.RowOrder, m.TakingsDate, m.TkngsDebit, m.TkngsCredit, m.TkngsBalance, "
        "qv_round(SUM(m.TkngsBalance) OVER (ORDER BY m.RowOrder), -2) AS LnTotBalance, m.Remarks "
        "FROM (SELECT 0 AS RowOrder, NULL AS TakingsDate, qv_round(COALESCE(SUM(TkngsDebit), 0), -2) AS TkngsDebit, "
        "qv_round(COALESCE(SUM(TkngsCredit), 0), -2) AS TkngsCredit, "
        "qv_round(COALESCE(SUM(TkngsDebit), 0) - COALESCE(SUM(TkngsCredit), 0), -2) AS TkngsBalance, "
        "'Από μεταφορά' AS Remarks "
        "FROM TAKINGS WHERE CustID = ? AND TypeKind = ? AND TakingsDate < ? "
        "UNION ALL "
        "SELECT ROW_NUMBER() OVER (ORDER BY %1), TakingsDate, TkngsDebit, TkngsCredit, "
        "qv_round(TkngsDebit - TkngsCredit, -2), Remarks "
        "FROM V_CUST_TAKINGS WHERE CustID = ? AND TypeKind = ? AND TakingsDate >= ? AND TakingsDate < ?) m "
        "WHERE EXISTS (SELECT 1 FROM TAKINGS WHERE CustID = ? AND TypeKind = ? AND TakingsDate >= ? AND TakingsDate < ?)")
                     .arg(LedgerPlace::order(dialect));
    // The start belongs to the period and the end does not: "<" before it and ">=" from it leave
    // no movement counted twice or dropped between the opening row and the rest.
    const QDateTime start = s.dates.start();
    const QDateTime end = s.dates.end();
    // Bound by position: three values for the opening sums, four for the movements, four for the
    // EXISTS test. A placeholder added to the SQL needs its value at the same place here.
    source.values = {s.custId, s.kind, start, s.custId, s.kind, start, end, s.custId, s.kind, start, end};
    return source;
}

} // namespace

ReportDefinition AccountStatement()
{
    using K = ListColumn::Kind;
    ReportDefinition d;
    d.caption = QStringLiteral("Καρτέλα συναλλασσόμενου");
    d.spec.columns << ListColumn(QStringLiteral("TakingsDate"), QStringLiteral("Ημερ/νία"), K::Date)
                   << ListColumn(QStringLiteral("TkngsDebit"), QStringLiteral("Χρέωση"), K::Number).withDecimals(2)
                   << ListColumn(QStringLiteral("TkngsCredit"), QStringLiteral("Πίστωση"), K::Number).withDecimals(2)
                   << ListColumn(QStringLiteral("LnTotBalance"), QStringLiteral("Υπόλοιπο"), K::Number).withDecimals(2)
                   << ListColumn(QStringLiteral("Remarks"), QStringLiteral("Αιτιολογία"))
                   << ListColumn(QStringLiteral("TkngsBalance"), QStringLiteral("Υπόλοιπο"), K::Number).withDecimals(2).hidden()
                   << ListColumn(QStringLiteral("RowOrder"), QStringLiteral("RowOrder"), K::Integer).hidden();
    // Unique within a run: 0 for the opening row, then 1, 2, 3 from ROW_NUMBER.
    d.spec.keyFields = {QStringLiteral("RowOrder")};
    // The running balance is summed along RowOrder, so it reads correctly only in this order.
    d.spec.defaultOrder = QStringLiteral("RowOrder");
    d.spec.scheme = SortScheme::AlwaysAscending;
    d.sums = {{QStringLiteral("SumDebit"), QStringLiteral("TkngsDebit")},
              {QStringLiteral("SumCredit"), QStringLiteral("TkngsCredit")},
              // Debits less credits, under the running balance: its last value.
              {QStringLiteral("SumBalance"), QStringLiteral("TkngsBalance"), QStringLiteral("LnTotBalance")}};
    d.onEmpty = EmptyRun::Told;
    d.emptyText = TReport::NothingToPrint;
    d.source = [](Database& db, const ReportSelection& s) { return StatementRows(db.dialect(), s); };
    d.templateName = QStringLiteral("CustMoves.xml");
    d.dataSet = QStringLiteral("CustmMoves");
    d.pdfName = QStringLiteral("CustMoves");
    d.pdfSubject = QStringLiteral("Καρτέλα πελάτη");
    d.variables = [](const ReportSelection& s) {
        return QVariantMap{{QStringLiteral("prnCustmName"), s.custText + QLatin1Char(' ') + s.custVatNum}};
    };
    return d;
}

} // namespace qv::reports
