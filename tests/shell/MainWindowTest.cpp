/*
 * Drives the real main window, its settings and its quit notice to the mail sender, and checks
 * what appears on screen, in files and on a socket. The fixture registers fake work windows in the
 * registry the main window uses, so triggering an action runs the true opening path and ends in a
 * form that records its request. The fakes, the hooks and the recording mail sender append to one
 * shared list, which lets a test compare the order of steps across objects. Settings reach the
 * window through applySettings, and deferred deletions are flushed where a test goes on to count
 * windows. The placement tests act out a restart by closing the window and building another over
 * the same home.
 */
#include "shell/core/MailSenderNotifier.h"
#include "shell/core/MainWindowSettings.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/WorkstationRole.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/TGroupBar.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowPlacement.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWindow>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QQueue>
#include <QScreen>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A work window that says what it was asked to be and when it closes.
class FakeWorkWindow : public TChildBaseForm {
public:
    // The request is copied into the form, so a test can still read its tag, argument and class
    // name after the opening call has returned. The log is borrowed: it has to outlive the form,
    // because closeEvent writes through the pointer.
    FakeWorkWindow(const WorkWindowRequest& request, QStringList* log) : request(request), m_log(log)
    {
        // The class name serves as the title, so the window menu test can recognise its entries,
        // as in "&1 TfrInvoices".
        setWindowTitle(request.className);
    }
    WorkWindowRequest request;
    // Set by a test to play a form whose user declines to close. The refusal leaves no entry in
    // the log, so an empty log proves that nothing was closed.
    bool refuseClose = false;

protected:
    // The log line is written just when the close is accepted. The list therefore counts closes
    // that went through, not attempts, whether the frame, the form itself or the main window asked
    // for them.
    void closeEvent(QCloseEvent* event) override
    {
        if (refuseClose) {
            event->ignore();
            return;
        }
        m_log->append(QStringLiteral("closed ") + request.className);
        event->accept();
    }

private:
    QStringList* m_log;
};

// Writes to the same list as the work windows and the hooks, so the quit notice can be placed
// before or after the backup in one comparison. The list is borrowed and has to outlive the
// object.
class RecordingMailSender : public MailSenderNotifier {
public:
    explicit RecordingMailSender(QStringList* log) : m_log(log) {}
    void postQuit() override { m_log->append(QStringLiteral("mail sender quit")); }

private:
    QStringList* m_log;
};

// Two rounds: a frame is freed after the work window it held.
// What the event loop would do next: queued calls, then deferred deletions.
void flushDeletes()
{
    // Deferred deletions are named explicitly because a plain sendPostedEvents, called outside an
    // event loop, may leave them queued. Handling one event can post another, such as a frame's
    // deletion after its form's, and the next round picks that up.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The least a test needs to get past applySettings quietly: with no company name the main window
// raises a message and opens the company window where it is registered. Tests add the fields they
// are about to this copy.
TfrMainSettings companySettings()
{
    TfrMainSettings s;
    s.CompanyName = QStringLiteral("Εταιρεία Δοκιμών Α.Ε.");
    return s;
}

} // namespace

// The order of the members matters. They are destroyed in reverse, so the window goes first, while
// the registry it refers to and the log its forms write to still exist. The home and the prompt
// are likewise in place before the window is built.
class MainWindowTest : public ::testing::Test {
protected:
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    WindowRegistry registry;
    QStringList log;
    // Held by pointer so that a test can destroy the window and build another, as a restart of the
    // program would, while the home, the registry and the log carry on.
    std::unique_ptr<TfrMain> window = std::make_unique<TfrMain>(registry);

    // The factory runs at each opening and returns a new form that logs to the fixture's list. It
    // captures the fixture, so it must not be called after the test has ended. It may be
    // registered after the window exists, and the actions follow.
    void registerFake(const QString& className)
    {
        registry.registerWorkWindow(className, [this](const WorkWindowRequest& r) { return new FakeWorkWindow(r, &log); });
    }
    // EXPECT records a missing name but does not stop the test, so null can be returned. A caller
    // that goes through a table of names asserts the pointer before using it.
    QAction* action(const char* name)
    {
        QAction* a = window->action(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Lists the fakes of the fixture's own window in the order workWindows gives them, which the
    // tests that index the result rely on. An empty class name takes in every fake, and forms of
    // other types are passed over. Windows of a second TfrMain are not seen here.
    QList<FakeWorkWindow*> open(const QString& className = {})
    {
        QList<FakeWorkWindow*> list;
        for (TChildBaseForm* f : window->workWindows())
            if (auto* fake = dynamic_cast<FakeWorkWindow*>(f); fake && (className.isEmpty() || fake->request.className == className))
                list << fake;
        return list;
    }
    TGroupBarGroup* group(const char* name) { return window->groupBar()->findChild<TGroupBarGroup*>(QLatin1String(name)); }
    QMenu* fiscalMenu() { return window->menuBar()->findChild<QMenu*>(QStringLiteral("sboxChk")); }
};

// Holds the rule for when an action can be chosen: what it opens must be registered and the action
// must be visible. The table is checked first against an empty registry, then registrations and
// visibility are added step by step to the same window, so the order of the steps is part of the
// test.
TEST_F(MainWindowTest, EveryActionHasItsCaptionAndShortcutAndWaitsForItsWindow)
{
    // The name is the action's object name, by which the fixture finds it. Captions alone would
    // not tell the rows apart, since showInvoices and showDctrInvoices both read "Παραστατικά".
    struct Case {
        const char* name;
        const char* caption;
        const char* shortcut;
    } cases[] = {
        {"showInvoices", "Παραστατικά", ""},
        {"aNewInvoice", "Νέο παραστατικό", ""},
        {"showDctrInvoices", "Παραστατικά", ""},
        {"showCustomer", "Συν/σόμενοι", ""},
        {"showMtrl", "Αρχείο ειδών", ""},
        {"showCompany", "Στοιχεία Εταιρείας", ""},
        {"showParams", "Ρυθμίσεις", ""},
        {"showMtrlUnits", "Μονάδες Μέτρησης", ""},
        {"showPayment", "Τρόποι Πληρωμής", ""},
        {"aShowShipKinds", "Σκοποί Διακίνησης", ""},
        {"aShowExpns", "Επιβαρύνσεις", ""},
        {"aShowVatCategs", "Κατηγορίες Φ.Π.Α.", ""},
        {"aShowVatExemptionsList", "Κατηγορίες Εξαίρεσης ΦΠΑ", ""},
        {"aShowCarriers", "Μεταφορείς", ""},
        {"ShowSeriesList", "Σειρές παραστατικών", ""},
        {"aShowTransDaToInvoice", "Μετασχηματισμός Δ.Αποστ. Σε Τιμολόγιο", ""},
        {"aShowTakings", "Εισπράξεις πελατων", ""},
        {"aShowDebitList", "Πληρωμές προμηθευτών", ""},
        {"aShowGetMydataDocs", "Αγορές Mydata", ""},
        {"aShowRecalcInvoices", "Επανυπολογισμός myDATA", ""},
        {"aShowProvidersList", "Πάροχοι Ηλεκτρονικής Τιμολόγησης", ""},
        {"aShowPOSProviders", "Πάροχοι Πληρωμών", ""},
        {"aShowPOSTerminals", "Τερματικά POS", ""},
        {"aShowPOSPayments", "Εισπράξεις μέσω POS", ""},
        {"aPrintCustSales", "Πωλήσεις κατά πελάτη", ""},
        {"aPrintCustVatAnal", "Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ", ""},
        {"aPrintMtrlSales", "Πωλήσεις κατά είδος", ""},
        {"aPrintMtrlSalesAn", "Πωλήσεις κατά είδος-αξία", ""},
        {"aSalesMtrlPerCustm", "Ανάλυση ειδών ανά πελάτη", ""},
        {"aSalesCustmPerMtrl", "Ανάλυση πελατών ανά είδος", ""},
        {"aShowMtrlMoves", "Καρτέλα είδους", ""},
        {"aShowSalesPurch", "Πρόβλεψη ΦΠΑ", ""},
        {"aPrintCustmMoves", "Καρτέλα πελάτη", ""},
        {"aPrintCustmMoves1", "Καρτέλα προμηθευτή", ""},
        {"aShowCarRental", "Ενοικιάση αυτοκινήτων", ""},
        {"aShowParking", "Πάρκινγκ", ""},
        {"aShowCarWash", "Πλυντήριο αυτοκινήτων", ""},
        {"aShowParkingAndCarWash", "Πάρκινγκ - Πλυντήριο αυτοκινήτων", ""},
        {"aShowCarRepair", "Συνεργεία αυτοκινήτων", ""},
        {"aShowMyDataSubmit", "Αποστολή στο MyData", ""},
        {"aShowParoxosSubmit", "Αποστολή σε Πάροχο Ηλ.Τιμολ.", ""},
        {"showExpEsEx", "Εξαγωγή προς Έσοδα-Έξοδα", "Ctrl+Alt+X"},
        {"aShowSendEmailSettings", "Ρυθμίσεις Email", ""},
        {"showBackupDB", "Αντίγραφο Ασφαλείας", ""},
        {"showRestoreDB", "Επαναφορά Βάσης", ""},
        {"aShowEnableAutoBck", "Ενεργοποιήση Αυτόματου Backup", ""},
        {"showExecSql", "Execute Sql", "Ctrl+Alt+Q"},
        {"ShowZeroSeriesYear", "Μηδενισμός Σειρών", ""},
        {"aAddNewPrintForm", "Εισαγωγή Φόρμας Εκτύπωσης", ""},
        {"aShowSetStyle", "Εμφάνιση", ""},
        {"showAbout", "Σχετικά με την Κορβαντέλα", ""},
        {"aSetSeriesSr", "Αρχικοποίηση Σειρών", ""},
        {"aAddSeriesDeliveryNote", "Ενημέρωση Στοιχείων Διακίνησης", ""},
        {"aShowBagTaxImport", "Εισαγωγή Περιβαλλοντικού Τέλους", ""},
        {"aShowAcmdnTaxImport", "Εισαγωγή Φόρου Διαμονής", ""},
        {"showAddCreditVatMtrl", "Εισαγωγή Ειδών Πιστωτικού ΦΠΑ", ""},
        {"ekdosiX", "Έκδοση Χ", ""},
        {"ekdosiZ", "Έκδοση Ζ", ""},
        {"aExit", "Έξοδος", ""},
    };
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Κορβαντέλα"));
    for (const Case& c : cases) {
        QAction* a = action(c.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        // An empty string gives an empty key sequence, so the rows with "" assert that the action
        // has no shortcut, rather than skipping the check.
        EXPECT_EQ(a->shortcut(), QKeySequence(QLatin1String(c.shortcut))) << c.name;
        // Nothing is registered yet: only leaving the program works.
        EXPECT_EQ(a->isEnabled(), QByteArray(c.name) == "aExit") << c.name;
    }

    // Registering a window enables what opens it, also after the window exists.
    registerFake(QStringLiteral("TfrInvoices"));
    // A dialog enables its action just as a work window does. The function is empty because this
    // test looks at the enabled state and does not trigger the action.
    registry.registerDialog(QStringLiteral("TfrBackupDB"), [](QWidget*) {});
    // One class can stand behind several actions: this single registration enables both
    // aShowCarRental and aShowCarRepair.
    registerFake(QStringLiteral("TAllVehiclesForm"));
    for (const char* name : {"showInvoices", "showBackupDB", "aShowCarRental", "aShowCarRepair"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    // A hidden action cannot be chosen; it becomes usable when shown.
    EXPECT_FALSE(action("showDctrInvoices")->isEnabled());
    // TfrInvoices is registered by now, so being hidden is the one condition that still held the
    // action back.
    action("showDctrInvoices")->setVisible(true);
    EXPECT_TRUE(action("showDctrInvoices")->isEnabled());
    EXPECT_FALSE(action("showCustomer")->isEnabled());

    // The movement purposes are kept from the tools menu once their window is there.
    EXPECT_TRUE(action("aShowShipKinds")->isVisible());
    registerFake(QStringLiteral("TfrShipKinds"));
    EXPECT_TRUE(action("aShowShipKinds")->isEnabled());
    // The fiscal reports wait for the signature device's mode and for a device.
    for (const char* name : {"ekdosiX", "ekdosiZ"}) {
        EXPECT_FALSE(action(name)->isEnabled()) << name;
        EXPECT_FALSE(action(name)->isVisible()) << name;
    }
}

TEST_F(MainWindowTest, TheSideBarGroupsHoldTheirEntriesAndFoldAway)
{
    struct Case {
        const char* group;
        const char* caption;
        QStringList actions;
    } cases[] = {
        {"RzGroup1", "Γενικά",
         {"showInvoices", "showCustomer", "aShowTakings", "aShowPOSPayments", "aShowDebitList", "showMtrl"}},
        {"RzGroup2", "My Data", {"aShowMyDataSubmit", "aShowGetMydataDocs"}},
        {"RzGroup4", "ΠΡΟΒΛΕΨΗ ΦΠΑ", {"aShowSalesPurch"}},
        {"rzgePelates", "Ψηφ. Πελατολόγιο",
         {"aShowCarRental", "aShowParking", "aShowCarWash", "aShowParkingAndCarWash", "aShowCarRepair"}},
        {"RzGroup3", "ΡυΘμίσεις", {"showParams", "ekdosiX", "ekdosiZ", "aExit"}},
    };
    // Asserted, not just expected, because the loop below indexes the groups up to 4. Order is
    // checked along with content, both of the groups and of the entries within them.
    ASSERT_EQ(window->groupBar()->groups().size(), 5);
    for (int i = 0; i < 5; ++i) {
        TGroupBarGroup* g = window->groupBar()->groups()[i];
        EXPECT_EQ(g->objectName(), QLatin1String(cases[i].group));
        EXPECT_EQ(g->caption(), QString::fromUtf8(cases[i].caption));
        QStringList names;
        // Entries are compared through the action behind them, which shows that an entry shares
        // the menu's action and is not a lookalike with the same caption.
        for (TGroupBarItem* item : g->items())
            names << item->defaultAction()->objectName();
        EXPECT_EQ(names, cases[i].actions) << cases[i].group;
    }
    // The hidden fiscal reports leave no entry on screen.
    EXPECT_TRUE(group("RzGroup3")->items()[1]->isHidden());
    // Index 1 is ekdosiX and index 3 is aExit in the table's last row. Checking both shows that
    // hiding one entry leaves its neighbours in the group on screen.
    EXPECT_FALSE(group("RzGroup3")->items()[3]->isHidden());

    TGroupBarGroup* general = group("RzGroup1");
    // The search stops at direct children so that it finds the group's own button and not one
    // nested deeper among its contents. Clicking it takes the user's path to folding, while
    // setCollapsed below takes the program's.
    general->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)->click();
    EXPECT_TRUE(general->isCollapsed());
    general->setCollapsed(false);
    EXPECT_FALSE(general->isCollapsed());
}

// Covers three rules for a repeated click. Invoices open again each time, the transformation is
// one window for its class, and the client register is one window for each service tag. Where a
// window is reused, the click also has to bring it to the front.
TEST_F(MainWindowTest, EachClickOpensANewWindowExceptTheTransformationAndTheClientRegister)
{
    for (const char* cls : {"TfrInvoices", "TfrDaToInvoice", "TAllVehiclesForm"})
        registerFake(QLatin1String(cls));
    TfrMainSettings s = companySettings();
    // Both the password and the services are set here, because without the password a click on a
    // client register action ends in a message and opens nothing.
    s.ClientRegisterPasswordSet = true;
    s.ClientRegisterServices = {10, 20};
    window->applySettings(s);

    action("showInvoices")->trigger();
    action("showInvoices")->trigger();
    EXPECT_EQ(open(QStringLiteral("TfrInvoices")).size(), 2);

    action("aShowTransDaToInvoice")->trigger();
    // value(0) gives null for an empty list where first() would assert, so a failure to open shows
    // up in the comparisons below and not as a crash here.
    FakeWorkWindow* transformation = open(QStringLiteral("TfrDaToInvoice")).value(0);
    action("showInvoices")->trigger();
    action("aShowTransDaToInvoice")->trigger();
    EXPECT_EQ(open(QStringLiteral("TfrDaToInvoice")).size(), 1);
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), transformation);

    action("aShowCarRental")->trigger();
    action("aShowParking")->trigger();
    // The third click repeats the first one's tag, 10, after tag 20 has opened. Two windows of the
    // same class must remain, with the earlier one active again.
    action("aShowCarRental")->trigger();
    const QList<FakeWorkWindow*> vehicles = open(QStringLiteral("TAllVehiclesForm"));
    ASSERT_EQ(vehicles.size(), 2);
    EXPECT_EQ(vehicles[0]->request.tag, 10);
    EXPECT_EQ(vehicles[1]->request.tag, 20);
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), vehicles[0]);

    // Once closed (by its frame or by itself), the next click opens a new one.
    transformation->parentWidget()->close();
    // The closed form and its frame are freed through posted events. Flushing them here makes this
    // the plain case, in which the old window is gone before the next click.
    flushDeletes();
    action("aShowTransDaToInvoice")->trigger();
    ASSERT_EQ(open(QStringLiteral("TfrDaToInvoice")).size(), 1);
    // The harder case: the click comes before the flush, while the closed form may still exist and
    // await deletion. The main window must not take it for an open one and bring it forward, and
    // must create a new one.
    open(QStringLiteral("TfrDaToInvoice")).first()->close();
    action("aShowTransDaToInvoice")->trigger();
    flushDeletes();
    EXPECT_EQ(open(QStringLiteral("TfrDaToInvoice")).size(), 1);
    // Three invoice windows, one transformation and two vehicle windows make six. A frame that
    // outlived its closed form would raise the count.
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 6); // no empty frame left behind
    EXPECT_EQ(log, QStringList(2, QStringLiteral("closed TfrDaToInvoice")));
}

TEST_F(MainWindowTest, ClientRegisterWindowsNeedThePassword)
{
    registerFake(QStringLiteral("TAllVehiclesForm"));
    // The password flag is left at its default. The action itself is enabled, since its class is
    // registered, so the click gets as far as the password check.
    window->applySettings(companySettings());
    action("aShowParking")->trigger();
    EXPECT_TRUE(open().isEmpty());
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Η υπηρεσία ψηφιακού πελατολογίου\r\nδεν έχει ενεργοποιηθεί!")});
}

TEST_F(MainWindowTest, TheClientRegisterGroupShowsTheCompanysServicesOnlyWithAPassword)
{
    // The group needs both a password and at least one service. In the last row 99 and -1 match no
    // entry, so they add nothing and the tags 20 and 30 remain.
    struct Case {
        bool password;
        QList<int> services;
        bool groupShown;
        QList<int> itemsShown;
    } cases[] = {
        {false, {10, 20}, false, {}},
        {true, {}, false, {}},
        {true, {20, 30, 99, -1}, true, {20, 30}},
    };
    for (const Case& c : cases) {
        // Each case builds a window of its own, so entries hidden or shown by an earlier case
        // cannot influence the next one.
        TfrMain w(registry);
        TfrMainSettings s = companySettings();
        s.ClientRegisterPasswordSet = c.password;
        s.ClientRegisterServices = c.services;
        w.applySettings(s);
        auto* g = w.groupBar()->findChild<TGroupBarGroup*>(QStringLiteral("rzgePelates"));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->caption(), QStringLiteral("Ψηφ. Πελατολόγιο"));
        EXPECT_EQ(!g->isHidden(), c.groupShown);
        if (!c.groupShown)
            continue;
        QList<int> shown;
        for (TGroupBarItem* item : g->items())
            if (!item->isHidden())
                shown << item->tag();
        EXPECT_EQ(shown, c.itemsShown);
    }
}

TEST_F(MainWindowTest, StatusBarShowsTheCompanyDateModeVersionAndInstallation)
{
    // The date panel depends on the clock, so it is fixed: 15 March 2024 was a Friday, which gives
    // "Παρ 15/03/2024".
    test::FakeClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\r\nTClnt=1\r\nCurrentVersion=2.4.1.7\r\n"));
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\r\nCLOUD=0\r\n"));
    TfrMainSettings s = companySettings();
    s.DriverB = 7;
    // Fills in the values kept in the two files and leaves what is already set, such as DriverB,
    // in place. It has to run before applySettings, which puts the values on the panels.
    ReadMainWindowFileSettings(s);
    window->applySettings(s);

    const QStringList expected{QStringLiteral("Εταιρεία Δοκιμών Α.Ε."), QStringLiteral("Παρ 15/03/2024"),
                               QStringLiteral("Datecs FText"), QString(), QStringLiteral("2.4.1.7"),
                               QStringLiteral("CLIENT")};
    const int widths[] = {300, 100, 200, 140, 100, 50};
    // The loop runs to the window's own panel count and indexes both arrays with it, so a panel
    // added there needs an entry in both.
    for (int i = 0; i < TfrMain::StatusPanelCount; ++i) {
        EXPECT_EQ(window->statusText(i), expected[i]) << i;
        EXPECT_EQ(window->statusPanel(i)->width(), widths[i]) << i;
        // The vertical alignment flags are masked out, since a label normally carries one of those
        // as well and a plain comparison would fail.
        EXPECT_EQ(window->statusPanel(i)->alignment() & Qt::AlignHorizontal_Mask,
                  i == 0 ? Qt::AlignLeft : Qt::AlignHCenter)
            << i;
    }
    EXPECT_EQ(window->Status2Text(), QStringLiteral("Datecs FText"));
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST(MainWindowSettings, InstallationKindFollowsCloudAndWorkstationRole)
{
    // Cloud 1 decides by itself, whatever the role. With cloud 0 the role chooses between CLIENT
    // and LOCAL. With -1, the value for a missing setting, the answer is LOCAL even for a client
    // workstation.
    struct Case {
        int cloud, tClnt;
        const char* text;
    } cases[] = {{1, 0, "CLOUD"}, {1, 1, "CLOUD"}, {0, 1, "CLIENT"}, {0, 0, "LOCAL"}, {-1, 1, "LOCAL"}};
    for (const Case& c : cases)
        EXPECT_EQ(InstallationKindText(c.cloud, c.tClnt), QLatin1String(c.text)) << c.cloud << "/" << c.tClnt;

    // Missing files give the defaults: no CLOUD value, a server workstation,
    // the running program's version.
    test::TestHome home;
    TfrMainSettings s;
    // A value that neither role test would produce by accident, so that the check below proves the
    // reader overwrites the field even when the file is missing.
    s.TClnt = 5;
    ReadMainWindowFileSettings(s);
    EXPECT_EQ(s.Cloud, -1);
    EXPECT_EQ(s.TClnt, WorkstationRole::Server);
    EXPECT_EQ(s.CurrentVersion, GetFileVersionText());

    // Any TClnt but 0 is a client workstation; its file holds no version
    // (the server's upgrade writes it): the status bar shows the program's.
    for (const char* tClnt : {"1", "2", "-1", "7"}) {
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=%1\n").arg(QLatin1String(tClnt)));
        home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nCLOUD=0\n"));
        ReadMainWindowFileSettings(s);
        EXPECT_EQ(s.TClnt, WorkstationRole::Client) << tClnt;
        EXPECT_EQ(InstallationKindText(s.Cloud, s.TClnt), QStringLiteral("CLIENT")) << tClnt;
        EXPECT_FALSE(s.CurrentVersion.isEmpty()) << tClnt;
        EXPECT_EQ(s.CurrentVersion, GetFileVersionText()) << tClnt;
    }
}

TEST(MainWindowSettings, TheWindowIsFittedIntoTheWorkArea)
{
    // The window is centred and cut to the area. In the first row (1920 - 1134) / 2 = 393 and
    // (1040 - 821) / 2 = 109, rounded down. In the second both sides are too large, so the whole
    // area is taken. In the third the width is cut to 1000 at the left edge 100, and the top is 30
    // + (900 - 821) / 2 = 69.
    struct Case {
        FitRect area;
        int width, height;
        FitRect expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, 1134, 821, {393, 109, 1134, 821}},
        {{0, 0, 1024, 728}, 1134, 821, {0, 0, 1024, 728}},
        {{100, 30, 1000, 900}, 1134, 821, {100, 69, 1000, 821}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitToWorkArea(c.area, c.width, c.height), c.expected);
}

TEST_F(MainWindowTest, TheFiscalMenuIsOfferedOnlyForModeTwo)
{
    // The mode is optional because it may not be set at all. An unset mode and the unknown 8 come
    // out alike, with an empty panel and no menu.
    struct Case {
        std::optional<int> driverB;
        QString panel;
        bool menuShown;
    } cases[] = {
        {0, QStringLiteral("Driver A"), false},
        {1, QStringLiteral("Driver A AFP SBOX (E.txt)"), false},
        {2, QStringLiteral("Driver B"), true},
        {3, QStringLiteral("Driver A SAMTEC SIGN (E.txt)"), false},
        {4, QStringLiteral("Driver A CARAT SIGN PLUS (E.txt)"), false},
        {5, QStringLiteral("Driver A ALGOBOX (E.txt)"), false},
        {6, QStringLiteral("Driver A SYNTHEX (E.txt)"), false},
        {7, QStringLiteral("Datecs FText"), false},
        {8, QString(), false},
        {std::nullopt, QString(), false},
    };
    for (const Case& c : cases) {
        TfrMain w(registry);
        TfrMainSettings s = companySettings();
        s.DriverB = c.driverB;
        w.applySettings(s);
        EXPECT_EQ(w.Status2Text(), c.panel) << c.driverB.value_or(-1);
        QMenu* menu = w.menuBar()->findChild<QMenu*>(QStringLiteral("sboxChk"));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QStringLiteral("Φορολογικά Δελτία"));
        // Asked of the menu's action, because a QMenu itself is visible just while it is popped
        // up. The menu exists in every mode with its title set, and the mode decides whether it is
        // offered.
        EXPECT_EQ(menu->menuAction()->isVisible(), c.menuShown) << c.driverB.value_or(-1);
    }
}

// In this edition the two invoice actions trade places: showInvoices is relabelled and opens
// TfrInvoicesDctr, while the action that was hidden appears and opens the ordinary TfrInvoices.
// Both classes are registered, so a mix-up shows as the wrong class name and not as an action that
// does nothing.
TEST_F(MainWindowTest, TheDoctorsEditionRelabelsAndOpensTheDoctorsList)
{
    registerFake(QStringLiteral("TfrInvoices"));
    registerFake(QStringLiteral("TfrInvoicesDctr"));
    EXPECT_FALSE(action("showDctrInvoices")->isVisible());
    TfrMainSettings s = companySettings();
    s.ProgramType = 1;
    window->applySettings(s);

    EXPECT_EQ(action("showInvoices")->text(), QStringLiteral("Αποδείξεις"));
    EXPECT_EQ(action("showCustomer")->text(), QStringLiteral("Ασθενείς"));
    EXPECT_EQ(action("showMtrl")->text(), QStringLiteral("Υπηρεσίες"));
    EXPECT_TRUE(action("showDctrInvoices")->isVisible());
    EXPECT_EQ(action("showDctrInvoices")->text(), QStringLiteral("Παραστατικά"));
    // The side bar follows the captions.
    EXPECT_EQ(group("RzGroup1")->items().first()->text(), QStringLiteral("Αποδείξεις"));

    action("showInvoices")->trigger();
    action("showDctrInvoices")->trigger();
    const QList<FakeWorkWindow*> windows = open();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->request.className, QStringLiteral("TfrInvoicesDctr"));
    EXPECT_EQ(windows[1]->request.className, QStringLiteral("TfrInvoices"));
}

TEST_F(MainWindowTest, WithoutACompanyNameTheUserIsSentToTheCompanyWindow)
{
    const QString message =
        QStringLiteral("Παρακαλώ καταχωρήστε τα στοιχεία της εταιρείας\r\nπριν προχωρήσετε στην εκτύπωση παραστατικού.");
    // Not registered: only the message.
    window->applySettings(TfrMainSettings{});
    EXPECT_EQ(prompt.texts(), QStringList{message});
    EXPECT_TRUE(open().isEmpty());
    EXPECT_TRUE(window->statusText(0).isEmpty());

    // The prompt keeps what it has been shown, so it is emptied before the second window repeats
    // the message.
    prompt.clear();
    registerFake(QStringLiteral("TfrCompany"));
    TfrMain second(registry);
    second.applySettings(TfrMainSettings{});
    EXPECT_EQ(prompt.texts(), QStringList{message});
    ASSERT_EQ(second.workWindows().size(), 1);
    // The form belongs to the second window, which open() does not look at, so it is fetched and
    // cast here.
    EXPECT_EQ(dynamic_cast<FakeWorkWindow*>(second.workWindows().first())->request.className, QStringLiteral("TfrCompany"));
}

// Customers and suppliers share the class TfrCustmMoves and differ by the request's argument. The
// second click closes the customer's statement, hence the one log line, and opens the supplier's
// with argument 1.
TEST_F(MainWindowTest, AnAccountStatementReplacesTheOpenOneAndIsToldItsKind)
{
    registerFake(QStringLiteral("TfrCustmMoves"));
    window->applySettings(companySettings());
    action("aPrintCustmMoves")->trigger();
    action("aPrintCustmMoves1")->trigger();
    flushDeletes();
    const QList<FakeWorkWindow*> statements = open();
    ASSERT_EQ(statements.size(), 1);
    EXPECT_EQ(statements[0]->request.argument, QVariant(1));
    EXPECT_EQ(log, QStringList{QStringLiteral("closed TfrCustmMoves")});
}

TEST_F(MainWindowTest, ProviderSubmissionOpensTheActiveProvidersWindow)
{
    QStringList opened;
    // The class name is captured by value, as the loop variable is gone by the time an action
    // calls the function. The list is captured by reference so that the openings reach the test.
    for (const char* cls : {"TfrParoxosSubmit", "TfrParoxosEpsilonSubmit"})
        registry.registerDialog(QLatin1String(cls), [&opened, cls](QWidget*) { opened << QLatin1String(cls); });
    struct Case {
        int id;
        bool active;
        QStringList expected;
    } cases[] = {
        {1, true, {QStringLiteral("TfrParoxosSubmit")}},
        {2, true, {QStringLiteral("TfrParoxosEpsilonSubmit")}},
        {2, false, {}},
        {-1, false, {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        TfrMain w(registry);
        TfrMainSettings s = companySettings();
        s.ParoxosId = c.id;
        s.ParoxosIsActive = c.active;
        w.applySettings(s);
        // Asserted for the inactive cases too: the action can be chosen there and then opens
        // nothing. Without this check, an action that was merely disabled would pass those rows.
        ASSERT_TRUE(w.action(QStringLiteral("aShowParoxosSubmit"))->isEnabled());
        w.action(QStringLiteral("aShowParoxosSubmit"))->trigger();
        EXPECT_EQ(opened, c.expected) << c.id;
    }
}

TEST_F(MainWindowTest, SeriesInitialisationTakesTheMarkFromThePromptAndReports)
{
    test::TestDatabase database(Engine::SQLite);
    // The action is handed no database, so the test's own has to be the main one before the action
    // is triggered. The queries below then read what the action wrote.
    database.makeMain();
    Database& db = database.db();
    db.execRaw(QStringLiteral("CREATE TABLE SERIES (SeriesID SMALLINT PRIMARY KEY, SeriesCode %1 NOT NULL, "
                              "SeriesName %2 NOT NULL, SeriesSr %3)")
                   .arg(db.dialect().textType(10), db.dialect().textType(100), db.dialect().textType(15)));
    db.execRaw(QStringLiteral("CREATE TABLE INVOICES (InvID INTEGER PRIMARY KEY)"));
    db.exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName) VALUES (7001, 'ΤΙΜ', 'Τιμολόγιο')"));

    // One answer is taken for each time the prompt is asked. Dequeuing from an empty QQueue is not
    // allowed, so a test has to queue an answer for every prompt it causes.
    QQueue<std::optional<QString>> answers;
    registry.registerSeriesMarkPrompt([&answers](QWidget*) { return answers.dequeue(); });
    window->applySettings(companySettings());
    QAction* a = action("aSetSeriesSr");
    ASSERT_TRUE(a->isEnabled());

    // The three outcomes differ: no value is a cancel, an empty string is an answer without a
    // mark, and "Β" is a usable mark.
    answers << std::nullopt << QString() << QStringLiteral("Β");
    a->trigger(); // cancelled: nothing
    a->trigger(); // empty mark: the error box
    // A single text after two triggers shows that the cancel passed in silence and that the empty
    // mark alone was reported.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Πρέπει να συμπληρώσετε σειρά θεώρησης\r\nγια να γίνει η ενημέρωση.")});
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Error);
    a->trigger();
    // The mark is joined to the existing code with a hyphen: ΤΙΜ and Β give ΤΙΜ-Β.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SeriesCode FROM SERIES")).toString(), QStringLiteral("ΤΙΜ-Β"));

    prompt.clear();
    // One stored invoice is enough to block the action. The code must then remain ΤΙΜ-Β, untouched
    // by the queued Γ.
    db.exec(QStringLiteral("INSERT INTO INVOICES (InvID) VALUES (1)"));
    answers << QStringLiteral("Γ");
    a->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Υπάρχουν καταχώρημενα παραστατικά! Δεν μπορεί να γίνει η αρχικοποιήση!")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SeriesCode FROM SERIES")).toString(), QStringLiteral("ΤΙΜ-Β"));
}

TEST_F(MainWindowTest, ClosingClosesTheWorkWindowsThenBacksUpThenTellsTheMailSender)
{
    home.write(QStringLiteral("cfg.dat"), QStringLiteral("[Config]\r\nAutoBackup=1\r\n"));
    registerFake(QStringLiteral("TfrInvoices"));
    registerFake(QStringLiteral("TfrCustomers"));
    RecordingMailSender mailSender(&log);
    window->setMailSenderNotifier(&mailSender);
    // The hooks are given by position: start of the jobs, backup, stop of the jobs. Each writes to
    // the shared list so that its turn can be compared with the windows' closing and the quit
    // notice.
    window->setHooks({[this] { log << QStringLiteral("jobs started"); }, [this] { log << QStringLiteral("backup"); },
                      [this] { log << QStringLiteral("jobs stopped"); }});
    window->applySettings(companySettings());
    action("showInvoices")->trigger();
    action("showCustomer")->trigger();

    EXPECT_TRUE(window->close());
    // The window is destroyed before the list is compared, so that whatever it does on its way out
    // is in the list too. This also ends its use of the local mail sender while that object still
    // exists.
    window.reset();
    EXPECT_EQ(log, (QStringList{QStringLiteral("jobs started"), QStringLiteral("closed TfrInvoices"),
                                QStringLiteral("closed TfrCustomers"), QStringLiteral("backup"),
                                QStringLiteral("mail sender quit"), QStringLiteral("jobs stopped")}));
}

TEST_F(MainWindowTest, TheBackupRunsOnlyWhenAskedForAndNotDuringAnUpdate)
{
    // The second row shows that section and key are matched without regard to case. The third
    // shows that an update under way overrides the setting, and the last that an empty file means
    // no backup.
    struct Case {
        const char* cfg;
        bool updating;
        bool backup;
    } cases[] = {
        {"[Config]\r\nAutoBackup=1\r\n", false, true},
        {"[config]\r\nautobackup=1\r\n", false, true},
        {"[Config]\r\nAutoBackup=1\r\n", true, false},
        {"[Config]\r\nAutoBackup=0\r\n", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        home.write(QStringLiteral("cfg.dat"), QString::fromUtf8(c.cfg));
        bool backedUp = false;
        TfrMain w(registry);
        // The first and last hooks are empty functions, so this also shows that the window does
        // without a hook it was not given.
        w.setHooks({{}, [&backedUp] { backedUp = true; }, {}});
        w.setUpdating(c.updating);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(backedUp, c.backup) << c.cfg << c.updating;
        // Closing clears the updating flag, including in the row that had set it.
        EXPECT_FALSE(w.isUpdating());
    }
}

TEST_F(MainWindowTest, ClosingIsRefusedDuringADownloadAndWhileAWorkWindowStaysOpen)
{
    home.write(QStringLiteral("cfg.dat"), QStringLiteral("[Config]\r\nAutoBackup=1\r\n"));
    registerFake(QStringLiteral("TfrInvoices"));
    RecordingMailSender mailSender(&log);
    window->setMailSenderNotifier(&mailSender);
    window->setHooks({{}, [this] { log << QStringLiteral("backup"); }, {}});
    window->applySettings(companySettings());
    action("showInvoices")->trigger();
    window->show();

    // A running process refuses the close before the work windows are asked: the log stays empty
    // and the invoice window is still open.
    window->setProcessRunning(true);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(open().size(), 1);

    window->setProcessRunning(false);
    // Here the main window itself is willing and a work window is not. The close must stop before
    // the backup and the quit notice, since the user goes on working.
    open().first()->refuseClose = true;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(window->isVisible());

    open().first()->refuseClose = false;
    EXPECT_TRUE(window->close());
    // The list starts with the final close, so neither refused attempt ran a part of the closing
    // steps.
    EXPECT_EQ(log, (QStringList{QStringLiteral("closed TfrInvoices"), QStringLiteral("backup"),
                                QStringLiteral("mail sender quit")}));
}

TEST_F(MainWindowTest, TheWindowMenuListsAndTilesTheWorkWindows)
{
    registerFake(QStringLiteral("TfrInvoices"));
    registerFake(QStringLiteral("TfrCustomers"));
    window->applySettings(companySettings());
    window->show();
    action("showInvoices")->trigger();
    action("showCustomer")->trigger();

    QMenu* menu = window->menuBar()->findChild<QMenu*>(QStringLiteral("window1"));
    ASSERT_NE(menu, nullptr);
    // The signal stands in for the user opening the menu, at which point it must list the windows
    // open now, numbered in the order they were opened.
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Σε επικάλυψη"), QStringLiteral("Σε οριζόντια παράθεση"),
                                  QStringLiteral("Σε κάθετη παράθεση"), QStringLiteral("&1 TfrInvoices"),
                                  QStringLiteral("&2 TfrCustomers")}));

    const QRect area = window->mdiArea()->viewport()->rect();
    // Creation order keeps index 0 on the invoices window, although the customers window is the
    // active one.
    const QList<QMdiSubWindow*> subs = window->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    window->tileHorizontally();
    // With two windows the area is halved in whole pixels, so the second begins at height / 2,
    // right where the first ends. Tiling vertically does the same with the width.
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    EXPECT_EQ(subs[1]->geometry().top(), area.height() / 2);
    window->tileVertically();
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(subs[1]->geometry().left(), area.width() / 2);
}

TEST_F(MainWindowTest, TheWindowOpensMaximisedFirstAndAtItsLastSizeAfterwards)
{
    window->applySettings(companySettings());
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);

    // The user makes it smaller and leaves.
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(40, 50, 640, 420);
    QApplication::processEvents();
    // The size has to be kept by the time the window has closed, as the next one is a new object
    // that can learn it just from the home.
    ASSERT_TRUE(window->close());
    window.reset();

    window = std::make_unique<TfrMain>(registry);
    window->applySettings(companySettings());
    window->show();
    QApplication::processEvents();
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window->size(), QSize(640, 420));

    // Left maximised, it comes back maximised, and made smaller at the size it had before.
    window->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    ASSERT_TRUE(window->close());
    window.reset();
    window = std::make_unique<TfrMain>(registry);
    window->applySettings(companySettings());
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    // The kept maximised state must not replace the kept size: leaving the maximised state has to
    // give the 640 × 420 of the run before.
    window->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(640, 420));
}

// On a laptop's screen the main window comes back within the work area, its
// frame (the title bar) included, whatever was kept of it: shown as it was
// left, or made smaller from maximised, its status bar stands on the screen.
// Maximised at the first start, it went back to 768 pixels inside its frame.
TEST_F(MainWindowTest, OnALaptopItComesBackWithinTheWorkAreaWhateverSizeWasKept)
{
    QScreen* laptop = test::LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    const QRect area = laptop->availableGeometry();
    // Builds the text of a placement file from places relative to the work area, so the cases hold
    // wherever the screen lies. A fifth field " 1" marks a window left maximised.
    const auto kept = [&](int left, int top, int width, int height, bool maximised) {
        return QStringLiteral("%1 %2 %3 %4%5")
            .arg(area.left() + left)
            .arg(area.top() + top)
            .arg(width)
            .arg(height)
            .arg(maximised ? QStringLiteral(" 1") : QString());
    };
    // An empty text means that no file is written. In the last case 700 + 1000 = 1700 and 300 +
    // 600 = 900, both beyond a screen of 1366 × 768, so the window has to be brought back inside.
    const struct {
        const char* what;
        QString kept;
    } cases[] = {
        {"the first start", {}},
        {"left maximised, the screen's whole size kept", kept(0, 0, 1366, 768, true)},
        {"left at the screen's whole size", kept(0, 0, 1366, 768, false)},
        {"left maximised on a larger screen", kept(0, 0, 1600, 900, true)},
        {"left at a larger screen's size", kept(0, 0, 1600, 900, false)},
        {"left partly past the screen's right and bottom edges", kept(700, 300, 1000, 600, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = WindowPlacementFile(TfrMain::PlacementName);
        // Removed for each case, as the first one needs the state in which nothing has been kept
        // yet.
        QFile::remove(file);
        if (!c.kept.isEmpty())
            WritePrivateFile(file, c.kept.toLatin1());
        window = std::make_unique<TfrMain>(registry);
        window->setScreen(laptop); // the program starts on the laptop's screen
        window->applySettings(companySettings());
        window->show();
        QApplication::processEvents();
        // Some cases start maximised and others do not. A maximised frame must fill the work area
        // exactly; after that both kinds are in the normal state and go through the same checks.
        if (window->isMaximized()) {
            EXPECT_EQ(window->frameGeometry(), area);
            window->showNormal(); // the user makes it smaller
            QApplication::processEvents();
        }
        ASSERT_FALSE(window->isMaximized());
        EXPECT_EQ(window->screen(), laptop);
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << frame.x() - area.x() << "," << frame.y() - area.y() << " " << frame.width() << "x" << frame.height();
        const QStatusBar* status = window->statusBar();
        // The status bar is checked by its place on the screen. It lies at the bottom of the
        // window, so it is the first part lost when the window is too tall.
        EXPECT_TRUE(area.contains(QRect(status->mapToGlobal(QPoint()), status->size())));
    }
}

// What the program keeps of the main window's place: "left top width height".
QRect KeptPlace(const QString& name)
{
    QFile file(WindowPlacementFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList parts = QString::fromLatin1(file.readAll()).simplified().split(QLatin1Char(' '));
    // Simplifying first lets any run of white space separate the numbers. A fifth field, the
    // maximised mark, is ignored, and a file that is missing or has fewer than four parts gives a
    // null rectangle.
    return parts.size() < 4 ? QRect() : QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// On a laptop the main window's whole frame stays within the work area, and
// the size the program keeps never outgrows it. A window system that moves
// the window as it puts its frame around it kept it as placed before it had a
// frame (1366 × 768 inside, its title and status bars past the screen); one
// that left it so made the program keep "0 0 1366 768" and come back so at
// every start.
TEST_F(MainWindowTest, ItsFrameStaysWithinTheWorkAreaAndTheSizeKeptNeverOutgrowsIt)
{
    QScreen* laptop = test::LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    const QRect area = laptop->availableGeometry();
    const auto start = [&](bool movedAsShown) {
        window = std::make_unique<TfrMain>(registry);
        window->setScreen(laptop);
        window->applySettings(companySettings());
        // A step of one pixel before showing makes the window one that has been explicitly moved,
        // which is the state under test, and is too small to push it out of place by itself.
        if (movedAsShown)
            window->move(window->pos() + QPoint(1, 1));
        window->show();
        QApplication::processEvents();
    };
    const auto frameInArea = [&] {
        const QRect frame = window->frameGeometry();
        const QStatusBar* status = window->statusBar();
        return area.contains(frame) && area.contains(QRect(status->mapToGlobal(QPoint()), status->size()));
    };
    const QString file = WindowPlacementFile(TfrMain::PlacementName);

    // The screen's whole size kept (as the program itself kept it), the window moved as it shows.
    WritePrivateFile(file, QStringLiteral("%1 %2 1366 768").arg(area.left()).arg(area.top()).toLatin1());
    start(true);
    ASSERT_FALSE(window->isMaximized());
    EXPECT_TRUE(frameInArea()) << window->frameGeometry().width() << "x" << window->frameGeometry().height();

    // Left by the window system with the screen's whole size inside its frame, then closed.
    window->setGeometry(area.left(), area.top(), 1366, 768);
    QApplication::processEvents();
    ASSERT_TRUE(window->close());
    // Read after closing but before start() replaces the window, because the handle goes with the
    // window it belongs to.
    const QMargins margins = window->windowHandle()->frameMargins();
    const QRect kept = KeptPlace(TfrMain::PlacementName);
    // The kept width and height are those inside the frame, so the margins are added before
    // comparing. With margins of 1 left, 1 right, 24 top and 1 bottom, a kept 1000 × 600 takes up
    // 1002 × 625 on the screen.
    EXPECT_TRUE(area.contains(kept.adjusted(0, 0, margins.left() + margins.right(), margins.top() + margins.bottom())))
        << kept.x() - area.x() << "," << kept.y() - area.y() << " " << kept.width() << "x" << kept.height();
    start(false);
    EXPECT_TRUE(frameInArea());
    ASSERT_TRUE(window->close());
    // A start and a close with no change in between must keep the same place. Otherwise the window
    // would creep or shrink a little at each run.
    EXPECT_EQ(KeptPlace(TfrMain::PlacementName), kept);
}

TEST_F(MainWindowTest, WorkWindowsCascadeAndTakeTheRoomTheyAskForWithinTheFrame)
{
    registerFake(QStringLiteral("TfrInvoices"));
    window->applySettings(companySettings());
    window->show();
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        action("showInvoices")->trigger();
    const QList<QMdiSubWindow*> subs = window->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 3);
    const QRect area = window->mdiArea()->viewport()->rect();
    // The step is measured from the first two windows, not written down, since it may depend on
    // the style. The loop then requires the same step across and down for every window.
    const int step = subs[1]->geometry().top() - subs[0]->geometry().top();
    EXPECT_GT(step, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->geometry().topLeft(), QPoint(step * i, step * i)) << i;
        EXPECT_TRUE(area.contains(subs[i]->geometry())) << i;
        // As large as the window asks for, or as the frame leaves room for.
        EXPECT_EQ(subs[i]->width(), std::min(subs[i]->sizeHint().width(), area.width() - step * i)) << i;
    }
}

// A work window comes back at the size it was left at, kept by its class and
// service type: closed by its frame or with the main window, never at the
// size of a frame left maximised (it goes back to the one before).
TEST_F(MainWindowTest, AWorkWindowComesBackAtTheSizeItWasLeftAt)
{
    registerFake(QStringLiteral("TfrInvoices"));
    // Gives the main window the same fixed size in both runs, so a difference in a frame's size
    // comes from what was kept and not from the room available.
    const auto start = [this] {
        window->applySettings(companySettings());
        window->setWindowState(Qt::WindowNoState);
        window->resize(1366, 728);
        window->show();
        QApplication::processEvents();
    };
    // Returns the active frame, which is the one just opened. The default tag -1 stands for a
    // window opened without a service type.
    const auto openFrame = [this](int tag = -1) {
        window->ShowChild(QStringLiteral("TfrInvoices"), tag);
        QApplication::processEvents();
        return window->mdiArea()->activeSubWindow();
    };
    start();
    QMdiSubWindow* first = openFrame();
    // The size taken when nothing has been kept yet. It is compared again below for tag 1, which
    // must not inherit the 700 × 380 of the untagged window.
    const QSize asked = first->size();
    first->resize(700, 380);
    first->close();
    flushDeletes();

    QMdiSubWindow* again = openFrame();
    EXPECT_EQ(again->size(), QSize(700, 380));
    again->showMaximized();
    QApplication::processEvents();
    again->close();
    flushDeletes();
    EXPECT_EQ(openFrame()->size(), QSize(700, 380));
    // Another service type has a size of its own.
    EXPECT_EQ(openFrame(1)->size(), asked);

    // The earlier frames have been flushed away, so the first in creation order is the untagged
    // one that is still open. It is left open on purpose, so that its size is kept by the main
    // window's closing.
    window->mdiArea()->subWindowList(QMdiArea::CreationOrder).first()->resize(640, 360);
    ASSERT_TRUE(window->close());
    window = std::make_unique<TfrMain>(registry);
    start();
    EXPECT_EQ(openFrame()->size(), QSize(640, 360));
}

TEST(MailSenderNotifier, TheQuitReachesAListenerAndNobodyListeningIsNoError)
{
    test::TestHome home;
    const QString name = MailSenderSocket::nameFor(home.path());
    // With no listener on the name, posting has to come back without an error and report that
    // nothing was delivered, since closing the program does not depend on the mail sender running.
    LocalSocketMailSenderNotifier nobody(name);
    nobody.postQuit();
    EXPECT_FALSE(nobody.delivered());

    QLocalServer server;
    MailSenderSocket::prepare(server);
    ASSERT_TRUE(server.listen(name));
    LocalSocketMailSenderNotifier notifier(name);
    notifier.postQuit();
    // Delivery is reported before the server has accepted the connection: a local socket can
    // connect and write while it still waits in the server's queue.
    EXPECT_TRUE(notifier.delivered());
    ASSERT_TRUE(server.waitForNewConnection(60000));
    QLocalSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(PeerIsThisUser(peer->socketDescriptor()));
    // The line may have arrived together with the connection. Waiting then would be for further
    // data that does not come, and would last the full 60 seconds.
    if (peer->bytesAvailable() == 0)
        peer->waitForReadyRead(60000);
    EXPECT_EQ(peer->readAll(), QByteArray("QUIT\n"));
}

// One socket a home: a home reached through a link is the same home, another
// home has its own, and nothing of it is a file (in the temporary folder or
// the home) that the environment each program started with could move.
TEST(MailSenderNotifier, EachHomeHasItsOwnSocketWhateverPathLeadsToIt)
{
    test::TestHome home;
    test::TestHome other;
    const QString link = other.file(QStringLiteral("link-to-home"));
    ASSERT_TRUE(QFile::link(home.path(), link));
    // The link and the trailing slash below are two spellings of the same folder. Both programs
    // must arrive at one name, or the quit would go to a socket nobody listens on.
    EXPECT_EQ(MailSenderSocket::nameFor(link), MailSenderSocket::nameFor(home.path()));
    EXPECT_EQ(MailSenderSocket::nameFor(home.path() + QStringLiteral("/")), MailSenderSocket::nameFor(home.path()));
    EXPECT_NE(MailSenderSocket::nameFor(other.path()), MailSenderSocket::nameFor(home.path()));

    QLocalServer server;
    MailSenderSocket::prepare(server);
    ASSERT_TRUE(server.listen(MailSenderSocket::nameFor(home.path())));
    EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(MailSenderSocket::nameFor(home.path()))));
    // Qt lists sockets under the System filter and leaves them out of an ordinary listing, so a
    // socket file in the home would go unnoticed without it.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::System | QDir::NoDotAndDotDot), QStringList{});
}

// A work window closed maximised leaves the others at their own size, framed
// where they were, and the next one opens framed at its own place: the frame
// made the next window maximised, drawn without its frame over the others.
TEST_F(MainWindowTest, AWorkWindowClosedMaximisedLeavesTheOthersAtTheirOwnSize)
{
    registerFake(QStringLiteral("TfrInvoices"));
    registerFake(QStringLiteral("TfrCustomers"));
    window->applySettings(companySettings());
    window->setWindowState(Qt::WindowNoState);
    window->resize(1300, 700);
    window->show();
    QApplication::processEvents();
    // Hides the fixture's open() within this test. This one opens a window and returns its frame,
    // where the fixture's lists the forms already open.
    const auto open = [this](const char* className) {
        window->ShowChild(QLatin1String(className));
        QApplication::processEvents();
        return window->mdiArea()->activeSubWindow();
    };
    QMdiSubWindow* first = open("TfrInvoices");
    const QRect firstPlace = first->geometry();
    QMdiSubWindow* second = open("TfrCustomers");
    second->showMaximized();
    QApplication::processEvents();
    second->close();
    flushDeletes();
    // The first window has to be the active one before its state means anything, as it is the
    // activation after the close that could carry the maximised state over to it.
    ASSERT_EQ(window->mdiArea()->activeSubWindow(), first);
    EXPECT_FALSE(first->isMaximized());
    EXPECT_EQ(first->geometry(), firstPlace);
    QMdiSubWindow* next = open("TfrCustomers");
    EXPECT_FALSE(next->isMaximized());
    // Checked a second time because opening the next window changes the active one again, and that
    // must not maximise the first either.
    EXPECT_FALSE(first->isMaximized());
    EXPECT_TRUE(window->mdiArea()->viewport()->rect().contains(next->geometry()));
}
