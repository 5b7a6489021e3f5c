#pragma once

#include "shell/core/Clock.h"
#include "shell/core/StopSignal.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"

#include <QDateTime>
#include <QList>
#include <QQueue>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace qv::test {

// Records every box the program shows and answers from a script; when the
// script runs out it answers as Enter would: the default button, else the
// first button offered. Workstations on threads of their own may show boxes
// at once.
class RecordingUserPrompt : public UserPrompt {
public:
    struct Shown {
        QString text;
        PromptKind kind;
        QList<PromptButton> buttons;
        int autoCloseMs;
        PromptButton defaultButton;
        // The line given to copy (showLineToCopy), else empty.
        QString line = {};
    };

    RecordingUserPrompt() : m_scope(*this) {}

    PromptButton ask(const QString& text, PromptKind kind, const QList<PromptButton>& buttons,
                     int autoCloseMs = 0, PromptButton defaultButton = PromptButton::None) override;
    // Recorded as a box with OK, its line beside its text.
    void showLineToCopy(const QString& text, PromptKind kind, const QString& line) override;

    void answer(PromptButton b)
    {
        std::lock_guard lock(m_mutex);
        m_answers.enqueue(b);
    }
    // Runs work when the next box is shown, before it is answered: what
    // another workstation does while a question stands on the screen.
    void whileAsked(std::function<void()> work) { m_whileAsked = std::move(work); }
    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_shown.clear();
        m_answers.clear();
        m_whileAsked = nullptr;
    }

private:
    mutable std::mutex m_mutex;
    QList<Shown> m_shown;
    QQueue<PromptButton> m_answers;
    std::function<void()> m_whileAsked;
    ScopedUserPrompt m_scope;
};

// A clock that stands still until told to move. A background thread may use
// it beside the test's thread: every member may be called from any thread.
class FakeClock : public Clock {
public:
    // The longest a held pause waits for its stop (holdPauses): a guard
    // against a stop that never comes.
    static constexpr int HoldGuardMs = 60000;

    explicit FakeClock(QDateTime start) : m_now(std::move(start)), m_scope(*this) {}
    QDateTime now() const override;
    // Moves with sleeps, pauses and advanceMs, not with set().
    qint64 steadyMs() const override;
    quint32 randomBounded(quint32 highest) override;
    void sleepMs(int ms) override;
    // Runs after every sleep, as if another program worked meanwhile (the
    // fake device drivers answer there).
    void setOnSleep(std::function<void(int ms)> onSleep);
    // Passes at once: the time moves on, unless a stop was asked for (or,
    // after holdPauses, waits for the stop).
    bool pauseMs(qint64 ms, StopSignal* stop) override;
    QList<qint64> pauses() const;

    // From now on a pause that a stop may end (one given a StopSignal) waits
    // for its stop instead of passing, as a long pause of the real clock
    // does, so a test stops a background job in the middle of its pause
    // whatever the machine's speed. A held pause that no stop ends passes
    // after HoldGuardMs and is counted (heldPausesRunOut).
    void holdPauses();
    // Waits until that many held pauses have begun; false after HoldGuardMs.
    bool waitForHeldPauses(int count = 1);
    // Waits until that many pauses of any kind have begun (a retry's pause
    // that passes at once included); false after HoldGuardMs.
    bool waitForPauses(int count = 1);
    int heldPausesRunOut() const;

    void set(const QDateTime& t);
    void advanceMs(qint64 ms);
    // The calling thread's clock reads ms ahead of the others' (behind when
    // negative): a workstation whose clock is off, beside one that is right.
    static void setThisThreadAheadMs(qint64 ms);
    void setRandom(quint32 r);
    qint64 slept() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_pauseBegan;
    QDateTime m_now;
    qint64 m_steadyMs = 0;
    quint32 m_random = 0;
    qint64 m_slept = 0;
    QList<qint64> m_pauses;
    std::function<void(int)> m_onSleep;
    bool m_holdPauses = false;
    int m_heldPauses = 0;
    int m_heldPausesRunOut = 0;
    ScopedClock m_scope;
};

// Records what the wait panel was asked to show.
class RecordingWaitIndicator : public WaitIndicator {
public:
    RecordingWaitIndicator() { WaitIndicator::install(this); }
    ~RecordingWaitIndicator() override { WaitIndicator::install(nullptr); }
    void show(const QString& message) override
    {
        m_shown << message;
        m_visible = true;
        m_stop = nullptr;
    }
    // Keeps the stop for pressStop().
    bool showStoppable(const QString& message, std::function<void()> stop) override
    {
        show(message);
        m_stop = std::move(stop);
        return true;
    }
    void hide() override
    {
        m_visible = false;
        m_stop = nullptr;
    }
    const QStringList& shown() const { return m_shown; }
    bool visible() const { return m_visible; }
    // Whether the message shown now offers a stop, and the user's press of it.
    bool stopOffered() const { return bool(m_stop); }
    void pressStop()
    {
        if (std::function<void()> stop = std::exchange(m_stop, nullptr))
            stop();
    }

private:
    QStringList m_shown;
    bool m_visible = false;
    std::function<void()> m_stop;
};

} // namespace qv::test
