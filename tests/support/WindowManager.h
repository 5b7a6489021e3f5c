#pragma once

#include <QHash>
#include <QMargins>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace qv::test {

// The walk of every window runs twice: offscreen, and on the X server with a
// window manager that tools/test starts (Xvfb and openbox, its settings in
// tools/window-manager/rc.xml), where title bars are really drawn. CTest asks
// for the second run with QV_WINDOW_MANAGER set; tools/test names the display
// in QV_TEST_DISPLAY, and the test main then shows the windows there.

// Whether this run was asked to show its windows under the window manager.
bool WindowManagerAsked();
// Whether the windows are shown on an X server whose window manager frames
// them (false offscreen, or with no window manager running).
bool UnderWindowManager();

// What the window manager drew around a window, read back from the X server
// on a connection of its own: the frame, its extents as the window manager
// published them (_NET_FRAME_EXTENTS), and the area of the title bar its
// title is drawn in (between the icon and the buttons).
struct DrawnFrame {
    QRect frame;       // the frame on the screen, the title bar included
    QMargins extents;  // _NET_FRAME_EXTENTS: left, top (the title bar), right, bottom
    QRect titleArea;   // where the title's text is drawn, on the screen; empty when none was found
    QString title;     // the title the window manager was given (_NET_WM_NAME)
};

class TitleBarReader {
public:
    TitleBarReader();
    ~TitleBarReader();
    TitleBarReader(const TitleBarReader&) = delete;
    TitleBarReader& operator=(const TitleBarReader&) = delete;

    // Waits until the window manager has framed the window, placed it as
    // asked and drawn its title: the window shown and reparented into a frame,
    // then a round trip through the window manager itself (the window's name
    // given again, which it answers by publishing the name it shows), so that
    // everything asked of it before has been handled. No time limit decides:
    // a guard of a minute only against a window manager that hangs.
    bool settle(QWidget* window);
    // The window's frame as drawn; nothing when it has none (not framed).
    std::optional<DrawnFrame> frameOf(QWidget* window);
    // Where the window manager cut the window's title, an empty text when it
    // drew it whole: the title's ink in its title bar read from the screen
    // beside the same title's ink in a window wide enough for any title,
    // drawn by the same window manager (a cut title is drawn narrower, with
    // its middle given up). Call it after settle().
    QString titleCut(QWidget* window);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qv::test
