#pragma once

class QWidget;
class QKeyEvent;
class QObject;
class QEvent;

namespace qv {

// Moves the focus from a widget to the next one in tab order, inside a form,
// that accepts focus by Tab. Answers whether it moved.
bool FocusNextInForm(QWidget* form, QWidget* from);

// Enter pressed without Shift, Ctrl or Alt.
bool IsPlainEnter(const QKeyEvent* event);

// A key that types a character into a text box: printable text without Ctrl,
// Alt or Meta. Esc, Enter, Tab, Backspace, the arrows and shortcuts such as
// Ctrl+A are none: a check of what is typed lets them pass.
bool TypesACharacter(const QKeyEvent& event);

// A multi-line text box the user types into: its Enter starts a new line
// (Tab, or Ctrl+Tab, moves on from it).
bool KeepsItsEnter(const QWidget* widget);

// The control inside form that has the focus, when event is a plain Enter
// delivered to it (not to the parents the key travels on to) and the control
// does not keep its Enter for itself; else nullptr.
QWidget* EnterPressedIn(QWidget* form, QObject* watched, QEvent* event);

} // namespace qv
