/*
 * Keeps a nesting depth per thread and database, which decides the SQL a guard sends: depth 1
 * begins and ends the real transaction, deeper guards work on a savepoint named by their depth. A
 * commit is refused unless its guard is the innermost one open. Work queued during a transaction
 * waits in the thread's own map until the outermost guard ends.
 */
#include "shell/db/Transaction.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <unordered_map>
#include <vector>

namespace qv {

namespace {

// Transaction depth per database, per thread (each thread has its own connection).
thread_local std::unordered_map<const Database*, int> t_depth;
thread_local std::unordered_map<const Database*, std::vector<std::function<void()>>> t_after;

void runAfterOutermost(const Database& db)
{
    auto it = t_after.find(&db);
    if (it == t_after.end())
        return;
    // Taken out of the map before it runs, so work that queues more or opens a transaction on db
    // cannot disturb the list being walked.
    std::vector<std::function<void()>> work = std::move(it->second);
    t_after.erase(it);
    for (auto& w : work) {
        try {
            w();
        } catch (...) {
            // Best effort: the transaction's own outcome stands.
        }
    }
}

QString savepointName(int depth) { return QStringLiteral("qv_sp%1").arg(depth); }

} // namespace

Transaction::Transaction(Database& db) : m_db(db), m_depth(t_depth[&db] + 1)
{
    if (m_depth == 1)
        m_db.execRaw(m_db.dialect().beginTransaction());
    else
        m_db.execRaw(QStringLiteral("SAVEPOINT ") + savepointName(m_depth));
    // Raised only once the statement has succeeded: if it throws, no destructor runs to lower the
    // depth again.
    t_depth[&db] = m_depth;
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
            // The connection may be gone; nothing more can be undone here.
        }
    }
}

void Transaction::endOutermost(const std::function<void()>& end, bool committing)
{
    try {
        end();
    } catch (...) {
        // A commit that failed leaves nothing half done behind.
        if (committing) {
            // A failure here is swallowed so that the caller gets the commit's own error, rethrown
            // below.
            try {
                m_db.execRaw(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
        runAfterOutermost(m_db);
        throw;
    }
    runAfterOutermost(m_db);
}

void Transaction::commit()
{
    if (m_done)
        throw DbError(QStringLiteral("Transaction already ended"));
    if (t_depth[&m_db] != m_depth)
        throw DbError(QStringLiteral("Transaction ended out of order"));
    // Both are set before the SQL runs: a COMMIT that throws is not followed by a second rollback
    // from the destructor, and the waiting work already finds no transaction active.
    m_done = true;
    t_depth[&m_db] = m_depth - 1;
    if (m_depth == 1) {
        endOutermost([this] { m_db.execRaw(QStringLiteral("COMMIT")); }, true);
    } else {
        m_db.execRaw(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(m_depth));
    }
}

void Transaction::commitWith(const std::function<void()>& lastAndCommit)
{
    if (m_done)
        throw DbError(QStringLiteral("Transaction already ended"));
    if (t_depth[&m_db] != m_depth || m_depth != 1)
        throw DbError(QStringLiteral("Transaction ended out of order"));
    m_done = true;
    t_depth[&m_db] = 0;
    endOutermost(lastAndCommit, true);
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    t_depth[&m_db] = m_depth - 1;
    if (m_depth == 1) {
        endOutermost([this] { m_db.execRaw(QStringLiteral("ROLLBACK")); }, false);
    } else {
        // ROLLBACK TO undoes the changes but keeps the savepoint, so it is released too; at depth
        // 2 both name qv_sp2.
        m_db.execRaw(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepointName(m_depth));
        m_db.execRaw(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(m_depth));
    }
}

void Transaction::afterOutermost(Database& db, std::function<void()> work)
{
    if (!active(db)) {
        try {
            work();
        } catch (...) {
        }
        return;
    }
    t_after[&db].push_back(std::move(work));
}

bool Transaction::active(const Database& db)
{
    // Looked up without inserting; an entry stays at 0 after its transaction ends, hence the test
    // of the count.
    auto it = t_depth.find(&db);
    return it != t_depth.end() && it->second > 0;
}

} // namespace qv
