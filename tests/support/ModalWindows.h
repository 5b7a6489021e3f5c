#pragma once

#include "shell/ui/TWaitForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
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

// A user at the screen while a window's task runs, for as long as it lives:
// every message box that comes on top is read (its text, and whether the wait
// panel stood on screen beside it) and answered by a click on "Ναι", or else
// "OK"; whenever no box is up, `meanwhile` runs (what the user watches for
// while the task waits: the panel, a held reply). It looks every 5 ms from
// whatever event loop runs.
class BoxesAnswered {
public:
    struct Box {
        QString text;
        bool panelShown = false;
    };
    explicit BoxesAnswered(std::function<void()> meanwhile = {}) : m_meanwhile(std::move(meanwhile))
    {
        m_look.setInterval(5);
        QObject::connect(&m_look, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                if (m_meanwhile)
                    m_meanwhile();
                return;
            }
            const TWaitForm* panel = TWaitForm::current();
            m_boxes.append({box->text(), panel && panel->isVisible()});
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QTest::mouseClick(yes ? yes : box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        m_look.start();
    }
    BoxesAnswered(const BoxesAnswered&) = delete;
    BoxesAnswered& operator=(const BoxesAnswered&) = delete;

    const QList<Box>& boxes() const { return m_boxes; }
    QStringList texts() const
    {
        QStringList texts;
        for (const Box& box : m_boxes)
            texts << box.text;
        return texts;
    }

private:
    std::function<void()> m_meanwhile;
    QTimer m_look;
    QList<Box> m_boxes;
};

} // namespace qv::test
