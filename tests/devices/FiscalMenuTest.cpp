/*
 * Triggers the X and Z report actions of the main window and follows them through the hook
 * supplied by DevicesModule to the command files the fake driver takes. The DriverB setting
 * decides whether the actions are offered, so each test applies a mode before it uses them.
 * Waiting runs on the fake clock, whose sleep hook polls the driver. Prompts and wait captions are
 * recorded, which lets the tests check what the user would see.
 */
#include "devices/DevicesModule.h"
#include "devices/TSboxDevice.h"
#include "shell/core/MainWindowSettings.h"
#include "shell/ui/TGroupBar.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/support/FakeFiscalDevices.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The main window of a workstation with the signature device (mode 2), the
// device's driver answering in the home's exchange folder while the program
// waits on the fake clock.
class FiscalMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.setOnSleep([this](int ms) { driver.poll(ms); });
        ProgramServices services;
        module.installServices(services);
        window = std::make_unique<TfrMain>(registry);
        // The window gets just the fiscal report hook from the module's services; the other three
        // stay empty.
        window->setHooks({{}, {}, {}, services.fiscalReport});
    }
    void applyMode(int driverB)
    {
        TfrMainSettings s;
        s.CompanyName = QStringLiteral("Εταιρεία Δοκιμών Α.Ε.");
        s.DriverB = driverB;
        window->applySettings(s);
    }
    QAction* action(const char* name) { return window->action(QLatin1String(name)); }
    // Returns the first line of every file taken since the start of the test, so later checks skip
    // the earlier ones with mid() or count the total.
    QStringList commandsTaken() const
    {
        QStringList commands;
        for (const auto& t : driver.taken())
            commands << t.lines.value(0);
        return commands;
    }

    // Members are destroyed in reverse order, so the window goes before the registry it was built
    // with, and the test home, declared first, goes last.
    TestHome home;
    RecordingUserPrompt prompt;
    RecordingWaitIndicator wait;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(23, 50))};
    TSboxDevice device; // only for its folder
    FakeSignatureDriver driver{device.folder()};
    DevicesModule module;
    WindowRegistry registry;
    std::unique_ptr<TfrMain> window;
};

TEST_F(FiscalMenuTest, TheXAndZReportsAreOfferedOnlyWithTheSignatureDevice)
{
    for (int mode : {0, 1, 3, 7}) {
        applyMode(mode);
        EXPECT_FALSE(action("ekdosiX")->isVisible()) << mode;
        EXPECT_FALSE(action("ekdosiZ")->isEnabled()) << mode;
    }
    applyMode(2);
    QMenu* menu = window->menuBar()->findChild<QMenu*>(QStringLiteral("sboxChk"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuAction()->isVisible());
    EXPECT_EQ(menu->actions(), (QList<QAction*>{action("ekdosiX"), action("ekdosiZ")}));
    for (const char* name : {"ekdosiX", "ekdosiZ"}) {
        EXPECT_TRUE(action(name)->isVisible()) << name;
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    }
    // The picture of docs/: the window with the fiscal menu open.
    if (!qEnvironmentVariableIsEmpty("QV_SCREENSHOTS")) {
        // The window is shown only for the picture; the other checks work on a window that was
        // never shown.
        window->show();
        const QRect title = window->menuBar()->actionGeometry(menu->menuAction());
        menu->popup(window->menuBar()->mapToGlobal(title.bottomLeft()));
        test::SaveScreenshotWithOver(window.get(), menu, QStringLiteral("fiscal-menu"));
        menu->hide();
    }
    // The side bar's settings group offers them as well.
    TGroupBarGroup* settings = window->groupBar()->findChild<TGroupBarGroup*>(QStringLiteral("RzGroup3"));
    ASSERT_NE(settings, nullptr);
    int shown = 0;
    // isHidden() is asked because the window may not be on screen, where isVisible() would be
    // false for every item. Exactly one item may carry the Z action.
    for (TGroupBarItem* item : settings->items())
        if (item->defaultAction() == action("ekdosiZ") && !item->isHidden())
            ++shown;
    EXPECT_EQ(shown, 1);
}

TEST_F(FiscalMenuTest, TheReportsAskForTheStatusFirstAndShowNothing)
{
    applyMode(2);
    action("ekdosiX")->trigger();
    EXPECT_EQ(commandsTaken(), (QStringList{QStringLiteral("COMMAND=?"), QStringLiteral("COMMAND=X")}));
    action("ekdosiZ")->trigger();
    // The first two commands belong to the X report, so the Z report's pair starts at index 2 and
    // its second file is taken()[3].
    EXPECT_EQ(commandsTaken().mid(2), (QStringList{QStringLiteral("COMMAND=?"), QStringLiteral("COMMAND=Z")}));
    EXPECT_EQ(driver.taken()[3].lines.value(1),
              QStringLiteral("RESULTFILE=") + home.file(QStringLiteral("devices/SBOX/EXEC/result.txt")));
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(wait.shown(), (QStringList{QStringLiteral("Έκδοση Χ"), QStringLiteral("Έκδοση Ζ")}));
    EXPECT_FALSE(wait.visible());

    // Not ready for it: the status answer is for another command; nothing is sent or shown.
    driver.scriptAnswer({QStringLiteral("ReturnCode = 0"), QStringLiteral("Command = I")});
    action("ekdosiZ")->trigger();
    // Four commands came from the two reports and the fifth is this status query; no Z command
    // follows it.
    EXPECT_EQ(commandsTaken().size(), 5);
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST_F(FiscalMenuTest, ADeviceThatDoesNotAnswerReachesTheErrorBoxAtTheLimit)
{
    applyMode(2);
    driver.setMode(FakeDeviceDriver::Mode::Silent);
    const qint64 before = clock.slept();
    action("ekdosiZ")->trigger();
    // The limit is used up once, by the status query. The report command is not sent after it, as
    // the single command below shows.
    EXPECT_EQ(clock.slept() - before, TSboxDevice::kLimitMs);
    // The time-out is reported with the text of return code 14, although no answer was received.
    EXPECT_EQ(prompt.texts(), QStringList{TSboxDevice::TimedOut.arg(TSboxDevice::ReturnCodeText(14))});
    EXPECT_FALSE(wait.visible());
    EXPECT_EQ(commandsTaken(), QStringList{QStringLiteral("COMMAND=?")});
}

} // namespace
} // namespace qv::test
