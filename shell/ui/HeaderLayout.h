#pragma once

#include <QString>

class QHeaderView;
class QTableView;

namespace qv {

// A grid's column layout (order, widths, hidden columns) kept between runs in
// the home folder as <name>.dat (the name made safe): read when the grid is
// set up, written when its window closes.
QString HeaderLayoutFile(const QString& name);
// False when no layout was kept (the caller sizes the columns itself).
bool RestoreHeaderLayout(QHeaderView* header, const QString& name);
// A layout that cannot be kept is no reason to keep a window open: nothing raises.
void SaveHeaderLayout(const QHeaderView* header, const QString& name);

// Sizes a grid's columns to their titles and the rows read (a page at most),
// none wider than two thirds of the grid, and gives the width left over to the
// widest column rather than to the last one. Done again the first time the
// grid is shown, with its final fonts and style.
void FitColumnsToContent(QTableView* grid);

// The least width a column keeps when the program sizes it (now and in every
// later FitColumnsToContent), for what stands under it outside the grid, such
// as a footer's sum, to be read whole. A user may still drag it narrower.
// A width of 0 lifts it.
void KeepColumnWidthAtLeast(QTableView* grid, int column, int width);

} // namespace qv
