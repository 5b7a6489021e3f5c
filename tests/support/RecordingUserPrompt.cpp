/*
 * Stands in for the user and the clock in tests. A box is recorded, its hook runs, and then the
 * answer comes from the queue or from the buttons. The clock's time moves only when a caller sets,
 * advances, sleeps or pauses it, and threads waiting for a pause are woken through a condition
 * variable. Callbacks run with the mutex released, so they may call back into the same object.
 */
#include "tests/support/RecordingUserPrompt.h"

#include <utility>

namespace qv::test {

PromptButton RecordingUserPrompt::ask(const QString& text, PromptKind kind, const QList<PromptButton>& buttons,
                                      int autoCloseMs, PromptButton defaultButton)
{
    // Taken out under the lock but run after it, since work may show a box itself and the mutex is
    // not recursive. The exchange empties the member, so that inner box does not start the work
    // again.
    std::function<void()> work;
    {
        std::lock_guard lock(m_mutex);
        m_shown.append({text, kind, buttons, autoCloseMs, defaultButton});
        work = std::exchange(m_whileAsked, nullptr);
    }
    if (work)
        work();
    std::lock_guard lock(m_mutex);
    // Read after work has run, so an answer that work queued can already serve this box.
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    if (defaultButton != PromptButton::None && buttons.contains(defaultButton))
        return defaultButton;
    return buttons.isEmpty() ? PromptButton::Ok : buttons.first();
}

void RecordingUserPrompt::showLineToCopy(const QString& text, PromptKind kind, const QString& line)
{
    // Going through ask, this box also uses up a queued answer, which is dropped here.
    ask(text, kind, {PromptButton::Ok});
    std::lock_guard lock(m_mutex);
    m_shown.last().line = line;
}

QStringList RecordingUserPrompt::texts() const
{
    std::lock_guard lock(m_mutex);
    QStringList list;
    for (const Shown& s : m_shown)
        list << s.text;
    return list;
}

} // namespace qv::test

namespace qv::test {

namespace {
// One value per thread, shared by all FakeClock objects; it stays until set back to 0.
thread_local qint64 t_threadAheadMs = 0;
} // namespace

QDateTime FakeClock::now() const
{
    std::lock_guard lock(m_mutex);
    // A thread that is not ahead reads the time as set: adding nothing would
    // still convert the local time to UTC and back at every reading (a send
    // run reads the clock some ten times a document).
    return t_threadAheadMs == 0 ? m_now : m_now.addMSecs(t_threadAheadMs);
}

qint64 FakeClock::steadyMs() const
{
    std::lock_guard lock(m_mutex);
    return m_steadyMs;
}

void FakeClock::setThisThreadAheadMs(qint64 ms) { t_threadAheadMs = ms; }

quint32 FakeClock::randomBounded(quint32 highest)
{
    std::lock_guard lock(m_mutex);
    // Capped, not scaled: with m_random at 7, a highest of 5 gives 5 and a highest of 10 gives 7.
    return m_random > highest ? highest : m_random;
}

void FakeClock::sleepMs(int ms)
{
    std::function<void(int)> onSleep;
    {
        std::lock_guard lock(m_mutex);
        m_now = m_now.addMSecs(ms);
        m_steadyMs += ms;
        m_slept += ms;
        onSleep = m_onSleep;
    }
    if (onSleep)
        onSleep(ms);
}

void FakeClock::setOnSleep(std::function<void(int ms)> onSleep)
{
    std::lock_guard lock(m_mutex);
    m_onSleep = std::move(onSleep);
}

bool FakeClock::pauseMs(qint64 ms, StopSignal* stop)
{
    // A stop already asked for leaves the pause unrecorded and the time unmoved.
    if (stop && stop->stopRequested())
        return false;
    bool held = false;
    {
        std::lock_guard lock(m_mutex);
        m_pauses << ms;
        held = m_holdPauses && stop;
        if (held)
            ++m_heldPauses;
    }
    m_pauseBegan.notify_all();
    if (held) {
        // Waits without the mutex, so other threads can still use the clock. False means the stop
        // came; otherwise the guard ran out and the time moves on below.
        if (!stop->waitMs(HoldGuardMs))
            return false;
        std::lock_guard lock(m_mutex);
        ++m_heldPausesRunOut;
    }
    std::lock_guard lock(m_mutex);
    m_now = m_now.addMSecs(ms);
    m_steadyMs += ms;
    m_slept += ms;
    return true;
}

QList<qint64> FakeClock::pauses() const
{
    std::lock_guard lock(m_mutex);
    return m_pauses;
}

void FakeClock::holdPauses()
{
    std::lock_guard lock(m_mutex);
    m_holdPauses = true;
}

bool FakeClock::waitForHeldPauses(int count)
{
    std::unique_lock lock(m_mutex);
    // The count does not fall when a held pause ends, so waiting for the second one takes a count
    // of 2.
    return m_pauseBegan.wait_for(lock, std::chrono::milliseconds(HoldGuardMs), [&] { return m_heldPauses >= count; });
}

bool FakeClock::waitForPauses(int count)
{
    std::unique_lock lock(m_mutex);
    return m_pauseBegan.wait_for(lock, std::chrono::milliseconds(HoldGuardMs), [&] { return m_pauses.size() >= count; });
}

int FakeClock::heldPausesRunOut() const
{
    std::lock_guard lock(m_mutex);
    return m_heldPausesRunOut;
}

void FakeClock::set(const QDateTime& t)
{
    std::lock_guard lock(m_mutex);
    m_now = t;
}

void FakeClock::advanceMs(qint64 ms)
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.addMSecs(ms);
    m_steadyMs += ms;
}

void FakeClock::setRandom(quint32 r)
{
    std::lock_guard lock(m_mutex);
    m_random = r;
}

qint64 FakeClock::slept() const
{
    std::lock_guard lock(m_mutex);
    return m_slept;
}

} // namespace qv::test
