#pragma once

#include <QString>

class QHeaderView;
class QTableView;

namespace qv {

// A grid's column layout (order, widths, hidden columns, and which widths
// the user set by hand) kept between runs in the home folder as <name>.dat
// (the name made safe). A file written before the widths set by hand were
// kept loads as it was, none of its widths counted as set by hand.
QString HeaderLayoutFile(const QString& name);
// False when no layout was kept (the caller sizes the columns itself).
bool RestoreHeaderLayout(QHeaderView* header, const QString& name);
// A layout that cannot be kept is no reason to keep a window open: nothing raises.
void SaveHeaderLayout(const QHeaderView* header, const QString& name);
// The one way a grid keeps its layout: the layout kept under the name (the
// columns' order, those hidden, the widths the user set by hand) restored,
// the other widths the rule's (FitColumnsToContent); and whatever the user
// then arranges (a column shown or hidden from the titles' menu, a title's
// edge dragged, a title moved) is written at once, not only when the window
// closes: a program killed keeps it. False when no layout was kept.
bool KeepHeaderLayout(QTableView* grid, const QString& name);

// The one rule of every grid's widths, followed for the grid's life. Each
// column as wide as its title and the rows read (a page at most), a column of
// texts no wider than two thirds of the grid. Where they need more than the
// grid's room, the texts give way fairly (the widest first, then alike) down
// to their readable widths (ColumnMinimumWidth); below them the texts other
// than the one that names the row (GiveRoomLeftTo, else the text whose values
// are widest) down to their titles (an empty column needs no more); and where
// even the titles cannot all be whole, the titles are cut alike (drawn from
// their start, whole in their tip), then the name gives way. The values of
// figures and codes always read whole. So every column is in sight where it
// can be with its title whole; else those up to the last column of figures or
// of a footer's sum (the texts after it are scrolled to); else the most of
// them up to a column of figures. The room left over goes to the name rather
// than to the last column. The room is the grid's once the view has taken in
// its rows: beside the scroll bar and the row numbers rows read anew bring.
// Laid out again whenever the grid's room changes
// (its window resized, cascaded, tiled or maximised), a column is shown,
// hidden or moved, a column's edge is let go, or a footer's sum asks for room
// (KeepColumnWidthAtLeast); measured again whenever its rows are read anew (a
// search, a refresh, a list's other kind) or scrolled into sight (widened to
// them); a change of values measures only the columns and rows it touched. A
// column whose edge the user drags keeps its width (sized by hand, kept with
// the layout); the others stay the rule's.
void FitColumnsToContent(QTableView* grid);

// Whether a column holds figures: its values aligned right (numbers and
// amounts, as the list models align them). A column of figures never gives
// way: its values read whole.
bool HoldsFigures(const QTableView* grid, int column);
// The readable width the program gives a column before any text gives way
// below it: a column of figures, or of codes (texts without a letter: a VAT
// number, a MARK, a date, which cut read as others), its title and values;
// any other column of texts its title, and its values up to sixteen average
// characters (a name's first words); none under its floor (KeepColumnWidthAtLeast).
int ColumnMinimumWidth(const QTableView* grid, int column);

// The column that names the row (a name, a description, a title): it takes
// the width left over when the program lays the columns out, in place of the
// widest text, and is the last text to give way; a grid that has it
// stretches no last column. Ask it before FitColumnsToContent.
void GiveRoomLeftTo(QTableView* grid, int column);

// Whether the user arranged the grid's columns (dragged a title's edge,
// moved a title, or showed or hid a column, MarkColumnsArrangedByUser): a
// layout worth keeping for the next time.
bool ColumnsArrangedByUser(const QTableView* grid);
// The user arranged the columns otherwise than with the mouse on the titles
// (a column shown or hidden from a menu): the layout is worth keeping
// (written at once where KeepHeaderLayout keeps it).
void MarkColumnsArrangedByUser(QTableView* grid);

// Shows a hidden column, the program's to size again (not set by hand): it
// takes the width its title and values need (none wider than two thirds of
// the grid), the others giving way by the rule.
void ShowColumnWithRoom(QTableView* grid, int column);

// The least width a column keeps when the program sizes it, for what stands
// under it outside the grid, such as a footer's sum, to be read whole; the
// texts give way to it where the grid has no room to spare, and the columns
// up to it stay in sight. A user may still drag it narrower. A width of 0
// lifts it.
void KeepColumnWidthAtLeast(QTableView* grid, int column, int width);

} // namespace qv
