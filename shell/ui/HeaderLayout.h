#pragma once

#include <QString>

class QHeaderView;

namespace qv {

// A grid's column layout (order, widths, hidden columns) kept between runs in
// the home folder as <name>.dat (the name made safe): read when the grid is
// set up, written when its window closes.
QString HeaderLayoutFile(const QString& name);
// False when no layout was kept (the caller sizes the columns itself).
bool RestoreHeaderLayout(QHeaderView* header, const QString& name);
// A layout that cannot be kept is no reason to keep a window open: nothing raises.
void SaveHeaderLayout(const QHeaderView* header, const QString& name);

} // namespace qv
