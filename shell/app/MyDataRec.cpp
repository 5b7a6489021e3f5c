/*
 * Compares a document's date with the company's two myDATA start dates, the first by full
 * date-time, the second by calendar day alone.
 */
#include "shell/app/MyDataRec.h"

#include "shell/core/Errors.h"

namespace qv {

bool TMyDataRec::CheckMyDataInvDate(const QDateTime& invDate) const
{
    if (!MyDataStartDate.isValid())
        throw Error(NoMyDataStartDate);
    return invDate >= MyDataStartDate;
}

int TMyDataRec::CheckMyDataDiakInvDate(const QDateTime& invDate) const
{
    if (!MyDataStartDateDiak.isValid())
        return 2;
    // Times are dropped, so 23:59 on the start day still gives 0.
    const QDate day = invDate.date();
    if (day > MyDataStartDateDiak.date())
        return -1;
    return day == MyDataStartDateDiak.date() ? 0 : 1;
}

} // namespace qv
