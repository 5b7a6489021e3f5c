#include "shell/ui/WindowPlacement.h"

#include "shell/core/AppHome.h"
#include "shell/core/MainWindowSettings.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"

#include <QFile>
#include <QScreen>
#include <QWidget>

namespace qv {

namespace {

// "left top width height"; nothing for a file that is missing or not four whole numbers.
QRect ReadKeptRect(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList parts = QString::fromLatin1(file.read(256)).simplified().split(QLatin1Char(' '));
    if (parts.size() != 4)
        return {};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return {};
    }
    const QRect kept(values[0], values[1], values[2], values[3]);
    return kept.width() > 0 && kept.height() > 0 ? kept : QRect();
}

} // namespace

QString WindowPlacementFile(const QString& name) { return AppHome::filePath(SafeFileName(name + QStringLiteral(".dat"))); }

QRect PlacementInWorkArea(const QRect& workArea, const QRect& kept, const QSize& size)
{
    if (kept.isValid() && workArea.contains(kept))
        return kept;
    const QSize wanted = kept.isValid() ? kept.size() : size;
    const FitRect fit =
        FitToWorkArea({workArea.left(), workArea.top(), workArea.width(), workArea.height()}, wanted.width(), wanted.height());
    return {fit.left, fit.top, fit.width, fit.height};
}

void PlaceWindow(QWidget* window, const QString& name)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect place =
        PlacementInWorkArea(screen->availableGeometry(), ReadKeptRect(WindowPlacementFile(name)), window->size());
    window->resize(place.size());
    window->move(place.topLeft());
}

void SaveWindowPlacement(const QWidget* window, const QString& name)
{
    const QRect r(window->pos(), window->size());
    WritePrivateFile(WindowPlacementFile(name), QStringLiteral("%1 %2 %3 %4")
                                                    .arg(r.left())
                                                    .arg(r.top())
                                                    .arg(r.width())
                                                    .arg(r.height())
                                                    .toLatin1());
}

} // namespace qv
