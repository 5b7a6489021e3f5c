#include "shell/ui/WaitPanelPlace.h"

#include <QtGlobal>

namespace qv {

namespace {

// The part of the window the user sees on the screen; the whole work area
// for no window, or one wholly off the screen.
QRect ShownPart(const QRect& window, const QRect& workArea)
{
    const QRect shown = window.intersected(workArea);
    return shown.isEmpty() ? workArea : shown;
}

// Moves place into room along each side where it fits there; where it does
// not, it stays as it was (centred).
QRect KeptInside(QRect place, const QRect& room)
{
    if (place.width() <= room.width())
        place.moveLeft(qBound(room.left(), place.left(), room.right() + 1 - place.width()));
    if (place.height() <= room.height())
        place.moveTop(qBound(room.top(), place.top(), room.bottom() + 1 - place.height()));
    return place;
}

} // namespace

int WaitPanelWidth(const QRect& window, const QRect& workArea, int ownWidth, int least)
{
    const int shown = ShownPart(window, workArea).width();
    return qMin(qMax(qMin(ownWidth, shown), least), workArea.width());
}

QRect WaitPanelPlace(const QRect& window, const QRect& workArea, const QSize& panel)
{
    const QRect shown = ShownPart(window, workArea);
    QRect place(QPoint(), panel);
    place.moveCenter(shown.center());
    place = KeptInside(place, shown);
    // The screen's edge wins over the window's: a panel larger than the work
    // area starts at its top left corner.
    place = KeptInside(place, workArea);
    if (place.left() < workArea.left())
        place.moveLeft(workArea.left());
    if (place.top() < workArea.top())
        place.moveTop(workArea.top());
    return place;
}

} // namespace qv
