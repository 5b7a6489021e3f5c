/*
 * Builds a counterparty's ledger from its stored movements and turns a chosen period into dates
 * and SQL bounds. A chooser's period goes through LedgerPeriodRange to a pair of days, which
 * either ReadCustomerLedger or DayRangeFilter turns into a half-open span, from midnight of the
 * first day up to midnight after the last. The ledger is built in one pass, with the carried
 * totals as its first row, so the running balance depends on the order in which the rows are read.
 */
#include "masterdata/CustomerLedger.h"

#include "shell/app/AccountBalance.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

double TCustLedger::balance() const { return RoundValue(SumDebit - SumCredit, -2); }

// Runs two queries that meet at start: one sums all earlier movements of the same kind, the other
// lists those of the period. No movement is counted twice or missed between them.
TCustLedger ReadCustomerLedger(Database& db, int custId, int kind, const QDate& dateFrom, const QDate& dateTo)
{
    const QDateTime start(dateFrom, QTime(0, 0));
    // The end is exclusive, so a movement at 23:59 on the last day still counts. With dateFrom 5
    // March and a null dateTo, the span runs from 5 March 00:00 to 6 March 00:00.
    const QDateTime end((dateTo.isValid() ? dateTo : dateFrom).addDays(1), QTime(0, 0));
    const DbRow carried = FirstRow(db.exec(QStringLiteral("SELECT SUM(TkngsDebit) AS TkngsDebitTot, SUM(TkngsCredit) AS TkngsCreditTot "
                                                          "FROM TAKINGS WHERE CustID = ? AND TakingsDate < ? AND TypeKind = ?"),
                                           {custId, start, kind}));
    const std::vector<DbRow> rows = AllRows(db.exec(QStringLiteral("SELECT TakingsDate, TkngsDebit, TkngsCredit, Remarks FROM V_CUST_TAKINGS "
                                             "WHERE CustID = ? AND TypeKind = ? AND TakingsDate >= ? AND TakingsDate < ? "
                                             "ORDER BY %1")
                                                        .arg(LedgerPlace::order(db.dialect())),
                                                    {custId, kind, start, end}));
    TCustLedger ledger;
    // This return comes before the opening row is added, so a period without movements drops the
    // carried totals too and balance() gives 0.
    if (rows.empty())
        return ledger;

    double running = 0;
    // Rounds at every step so that binary fractions don't pile up over a long ledger. An opening
    // row of 100 debit and 40 credit gives 60; a following credit of 25.50 gives a row balance of
    // -25.50 and a running balance of 34.50, the same as balance() from the sums 100 and 65.50.
    auto append = [&](TCustLedgerRow row) {
        row.TkngsBalance = RoundValue(row.TkngsDebit - row.TkngsCredit, -2);
        running = RoundValue(running + row.TkngsBalance, -2);
        row.LnTotBalance = running;
        ledger.SumDebit = RoundValue(ledger.SumDebit + row.TkngsDebit, -2);
        ledger.SumCredit = RoundValue(ledger.SumCredit + row.TkngsCredit, -2);
        ledger.rows << row;
    };
    TCustLedgerRow opening;
    opening.TkngsDebit = RoundValue(carried.number("TkngsDebitTot"), -2);
    opening.TkngsCredit = RoundValue(carried.number("TkngsCreditTot"), -2);
    opening.Remarks = QStringLiteral("Από μεταφορά");
    append(opening);
    for (const DbRow& r : rows) {
        TCustLedgerRow row;
        row.TakingsDate = r.dateTime("TakingsDate").date();
        row.TkngsDebit = r.number("TkngsDebit");
        row.TkngsCredit = r.number("TkngsCredit");
        row.Remarks = r.text("Remarks");
        append(row);
    }
    return ledger;
}

QStringList LedgerPeriodTexts()
{
    // One text per LedgerPeriod value, in the same order; a period added to one must be added to
    // the other at the same place.
    return {QStringLiteral("Σήμερα"),
            QStringLiteral("Χθές"),
            QStringLiteral("Τρέχουσα εβδομάδα"),
            QStringLiteral("Προηγούμενη εβδομάδα"),
            QStringLiteral("Τρέχον μήνας"),
            QStringLiteral("Προηγούμενος μήνας"),
            QStringLiteral("Τρέχον έτος"),
            QStringLiteral("Προηγούμενο έτος"),
            QStringLiteral("Οριζόμενες ημερομηνίες")};
}

LedgerRange LedgerPeriodRange(LedgerPeriod period, const QDate& today)
{
    // dayOfWeek() counts Monday as 1 and Sunday as 7: a Wednesday goes back 2 days, a Sunday 6.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (period) {
    case LedgerPeriod::Today:
        return {today, {}, false, false};
    case LedgerPeriod::Yesterday:
        return {today.addDays(-1), {}, false, false};
    case LedgerPeriod::ThisWeek:
        return {monday, monday.addDays(6)};
    case LedgerPeriod::LastWeek:
        return {monday.addDays(-7), monday.addDays(-1)};
    case LedgerPeriod::ThisMonth:
        // Stepping a month on from the first and then a day back finds the last day whatever the
        // month's length, leap years included.
        return {firstOfMonth, firstOfMonth.addMonths(1).addDays(-1)};
    case LedgerPeriod::LastMonth:
        return {firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1)};
    case LedgerPeriod::ThisYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    case LedgerPeriod::LastYear:
        return {QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31)};
    case LedgerPeriod::Custom:
        break;
    }
    // Custom starts with null dates for the user to fill in; until then DayRangeFilter adds no
    // condition.
    return {{}, {}, true, true};
}

SqlFilter DayRangeFilter(const QString& column, const LedgerRange& period, DayColumn kind)
{
    SqlFilter f;
    if (!period.from.isValid())
        return f;
    const QDate end = (period.to.isValid() ? period.to : period.from).addDays(1);
    const auto bound = [kind](const QDate& day) {
        return kind == DayColumn::Dates ? QVariant(day) : QVariant(QDateTime(day, QTime(0, 0)));
    };
    // The column name becomes part of the SQL text, and only the two days are bound as values.
    f.add(column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?"), {bound(period.from), bound(end)});
    return f;
}

} // namespace qv
