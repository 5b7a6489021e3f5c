#pragma once

#include "shell/core/Errors.h"
#include "shell/db/Dialect.h"

#include <QtGlobal>
#include <functional>
#include <memory>

namespace qv {

class Database;

// Who may hold the database a wait is for, as the user is told: with SQLite
// (one workstation) another program or a job of this one in the background;
// with PostgreSQL another workstation too. Which one is not known: a lock's
// holder is not asked after.
QString LockHolderText(Engine engine);

// How a wait for a database that another program holds shows on the thread
// that waits. The program installs WindowLockWait for its user-interface
// thread: the wait panel says so, offers a stop, and the windows paint
// meanwhile. Any other thread (background work) pauses through the Clock.
class LockWaitView {
public:
    // One wait, from the first try that met the lock until it ends.
    class Wait {
    public:
        virtual ~Wait() = default;
        // Pauses ms; false when the user stopped the wait.
        virtual bool pause(qint64 ms) = 0;
    };

    virtual ~LockWaitView() = default;
    // A wait for a database of the engine.
    virtual std::unique_ptr<Wait> begin(Engine engine) = 0;
    // How long each try waits in the engine, and each pause between tries.
    virtual int tryMs() const = 0;
    virtual int pauseMs() const = 0;

    // The view installed for the calling thread, or nullptr.
    static LockWaitView* forThisThread();
    // Installs a view for the calling thread; nullptr removes it.
    static void installForThisThread(LockWaitView* view);
};

// A wait for the database ended without the unit having run: nothing of it
// is written. Its text says so in Greek, whoever shows it.
class LockWaitEnded : public Error {
public:
    using Error::Error;
};

// The user stopped the wait.
class LockWaitStopped : public LockWaitEnded {
public:
    explicit LockWaitStopped(Engine engine) : LockWaitEnded(TextFor(engine)) {}
    static QString TextFor(Engine engine)
    {
        return QStringLiteral("Η εργασία σταμάτησε ενώ η βάση δεδομένων ήταν απασχολημένη από %1: "
                              "ό,τι δεν είχε γίνει έμεινε ως ήταν.")
            .arg(LockHolderText(engine));
    }
};

// The database stayed held until the wait's bound (LockWaitBoundMs).
class LockWaitRanOut : public LockWaitEnded {
public:
    explicit LockWaitRanOut(Engine engine) : LockWaitEnded(TextFor(engine)) {}
    static QString TextFor(Engine engine)
    {
        return QStringLiteral("Η εργασία σταμάτησε: η βάση δεδομένων έμεινε απασχολημένη από %1 για πολλή ώρα. "
                              "Ό,τι δεν είχε γίνει έμεινε ως ήταν.\r\nΔοκιμάστε ξανά αργότερα.")
            .arg(LockHolderText(engine));
    }
};

// The longest a unit waits, in real time (the Clock's steadyMs) from its first
// try, the tries' own time included: ten minutes unless a ScopedLockWaitBound
// says otherwise (tests).
qint64 LockWaitBoundMs();
class ScopedLockWaitBound {
public:
    explicit ScopedLockWaitBound(qint64 ms);
    ~ScopedLockWaitBound();
    ScopedLockWaitBound(const ScopedLockWaitBound&) = delete;
    ScopedLockWaitBound& operator=(const ScopedLockWaitBound&) = delete;

private:
    qint64 m_before;
};

// A run of units one after another on this thread's connection of db (a send
// run's claims and stores): the engine's wait is limited once for the scope
// instead of around each unit, so that a unit's statements run alone (a
// claim's) set nothing each. Every statement of the scope then waits no
// longer than a try: a run writes through units alone. Nothing inside a
// transaction or an outer run.
class LockWaitRun {
public:
    explicit LockWaitRun(Database& db);
    ~LockWaitRun();
    LockWaitRun(const LockWaitRun&) = delete;
    LockWaitRun& operator=(const LockWaitRun&) = delete;

private:
    Database* m_db = nullptr; // the connection it limited, if any
};

// Runs a unit of work that opens and commits its own transaction (or is one
// statement). When the database answers that another connection holds the
// lock it needs (Dialect::lockedByAnother: SQLite busy, PostgreSQL's lock
// time-out), the unit runs again after a pause, each try waiting in the
// engine no longer than the thread's view allows (Database::limitLockWait:
// a unit that is one transaction costs no statement more), until it runs or
// LockWaitBoundMs of real time have passed; then LockWaitRanOut. Any other
// failure passes at once. The thread's view shows the wait; a stop raises
// LockWaitStopped. Inside a caller's transaction it runs once (the lock is
// then the caller's to wait for, and its failure reaches it as it is), and
// so does a unit run while an error unwinds (a claim let go on the way out):
// a wait that was stopped or ran out is not begun again.
//
// A unit runs again from its start: nothing of a failed try may stay, so
// what it changes in memory it computes inside itself, or puts back when it
// fails.
void RunWhenUnlocked(Database& db, const std::function<void()>& unit);

} // namespace qv
