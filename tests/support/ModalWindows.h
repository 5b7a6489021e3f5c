#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace qv::test {

// Answers the next modal window of class Window once it is on top with its
// own loop running, as a user answers a window when it appears: however long
// the program takes to get there, never by a guess of when that is. It looks
// every few milliseconds from whatever event loop runs, until it has answered
// or goes out of scope. A window that nobody answers is closed by the test
// main's watchdog, so the test fails instead of hanging.
//
//     test::WhenModalShows<TAdminPassDlg> code([](TAdminPassDlg& d) { ...; d.accept(); });
//     registry.runDialog(QStringLiteral("TfrExecSql"), nullptr);
//     EXPECT_TRUE(code.answered());
template <class Window>
class WhenModalShows {
public:
    explicit WhenModalShows(std::function<void(Window&)> answer) : m_answer(std::move(answer))
    {
        m_look.setInterval(5);
        QObject::connect(&m_look, &QTimer::timeout, [this] {
            auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible())
                return;
            m_look.stop();
            m_answered = true;
            m_answer(*window);
        });
        m_look.start();
    }
    WhenModalShows(const WhenModalShows&) = delete;
    WhenModalShows& operator=(const WhenModalShows&) = delete;

    bool answered() const { return m_answered; }

private:
    std::function<void(Window&)> m_answer;
    QTimer m_look;
    bool m_answered = false;
};

} // namespace qv::test
