#include "shell/ui/FilledBox.h"

#include <QAbstractSpinBox>
#include <QComboBox>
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

void ShowTextsFromStart(QWidget* window)
{
    static const char* const Followed = "qvShownFromStart";
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        QWidget* owner = box->parentWidget();
        if (box->property(Followed).toBool() || qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractSpinBox*>(owner))
            continue;
        box->setProperty(Followed, true);
        KeepWholeTextInTip(box);
        // Qt's setText leaves the cursor, and so the view, at the text's end;
        // a text the user types (the box modified) keeps its cursor.
        const auto showStart = [box] {
            if (!box->isModified())
                box->setCursorPosition(0);
        };
        QObject::connect(box, &QLineEdit::textChanged, box, showStart);
        showStart();
    }
}

} // namespace qv
