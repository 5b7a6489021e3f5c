#pragma once

#include <QMargins>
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
// to the area where it is larger and centred in it. What is fitted is the
// window with the frame the window system draws around it (its title bar):
// a rectangle is the frame's top left corner (a window's pos()) and the
// size inside the frame (its size()), as kept and as answered.
QRect PlacementInWorkArea(const QRect& workArea, const QRect& kept, const QSize& size, const QMargins& frame = {});

// Puts the window where it was kept (its own size when nothing was), fitted
// into the work area of its screen as PlacementInWorkArea says, maximised
// again when it was left so. False when nothing was kept. The frame is the
// window's own once it has been shown, else that of the window it opens over
// (or of the active window): a window not yet shown has none to measure.
bool PlaceWindow(QWidget* window, const QString& name);
// A placement that cannot be kept is no reason to keep a window open: nothing raises.
void SaveWindowPlacement(const QWidget* window, const QString& name);

} // namespace qv
