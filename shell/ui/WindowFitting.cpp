#include "shell/ui/WindowFitting.h"

#include "shell/ui/TitleBar.h"
#include "shell/ui/WindowPlacement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace qv {

namespace {

// A frame's top under which no title bar was drawn (the offscreen platform's
// thin frame): the bar's height is then the style's.
constexpr int MinimumTitleBar = 16;

} // namespace

int WholeTitleWidth(const QWidget* window)
{
    // The bar's height as the window system drew it (the window's own frame,
    // before it shows the one of the window it opens over), else the style's.
    const int drawn = WindowFrameMargins(window).top();
    const int bar = drawn >= MinimumTitleBar
                        ? drawn
                        : std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 24);
    // The title as shown there, in the bar's font; the icon and the three
    // buttons, each about a bar's height square, and the bar's margins.
    return QFontMetrics(TitleBarFont()).horizontalAdvance(TitleAsShown(window)) + 4 * bar + 16;
}

namespace {

// What a window may be shown taller than its layout needs for: something
// that uses the height (a grid, a list, a text, a picture), or a grid or list
// it shows later (the rows of a search): made as short as its search fields,
// the submission window showed one and a half rows after its search.
bool UsesHeight(const QWidget* window)
{
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isVisibleTo(window) && (child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag))
            return true;
        if (qobject_cast<const QAbstractItemView*>(child) && !child->isWindow())
            return true;
    }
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
    // A dialog shows on the screen of the window it belongs to: a place set
    // near the top left of the screen (move(10, 10)) is taken on that one,
    // where it went to the first screen, away from the window it serves.
    if (QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        owner && owner->screen() && owner->screen() != screen) {
        const QPoint offset = window->pos() - screen->geometry().topLeft();
        screen = owner->screen();
        window->move(screen->availableGeometry().topLeft() + offset);
    }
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

namespace {

// A window fitted as it showed with the frame of the window it opens over:
// fitted again once the window system has drawn its own around it.
const char* const AwaitsFrameProperty = "qvFittedBeforeItsFrame";

bool FrameKnown(const QWidget* window)
{
    return window->windowHandle() && !window->windowHandle()->frameMargins().isNull();
}

} // namespace

bool TWindowFitting::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (Fitted(window)) {
            window->setProperty(AwaitsFrameProperty, !FrameKnown(window));
            Fit(window);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A window manager frames a window after it shows (a maximised
        // window it opens over has no borders to measure).
        if (window->isWindow() && window->property(AwaitsFrameProperty).toBool() && FrameKnown(window)) {
            window->setProperty(AwaitsFrameProperty, false);
            QTimer::singleShot(0, window, [window] {
                if (window->isVisible() && !window->isMaximized())
                    Fit(window);
            });
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace qv
