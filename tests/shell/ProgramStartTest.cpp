#include "shell/app/ProgramUpdate.h"
#include "shell/app/TDmMain.h"
#include "shell/app/TUniMainModule.h"
#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/SystemInfo.h"
#include "shell/schema/SchemaUpgrade.h"
#include "shell/security/SignedPackage.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const QString NotConnected = QStringLiteral("Δεν υπάρχει σύνδεση με την βάση δεδομένων\r\nH Εφαρμογή θα κλείσει!");

struct StartingWorkstation {
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    test::RecordingWaitIndicator wait;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    WindowRegistry registry;

    void settings(const QString& connection, const QString& role = QStringLiteral("TClnt=0"))
    {
        home.write(QStringLiteral("cSr.dat"), connection);
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\n%1\nCurrentVersion=2.0.0.100\n").arg(role));
    }
    void sqliteDemo(int programType = 0)
    {
        settings(QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=0\n[ProgramScheme]\nProgramType=%1\n")
                     .arg(programType));
    }
};

// The program hands its shared data module to the windows only while it holds one.
bool sharedDataModuleAlive(TProgram& program)
{
    try {
        program.dmMain();
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

TEST(ProgramStart, MissingConnectionFileShowsBothMessagesAndEnds)
{
    StartingWorkstation ws;
    TProgram program(ws.registry, {}, {});
    EXPECT_FALSE(program.start());
    EXPECT_EQ(ws.prompt.texts(),
              (QStringList{QStringLiteral("Δεν βρέθηκε το αρχείο με τα στοιχεία σύνδεσης."), NotConnected}));
    EXPECT_EQ(program.mainWindow(), nullptr);
}

TEST(ProgramStart, BadCloudValueEndsUnconnected)
{
    StartingWorkstation ws;
    ws.settings(QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=maybe\n"));
    TProgram program(ws.registry, {}, {});
    EXPECT_FALSE(program.start());
    ASSERT_EQ(ws.prompt.shown().size(), 2);
    EXPECT_TRUE(ws.prompt.shown()[0].text.contains(QStringLiteral("CLOUD")));
    EXPECT_EQ(ws.prompt.shown()[1].text, NotConnected);
}

TEST(ProgramStart, FreshServerWorkstationCreatesTheDemoCompanyAndOpensTheMainWindow)
{
    StartingWorkstation ws;
    ws.sqliteDemo();
    TProgram program(ws.registry, {}, {});
    ASSERT_TRUE(program.start());
    EXPECT_EQ(ws.prompt.texts(), (QStringList{QStringLiteral("Η βαση δεδομένων δεν υπάρχει. Να δημιουργηθεί ;"),
                                             QStringLiteral("Οι πίνακες της βάσης δεν υπάρχουν.\r\nΝα δημιουργηθούν ;")}));
    ASSERT_NE(program.mainWindow(), nullptr);
    EXPECT_TRUE(program.mainWindow()->isVisible());
    EXPECT_EQ(program.mainWindow()->statusText(0), QStringLiteral("Εταιρεία προς επίδειξη"));
    EXPECT_EQ(program.mainWindow()->statusText(5), QStringLiteral("LOCAL"));
    EXPECT_EQ(ws.wait.shown().last(), QStringLiteral("Σύνδεση με επιτυχία!"));
    // The text was shown while the start went on, and closed with the main window shown.
    EXPECT_FALSE(ws.wait.visible());
    EXPECT_EQ(ws.clock.slept(), 0);
    EXPECT_TRUE(Database::main().tableExists(QStringLiteral("E_PROVIDERS")));
    // Every folder the start made in the home (the company's data, the logs) is the user's alone.
    EXPECT_EQ(test::FoldersNotPrivate(ws.home.path()), "");
}

TEST(ProgramStart, DoctorsEditionRelabelsTheMainWindow)
{
    StartingWorkstation ws;
    ws.sqliteDemo(1);
    TProgram program(ws.registry, {}, {});
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.mainWindow()->action(QStringLiteral("showInvoices"))->text(), QStringLiteral("Αποδείξεις"));
    EXPECT_EQ(program.mainWindow()->action(QStringLiteral("showCustomer"))->text(), QStringLiteral("Ασθενείς"));
}

TEST(ProgramStart, ClientWorkstationWithAMissingDatabaseEndsInOrder)
{
    StartingWorkstation ws;
    ws.settings(QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=0\n"), QStringLiteral("TClnt=1"));
    TProgram program(ws.registry, {}, {});
    EXPECT_FALSE(program.start());
    ASSERT_EQ(ws.prompt.shown().size(), 2);
    EXPECT_TRUE(ws.prompt.shown()[0].text.startsWith(QStringLiteral("Η βάση δεδομένων demo δεν υπάρχει.")));
    EXPECT_EQ(ws.prompt.shown()[1].text, NotConnected);
    EXPECT_EQ(program.mainWindow(), nullptr);
}

// A workstation whose program is older than the company's schema (a newer
// program upgraded it) says so and ends before the main window opens; the
// newer program opens the same company as before.
TEST(ProgramStart, AProgramOlderThanTheDatabaseEndsAndSaysToUpdateIt)
{
    StartingWorkstation ws;
    ws.sqliteDemo();
    {
        TProgram first(ws.registry, {}, {});
        ASSERT_TRUE(first.start());
        test::UpgradeAsANewerProgram(first.database());
        first.mainWindow()->close();
    }
    ws.prompt.clear();
    const QByteArray newerProgram = test::NewerUpgradeFile();
    {
        TProgram older(ws.registry, {}, {});
        EXPECT_FALSE(older.start());
        EXPECT_EQ(ws.prompt.texts(), QStringList{TSchemaUpgrade::NewerDatabase});
        EXPECT_EQ(older.mainWindow(), nullptr);
        EXPECT_EQ(older.update(), nullptr) << "no update server: nothing is asked";
    }
    ws.prompt.clear();
    ScopedShippedUpgrades newer(newerProgram);
    TProgram same(ws.registry, {}, {});
    EXPECT_TRUE(same.start());
    EXPECT_TRUE(ws.prompt.texts().isEmpty()) << ws.prompt.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(same.mainWindow(), nullptr);
}

TEST(ProgramStart, ShutdownStopsTheBackgroundJobsWhileTheModulesLive)
{
    StartingWorkstation ws;
    ws.sqliteDemo();
    QStringList order;
    {
        TProgram program(ws.registry, {}, {});
        program.setHooks({[&]() { order << QStringLiteral("jobs started"); }, {},
                          [&]() {
                              order << QStringLiteral("jobs stopped");
                              if (sharedDataModuleAlive(program) && Database::hasMain())
                                  order << QStringLiteral("modules alive");
                          }});
        ASSERT_TRUE(program.start());
        program.mainWindow()->close();
        program.shutdown();
        order << QStringLiteral("shut down");
        EXPECT_FALSE(sharedDataModuleAlive(program));
        EXPECT_FALSE(Database::hasMain());
    }
    EXPECT_EQ(order, (QStringList{"jobs started", "jobs stopped", "modules alive", "shut down"}));
}

TEST(ProgramStart, UnreachablePostgresShowsTheWaitTextThenTheErrorWithinTenSeconds)
{
    if (!test::TestDatabase::available(Engine::PostgreSQL))
        GTEST_SKIP() << "QV_TEST_PG is not set";
    StartingWorkstation ws;
    ws.settings(QStringLiteral("[DbConnect]\nENGINE=postgresql\nSERVER=127.0.0.1:1\nDATABASE=demo\nUSER=postgres\nCLOUD=0\n"));
    TProgram program(ws.registry, {}, {});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(program.start());
    // The program's own waits pass on the test's clock; the real time is
    // bounded only as a guard, as a loaded machine may take its time.
    EXPECT_LT(ws.clock.slept(), 10000);
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_EQ(ws.wait.shown(), QStringList{QStringLiteral("Δεν υπάρχει σύνδεση με τη βάση δεδομένων!")});
    EXPECT_EQ(ws.prompt.texts(), QStringList{NotConnected});
}

namespace {

// A demo company whose program is the version that the updater registered,
// with the update server's login.
struct UpdatingWorkstation : StartingWorkstation {
    test::FakeUpdateServer server;

    explicit UpdatingWorkstation(const QString& rgrwExtra = {})
    {
        sqliteDemo();
        home.write(QStringLiteral("cSr.dat"),
                   home.read(QStringLiteral("cSr.dat"))
                       + QStringLiteral("[Update]\nPassword=%1\n").arg(test::FakeUpdateServer::Password));
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=%1\n%2")
                                                   .arg(GetFileVersionText(), rgrwExtra));
    }
};

} // namespace

TEST(ProgramStart, UpdateCheckRunsFiveSecondsAfterTheWindowShows)
{
    UpdatingWorkstation ws;
    TProgram program(ws.registry, {}, {QStringLiteral("quorvantela"), QStringLiteral("/testupdate")});
    ASSERT_TRUE(program.start());
    QTimer& timer = program.mainWindow()->Timer1();
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 5000);
    EXPECT_TRUE(program.update()->IsTestUpdate());
    EXPECT_FALSE(ws.wait.visible()) << "no update was installed";

    // Run the timer out sooner: the check follows its firing.
    timer.start(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ws.server.peer().count("GET", "/version_check.php") == 1; }, 60000));
    EXPECT_TRUE(ws.server.peer().last().target.endsWith(QStringLiteral("&ncode=quorvantelatest")));
    EXPECT_FALSE(timer.isActive());
}

TEST(ProgramStart, MainWindowStaysOpenWhileTheUpdateDownloadsAndSkipsTheBackupAfterIt)
{
    UpdatingWorkstation ws;
    ws.home.write(QStringLiteral("cfg.dat"), QStringLiteral("[Config]\nAutoBackup=1\n"));
    ws.server.setOutdated(true);
    // The package comes once the window has been looked at during the download.
    const QByteArray package = ws.server.sign(test::MakeZip({{QStringLiteral("Quorvantela_Updater"), "#!/bin/sh\n", true}}));
    ws.server.publishRaw(package);
    auto downloading = std::make_shared<test::FakeGate>();
    ws.server.peer().on(QStringLiteral("GET"), test::FakeUpdateServer::packagePath(false),
                        test::FakeReply::text(200, package, "application/zip").heldBy(downloading));
    int backups = 0;
    TProgram program(ws.registry, {}, {QStringLiteral("quorvantela")});
    program.setHooks({{}, [&]() { ++backups; }, {}});
    ASSERT_TRUE(program.start());
    TfrMain& window = *program.mainWindow();
    // The test runs the check itself: the window's own five seconds, which a
    // loaded machine may see pass, must not start a second one.
    window.Timer1().stop();
    QSignalSpy ended(program.update(), &TProgramUpdate::downloadEnded);

    program.update()->Timer1Timer();
    ASSERT_TRUE(window.processRunning());
    EXPECT_EQ(window.statusText(5), QStringLiteral("Ταχύτητα λήψης: 0 KB/s"));
    EXPECT_FALSE(window.close()) << "closing is refused during the download";
    EXPECT_TRUE(window.isVisible());

    downloading->open();
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(window.statusText(5), QStringLiteral("Η λήψη ολοκληρώθηκε!"));
    EXPECT_FALSE(window.processRunning());
    EXPECT_TRUE(window.isUpdating());
    EXPECT_TRUE(window.close());
    EXPECT_EQ(backups, 0) << "no backup while the updater installs";
}

TEST(ProgramStart, StartAfterAnInstalledUpdateReportsItAndCloses)
{
    UpdatingWorkstation ws(QStringLiteral("PreviousVersion=1.9.0.0\nUpdateInstalled=1\n"));
    TProgram program(ws.registry, {}, {QStringLiteral("quorvantela")});
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(ws.wait.visible());
    EXPECT_EQ(ws.wait.shown().last(), QStringLiteral("Γίνεται αναβάθμιση της βάσης δεδομένων!\r\n"));
    ws.prompt.clear();

    program.update()->Timer1Timer();
    ASSERT_EQ(ws.server.peer().count("GET", "/update_installed.php"), 1);
    const QString report = ws.server.peer().last().target;
    EXPECT_TRUE(report.contains(QStringLiteral("&isclnt=%1&clntser=%2").arg(program.dmMain().vClntSrv).arg(program.dmMain().vClntVlSer)))
        << report.toStdString();
    EXPECT_FALSE(ws.wait.visible());
    EXPECT_EQ(ws.prompt.texts(), QStringList{TProgramUpdate::RestartNotice});
    EXPECT_FALSE(program.mainWindow()->isVisible());
    EXPECT_EQ(ReadIniInteger(QStringLiteral("MainModule"), QStringLiteral("UpdateInstalled"), SettingsFile::Workstation, -1), 0);
    EXPECT_EQ(Database::main()
                  .scalar(QStringLiteral("SELECT Sver FROM APPLPARAMS WHERE IsClnt = ? AND ClntSer = ?"),
                          {program.dmMain().vClntSrv, program.dmMain().vClntVlSer})
                  .toString(),
              GetFileVersionText());
}

namespace {

// The updater runs on its own: its file is awaited, with a bound that only a
// broken start reaches.
bool waitForFile(const QString& path)
{
    return QTest::qWaitFor([&] { return QFile::exists(path); }, 60000);
}

// An updating workstation with a program folder of its own, whose company the
// next version's server workstation upgrades: this program's start is refused.
struct RefusedWorkstation : UpdatingWorkstation {
    RefusedWorkstation()
    {
        QDir().mkpath(home.file(QStringLiteral("program")));
        SetProgramFolderOverride(home.file(QStringLiteral("program")));
    }
    ~RefusedWorkstation() { SetProgramFolderOverride({}); }
    void upgradeAsANewerProgram()
    {
        TProgram newer(registry, {}, {QStringLiteral("quorvantela")});
        ASSERT_TRUE(newer.start());
        newer.mainWindow()->Timer1().stop();
        test::UpgradeAsANewerProgram(newer.database());
        newer.mainWindow()->close();
        prompt.clear();
    }
};

} // namespace

// A workstation refused as older than its database never reaches the main
// window, whose timer runs the update: where an update server is set, the
// refusal runs the same update (its notice, the signed package's check, the
// updater) before the program ends; a server without a newer version, or a
// package that is not the publisher's, leaves the refusal as it was.
TEST(ProgramStart, AProgramOlderThanTheDatabaseTakesTheUpdateBeforeItEnds)
{
    struct Case {
        const char* what;
        bool outdated;
        bool foreignSignature;
        bool updaterStarts;
    } cases[] = {
        {"a newer version", true, false, true},
        {"no newer version", false, false, false},
        {"a package signed by another key", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefusedWorkstation ws;
        const QByteArray archive = test::MakeZip({{QStringLiteral("Quorvantela_Updater"), test::UpdaterScript, true}});
        if (c.foreignSignature)
            ws.server.publishRaw(SignedPackage::sign(archive, SignedPackage::generateKeyPair().secretKey));
        else
            ws.server.publishRaw(ws.server.sign(archive));
        ws.upgradeAsANewerProgram();
        if (HasFatalFailure())
            return;
        ws.server.setOutdated(c.outdated);
        const QString updater = TProgramUpdate::UpdaterFolder();

        TProgram older(ws.registry, {}, {QStringLiteral("quorvantela")});
        EXPECT_FALSE(older.start());
        EXPECT_EQ(older.mainWindow(), nullptr);
        QStringList told{TSchemaUpgrade::NewerDatabase};
        if (c.outdated)
            told << TProgramUpdate::NewVersionNotice;
        if (c.foreignSignature) {
            ASSERT_EQ(ws.prompt.texts().size(), 3) << ws.prompt.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(ws.prompt.texts().last().startsWith(
                TProgramUpdate::PackageRefused.arg(QStringLiteral("Η υπογραφή του πακέτου δεν είναι έγκυρη."))));
            EXPECT_EQ(ws.prompt.texts().mid(0, 2), told);
        } else {
            EXPECT_EQ(ws.prompt.texts(), told);
        }
        EXPECT_EQ(ws.server.peer().count("GET", "/version_check.php"), 1);
        EXPECT_EQ(ws.server.peer().count("GET", test::FakeUpdateServer::packagePath(false)), c.outdated ? 1 : 0);
        ASSERT_NE(older.update(), nullptr);
        EXPECT_FALSE(older.update()->ProcessRunning()) << "the start returns once the download ended";
        EXPECT_EQ(older.update()->IsUpdating(), c.updaterStarts);
        if (c.updaterStarts) {
            // The download's progress stood in the wait panel, as no status bar is there.
            EXPECT_EQ(ws.wait.shown().last(), TProgramUpdate::DownloadDone);
            ASSERT_TRUE(waitForFile(QDir(updater).filePath(QStringLiteral("ran.txt")))) << "the updater was not started";
            QFile ran(QDir(updater).filePath(QStringLiteral("ran.txt")));
            ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(ran.readAll()), GetProgramFolder() + QStringLiteral("\n"));
        } else {
            EXPECT_FALSE(QFile::exists(QDir(updater).filePath(UpdateServer::PackageName)));
            EXPECT_FALSE(QFile::exists(QDir(updater).filePath(TProgramUpdate::UpdaterProgram)));
        }
        older.shutdown();
        EXPECT_FALSE(ws.wait.visible());
    }
}

// The update of a refused start asks the update server off the window's
// thread, with the wait panel up and its "Διακοπή", as no window is there
// yet: a stop during the version check or during the download ends the start
// with the refusal alone, and an updater that cannot be started ends the wait
// for it as well. The server holds its replies until the test has looked.
TEST(ProgramStart, TheRefusedStartsUpdateCanBeStoppedAndAlwaysEnds)
{
    enum class Case { StoppedAsking, StoppedDownloading, UpdaterFailing };
    for (const Case c : {Case::StoppedAsking, Case::StoppedDownloading, Case::UpdaterFailing}) {
        SCOPED_TRACE(int(c));
        RefusedWorkstation ws;
        const QByteArray updater = c == Case::UpdaterFailing ? QByteArray("#!/nonexistent/qv-interpreter\n") : test::UpdaterScript;
        const QByteArray package = ws.server.sign(test::MakeZip({{QStringLiteral("Quorvantela_Updater"), updater, true}}));
        ws.server.publishRaw(package);
        ws.upgradeAsANewerProgram();
        if (HasFatalFailure())
            return;
        ws.server.setOutdated(true);
        auto gate = std::make_shared<test::FakeGate>();
        if (c == Case::StoppedAsking)
            ws.server.peer().on(QStringLiteral("GET"), QStringLiteral("/version_check.php"),
                                test::FakeReply::text(200, "Outdated").heldBy(gate));
        if (c == Case::StoppedDownloading)
            ws.server.peer().on(QStringLiteral("GET"), test::FakeUpdateServer::packagePath(false),
                                test::FakeReply::text(200, package, "application/zip").heldBy(gate));
        // The user looks at the panel while the server holds its reply, and stops.
        QString shownWhileHeld;
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (gate->held() == 1 && ws.wait.stopOffered()) {
                shownWhileHeld = ws.wait.shown().last();
                ws.wait.pressStop();
                user.stop();
            }
        });
        user.start();

        TProgram older(ws.registry, {}, {QStringLiteral("quorvantela")});
        EXPECT_FALSE(older.start());
        user.stop();
        gate->open();
        EXPECT_EQ(older.mainWindow(), nullptr);
        ASSERT_NE(older.update(), nullptr);
        EXPECT_FALSE(older.update()->ProcessRunning());
        EXPECT_TRUE(ws.wait.shown().contains(TProgramUpdate::AskingServer));
        const QString updaterFolder = TProgramUpdate::UpdaterFolder();
        switch (c) {
        case Case::StoppedAsking:
            EXPECT_EQ(shownWhileHeld, TProgramUpdate::AskingServer);
            EXPECT_EQ(ws.prompt.texts(), QStringList{TSchemaUpgrade::NewerDatabase});
            EXPECT_EQ(ws.server.peer().count("GET", test::FakeUpdateServer::packagePath(false)), 0);
            EXPECT_FALSE(older.update()->IsUpdating());
            break;
        case Case::StoppedDownloading:
            EXPECT_EQ(shownWhileHeld, TProgramUpdate::SpeedText.arg(0));
            EXPECT_EQ(ws.prompt.texts(), (QStringList{TSchemaUpgrade::NewerDatabase, TProgramUpdate::NewVersionNotice}));
            EXPECT_EQ(ws.wait.shown().last(), TProgramUpdate::DownloadCancelled);
            EXPECT_FALSE(ws.wait.stopOffered());
            EXPECT_FALSE(older.update()->IsUpdating());
            EXPECT_FALSE(QFile::exists(QDir(updaterFolder).filePath(UpdateServer::PackageName)));
            break;
        case Case::UpdaterFailing:
            EXPECT_TRUE(shownWhileHeld.isEmpty());
            EXPECT_EQ(ws.prompt.texts(), (QStringList{TSchemaUpgrade::NewerDatabase, TProgramUpdate::NewVersionNotice}));
            EXPECT_EQ(ws.wait.shown().last(), TProgramUpdate::DownloadDone);
            EXPECT_FALSE(ws.wait.stopOffered()) << "the download ended: nothing to stop";
            EXPECT_TRUE(older.update()->IsUpdating());
            EXPECT_FALSE(QFile::exists(QDir(updaterFolder).filePath(QStringLiteral("ran.txt"))));
            break;
        }
        older.shutdown();
        EXPECT_FALSE(ws.wait.visible());
    }
}
