#include "purchases/ProcessLocks.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace qv::purchases {

QString TProcessLocks::Holder()
{
    return QStringLiteral("%1@%2").arg(QCoreApplication::applicationPid()).arg(QSysInfo::machineHostName());
}

bool TProcessLocks::Acquire(int id, int staleMinutes, QString* error)
{
    const Dialect& d = m_db.dialect();
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("UPDATE mdx_ProcessLock SET IsRunning = 1, LockedAt = %1, LockedBy = ? "
                                               "WHERE Id = ? AND (IsRunning = 0 OR LockedAt IS NULL OR LockedAt < %2)")
                                    .arg(d.currentTimestamp(), d.minutesAgo(QStringLiteral("?"))),
                                {Holder(), id, staleMinutes});
        return q.numRowsAffected() == 1;
    } catch (const std::exception& e) {
        if (error)
            *error = errorText(e);
        return false;
    }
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
        m_db.exec(QStringLiteral("UPDATE mdx_ProcessLock SET LockedAt = %1 WHERE Id = ? AND IsRunning = 1")
                      .arg(m_db.dialect().currentTimestamp()),
                  {id});
    } catch (const std::exception&) {
    }
}

} // namespace qv::purchases
