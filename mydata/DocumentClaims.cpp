#include "mydata/DocumentClaims.h"

#include "shell/core/Clock.h"
#include "shell/core/Processes.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/StoredValues.h"

#include <atomic>

namespace qv {

namespace {

std::atomic<int> g_runs{0};

// A holder reads "<process id>@<host name>#<run>".
QString processOf(const QString& holder) { return holder.left(holder.lastIndexOf(QLatin1Char('#'))); }

} // namespace

TDocumentClaims::TDocumentClaims(Database& db, qint64 lapseMs)
    : m_db(db), m_lapseMs(lapseMs + MarginMs),
      m_holder(ThisProcessOnThisComputer() + QLatin1Char('#') + QString::number(++g_runs))
{
}

TDocumentClaims::Outcome TDocumentClaims::take(int dhid)
{
    const QDateTime now = Clock::current().now();
    int changed = 0;
    // Free, this run's already, or lapsed. On PostgreSQL the update waits for
    // a claim being taken at this moment and then sees it taken.
    RunWhenUnlocked(m_db, [&] {
        changed = m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHClaimedBy = ?, MyData_DHClaimedUntil = ? "
                                           "WHERE MyData_DHID = ? AND (MyData_DHClaimedBy IS NULL "
                                           "OR MyData_DHClaimedBy = ? OR MyData_DHClaimedUntil < ?)"),
                            {m_holder, now.addMSecs(m_lapseMs), dhid, m_holder, now})
                      .numRowsAffected();
    });
    if (changed == 1)
        return Outcome::Taken;
    const DbRow held = FirstRow(
        m_db.exec(QStringLiteral("SELECT MyData_DHClaimedBy FROM MyData_DocHeader WHERE MyData_DHID = ?"), {dhid}));
    if (!held.found())
        return Outcome::Gone;
    if (takeFromEnded(dhid, held.text("MyData_DHClaimedBy")))
        return Outcome::Taken;
    ++m_takenElsewhere;
    return Outcome::TakenElsewhere;
}

bool TDocumentClaims::takeFromEnded(int dhid, const QString& holder)
{
    // Only a process of this computer can be seen to have ended; the update
    // replaces that holder alone, so of two runs after it one takes it.
    if (holder.isEmpty() || !ProcessOfThisComputerEnded(processOf(holder)))
        return false;
    int changed = 0;
    RunWhenUnlocked(m_db, [&] {
        changed = m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHClaimedBy = ?, MyData_DHClaimedUntil = ? "
                                           "WHERE MyData_DHID = ? AND MyData_DHClaimedBy = ?"),
                            {m_holder, Clock::current().now().addMSecs(m_lapseMs), dhid, holder})
                      .numRowsAffected();
    });
    return changed == 1;
}

void TDocumentClaims::release(int dhid)
{
    RunWhenUnlocked(m_db, [&] {
        m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHClaimedBy = NULL, MyData_DHClaimedUntil = NULL "
                                 "WHERE MyData_DHID = ? AND MyData_DHClaimedBy = ?"),
                  {dhid, m_holder});
    });
}

TDocumentClaim::TDocumentClaim(TDocumentClaims& claims, int dhid)
    : m_claims(claims), m_dhid(dhid), m_outcome(claims.take(dhid))
{
}

TDocumentClaim::~TDocumentClaim()
{
    if (!taken())
        return;
    try {
        m_claims.release(m_dhid);
    } catch (...) {
        // The claim lapses by itself; what was stored stands.
    }
}

} // namespace qv
