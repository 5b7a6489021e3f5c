#pragma once

class QWidget;
class QKeyEvent;

namespace qv {

// Moves the focus from a widget to the next one in tab order, inside a form,
// that accepts focus by Tab. Answers whether it moved.
bool FocusNextInForm(QWidget* form, QWidget* from);

// Enter pressed without Shift, Ctrl or Alt.
bool IsPlainEnter(const QKeyEvent* event);

} // namespace qv
