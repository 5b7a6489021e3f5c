/*
 * Makes a combo box editable, with a completer over its own model, and puts the chosen entry's
 * text back when editing ends.
 */
#include "shell/ui/ComboTyping.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

namespace qv {

void AllowTypingToFind(QComboBox* box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    auto* completer = new QCompleter(box->model(), box);
    // The completer would otherwise search column 0, whichever column the box shows.
    completer->setCompletionColumn(box->modelColumn());
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    box->setCompleter(completer);
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] {
        if (box->currentIndex() >= 0 && box->currentText() != box->itemText(box->currentIndex()))
            box->setEditText(box->itemText(box->currentIndex()));
    });
}

} // namespace qv
