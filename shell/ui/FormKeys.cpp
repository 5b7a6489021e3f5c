#include "shell/ui/FormKeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace qv {

bool IsPlainEnter(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool FocusNextInForm(QWidget* form, QWidget* from)
{
    QWidget* w = from;
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == from)
            return false;
        if (form->isAncestorOf(w) && w->isVisibleTo(form) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace qv
