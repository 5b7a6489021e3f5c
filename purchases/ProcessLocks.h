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

// What a try at a job's row came to.
struct TLockAttempt {
    bool taken = false;
    QString error;     // the database refused the try: not taken
    QString heldBy;    // not taken: the holder of the row (as ProcessHolder names it)
    QString takenOver; // taken from a holder of this machine whose process no longer runs
};

// Taking, refreshing and releasing a job's row. A row is stale once its last
// refresh is older than the stale limit, by the database server's clock in
// UTC, as the claims of documents being sent are: written and compared so,
// whatever time zone each workstation or each of its sessions has. A
// row whose holder is a process of this machine that no longer runs (the
// program was killed, the power cut, a killed one not yet reaped) is taken
// over at once: it waits for nobody, and waiting for the stale limit would
// leave the jobs off for up to half an hour after such a start.
class TProcessLocks {
public:
    // holder: who takes the rows (this process; another for a test that
    // stands for another workstation).
    explicit TProcessLocks(Database& db, QString holder = Holder()) : m_db(db), m_holder(std::move(holder)) {}

    // Taken only when this call took the row: free, stale, or left by an
    // ended process of this machine. A database error means not taken, so
    // that a fault never lets two workstations run one job.
    TLockAttempt TryAcquire(int id, int staleMinutes);
    // TryAcquire's answer alone; error tells why a database refused it.
    bool Acquire(int id, int staleMinutes, QString* error = nullptr);
    // Errors are ignored: the row goes stale by itself.
    void Release(int id);
    // Moves the row's time on while its job runs; errors are ignored.
    void Touch(int id);

    // This process as the rows name their holder (ProcessHolder).
    static QString Holder();
    // The holder names a process of this machine, not this one, that no
    // longer runs (ProcessOfThisComputerEnded). A holder of another machine,
    // of the same host name too, or a text that names no process, is never
    // taken for ended.
    static bool HolderEnded(const QString& holder);

private:
    Database& m_db;
    QString m_holder;
};

} // namespace qv::purchases
