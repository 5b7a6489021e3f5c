/*
 * Keeps a window's thread responsive while a database is held: begin() puts up the wait panel,
 * each pause() runs a local event loop for one interval, and destroying the wait puts the panel
 * back as it was. The panel's stop callback and pause() share one StopState, so a stop cuts the
 * running pause short and makes later ones return false at once.
 */
#include "shell/db/WindowLockWait.h"

#include "shell/core/WaitMessage.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace qv {

namespace {

// Shared with the panel's stop, which may come after the wait ended.
struct StopState {
    bool stopped = false;
    QPointer<QEventLoop> loop;
};

class PanelWait final : public LockWaitView::Wait {
public:
    // The earlier message is read in the initializer list, before the body replaces it on the
    // panel.
    explicit PanelWait(Engine engine) : m_before(ShownWaitMessage()), m_state(std::make_shared<StopState>())
    {
        // The callback holds only a weak pointer, so a stop after the wait has ended finds no
        // state and does nothing.
        const std::weak_ptr<StopState> state = m_state;
        m_stopOffered = ShowStoppableWaitMessage(WindowLockWait::BusyText(engine), [state] {
            if (const auto s = state.lock()) {
                s->stopped = true;
                if (s->loop)
                    s->loop->quit();
            }
        });
    }
    ~PanelWait() override
    {
        if (m_before.isEmpty())
            HideWaitMessage();
        else
            ShowWaitMessage(m_before);
    }
    PanelWait(const PanelWait&) = delete;
    PanelWait& operator=(const PanelWait&) = delete;

    bool pause(qint64 ms) override
    {
        if (m_state->stopped)
            return false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(ms));
        m_state->loop = &loop;
        loop.exec(m_stopOffered ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        m_state->loop = nullptr;
        return !m_state->stopped;
    }

private:
    QString m_before;
    std::shared_ptr<StopState> m_state;
    bool m_stopOffered = false;
};

} // namespace

std::unique_ptr<LockWaitView::Wait> WindowLockWait::begin(Engine engine)
{
    return std::make_unique<PanelWait>(engine);
}

} // namespace qv
