/*
 * Turns date choices into the bounds that the report queries use.
 */
#include "reports/ReportDates.h"

namespace qv::reports {

namespace {

// The sales choices are the ledger's without its two weeks.
LedgerPeriod SalesPeriod(int choice)
{
    // The position in this table is the choice's number; a number outside it counts as Custom.
    static const LedgerPeriod periods[] = {LedgerPeriod::Today,    LedgerPeriod::Yesterday, LedgerPeriod::ThisMonth,
                                           LedgerPeriod::LastMonth, LedgerPeriod::ThisYear,  LedgerPeriod::LastYear,
                                           LedgerPeriod::Custom};
    return choice >= 0 && choice < int(std::size(periods)) ? periods[choice] : LedgerPeriod::Custom;
}

} // namespace

QDate ReportDates::firstDay() const { return from.isValid() ? from : QDate(1899, 12, 30); }

void AddDateRange(SqlFilter& filter, const QString& column, const ReportDates& dates)
{
    // A to-date of 31/3 gives "before 1/4 00:00", so a document of 31/3 18:45 is included.
    filter.add(QStringLiteral("%1 >= ? AND %1 < ?").arg(column), {dates.start(), dates.end()});
}

QStringList SalesPeriodTexts()
{
    QStringList texts;
    // The 7 must match the table in SalesPeriod: a higher count would repeat the Custom text.
    for (int i = 0; i < 7; ++i)
        texts << LedgerPeriodTexts().at(int(SalesPeriod(i)));
    return texts;
}

LedgerRange SalesPeriodRange(int choice, const QDate& today) { return LedgerPeriodRange(SalesPeriod(choice), today); }

} // namespace qv::reports
