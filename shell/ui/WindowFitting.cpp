#include "shell/ui/WindowFitting.h"

#include "shell/ui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>

namespace qv {

int WholeTitleWidth(const QWidget* window)
{
    // Window systems draw titles bold and larger than the windows' text.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    const int bar = std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 24);
    // The icon and the three buttons, each about a bar's height square, and the bar's margins.
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 4 * bar + 16;
}

namespace {

// What a window may be shown taller than its layout needs for: something
// that uses the height (a grid, a list, a text, a picture).
bool UsesHeight(const QWidget* window)
{
    for (const QWidget* child : window->findChildren<QWidget*>())
        if (child->isVisibleTo(window) && (child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag))
            return true;
    return false;
}

// The windows the program shows as windows of their own, with a title bar:
// dialogs and small windows, not menus, tips, drop-down lists, the wait panel
// or a toast.
bool Fitted(const QWidget* window)
{
    if (!window->isWindow() || (window->windowFlags() & Qt::FramelessWindowHint))
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Dialog || (type == Qt::Window && qobject_cast<const QDialog*>(window));
}

} // namespace

void TWindowFitting::Fit(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = WindowFrameMargins(window);
    QSize size = window->size();
    // Its title whole, as far as the work area allows.
    const int title = std::min(WholeTitleWidth(window), area.width() - frame.left() - frame.right());
    if (size.width() < title && window->maximumWidth() >= title)
        size.setWidth(title);
    // No strip left empty under its buttons.
    if (QLayout* layout = window->layout(); layout && !UsesHeight(window)) {
        layout->activate();
        const int needed = std::max(layout->totalHeightForWidth(size.width()), layout->totalMinimumSize().height());
        if (needed > 0 && size.height() > needed && window->minimumHeight() <= needed)
            size.setHeight(needed);
    }
    // Centred where it stood, then its whole frame within the work area.
    QRect place(window->pos(), size);
    if (size != window->size())
        place.moveCenter(QRect(window->pos(), window->size()).center());
    place = PlacementInWorkArea(area, place, size, frame);
    if (place.size() != window->size())
        window->resize(place.size());
    if (place.topLeft() != window->pos())
        window->move(place.topLeft());
}

TWindowFitting::TWindowFitting() { QApplication::instance()->installEventFilter(this); }

TWindowFitting::~TWindowFitting()
{
    if (QCoreApplication* app = QApplication::instance())
        app->removeEventFilter(this);
}

bool TWindowFitting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (Fitted(window))
            Fit(window);
    }
    return false;
}

} // namespace qv
