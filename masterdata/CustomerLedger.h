#pragma once

#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Database;

// One row of a counterparty's ledger: the carried balance first ("Από
// μεταφορά", no date), then each movement of the period in date order.
struct TCustLedgerRow {
    QDate TakingsDate;
    double TkngsDebit = 0;
    double TkngsCredit = 0;
    double TkngsBalance = 0; // debit less credit of the row
    double LnTotBalance = 0; // the running balance up to and including the row
    QString Remarks;
};

struct TCustLedger {
    QList<TCustLedgerRow> rows; // empty when the period has no movement
    double SumDebit = 0;
    double SumCredit = 0;
    double balance() const;
};

// The ledger of one counterparty and kind of movement (0 customer, 1
// supplier) over a period: from the start of dateFrom to the end of dateTo,
// or the single day dateFrom when dateTo is null.
TCustLedger ReadCustomerLedger(Database& db, int custId, int kind, const QDate& dateFrom, const QDate& dateTo);

// The periods of a ledger tab's chooser, in its order.
enum class LedgerPeriod {
    Today,
    Yesterday,
    ThisWeek,
    LastWeek,
    ThisMonth,
    LastMonth,
    ThisYear,
    LastYear,
    Custom,
};

struct LedgerRange {
    QDate from;
    QDate to; // null: the single day from (and no end date shown)
    bool datesShown = true;
    bool datesEditable = false;
};

QStringList LedgerPeriodTexts();
// The dates a choice sets, counted from today (weeks run Monday to Sunday).
LedgerRange LedgerPeriodRange(LedgerPeriod period, const QDate& today);
// How a column keeps its day: a date-time, or the date alone (documents' dates).
enum class DayColumn { DateTimes, Dates };
// The rows of a column within the period's days: from the start of from up to
// the start of the day after to (after from when to is null), bound as the
// column keeps them; no condition when from is null.
SqlFilter DayRangeFilter(const QString& column, const LedgerRange& period, DayColumn kind = DayColumn::DateTimes);

} // namespace qv
