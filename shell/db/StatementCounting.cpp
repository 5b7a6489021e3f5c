#include "shell/db/Database.h"

#include <QMutexLocker>

// What reached the server, counted while the benchmarks ask for it.

namespace qv {

void Database::countStatements(bool on)
{
    m_executed = 0;
    m_prepared = 0;
    m_commits = 0;
    {
        QMutexLocker lock(&m_countedMutex);
        m_counted.clear();
    }
    m_counting = on;
}

QStringList Database::countedStatements() const
{
    QMutexLocker lock(&m_countedMutex);
    return m_counted;
}

Database::StatementCounts Database::statementCounts() const
{
    return StatementCounts{m_executed.load(), m_prepared.load(), m_commits.load()};
}

void Database::counted(const QString& sql)
{
    if (!m_counting.load(std::memory_order_relaxed))
        return;
    ++m_executed;
    if (sql.startsWith(QLatin1String("COMMIT")))
        ++m_commits;
    QMutexLocker lock(&m_countedMutex);
    m_counted.append(sql);
}

} // namespace qv
