#pragma once

#include "shell/core/Clock.h"
#include "shell/core/StopSignal.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"

#include <QDateTime>
#include <QList>
#include <QQueue>
#include <functional>

namespace qv::test {

// Records every box the program shows and answers from a script; when the
// script runs out it answers the first button offered.
class RecordingUserPrompt : public UserPrompt {
public:
    struct Shown {
        QString text;
        PromptKind kind;
        QList<PromptButton> buttons;
        int autoCloseMs;
    };

    RecordingUserPrompt() : m_scope(*this) {}

    PromptButton ask(const QString& text, PromptKind kind, const QList<PromptButton>& buttons,
                     int autoCloseMs = 0) override;

    void answer(PromptButton b) { m_answers.enqueue(b); }
    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); m_answers.clear(); }

private:
    QList<Shown> m_shown;
    QQueue<PromptButton> m_answers;
    ScopedUserPrompt m_scope;
};

// A clock that stands still until told to move.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start) : m_now(std::move(start)), m_scope(*this) {}
    QDateTime now() const override { return m_now; }
    quint32 randomBounded(quint32 highest) override { return m_random > highest ? highest : m_random; }
    void sleepMs(int ms) override
    {
        m_now = m_now.addMSecs(ms);
        m_slept += ms;
        if (m_onSleep)
            m_onSleep(ms);
    }
    // Runs after every sleep, as if another program worked meanwhile (the
    // fake device drivers answer there).
    void setOnSleep(std::function<void(int ms)> onSleep) { m_onSleep = std::move(onSleep); }
    // Passes at once: the time moves on, unless a stop was asked for.
    bool pauseMs(qint64 ms, StopSignal* stop) override
    {
        if (stop && stop->stopRequested())
            return false;
        m_now = m_now.addMSecs(ms);
        m_slept += ms;
        m_pauses << ms;
        return true;
    }
    const QList<qint64>& pauses() const { return m_pauses; }

    void set(const QDateTime& t) { m_now = t; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }
    void setRandom(quint32 r) { m_random = r; }
    qint64 slept() const { return m_slept; }

private:
    QDateTime m_now;
    quint32 m_random = 0;
    qint64 m_slept = 0;
    QList<qint64> m_pauses;
    std::function<void(int)> m_onSleep;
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
    }
    void hide() override { m_visible = false; }
    const QStringList& shown() const { return m_shown; }
    bool visible() const { return m_visible; }

private:
    QStringList m_shown;
    bool m_visible = false;
};

} // namespace qv::test
