/*
 * Keeps a background job to one workstation at a time through its row in mdx_ProcessLock.
 * TryAcquire first takes a free or stale row; failing that, it reads the holder and replaces it if
 * it was a process of this machine that has ended. Each take is one conditional update whose row
 * count tells whether this caller won. A job that may outlast its stale limit has to call Touch
 * while it runs, or another caller can take the row.
 */
#include "purchases/ProcessLocks.h"

#include "shell/core/Errors.h"
#include "shell/core/Processes.h"
#include "shell/db/Database.h"

namespace qv::purchases {

QString TProcessLocks::Holder() { return ThisProcessOnThisComputer(); }

bool TProcessLocks::HolderEnded(const QString& holder) { return ProcessOfThisComputerEnded(holder); }

TLockAttempt TProcessLocks::TryAcquire(int id, int staleMinutes)
{
    const Dialect& d = m_db.dialect();
    TLockAttempt attempt;
    try {
        // The offset is in seconds and negative: a limit of 30 minutes gives -60 * 30 = -1800, so
        // a row last refreshed more than 1800 seconds ago is taken.
        QSqlQuery q = m_db.exec(QStringLiteral("UPDATE mdx_ProcessLock SET IsRunning = 1, LockedAt = %1, LockedBy = ? "
                                               "WHERE Id = ? AND (IsRunning = 0 OR LockedAt IS NULL OR LockedAt < %2)")
                                    .arg(d.utcTimestampIn(QStringLiteral("0")), d.utcTimestampIn(QStringLiteral("?"))),
                                {m_holder, id, -60 * staleMinutes});
        if (q.numRowsAffected() == 1) {
            attempt.taken = true;
            return attempt;
        }
        // Empty when the row was released since the update above, or does not exist. That names no
        // process, so the try ends as not taken.
        attempt.heldBy =
            m_db.scalar(QStringLiteral("SELECT LockedBy FROM mdx_ProcessLock WHERE Id = ? AND IsRunning = 1"), {id}).toString();
        if (!HolderEnded(attempt.heldBy))
            return attempt;
        // Only the holder read above is replaced: of two starts on this
        // machine after the crash, one takes the row.
        QSqlQuery takeOver = m_db.exec(QStringLiteral("UPDATE mdx_ProcessLock SET LockedAt = %1, LockedBy = ? "
                                                      "WHERE Id = ? AND IsRunning = 1 AND LockedBy = ?")
                                           .arg(d.utcTimestampIn(QStringLiteral("0"))),
                                       {m_holder, id, attempt.heldBy});
        if (takeOver.numRowsAffected() == 1) {
            attempt.taken = true;
            attempt.takenOver = attempt.heldBy;
            attempt.heldBy.clear();
        }
        return attempt;
    } catch (const std::exception& e) {
        attempt.taken = false;
        attempt.error = errorText(e);
        return attempt;
    }
}

bool TProcessLocks::Acquire(int id, int staleMinutes, QString* error)
{
    const TLockAttempt attempt = TryAcquire(id, staleMinutes);
    if (error)
        *error = attempt.error;
    return attempt.taken;
}

void TProcessLocks::Release(int id)
{
    try {
        m_db.exec(QStringLiteral("UPDATE mdx_ProcessLock SET IsRunning = 0, LockedAt = NULL, LockedBy = NULL WHERE Id = ?"), {id});
    } catch (const std::exception&) {
    }
}

void TProcessLocks::Touch(int id)
{
    try {
        // The IsRunning condition keeps a late refresh from putting a time on a released row.
        m_db.exec(QStringLiteral("UPDATE mdx_ProcessLock SET LockedAt = %1 WHERE Id = ? AND IsRunning = 1")
                      .arg(m_db.dialect().utcTimestampIn(QStringLiteral("0"))),
                  {id});
    } catch (const std::exception&) {
    }
}

} // namespace qv::purchases
