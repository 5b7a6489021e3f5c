#pragma once

#include "shell/db/Database.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace qv::test {

// Another program holding the database: a connection of its own, on a thread
// of its own, writes `rows` (an UPDATE that sets a column to itself) in a
// transaction it keeps open, which on SQLite holds the whole database and on
// PostgreSQL those rows, until release() or until guardMs pass (a guard, so a
// test of code that never lets the holder go ends all the same).
class HeldDatabase {
public:
    static constexpr int GuardMs = 5000;

    HeldDatabase(std::unique_ptr<Database> other, const QString& rows, int guardMs = GuardMs);
    ~HeldDatabase();
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    // Lets go (commits) without waiting for it.
    void release();
    // Lets go and waits until it has.
    void releaseAndWait();
    // Whether the guard let go before anyone released it.
    bool guardRanOut() const { return m_guardRanOut; }

private:
    std::unique_ptr<Database> m_db;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::atomic<bool> m_guardRanOut{false};
    QString m_error;
    std::thread m_thread;
};

} // namespace qv::test
