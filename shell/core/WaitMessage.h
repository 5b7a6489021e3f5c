#pragma once

#include <QString>

namespace qv {

// Where the wait panel is shown. The window layer installs the real panel;
// without one the calls do nothing (background work, tests).
class WaitIndicator {
public:
    virtual ~WaitIndicator() = default;
    virtual void show(const QString& message) = 0;
    virtual void hide() = 0;

    static WaitIndicator* current();
    static void install(WaitIndicator* indicator);
};

// Shows (or re-words) the stay-on-top wait panel: the message, a line break
// and "Παρακαλώ  περιμένετε...".
void ShowWaitMessage(const QString& message);
// Closes the panel however many messages were shown; nothing without a panel.
void HideWaitMessage();
// Closes the panel only when the message it shows is this one (a message
// shown for a while, that a later one may have replaced).
void HideWaitMessageIfShown(const QString& message);

// The panel's text for a message.
QString WaitPanelText(const QString& message);

// Shows the panel for the life of the scope, hiding it also when the task raises.
class WaitMessageScope {
public:
    explicit WaitMessageScope(const QString& message) { ShowWaitMessage(message); }
    ~WaitMessageScope() { HideWaitMessage(); }
    WaitMessageScope(const WaitMessageScope&) = delete;
    WaitMessageScope& operator=(const WaitMessageScope&) = delete;
};

} // namespace qv
