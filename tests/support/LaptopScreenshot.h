#pragma once

#include "tests/support/Screenshot.h"

#include <QCoreApplication>
#include <QSize>

namespace qv::test {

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
