#pragma once

#include "shell/core/WaitMessage.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QFrame;

namespace qv {

// The stay-on-top wait panel shown while the user-interface thread is busy
// with a long task. One at a time; ShowWaitMessage/HideWaitMessage drive it.
class TWaitForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 547;
    static constexpr int PanelHeight = 82;

    // The panel on screen, or nullptr.
    static TWaitForm* current();
    // The window it is centred on (the main window).
    static void setAnchor(QWidget* anchor);

    static void showMessage(const QString& message);
    static void hideMessage();

    QString text() const { return m_text; }
    const QStringList& messages() const { return m_messages; }

    // A click lets the user glance beneath the panel for a second.
    void WaitPanelClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    TWaitForm();
    void centre();

    QFrame* m_panel;
    QLabel* m_label;
    QString m_text;
    QStringList m_messages;
};

// Installs the panel as the program's wait indicator.
class QtWaitIndicator : public WaitIndicator {
public:
    void show(const QString& message) override { TWaitForm::showMessage(message); }
    void hide() override { TWaitForm::hideMessage(); }
};

} // namespace qv
