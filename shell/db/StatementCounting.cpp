#include "shell/db/Database.h"

#include "shell/db/Transaction.h"

#include <QMutexLocker>

// What reached the server, counted while the benchmarks ask for it.

namespace qv {

namespace {

// A statement that changes rows: run alone, outside a transaction, it
// commits by itself.
bool writesRows(const QString& sql)
{
    for (const char* word : {"INSERT", "UPDATE", "DELETE"})
        if (sql.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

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
    if (sql.startsWith(QLatin1String("COMMIT")) || (writesRows(sql) && !Transaction::active(*this)))
        ++m_commits;
    QMutexLocker lock(&m_countedMutex);
    m_counted.append(sql);
}

} // namespace qv
