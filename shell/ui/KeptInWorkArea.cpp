#include "shell/ui/WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <utility>

namespace qv {

namespace {

bool ShownNormal(const QWidget* window)
{
    return window->isVisible() && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// Whether the window, shown, fills its screen's work area: as it stands
// maximised.
bool FillsWorkArea(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return window->isVisible() && screen && window->frameGeometry() == screen->availableGeometry();
}

// Fits the window in, to its frame: when it goes back to its own size from
// maximised, or is first shown, both the window system's doing.
class WorkAreaKeeper : public QObject {
public:
    static constexpr const char* Name = "qv_WorkAreaKeeper";

    explicit WorkAreaKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(Name));
        window->installEventFilter(this);
        placed();
    }
    // The place it was given now, before it is shown.
    void placed() { m_placed = QRect(m_window->pos(), m_window->size()); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // Placed before it had a frame to measure: fitted again with it,
            // unless something else has sized it since (a window system that
            // moves it as it puts its frame around it does not count). A
            // window manager frames it after it shows: fitted again then.
            if (std::exchange(m_firstShow, false) && m_window->size() == m_placed.size()) {
                m_awaitingFrame = true;
                fitSoon();
            }
            break;
        case QEvent::WindowStateChange:
            // Back from maximised: a window that stood so (not the state
            // merely set and taken back before it showed).
            if (m_window->isMaximized())
                m_stoodMaximised = m_stoodMaximised || FillsWorkArea(m_window);
            else if ((static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized)
                     && (std::exchange(m_stoodMaximised, false) || FillsWorkArea(m_window))) {
                m_goingBack = true;
                fitSoon();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_awaitingFrame && m_window->windowHandle() && !m_window->windowHandle()->frameMargins().isNull()) {
                m_awaitingFrame = false;
                fitSoon();
            }
            if (m_window->isMaximized())
                m_stoodMaximised = m_stoodMaximised || FillsWorkArea(m_window);
            else if (m_goingBack)
                fit(); // the size it goes back to, which came after the change of state
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fitSoon()
    {
        QTimer::singleShot(0, this, [this] { fit(); });
    }

    void fit()
    {
        const QScreen* screen = m_window->screen();
        if (!screen || !ShownNormal(m_window)) {
            m_goingBack = false;
            return;
        }
        const QRect area = screen->availableGeometry();
        const QRect frame = m_window->frameGeometry();
        if (m_goingBack && frame == area)
            return; // still as large as it was: the size it goes back to has not come yet
        m_goingBack = false;
        if (area.contains(frame))
            return;
        const QRect place =
            PlacementInWorkArea(area, QRect(m_window->pos(), m_window->size()), m_window->size(),
                                m_window->windowHandle()->frameMargins());
        m_window->resize(place.size());
        m_window->move(place.topLeft());
    }

    QWidget* m_window;
    QRect m_placed;
    bool m_firstShow = true;
    bool m_awaitingFrame = false;
    bool m_stoodMaximised = false;
    bool m_goingBack = false;
};

} // namespace

void KeepInWorkArea(QWidget* window)
{
    if (auto* keeper = window->findChild<QObject*>(QLatin1String(WorkAreaKeeper::Name), Qt::FindDirectChildrenOnly))
        static_cast<WorkAreaKeeper*>(keeper)->placed();
    else
        new WorkAreaKeeper(window);
}

} // namespace qv
