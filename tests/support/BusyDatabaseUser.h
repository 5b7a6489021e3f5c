#pragma once

#include "shell/ui/TWaitForm.h"
#include "tests/support/HeldDatabase.h"

#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace qv::test {

// A user before a window whose write waits for a database another holds, as
// BoxesAnswered's `meanwhile`: once the wait panel offers "Διακοπή", the
// window is asked to paint; once it has (its event loop runs while the write
// waits), what the panel says is kept and the user presses "Διακοπή", or the
// holder lets go.
class BusyDatabaseUser : public QObject {
public:
    BusyDatabaseUser(QWidget& window, HeldDatabase& held, bool stop) : m_held(held), m_stop(stop)
    {
        window.installEventFilter(this);
        m_window = &window;
    }
    ~BusyDatabaseUser() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    BusyDatabaseUser(const BusyDatabaseUser&) = delete;
    BusyDatabaseUser& operator=(const BusyDatabaseUser&) = delete;

    void operator()()
    {
        const TWaitForm* panel = TWaitForm::current();
        if (m_done || !panel || !panel->isVisible() || !panel->stopButton()->isVisible())
            return;
        if (m_paintsAsked < 0) {
            m_paintsAsked = m_paints;
            m_window->update();
            return;
        }
        if (m_paints == m_paintsAsked)
            return;
        m_done = true;
        m_panelText = panel->text();
        if (m_stop)
            QTest::mouseClick(panel->stopButton(), Qt::LeftButton);
        else
            m_held.release();
    }

    // The window painted while the panel waited, and what the panel said.
    bool paintedWhileWaiting() const { return m_done; }
    const QString& panelText() const { return m_panelText; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    HeldDatabase& m_held;
    bool m_stop;
    QWidget* m_window = nullptr;
    int m_paints = 0;
    int m_paintsAsked = -1;
    bool m_done = false;
    QString m_panelText;
};

} // namespace qv::test
