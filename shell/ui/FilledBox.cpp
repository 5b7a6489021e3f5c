#include "shell/ui/FilledBox.h"

#include <QLineEdit>

namespace qv {

void SelectFromStart(QLineEdit* edit)
{
    const qsizetype length = edit->text().size();
    if (edit->hasFocus() && length > 0 && edit->selectedText() == edit->text() && edit->cursorPosition() == length)
        edit->setSelection(int(length), -int(length));
}

void FillBox(QLineEdit* box, const QString& text)
{
    KeepWholeTextInTip(box);
    // What the box can hold of it, so a text longer than its limit is not set again at every fill.
    const QString held = box->maxLength() < text.size() ? text.left(box->maxLength()) : text;
    if (box->text() == held)
        return;
    box->setText(held);
    box->setCursorPosition(0);
}

} // namespace qv
