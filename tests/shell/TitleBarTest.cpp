// The title a window system draws and the font it draws it in.
#include "shell/ui/TitleBar.h"
#include "tests/support/TestHome.h"

#include <QDialog>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The active window's title font of an openbox settings file, as the window
// manager reads it; nothing where the file names none.
TEST(TitleBar, TheTitleFontIsReadFromTheWindowManagersSettings)
{
    // The second row puts a menu font first and writes "activewindow" in small letters: the reader
    // must pass over other places and ignore case.
    struct Case {
        const char* name;
        const char* theme;
        const char* family; // none: no font read
        double points;
        bool bold;
        bool italic;
    } cases[] = {
        {"bold", R"(<font place="ActiveWindow"><name>DejaVu Sans</name><size>10</size><weight>bold</weight></font>)",
         "DejaVu Sans", 10, true, false},
        {"normal and italic, after another place's",
         R"(<font place="MenuItem"><name>Other</name><size>7</size></font>)"
         R"(<font place="activewindow"><name>sans</name><size>8.5</size><weight>normal</weight><slant>italic</slant></font>)",
         "sans", 8.5, false, true},
        {"no active window's font", R"(<font place="InactiveWindow"><name>sans</name></font>)", nullptr, 0, false, false},
        {"a font outside the theme", "", nullptr, 0, false, false},
    };
    TestHome home;
    for (const Case& c : cases) {
        // An empty theme is the sign for the last row: the font is then placed after the closing
        // theme tag, where it must not be picked up although its place is ActiveWindow.
        const QString text = QStringLiteral("<?xml version=\"1.0\"?><openbox_config "
                                            "xmlns=\"http://openbox.org/3.4/rc\"><theme>%1</theme>%2</openbox_config>")
                                 .arg(QString::fromUtf8(c.theme),
                                      *c.theme ? QString()
                                               : QStringLiteral("<font place=\"ActiveWindow\"><name>x</name></font>"));
        home.write(QStringLiteral("rc.xml"), text);
        const std::optional<QFont> font = OpenboxTitleFont(home.path() + QStringLiteral("/rc.xml"));
        // A row without a family expects no font, and the checks below would read an empty
        // optional.
        if (!c.family) {
            EXPECT_FALSE(font) << c.name;
            continue;
        }
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->families().value(0), QLatin1String(c.family)) << c.name;
        // Read as a fraction, since the 8.5 of the second row would be lost in a whole point size.
        EXPECT_DOUBLE_EQ(font->pointSizeF(), c.points) << c.name;
        EXPECT_EQ(font->bold(), c.bold) << c.name;
        EXPECT_EQ(font->italic(), c.italic) << c.name;
    }
    // This file was never written: a missing file gives no font, like a file that names none.
    EXPECT_FALSE(OpenboxTitleFont(home.path() + QStringLiteral("/none.xml")));
}

// The program's name follows a title as the window system shows it, once.
TEST(TitleBar, TheProgramsNameFollowsTheTitleShown)
{
    // The display name is shared by the whole application, so it is kept here and put back at the
    // end for the tests that follow.
    const QString name = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Κορβαντέλα"));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Έλεγχος"));
    EXPECT_EQ(TitleAsShown(&dialog), QStringLiteral("Έλεγχος — Κορβαντέλα"));
    dialog.setWindowTitle(QStringLiteral("Σχετικά με την Κορβαντέλα"));
    // This title already ends in the program's name, so nothing is added.
    EXPECT_EQ(TitleAsShown(&dialog), QStringLiteral("Σχετικά με την Κορβαντέλα"));
    dialog.setWindowTitle(QStringLiteral("Παράμετροι[*]"));
    // Qt shows the [*] mark as an asterisk only while the window is modified, so the name has to
    // be added to the title after that replacement.
    dialog.setWindowModified(true);
    EXPECT_EQ(TitleAsShown(&dialog), QStringLiteral("Παράμετροι* — Κορβαντέλα"));
    QGuiApplication::setApplicationDisplayName(name);
}

} // namespace
} // namespace qv::test
