#pragma once

#include <QString>
#include <functional>

namespace qv {

class Database;

// Commits or rolls back by scope. The outermost guard of a thread opens the
// transaction (BEGIN IMMEDIATE on SQLite); a guard opened inside another
// becomes a savepoint, so a routine that needs a transaction can be called
// both alone and inside a caller's. Leaving the scope without commit() rolls
// back (to the savepoint when nested).
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isNested() const { return m_depth > 1; }
    bool ended() const { return m_done; }
    // Commits the outermost transaction through lastAndCommit, which runs the
    // transaction's last statement and COMMIT together (one round trip); when
    // it raises, whatever is left of the transaction is rolled back. The work
    // waiting for the transaction's end runs either way.
    void commitWith(const std::function<void()>& lastAndCommit);

    // Whether this thread is inside a transaction of db.
    static bool active(const Database& db);

    // Runs work once this thread's outermost transaction of db has ended,
    // committed or rolled back, or at once when none is open: a record that
    // must outlive a failure (an error log row) is written there, outside
    // anything the caller may still undo. Work must not throw.
    static void afterOutermost(Database& db, std::function<void()> work);

private:
    // Ends the thread's outermost transaction by end (its COMMIT or ROLLBACK),
    // a failed commit rolled back, then runs the work waiting for its end, also
    // when ending fails.
    void endOutermost(const std::function<void()>& end, bool committing);

    Database& m_db;
    int m_depth;
    bool m_done = false;
};

} // namespace qv
