#include "settings/SeriesCounters.h"

#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

namespace qv {

bool SeriesCounterReset::refused() { return m_dm.ChkInvYearExists(); }

bool SeriesCounterReset::reset()
{
    Transaction tx(m_db);
    // The counters first: a document being issued meanwhile waits for them, and
    // one issued before shows in the count, which then leaves everything as it was.
    m_dm.UpdSeriesNumYear();
    if (m_dm.ChkInvYearExists())
        return false;
    tx.commit();
    return true;
}

} // namespace qv
