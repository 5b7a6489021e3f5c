#pragma once

#include <QDir>
#include <QPainter>
#include <QPixmap>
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

// The same, with a window that stands over it (a panel) drawn where it
// stands on the screen, as the user sees the two.
inline void SaveScreenshotWithOver(QWidget* window, QWidget* over, const QString& name)
{
    const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
    if (folder.isEmpty() || !window || !over)
        return;
    QDir().mkpath(folder);
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.drawPixmap(over->geometry().topLeft() - window->geometry().topLeft(), over->grab());
    painter.end();
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace qv::test
