#pragma once

#include <QString>

class QHeaderView;
class QTableView;

namespace qv {

// A grid's column layout (order, widths, hidden columns, and which widths
// the user set by hand) kept between runs in the home folder as <name>.dat
// (the name made safe): read when the grid is set up, written when its
// window closes. A file written before the widths set by hand were kept
// loads as it was, none of its widths counted as set by hand.
QString HeaderLayoutFile(const QString& name);
// False when no layout was kept (the caller sizes the columns itself).
bool RestoreHeaderLayout(QHeaderView* header, const QString& name);
// A layout that cannot be kept is no reason to keep a window open: nothing raises.
void SaveHeaderLayout(const QHeaderView* header, const QString& name);

// Sizes a grid's columns to their titles and the rows read (a page at most),
// none wider than two thirds of the grid, and gives the width left over to the
// widest column rather than to the last one. Done again the first time the
// grid is shown, with its final fonts and style, and whenever its rows are
// read anew (a search, a refresh, the first rows of a list opened empty)
// until the user arranges the columns (drags a title's edge or moves a
// title). After that the columns keep their values whole, as
// KeepValuesWhole says.
void FitColumnsToContent(QTableView* grid);

// The column (a name) that takes the width the other columns leave when the
// program fits them, in place of the widest one, more than its values need
// or less, down to its title (a long name cut, whole in its tip), and the
// width the grid gains or loses as its window is resized, while the program
// fits them: the other columns keep what their values need (a VAT number, a
// date, an amount) in sight. Where they need more than the grid's room even
// with it at its title (many columns shown: the grid scrolls anyway), it
// keeps what its own values need, as any column. Ask it before
// FitColumnsToContent; a grid that has it stretches no last column.
void GiveRoomLeftTo(QTableView* grid, int column);

// Over a layout the user arranged or kept: whenever rows are read or scrolled
// into sight, a column its values outgrow is widened to them, the width taken
// from the room a wider column has to spare beyond its own values: a column
// of amounts (values aligned right) always, any other (a MARK, a state) up to
// two thirds of the grid unless the user set its width by hand, or it takes
// the room left (GiveRoomLeftTo). Never narrowed.
void KeepValuesWhole(QTableView* grid);

// Whether the user arranged the grid's columns (dragged a title's edge,
// moved a title, or showed or hid a column, MarkColumnsArrangedByUser) since
// FitColumnsToContent or KeepValuesWhole: a layout worth keeping for the
// next time.
bool ColumnsArrangedByUser(const QTableView* grid);
// The user arranged the columns otherwise than with the mouse on the titles
// (a column shown or hidden from a menu): the program fits them no more, and
// the layout is worth keeping.
void MarkColumnsArrangedByUser(QTableView* grid);

// Shows a hidden column as wide as its title and values need (none wider than
// two thirds of the grid), the width taken, where the grid would grow wider
// than its room, from the column with the most room to spare beyond its own
// values; it is the program's to size again (not set by hand), so values
// read later widen it too.
void ShowColumnWithRoom(QTableView* grid, int column);

// The least width a column keeps when the program sizes it (now and in every
// later FitColumnsToContent), for what stands under it outside the grid, such
// as a footer's sum, to be read whole. A user may still drag it narrower.
// A width of 0 lifts it.
void KeepColumnWidthAtLeast(QTableView* grid, int column, int width);

} // namespace qv
