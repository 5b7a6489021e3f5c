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
// The one way a grid keeps its layout: the layout kept under the name, its
// values kept whole in it (KeepValuesWhole), else the columns fitted
// (FitColumnsToContent); and whatever the user then arranges (a column shown
// or hidden from the titles' menu, a title's edge dragged, a title moved) is
// written at once, not only when the window closes: a program killed keeps it.
// False when no layout was kept.
bool KeepHeaderLayout(QTableView* grid, const QString& name);

// The one rule of every grid's widths. Sizes a grid's columns to their titles
// and the rows read (a page at most), a column of texts no wider than two
// thirds of the grid. Where they need more than the grid's room, the texts
// give way, the widest first and alike, down to their least width
// (ColumnMinimumWidth: a long name or description cut, whole in its tip), so
// that the columns a shop reads figures from (amounts, totals) and the short
// texts (a VAT number, a MARK, a state) stay in sight; where even that is
// more than the room (many columns shown: the grid scrolls anyway), the
// texts keep their widths. The room left over goes to the widest column (or
// the one named, GiveRoomLeftTo) rather than to the last one. Done again the
// first time the grid is shown, with its final fonts and style, whenever its
// rows are read anew (a search, a refresh, the first rows of a list opened
// empty), and laid out again in the room its window gains or loses, until the
// user arranges the columns (drags a title's edge or moves a title). After
// that the columns keep their values whole, as KeepValuesWhole says.
void FitColumnsToContent(QTableView* grid);

// Whether a column holds figures: its values aligned right (numbers and
// amounts, as the list models align them). A column of figures never gives
// way: its values read whole.
bool HoldsFigures(const QTableView* grid, int column);
// The least width the program gives a column: a column of figures, or of
// codes (texts without a letter: a VAT number, a MARK, a date, which cut read
// as others), its title and values; any other column of texts its title, and
// its values up to sixteen average characters (a name's first words); none
// under its floor (KeepColumnWidthAtLeast).
int ColumnMinimumWidth(const QTableView* grid, int column);

// The column (a name) that takes the width left over when the program fits
// the columns, in place of the widest one; a grid that has it stretches no
// last column. Ask it before FitColumnsToContent.
void GiveRoomLeftTo(QTableView* grid, int column);

// Over a layout the user arranged or kept: whenever rows are read or scrolled
// into sight, a column its values outgrow is widened to them: a column of
// figures always, the room taken from the texts that give way (down to their
// least widths); any other (a MARK, a state) up to two thirds of the grid,
// unless the user set its width by hand, as far as the free room and the
// wider texts allow (a long name cut to keep the figures in sight stays cut).
// Never narrowed.
void KeepValuesWhole(QTableView* grid);

// Whether the user arranged the grid's columns (dragged a title's edge,
// moved a title, or showed or hid a column, MarkColumnsArrangedByUser) since
// FitColumnsToContent or KeepValuesWhole: a layout worth keeping for the
// next time.
bool ColumnsArrangedByUser(const QTableView* grid);
// The user arranged the columns otherwise than with the mouse on the titles
// (a column shown or hidden from a menu): the program fits them no more, and
// the layout is worth keeping (written at once where KeepHeaderLayout keeps it).
void MarkColumnsArrangedByUser(QTableView* grid);

// Shows a hidden column as wide as its title and values need (none wider than
// two thirds of the grid), the width taken, where the grid would grow wider
// than its room, from the texts that give way (the widest first, down to their
// least widths): a long name gives way to a column the user adds. It is the
// program's to size again (not set by hand), so values read later widen it too.
void ShowColumnWithRoom(QTableView* grid, int column);

// The least width a column keeps when the program sizes it (now and in every
// later FitColumnsToContent), for what stands under it outside the grid, such
// as a footer's sum, to be read whole; the texts give way to it where the grid
// has no room to spare. A user may still drag it narrower. A width of 0 lifts it.
void KeepColumnWidthAtLeast(QTableView* grid, int column, int width);

} // namespace qv
