#pragma once

#include "shell/db/LockWaits.h"

#include <QString>

namespace qv {

// How a window's thread waits for a database another program holds: the wait
// panel says so and offers a stop (ShowStoppableWaitMessage), and the thread
// runs its event loop between short tries, so the windows paint and answer
// meanwhile; the user's input goes to the panel alone (or, with a panel that
// offers no stop, waits). When the wait ends the panel shows again what it
// showed before (or closes).
class WindowLockWait final : public LockWaitView {
public:
    static constexpr int TryMs = 50;
    static constexpr int PauseMs = 250;
    // What the panel says while a database of the engine is held.
    static QString BusyText(Engine engine)
    {
        return QStringLiteral("Η βάση δεδομένων είναι απασχολημένη από %1.\r\n"
                              "Με «Διακοπή» η εργασία σταματά και ό,τι δεν έγινε μένει ως ήταν.")
            .arg(LockHolderText(engine));
    }

    std::unique_ptr<Wait> begin(Engine engine) override;
    int tryMs() const override { return TryMs; }
    int pauseMs() const override { return PauseMs; }
};

// Installs a WindowLockWait for the calling thread (the user-interface
// thread) for the life of the scope.
class ScopedWindowLockWait {
public:
    ScopedWindowLockWait() : m_before(LockWaitView::forThisThread()) { LockWaitView::installForThisThread(&m_view); }
    ~ScopedWindowLockWait() { LockWaitView::installForThisThread(m_before); }
    ScopedWindowLockWait(const ScopedWindowLockWait&) = delete;
    ScopedWindowLockWait& operator=(const ScopedWindowLockWait&) = delete;

private:
    WindowLockWait m_view;
    LockWaitView* m_before;
};

} // namespace qv
