#pragma once

#include <QString>
#include <functional>

namespace qv {

// Where the wait panel is shown. The window layer installs the real panel;
// without one the calls do nothing (background work, tests).
class WaitIndicator {
public:
    virtual ~WaitIndicator() = default;
    virtual void show(const QString& message) = 0;
    virtual void hide() = 0;
    // The message with a stop the user may press, until the next show or
    // hide; stop runs on the user-interface thread when pressed. True when
    // the stop is offered, and the user's input then goes to the indicator
    // alone; an indicator without a stop shows the message and answers false.
    virtual bool showStoppable(const QString& message, std::function<void()> stop)
    {
        show(message);
        return false;
    }

    static WaitIndicator* current();
    static void install(WaitIndicator* indicator);
};

// Shows (or re-words) the stay-on-top wait panel: the message, a line break
// and "Παρακαλώ  περιμένετε...".
void ShowWaitMessage(const QString& message);
// The same with a stop the user may press (WaitIndicator::showStoppable);
// false when none is offered (no panel, or one without a stop).
bool ShowStoppableWaitMessage(const QString& message, std::function<void()> stop);
// Closes the panel however many messages were shown; nothing without a panel.
void HideWaitMessage();
// The message the panel shows now, empty when it is closed.
QString ShownWaitMessage();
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
