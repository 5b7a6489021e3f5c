#include "shell/core/WaitMessage.h"

#include <atomic>

namespace qv {

namespace {
std::atomic<WaitIndicator*> g_indicator{nullptr};
}

WaitIndicator* WaitIndicator::current() { return g_indicator.load(); }
void WaitIndicator::install(WaitIndicator* indicator) { g_indicator.store(indicator); }

QString WaitPanelText(const QString& message)
{
    return message + QStringLiteral("\r\n") + QStringLiteral("Παρακαλώ  περιμένετε...");
}

void ShowWaitMessage(const QString& message)
{
    if (auto* w = g_indicator.load())
        w->show(message);
}

void HideWaitMessage()
{
    if (auto* w = g_indicator.load())
        w->hide();
}

} // namespace qv
