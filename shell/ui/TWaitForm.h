#pragma once

#include "shell/core/WaitMessage.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QFrame;
class QPushButton;

namespace qv {

// The stay-on-top wait panel shown while the user-interface thread is busy
// with a long task. One at a time; ShowWaitMessage/HideWaitMessage drive it.
//
// It never stands over a box: while a modal window shown after it is open (a
// message box, a question, a file or print dialog) it steps aside, and comes
// back when the last of them closes, if it is still wanted by then, so that a
// box's text and buttons are read and clicked whatever task asked for it.
//
// A message may come with a stop (showStoppable): the panel then shows
// "Διακοπή" and takes the user's input for itself (application-modal) until
// the next message, so the windows beneath paint but are not worked on.
class TWaitForm : public QWidget {
    Q_OBJECT
public:
    // Its size over a window that has room for it.
    static constexpr int PanelWidth = 547;
    static constexpr int PanelHeight = 82;
    // Over a narrower window it is as wide as the window, down to this.
    static constexpr int LeastWidth = 240;

    // The panel on screen, or nullptr.
    static TWaitForm* current();
    // The window it is centred on when no other window is being worked in
    // (the main window).
    static void setAnchor(QWidget* anchor);
    // The window the panel stands on: the one the user was working in when
    // it came up (the editor, a submission window), else the anchor. It
    // stays centred on it as that window is moved or resized, inside it where
    // it fits (no wider than a narrow window) and always inside its screen's
    // work area (WaitPanelPlace).
    QWidget* standsOn() const;

    static void showMessage(const QString& message);
    static void showStoppable(const QString& message, std::function<void()> stop);
    static void hideMessage();

    QString text() const { return m_text; }
    const QStringList& messages() const { return m_messages; }
    // Whether it steps aside for a modal window open over it.
    bool steppedAside() const { return !m_modals.isEmpty(); }
    // "Διακοπή", shown with a message that can be stopped.
    QPushButton* stopButton() const { return m_stopButton; }

    // A click lets the user glance beneath the panel for a second.
    void WaitPanelClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TWaitForm();
    ~TWaitForm() override;
    // Sized and placed over the window it stands on.
    void place();
    // The window being worked in as the panel comes up, not the panel itself.
    QWidget* windowWorkedIn() const;
    // Shown unless a modal window is open over it.
    void showUnlessAside();
    void stepAsideFor(QWidget* modal);
    void modalGone(QObject* modal);
    void setText(const QString& message);
    // Offers the stop (or, with none, takes it away) with the input it needs.
    void offerStop(std::function<void()> stop);

    QFrame* m_panel;
    QLabel* m_label;
    QPushButton* m_stopButton;
    std::function<void()> m_stop;
    QString m_text;
    QStringList m_messages;
    QList<QPointer<QWidget>> m_modals; // the modal windows open over it
    QPointer<QWidget> m_window;        // the window it stands on, set as it comes up
};

// Installs the panel as the program's wait indicator.
class QtWaitIndicator : public WaitIndicator {
public:
    void show(const QString& message) override { TWaitForm::showMessage(message); }
    bool showStoppable(const QString& message, std::function<void()> stop) override
    {
        TWaitForm::showStoppable(message, std::move(stop));
        return true;
    }
    void hide() override { TWaitForm::hideMessage(); }
};

} // namespace qv
