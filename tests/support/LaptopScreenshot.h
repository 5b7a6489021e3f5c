#pragma once

#include "tests/support/Screenshot.h"

namespace qv::test {

// A window that fits itself into its screen pictured at a laptop's work area
// (1366 × 728): the test screen is smaller, and the window fitted into it
// would be pictured cut.
inline void SaveLaptopScreenshot(QWidget* window, const QString& name)
{
    if (qEnvironmentVariable("QV_SCREENSHOTS").isEmpty() || !window)
        return;
    window->resize(1366, 728);
    SaveScreenshot(window, name);
}

} // namespace qv::test
