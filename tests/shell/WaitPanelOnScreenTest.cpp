// The wait panel on a laptop's screen, over windows small and large, near
// its edges and dragged partly off it: always within the screen, inside the
// window it stands on where it fits, its text whole.
#include "shell/core/MainWindowSettings.h"
#include "shell/ui/TGroupBar.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/shell/WaitPanelFixture.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class WaitPanelOnScreen : public test::WaitPanelTest {};

// Where the user sees the window: its frame at that place and size.
void PutFrame(QWidget& window, const QRect& frame)
{
    window.resize(frame.size().shrunkBy(window.windowHandle()->frameMargins()));
    window.move(frame.topLeft());
    QApplication::processEvents();
}

// Every line of the panel's text within its height.
bool TextReadsWhole(const TWaitForm& panel)
{
    const auto* label = panel.findChild<QLabel*>(QStringLiteral("lbMessage"));
    return label && label->heightForWidth(label->width()) <= label->height();
}

QString Described(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// A window worked in (modal, as the editor or a submission window) taken
// over a laptop's screen while the panel stands on it: the panel goes with
// it and stays within the screen, inside the window where it fits there (as
// wide as a window narrower than its own width), and its text reads whole,
// that of a stop too. Before, it stayed 547 pixels wide and centred on the
// window: past the screen's edge, over what lay beside a small window.
TEST_F(WaitPanelOnScreen, KeepsWithinTheScreenAndWithinItsWindowWhereItFits)
{
    QScreen* laptop = test::LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    const QRect area = laptop->availableGeometry();
    const int w = area.width();
    const int h = area.height();
    const int own = TWaitForm::PanelWidth;
    const int least = TWaitForm::LeastWidth;
    // The window's frame, from the screen's top left corner; whether the
    // panel is inside it; the panel's width.
    const struct {
        const char* what;
        QRect window;
        bool insideWindow;
        int width;
    } cases[] = {
        {"small, at the left edge", {0, 280, 300, 200}, true, 300},
        {"small, at the right edge", {w - 300, 280, 300, 200}, true, 300},
        {"small, at the top edge", {530, 0, 300, 200}, true, 300},
        {"small, at the bottom edge", {530, h - 200, 300, 200}, true, 300},
        {"small, in the bottom right corner", {w - 300, h - 200, 300, 200}, true, 300},
        {"narrower than the panel, in the middle", {480, 280, 420, 260}, true, 420},
        {"narrower than the least width, at the right edge", {w - 180, 300, 180, 150}, false, least},
        {"half off the left edge", {-300, 200, 600, 400}, true, 300},
        {"half off the right edge", {w - 300, 200, 600, 400}, true, 300},
        {"half off the top edge", {400, -200, 600, 400}, true, 547},
        {"half off the bottom edge", {400, h - 200, 600, 400}, true, 547},
        {"large, half off the right edge", {w - 500, 100, 1000, 600}, true, 500},
        {"large, half off the bottom left corner", {-500, h - 300, 1000, 600}, true, 500},
        {"the whole screen", {0, 0, w, h}, true, own},
    };

    QDialog window;
    window.setWindowModality(Qt::ApplicationModal);
    window.setScreen(laptop);
    window.setGeometry(QRect(area.topLeft() + QPoint(100, 100), QSize(700, 500)));
    window.show();
    QApplication::processEvents();
    ShowWaitMessage(QStringLiteral("Γίνεται αποστολή στο myDATA"));
    ASSERT_EQ(TWaitForm::current()->standsOn(), &window);
    const QString stopMessage = QStringLiteral("Η βάση δεδομένων είναι απασχολημένη από άλλο πρόγραμμα.\r\n"
                                               "Με «Διακοπή» η εργασία σταματά και ό,τι δεν έγινε μένει ως ήταν.");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The user takes the window there with the panel on it.
        PutFrame(window, c.window.translated(area.topLeft()));
        const QRect frame = window.frameGeometry();
        for (const bool stoppable : {false, true}) {
            SCOPED_TRACE(stoppable ? "with a stop" : "without a stop");
            if (stoppable)
                ShowStoppableWaitMessage(stopMessage, [] {});
            else
                ShowWaitMessage(QStringLiteral("Γίνεται αποστολή στο myDATA"));
            QApplication::processEvents();
            const TWaitForm* panel = TWaitForm::current();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->isVisible());
            const QRect shown = panel->frameGeometry();
            SCOPED_TRACE(("window " + Described(frame) + ", panel " + Described(shown)).toStdString());
            EXPECT_TRUE(area.contains(shown));
            EXPECT_EQ(frame.contains(shown), c.insideWindow);
            EXPECT_TRUE(frame.intersects(shown));
            EXPECT_EQ(shown.width(), c.width);
            EXPECT_GE(shown.height(), TWaitForm::PanelHeight);
            EXPECT_TRUE(TextReadsWhole(*panel));
            if (!stoppable && c.width == own) {
                EXPECT_EQ(shown.height(), TWaitForm::PanelHeight);
            }
        }
    }
}

// On a window narrower than it, beside the main window's side bar, the panel
// stands within that window and leaves the side bar to be read (the picture
// of docs/wait-panel-small-window.png: a small test window).
TEST_F(WaitPanelOnScreen, OnAWindowNarrowerThanItTheSideBarBesideItStaysInSight)
{
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    QScreen* laptop = test::LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    const QRect area = laptop->availableGeometry();
    WindowRegistry registry;
    TfrMain main(registry);
    TfrMainSettings settings;
    settings.CompanyName = QStringLiteral("Ηλεκτρονικά Αθηνών Α.Ε.");
    main.setScreen(laptop);
    main.applySettings(settings);
    main.setWindowState(Qt::WindowNoState);
    main.setGeometry(QRect(area.topLeft() + QPoint(40, 40), QSize(1000, 620)));
    main.show();
    QApplication::processEvents();
    TWaitForm::setAnchor(&main);

    const TGroupBar* sideBar = main.groupBar();
    const QRect sideBarShown(sideBar->mapToGlobal(QPoint()), sideBar->size());
    QDialog small(&main);
    small.setWindowTitle(QStringLiteral("Μικρό παράθυρο"));
    auto* caption = new QLabel(QStringLiteral("Ένα παράθυρο 380 × 220, στενότερο από το πλαίσιο αναμονής"));
    caption->setWordWrap(true);
    auto* layout = new QVBoxLayout(&small);
    layout->addWidget(caption);
    layout->addStretch(1);
    small.setWindowModality(Qt::ApplicationModal);
    small.setGeometry(QRect(QPoint(sideBarShown.right() + 20, sideBarShown.top() + 60), QSize(380, 220)));
    small.show();
    QApplication::processEvents();
    ShowWaitMessage(QStringLiteral("Αναζήτηση στοιχείων στο μητρώο της ΑΑΔΕ"));
    QApplication::processEvents();
    const TWaitForm* panel = TWaitForm::current();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->standsOn(), &small);
    EXPECT_TRUE(small.frameGeometry().contains(panel->frameGeometry()));
    EXPECT_FALSE(panel->frameGeometry().intersects(sideBarShown));
    EXPECT_TRUE(TextReadsWhole(*panel));
    test::SaveScreenshotWithOver(&main, {&small, TWaitForm::current()}, QStringLiteral("wait-panel-small-window"));
}
