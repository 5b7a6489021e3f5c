#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace qv::test {

// With QV_SCREENSHOTS set to a folder, a window under test is saved there as
// <name>.png the way it is drawn at that moment (the pictures of docs/).
inline void SaveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    window->show();
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace qv::test
