#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace qv::test {

// With QV_SCREENSHOTS set to a folder, a window under test is saved there as
// <name>.png the way it is drawn once the events at hand are handled, as a
// user sees it (a grid fits its columns to rows just read then): the
// pictures of docs/.
inline void SaveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    window->show();
    QCoreApplication::processEvents();
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The same, with the windows that stand over it (a panel, a small window
// and the panel on it) drawn where they stand on the screen, in that order,
// as the user sees them.
inline void SaveScreenshotWithOver(QWidget* window, const QList<QWidget*>& over, const QString& name)
{
    const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
    if (folder.isEmpty() || !window || over.contains(nullptr))
        return;
    QDir().mkpath(folder);
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    for (QWidget* above : over)
        painter.drawPixmap(above->geometry().topLeft() - window->geometry().topLeft(), above->grab());
    painter.end();
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

inline void SaveScreenshotWithOver(QWidget* window, QWidget* over, const QString& name)
{
    SaveScreenshotWithOver(window, QList<QWidget*>{over}, name);
}

} // namespace qv::test
