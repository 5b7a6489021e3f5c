#pragma once

#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qv::test {

// A second workstation: its own connection, data module and lookups.
class Workstation {
public:
    explicit Workstation(std::unique_ptr<Database> database);
    ~Workstation();
    TDmNewInv& dm() { return *module; }
    // Its shared data module: for an editor window of its own, the company's
    // settings as it read them.
    TDmMain& dmMain() { return *main; }
    std::unique_ptr<Database> db;

private:
    std::unique_ptr<TDmMain> main;
    std::unique_ptr<TDbDocumentLookups> lookups;
    std::unique_ptr<TDmNewInv> module;
};

// A workstation's work held open: run on a thread of its own inside a
// transaction that stays open after the work, until a session of the database
// waits for a lock (this workstation acting meanwhile on what the work
// locked) or until release(); then committed. PostgreSQL only: SQLite lets
// one writer in at a time.
class HeldWork {
public:
    // Starts the work and returns once it is done, its transaction still open.
    HeldWork(Workstation& workstation, std::unique_ptr<Database> watcher, std::function<void(TDmNewInv&)> work);
    ~HeldWork();
    // After the work that waited: commits (if nothing waited yet) and joins.
    // True when a session waited for a lock meanwhile.
    bool release();
    // The work's refusal, "(no error)" when it raised none.
    QString error() const { return m_error; }

private:
    std::unique_ptr<Database> m_watcher;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_workDone = false;
    std::atomic<bool> m_released{false};
    bool m_waited = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace qv::test
