/*
 * Passes wait messages on to the installed indicator and remembers the latest under a mutex, so
 * that it can be asked for, or closed only if still shown. The message is remembered even when no
 * indicator is installed.
 */
#include "shell/core/WaitMessage.h"

#include <QMutex>
#include <atomic>

namespace qv {

namespace {
std::atomic<WaitIndicator*> g_indicator{nullptr};
// The message the panel shows, empty when it is closed.
QMutex g_shownMutex;
QString g_shown;

void remember(const QString& message)
{
    QMutexLocker lock(&g_shownMutex);
    g_shown = message;
}
} // namespace

WaitIndicator* WaitIndicator::current() { return g_indicator.load(); }
void WaitIndicator::install(WaitIndicator* indicator) { g_indicator.store(indicator); }

QString WaitPanelText(const QString& message)
{
    return message + QStringLiteral("\r\n") + QStringLiteral("Παρακαλώ  περιμένετε...");
}

void ShowWaitMessage(const QString& message)
{
    remember(message);
    // remember() has released the mutex by now, so an indicator may call ShownWaitMessage() from
    // show() without a deadlock.
    if (auto* w = g_indicator.load())
        w->show(message);
}

bool ShowStoppableWaitMessage(const QString& message, std::function<void()> stop)
{
    remember(message);
    // Read once, so the null check and the call use the same pointer even if another is installed
    // meanwhile.
    auto* w = g_indicator.load();
    return w && w->showStoppable(message, std::move(stop));
}

QString ShownWaitMessage()
{
    QMutexLocker lock(&g_shownMutex);
    return g_shown;
}

void HideWaitMessage()
{
    remember(QString());
    if (auto* w = g_indicator.load())
        w->hide();
}

void HideWaitMessageIfShown(const QString& message)
{
    {
        // The lock must end before HideWaitMessage(), which takes the same non-recursive mutex
        // again through remember().
        QMutexLocker lock(&g_shownMutex);
        if (g_shown != message)
            return;
    }
    HideWaitMessage();
}

} // namespace qv
