#pragma once

#include <QString>

class QAbstractItemView;
class QModelIndex;
class QTableView;
class QWidget;

namespace qv {

// Long texts read whole: a name longer than its box or column shows its
// start, and the whole of it on demand, in a tip; a column of long texts
// (the reasons myDATA or a provider gave for refusing a document, several
// lines each) wraps in the grid.

// The column's texts wrap within its width, and each row holding one is as
// tall as its text needs there; again whenever the rows are read anew and
// whenever the column's width changes (fitted, dragged by the user). Rows
// without such a text keep the grid's row height.
void WrapColumnTexts(QTableView* grid, int column);

// A text as a tooltip that wraps into lines of a readable width (a plain
// tooltip is one line as long as the text, cut at the screen's edge); its
// own line breaks are kept, and a text whose lines are all of a readable
// length (a name) is shown a line for each. Empty for an empty text.
QString WrappingTip(const QString& text);

// What shows a text too long for it keeps the whole text in a tip, for its
// life; asking again changes nothing. The one way of every window:
// - a text box or a drop-down: its tooltip holds the whole text above the
//   hint the box had (a search hint) while the box cuts it, the hint alone
//   where it fits, followed as the text and the box's width change;
// - a grid (a list, a picker, a search dialog's list): a cell whose column
//   or row cuts its text (drawn from its start, "…" at the cut) shows the
//   whole text in a tip that wraps (WrappingTip) when the mouse rests on it,
//   above the tip its model gives it (a hint, a refusal's reasons); a cell
//   shown whole, the model's tip alone.
void KeepWholeTextInTip(QWidget* widget);

// Whether the box shows only a part of its text.
bool IsTextCut(const QWidget* box);

// Whether the grid's cell shows only a part of its text: wider than its
// column leaves it room, or, in a grid whose texts wrap, taller than its row.
bool IsCellTextCut(const QAbstractItemView* grid, const QModelIndex& index);

} // namespace qv
