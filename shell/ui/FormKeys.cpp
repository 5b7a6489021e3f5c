/*
 * Sorts key presses in a form and moves the focus along its tab order. EnterPressedIn is made for
 * an event filter: it finds the control that a plain Enter was meant for, and that control can be
 * the start for FocusNextInForm.
 */
#include "shell/ui/FormKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace qv {

bool IsPlainEnter(const QKeyEvent* e)
{
    // Only these three modifiers count. The Enter of the numeric pad carries KeypadModifier, which
    // the mask drops, so it is plain too.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool TypesACharacter(const QKeyEvent& e)
{
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = e.text();
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isPrint())
            return false;
    return true;
}

bool KeepsItsEnter(const QWidget* widget)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    return false;
}

QWidget* EnterPressedIn(QWidget* form, QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == form || widget != QApplication::focusWidget() || !form->isAncestorOf(widget)
        || !IsPlainEnter(static_cast<QKeyEvent*>(event)) || KeepsItsEnter(widget))
        return nullptr;
    return widget;
}

bool FocusNextInForm(QWidget* form, QWidget* from)
{
    QWidget* w = from;
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        // The focus chain is a ring through the whole window, not just the form; back at the
        // start, no other widget was fit to take the focus.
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
