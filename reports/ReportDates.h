#pragma once

#include "masterdata/CustomerLedger.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace qv::reports {

// The days a report covers: from the start of the from-date to the end of the
// to-date, or the from-date alone when there is no to-date. An empty from-date
// is the pickers' empty day, 30/12/1899.
struct ReportDates {
    QDate from;
    QDate to;

    QDate firstDay() const;
    QDate lastDay() const { return to.isValid() ? to : firstDay(); }
    // The half-open range [start, end) of date-times.
    QDateTime start() const { return QDateTime(firstDay(), QTime(0, 0)); }
    QDateTime end() const { return QDateTime(lastDay().addDays(1), QTime(0, 0)); }
};

// "column >= ? AND column < ?" with the range bound.
void AddDateRange(SqlFilter& filter, const QString& column, const ReportDates& dates);

// The date choices of the sales and item reports, in their order, and the
// dates each sets (the statement's choices are the ledger's, with the weeks).
QStringList SalesPeriodTexts();
LedgerRange SalesPeriodRange(int choice, const QDate& today);

} // namespace qv::reports
