#include "tests/support/WindowManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace qv::test {

bool WindowManagerAsked() { return !qEnvironmentVariableIsEmpty("QV_WINDOW_MANAGER"); }

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// A property's value as bytes; empty when the window has none.
QByteArray Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    QByteArray value;
    if (reply && reply->type != XCB_ATOM_NONE)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply)
                                                                                  * (reply->format / 8));
    free(reply);
    return value;
}

struct Node {
    xcb_window_t id = 0;
    QRect rect; // within its parent
    bool viewable = false;
};

QList<Node> Children(xcb_connection_t* c, xcb_window_t window)
{
    QList<Node> found;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        Node node;
        node.id = children[i];
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        if (g)
            node.rect = QRect(g->x, g->y, g->width, g->height);
        node.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(g);
        free(a);
        found << node;
    }
    free(tree);
    return found;
}

} // namespace

struct TitleBarReader::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t frameExtents = 0, wmName = 0, visibleName = 0, utf8 = 0;
    QHash<QString, int> wholeInk; // a title's ink width where it has room

    xcb_window_t idOf(QWidget* window) const { return xcb_window_t(window->winId()); }

    // The window's parent and its place in it.
    xcb_window_t parentOf(xcb_window_t window) const
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const xcb_window_t parent = tree ? tree->parent : 0;
        free(tree);
        return parent;
    }
    // The window manager's frame: the window's ancestor that is a child of the root.
    xcb_window_t frameOf(xcb_window_t window) const
    {
        xcb_window_t at = window;
        for (int depth = 0; depth < 8; ++depth) {
            const xcb_window_t parent = parentOf(at);
            if (!parent)
                return 0;
            if (parent == root)
                return at == window ? 0 : at;
            at = parent;
        }
        return 0;
    }
    QPoint onScreen(xcb_window_t window) const
    {
        xcb_translate_coordinates_reply_t* r =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
        const QPoint at = r ? QPoint(r->dst_x, r->dst_y) : QPoint();
        free(r);
        return at;
    }
    bool viewable(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return shown;
    }

    // The widest column of the area whose pixels differ from the row's
    // background (its first pixel, left blank by the title's margin).
    int inkWidth(const QRect& area) const
    {
        if (area.isEmpty())
            return 0;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                             uint16_t(area.height()), ~0u),
            nullptr);
        if (!image)
            return 0;
        const int length = xcb_get_image_data_length(image);
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        const int stride = area.height() > 0 ? length / 4 / area.height() : 0;
        int first = -1, last = -1;
        for (int y = 0; y < area.height() && stride >= area.width(); ++y) {
            const uint32_t* row = pixels + y * stride;
            const uint32_t background = row[0];
            for (int x = 0; x < area.width(); ++x) {
                int differs = 0;
                for (int shift : {0, 8, 16})
                    differs = std::max(differs, std::abs(int((row[x] >> shift) & 0xff) - int((background >> shift) & 0xff)));
                if (differs > 40) {
                    first = first < 0 ? x : std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        free(image);
        return first < 0 ? 0 : last - first + 1;
    }

    // Until the window manager has done what is asked: decided by what it
    // did, never by the time it took (a window it does not manage is not
    // waited for: see managed).
    void waitFor(const std::function<bool()>& done) const
    {
        while (!done())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // A window the window manager frames: one it may manage
    // (not override-redirect, as menus and tips are).
    bool managed(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool managed = a && !a->override_redirect;
        free(a);
        return managed;
    }

    // Everything the program asked of the X server on its own connection
    // has reached it (a resize, a map) before this connection asks more.
    static void programRequestsHandled()
    {
        QApplication::processEvents();
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* program = x11->connection();
            free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
        }
    }
};

TitleBarReader::TitleBarReader() : d(std::make_unique<Impl>())
{
    d->c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(d->c)) {
        xcb_disconnect(d->c);
        d->c = nullptr;
        return;
    }
    d->root = xcb_setup_roots_iterator(xcb_get_setup(d->c)).data->root;
    d->frameExtents = Atom(d->c, "_NET_FRAME_EXTENTS");
    d->wmName = Atom(d->c, "_NET_WM_NAME");
    d->visibleName = Atom(d->c, "_NET_WM_VISIBLE_NAME");
    d->utf8 = Atom(d->c, "UTF8_STRING");
}

TitleBarReader::~TitleBarReader()
{
    if (d->c)
        xcb_disconnect(d->c);
}

bool TitleBarReader::settle(QWidget* window)
{
    if (!d->c || !window->isWindow() || !window->isVisible())
        return false;
    const xcb_window_t id = d->idOf(window);
    Impl::programRequestsHandled();
    if (!d->managed(id))
        return false;
    d->waitFor([&] {
        Impl::programRequestsHandled();
        return d->viewable(id) && d->frameOf(id) != 0;
    });
    if (!d->frameOf(id))
        return false;
    // The round trip: the name given again is answered with the name shown,
    // once the window manager has handled what came before it.
    const uint32_t listen = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(d->c, id, XCB_CW_EVENT_MASK, &listen);
    const QByteArray name = Property(d->c, id, d->wmName, d->utf8);
    xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, id, d->wmName, d->utf8, 8, uint32_t(name.size()), name.constData());
    xcb_flush(d->c);
    bool answered = false;
    d->waitFor([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(d->c)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (change->window == id && change->atom == d->visibleName)
                    answered = true;
            }
            free(event);
        }
        return answered;
    });
    // The program hears of its new size and place.
    Impl::programRequestsHandled();
    QApplication::processEvents();
    return answered;
}

std::optional<DrawnFrame> TitleBarReader::frameOf(QWidget* window)
{
    if (!d->c)
        return std::nullopt;
    const xcb_window_t id = d->idOf(window);
    const xcb_window_t frame = d->frameOf(id);
    if (!frame)
        return std::nullopt;
    DrawnFrame drawn;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d->c, xcb_get_geometry(d->c, frame), nullptr);
    if (!g)
        return std::nullopt;
    drawn.frame = QRect(d->onScreen(frame), QSize(g->width + 2 * g->border_width, g->height + 2 * g->border_width));
    free(g);
    const QByteArray extents = Property(d->c, id, d->frameExtents, XCB_ATOM_CARDINAL);
    if (extents.size() == 4 * 4) {
        const auto* v = reinterpret_cast<const uint32_t*>(extents.constData());
        drawn.extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    drawn.title = QString::fromUtf8(Property(d->c, id, d->wmName, d->utf8));
    // The title bar: the frame's tallest part above the window; in it, where
    // the title is drawn: of the parts lower than the bar (its grips at the
    // ends are as tall as the bar), the tallest (the edge's grips are thin),
    // and of those the widest (the icon and the buttons are squares).
    const QPoint client = d->onScreen(id) - drawn.frame.topLeft();
    Node bar;
    for (const Node& part : Children(d->c, frame))
        if (part.viewable && part.id != id && part.rect.bottom() < client.y() && part.rect.height() > bar.rect.height())
            bar = part;
    if (bar.id) {
        Node label;
        for (const Node& part : Children(d->c, bar.id))
            if (part.viewable && part.rect.height() < bar.rect.height()
                && std::pair(part.rect.height(), part.rect.width()) > std::pair(label.rect.height(), label.rect.width()))
                label = part;
        if (label.id)
            drawn.titleArea = QRect(d->onScreen(label.id), label.rect.size());
    }
    return drawn;
}

QString TitleBarReader::titleCut(QWidget* window)
{
    const std::optional<DrawnFrame> drawn = frameOf(window);
    if (!drawn)
        return QStringLiteral("the window manager drew no frame around it");
    if (drawn->titleArea.isEmpty())
        return QStringLiteral("the window manager drew no title in its frame");
    const QString title = window->windowTitle();
    if (!d->wholeInk.contains(title)) {
        // The same title in a window as wide as the screen less a margin, on
        // top (a window manager puts a window it does not activate under the
        // active one).
        QWidget probe(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        probe.setWindowTitle(title);
        const QRect screen = window->screen()->availableGeometry();
        probe.setGeometry(screen.left() + 20, screen.top() + 40, screen.width() - 40, 40);
        probe.show();
        if (!settle(&probe))
            return QStringLiteral("the window manager never drew a window with its title");
        const std::optional<DrawnFrame> wide = frameOf(&probe);
        const int ink = wide ? d->inkWidth(wide->titleArea) : 0;
        probe.hide();
        if (ink == 0)
            return QStringLiteral("its title «%1» was drawn nowhere").arg(drawn->title);
        if (ink >= wide->titleArea.width() - 4)
            return QStringLiteral("its title «%1» is wider than a window as wide as the screen shows").arg(drawn->title);
        d->wholeInk.insert(title, ink);
        // Back on top, as it was.
        settle(window);
    }
    const int whole = d->wholeInk.value(title);
    const int ink = d->inkWidth(drawn->titleArea);
    if (ink >= whole)
        return {};
    return QStringLiteral("its title «%1» is cut: drawn %2 px wide of its %3 px, in a title area of %4 px of its frame's %5")
        .arg(drawn->title)
        .arg(ink)
        .arg(whole)
        .arg(drawn->titleArea.width())
        .arg(drawn->frame.width());
}

bool UnderWindowManager()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    return !Property(c, root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).isEmpty();
}

} // namespace qv::test
