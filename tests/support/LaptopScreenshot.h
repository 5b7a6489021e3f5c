#pragma once

#include "tests/support/Screenshot.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>

namespace qv::test {

// A laptop's screen of 1366 × 768 that the test main gives the offscreen
// platform beside its own, far from it: a window put there (moved onto it, or
// given it with setScreen before it shows) is fitted and maximised on a
// laptop's screen. Its work area is the whole screen: the platform draws no
// panel. The other tests' windows never reach it.
inline constexpr char LaptopScreenName[] = "laptop";
inline constexpr QRect LaptopScreenGeometry(4000, 4000, 1366, 768);

// That screen, or nullptr on a platform without it (the tests run elsewhere
// than offscreen).
inline QScreen* LaptopScreen()
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(LaptopScreenName))
            return screen;
    // A real display of a laptop's size (the X server tools/test starts).
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && primary->size() == LaptopScreenGeometry.size())
        return primary;
    return nullptr;
}

// A laptop's screen of 1366 × 768 less its panel: the work area a window is
// fitted into.
inline constexpr QSize LaptopWorkArea(1366, 728);
// What a window fitted into that work area keeps inside its frame (a title
// bar of 30 pixels): where a window on a laptop must show whole.
inline constexpr QSize LaptopWindowInside(1366, 698);

// A window that fits itself into its screen pictured at a laptop's work area:
// the test screen is smaller, and the window fitted into it would be pictured cut.
inline void SaveLaptopScreenshot(QWidget* window, const QString& name)
{
    if (qEnvironmentVariable("QV_SCREENSHOTS").isEmpty() || !window)
        return;
    window->resize(LaptopWorkArea);
    window->show();
    // Laid out again at that size before it is pictured.
    QCoreApplication::processEvents();
    SaveScreenshot(window, name);
}

} // namespace qv::test
