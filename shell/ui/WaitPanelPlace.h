#pragma once

#include <QRect>
#include <QSize>

namespace qv {

// Where the wait panel stands over the window it waits on, on that window's
// screen. The window is its frame on the screen (empty when there is none to
// stand on: the panel is then centred on the work area); the work area is the
// screen's less its panels.

// How wide the panel is: its own width, narrowed to the part of the window
// on the screen so that it covers nothing beside a narrow window (the main
// window's side bar), never below least (a few words to a line), never wider
// than the work area.
int WaitPanelWidth(const QRect& window, const QRect& workArea, int ownWidth, int least);

// A panel of that size: centred on the part of the window on the screen,
// inside it where it fits, and always inside the work area, so that none of
// its text is cut at the screen's edge, wherever the window was dragged.
QRect WaitPanelPlace(const QRect& window, const QRect& workArea, const QSize& panel);

} // namespace qv
