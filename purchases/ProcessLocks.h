#pragma once

#include <QString>

namespace qv {
class Database;
}

namespace qv::purchases {

// The rows of mdx_ProcessLock: one per background job, so that one
// workstation at a time runs each.
namespace ProcessLockId {
inline constexpr int Sync = 1;    // download of received documents, stale after 30 minutes
inline constexpr int Bridge = 2;  // bridge into purchases, 15 minutes
inline constexpr int Expense = 3; // download of expense documents, 25 minutes
} // namespace ProcessLockId

// Taking, refreshing and releasing a job's row. A row is stale once its last
// refresh is older than the stale limit, by the database server's clock.
class TProcessLocks {
public:
    explicit TProcessLocks(Database& db) : m_db(db) {}

    // True only when this call took the row: free, or stale. A database
    // error means not taken (error tells why), so that a fault never lets
    // two workstations run one job.
    bool Acquire(int id, int staleMinutes, QString* error = nullptr);
    // Errors are ignored: the row goes stale by itself.
    void Release(int id);
    // Moves the row's time on while its job runs; errors are ignored.
    void Touch(int id);

    // Who holds a row: "<process id>@<host name>".
    static QString Holder();

private:
    Database& m_db;
};

} // namespace qv::purchases
