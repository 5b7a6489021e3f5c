/*
 * Predicts what a window's title bar will show, text and font, so that its width can be measured
 * before or without the window system's help. The font is sought from the most exact source to the
 * least: TitleBarFont asks the X11 window manager, whose settings file OpenboxTitleFont parses,
 * then Qt's platform fonts, then derives one from the application's font. A step that finds
 * nothing returns nullopt, which sends the search on to the next. Only the window manager's answer
 * is kept between calls.
 */
#include "shell/ui/TitleBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>
#include <QXmlStreamReader>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace qv {

QString TitleAsShown(const QWidget* window)
{
    // windowTitle() still holds the raw "[*]" marker, so it is resolved here: an asterisk for a
    // modified window, nothing otherwise.
    QString title = window->windowTitle();
    title.replace(QLatin1String("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
    // A display name of its own (not the application's name it defaults to)
    // follows every title that does not end with it already.
    const QString name = QGuiApplication::applicationDisplayName();
    if (!name.isEmpty() && name != QCoreApplication::applicationName() && !title.endsWith(name))
        title += (title.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + name;
    return title;
}

std::optional<QFont> OpenboxTitleFont(const QString& settingsFile)
{
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Malformed XML also ends the loop, since atEnd() turns true on a parse error; the result is
    // then nullopt.
    QXmlStreamReader xml(&file);
    bool inTheme = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("theme"))
            inTheme = true;
        else if (xml.isEndElement() && xml.name() == QLatin1String("theme"))
            inTheme = false;
        // The theme flag keeps out font elements elsewhere in the file. The first ActiveWindow
        // font inside a theme decides the result, and later ones are not read.
        if (!inTheme || !xml.isStartElement() || xml.name() != QLatin1String("font")
            || xml.attributes().value(QLatin1String("place")).compare(QLatin1String("ActiveWindow"), Qt::CaseInsensitive) != 0)
            continue;
        QFont font;
        bool named = false;
        // readElementText() consumes each child up to its end tag, so the loop steps through the
        // font's direct children and stops at its own end tag.
        while (xml.readNextStartElement()) {
            const QString tag = xml.name().toString();
            const QString value = xml.readElementText().trimmed();
            if (tag == QLatin1String("name") && !value.isEmpty()) {
                font.setFamilies({value});
                named = true;
            } else if (tag == QLatin1String("size") && value.toDouble() > 0) {
                // Text that is not a number converts to 0 and fails the test above, leaving the
                // default size.
                font.setPointSizeF(value.toDouble());
            } else if (tag == QLatin1String("weight")) {
                font.setBold(value.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0);
            } else if (tag == QLatin1String("slant")) {
                font.setItalic(value.compare(QLatin1String("normal"), Qt::CaseInsensitive) != 0);
            }
        }
        // Size, weight or slant without a family name is not enough to count as a font.
        if (named)
            return font;
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// Reads a property of the given window, not only of the root. The result is empty when the name is
// not interned on the server, the property is not set or the request fails. Both replies are
// allocated by xcb and must be freed here.
QByteArray RootProperty(xcb_connection_t* c, xcb_window_t window, const char* name, xcb_atom_t type)
{
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
    QByteArray value;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, type, 0, 1024), nullptr);
        if (reply && reply->type != XCB_ATOM_NONE)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply) * (reply->format / 8));
        free(reply);
    }
    free(atom);
    return value;
}

// The running window manager's title font, where its settings say it: on
// X11, the window manager named by the screen's _NET_SUPPORTING_WM_CHECK;
// openbox names the settings file it read on the screen (_OB_CONFIG_FILE),
// else it read the user's or the system's (the XDG folders').
std::optional<QFont> WindowManagersTitleFont()
{
    // Null on platforms other than X11, which ends the search for a window manager.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* utf8 = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "UTF8_STRING"), nullptr);
    const xcb_atom_t utf8Type = utf8 ? utf8->atom : xcb_atom_t(XCB_ATOM_STRING);
    free(utf8);
    const QByteArray check = RootProperty(c, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    // A window id takes four bytes; anything shorter cannot be copied into manager below.
    if (check.size() < 4)
        return std::nullopt;
    xcb_window_t manager = 0;
    memcpy(&manager, check.constData(), sizeof manager);
    if (RootProperty(c, manager, "_NET_WM_NAME", utf8Type) != "Openbox")
        return std::nullopt;
    // Candidates in order of precedence: the file openbox names, the user's, then the system
    // folders as listed.
    QStringList files;
    if (const QByteArray named = RootProperty(c, root, "_OB_CONFIG_FILE", utf8Type); !named.isEmpty())
        files << QString::fromUtf8(named);
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    files << home + QStringLiteral("/openbox/rc.xml");
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(QLatin1Char(':')))
        files << dir + QStringLiteral("/openbox/rc.xml");
    // The first file that exists is final: if it yields no font, the later ones are not tried.
    for (const QString& file : files)
        if (QFile::exists(file))
            return OpenboxTitleFont(file);
    return std::nullopt;
}

} // namespace

QFont TitleBarFont()
{
    // Initialised by the first call, which must come after the application object exists;
    // otherwise "nothing found" is kept for the whole run.
    static const std::optional<QFont> managers = WindowManagersTitleFont();
    if (managers)
        return *managers;
    // A title font equal to the general font means the platform has none of its own.
    const QFont platform = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (platform != QFontDatabase::systemFont(QFontDatabase::GeneralFont))
        return platform;
    QFont font = QApplication::font();
    font.setBold(true);
    // A 10 point application font gives a 12 point title.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return font;
}

} // namespace qv
