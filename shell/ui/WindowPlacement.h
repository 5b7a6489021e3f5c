#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace qv {

// A window's place and size, and whether it was maximised, kept between runs
// on this workstation, in the home folder as <name>.dat (the name made safe),
// beside the grids' layouts.
QString WindowPlacementFile(const QString& name);

// Where a window of the given size goes in a work area: a kept rectangle that
// lies wholly inside the area stays as it was; otherwise the window is shrunk
// to the area where it is larger and centred in it.
QRect PlacementInWorkArea(const QRect& workArea, const QRect& kept, const QSize& size);

// Puts the window where it was kept (its own size when nothing was), fitted
// into the work area of its screen as PlacementInWorkArea says, maximised
// again when it was left so. False when nothing was kept.
bool PlaceWindow(QWidget* window, const QString& name);
// A placement that cannot be kept is no reason to keep a window open: nothing raises.
void SaveWindowPlacement(const QWidget* window, const QString& name);

} // namespace qv
