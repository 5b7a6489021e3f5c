#pragma once

#include "shell/ui/LongTexts.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace qv {

// The program fills a text box (a document's customer read again, a picked
// counterparty): the box shows the text from its start, where Qt's setText
// leaves the cursor, and so the view, at its end. A box that already holds
// the text is left as it stands, the cursor of a user typing in it too. The
// box's tooltip then follows its text (KeepWholeTextInTip), and focused by
// Tab (which selects the whole text) it still shows its start.
void FillBox(QLineEdit* box, const QString& text);

// What FillBox does for one box, for every text box of a window (an edit
// window's fields, the common set-up of the edit windows asks it): a text the
// program puts in a box the user is not typing in shows from its start, and
// whole in the box's tip while the box cuts it, whatever fills it. The boxes
// of drop-downs and of date or number fields are theirs. Asking again takes
// in the boxes added since.
void ShowTextsFromStart(QWidget* window);

// Focused by Tab or a shortcut, a box's text is selected whole with the
// cursor at its end, which scrolls its beginning out of sight: the same
// selection, with the cursor at the beginning.
void SelectFromStart(QLineEdit* box);

} // namespace qv
