#pragma once

#include <QString>

class QTableView;

namespace qv {

// Long texts in a grid read whole, such as the reasons myDATA or a provider
// gave for refusing a document, several lines each.

// The column's texts wrap within its width, and each row holding one is as
// tall as its text needs there; again whenever the rows are read anew and
// whenever the column's width changes (fitted, dragged by the user). Rows
// without such a text keep the grid's row height.
void WrapColumnTexts(QTableView* grid, int column);

// A text as a tooltip that wraps into lines of a readable width (a plain
// tooltip is one line as long as the text, cut at the screen's edge); its
// own line breaks are kept. Empty for an empty text.
QString WrappingTip(const QString& text);

} // namespace qv
