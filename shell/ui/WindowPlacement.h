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

// The frame the window system draws around the window: its own once it has
// been shown, before that the one of the window it opens over (or of the
// active window), which the window system decorates alike.
QMargins WindowFrameMargins(const QWidget* window);

// Puts the window where it was kept (its own size when nothing was), fitted
// into the work area of its screen as PlacementInWorkArea says, maximised
// again when it was left so. False when nothing was kept. The frame is the
// window's own once it has been shown, else that of the window it opens over
// (or of the active window): a window not yet shown has none to measure.
bool PlaceWindow(QWidget* window, const QString& name);
// A window placed before anything on the screen had a frame to measure (the
// main window, the first of the program's windows) keeps within its screen's
// work area, its frame included: once shown, its place is fitted again with
// the frame it then has, unless it was moved or sized since it was placed;
// and whenever it goes back from maximised (or full screen) to its own size,
// a size that would run past the work area is fitted into it. Call it after
// PlaceWindow.
void KeepInWorkArea(QWidget* window);
// A placement that cannot be kept is no reason to keep a window open: nothing raises.
void SaveWindowPlacement(const QWidget* window, const QString& name);

// A work window's size in the main window, kept under a name as its
// placement is: the size kept, or an empty size when none was. The size is
// the window's own, never one worked out again from what it shows (a list's
// columns with a scroll bar's width, which grew it at every opening).
QSize KeptWindowSize(const QString& name);
// Keeps the frame's place and size under the name as the user sets them:
// written once a move or resize has settled (PlacementSettlesMs after the
// last one, as a drag goes on), and whenever the window it holds is asked to
// close (by its frame, by itself, or with the main window), so a program
// killed keeps them: they were written at the close only, and the documents
// window narrowed by the user came back at its full size. Not while the
// frame is minimised, nor maximised unless `maximised` keeps that too (the
// main window: PlaceWindow maximises it again); a work window maximised is
// not the size it goes back to.
void KeepWindowPlacement(QWidget* frame, QWidget* window, const QString& name, bool maximised = false);
inline constexpr int PlacementSettlesMs = 400;

} // namespace qv
