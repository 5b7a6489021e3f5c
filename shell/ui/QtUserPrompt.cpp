/*
 * Turns the program's toolkit-neutral prompts into modal Qt boxes. ask() maps the kind and the
 * buttons to Qt's values, runs the box and maps the result back, so callers never see a Qt type.
 * Both prompts block until the box is closed.
 */
#include "shell/ui/QtUserPrompt.h"

#include "shell/ui/LineToCopyBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace qv {

namespace {

QMessageBox::StandardButton toQt(PromptButton b)
{
    switch (b) {
    case PromptButton::Ok: return QMessageBox::Ok;
    case PromptButton::Yes: return QMessageBox::Yes;
    case PromptButton::No: return QMessageBox::No;
    case PromptButton::Cancel: return QMessageBox::Cancel;
    case PromptButton::None: break;
    }
    return QMessageBox::NoButton;
}

// Anything that is not one of the four known buttons counts as Cancel, so an unexpected result
// never reads as consent.
PromptButton fromQt(int b)
{
    switch (b) {
    case QMessageBox::Ok: return PromptButton::Ok;
    case QMessageBox::Yes: return PromptButton::Yes;
    case QMessageBox::No: return PromptButton::No;
    case QMessageBox::Cancel: return PromptButton::Cancel;
    default: return PromptButton::Cancel;
    }
}

QMessageBox::Icon iconOf(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Information: return QMessageBox::Information;
    case PromptKind::Warning: return QMessageBox::Warning;
    case PromptKind::Error: return QMessageBox::Critical;
    case PromptKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

PromptButton QtUserPrompt::ask(const QString& text, PromptKind kind, const QList<PromptButton>& buttons,
                               int autoCloseMs, PromptButton defaultButton)
{
    // The replacement works on a copy, since text is const; the messages carry Windows line ends.
    QMessageBox box(iconOf(kind), QApplication::applicationDisplayName(),
                    QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QMessageBox::StandardButtons qtButtons;
    for (PromptButton b : buttons)
        qtButtons |= toQt(b);
    // An empty list, or one holding only None, adds up to no flags, and the box then gets a lone
    // Ok.
    box.setStandardButtons(qtButtons ? qtButtons : QMessageBox::Ok);
    if (buttons.contains(PromptButton::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    if (defaultButton != PromptButton::None && buttons.contains(defaultButton))
        box.setDefaultButton(toQt(defaultButton));
    // A timed-out box answers Cancel even when that button was not offered: with Yes and No and
    // 5000 ms, five seconds without a click return Cancel, so callers that set a time must expect
    // it. The box as context object drops the timer if the user answers first.
    if (autoCloseMs > 0) {
        QPointer<QMessageBox> guard(&box);
        QTimer::singleShot(autoCloseMs, &box, [guard]() {
            if (guard && guard->isEnabled())
                guard->done(QMessageBox::Cancel);
        });
    }
    return fromQt(box.exec());
}

void QtUserPrompt::showLineToCopy(const QString& text, PromptKind kind, const QString& line)
{
    TLineToCopyBox box(iconOf(kind), text, line);
    box.exec();
}

} // namespace qv
