#pragma once

#include <QFont>
#include <QString>
#include <optional>

class QWidget;

namespace qv {

// The title a window system draws in a window's title bar: the window's
// title ("[*]" as its changes show) and, after it, the program's display name
// ("Έλεγχος — Κορβαντέλα"), as Qt hands titles to the X11 window system.
QString TitleAsShown(const QWidget* window);

// The font window titles are drawn in, as the window system's settings say it:
// the running window manager's own settings (openbox: its active window's
// font in its rc.xml), else the platform's title font where it has one of its
// own; else (offscreen, or nothing says it) the windows' font, bold and a
// fifth larger, as window systems draw titles. Read once per run.
QFont TitleBarFont();

// The active window's title font of an openbox settings file (rc.xml:
// <theme><font place="ActiveWindow"> with its name, size in points, weight
// and slant); nothing where the file names none or cannot be read.
std::optional<QFont> OpenboxTitleFont(const QString& settingsFile);

} // namespace qv
