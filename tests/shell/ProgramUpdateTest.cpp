/*
 * Drives TProgramUpdate through whole update runs against a fake server: version check, download,
 * unpacking and start of the updater, then, on the next program start, the report, the service
 * restart and the close. An UpdatedWorkstation holds the fakes around the update; a test first
 * sets its files and server replies, then runs the timer's work, then reads the recorded prompts,
 * requests, files and host calls. The two halves of an update meet in RgRw.dat, where
 * UpdateInstalled=1 marks an installation not yet reported. Cases that need the program's tables
 * use the parameterised fixture; the rest use a database without them.
 */
#include "shell/app/ProgramUpdate.h"
#include "shell/core/AppHome.h"
#include "shell/core/IniFiles.h"
#include "shell/core/ServiceControl.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/WaitMessage.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"
#include "tests/shell/SchemaFixture.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Nothing here closes a window, so the code after a host call runs on and the test can look at the
// result. Texts and running flags are kept as lists because their order is checked; closed is a
// count, so a second close would show.
struct RecordingHost : UpdateHost {
    QStringList statuses;
    QList<bool> running;
    bool updating = false;
    int closed = 0;
    void setDownloadStatus(const QString& text) override { statuses << text; }
    void setProcessRunning(bool r) override { running << r; }
    void setUpdating(bool u) override { updating = u; }
    void closeMainWindow() override { ++closed; }
};

// The companion service as the program finds it; start and stop are recorded.
struct FakeServices : ServiceControl {
    // What status() reports, whichever service name it is asked about. A test sets it first; start
    // and stop then move it, so a later status() sees their effect.
    int state = ServiceState::None;
    QStringList calls;
    int status(const QString&) override { return state; }
    bool start(const QString& service) override
    {
        // Both kinds of call go into one list with the service's name, so a test can check their
        // order, such as stop before start.
        calls << QStringLiteral("start ") + service;
        state = ServiceState::Running;
        return true;
    }
    bool stop(const QString& service) override
    {
        calls << QStringLiteral("stop ") + service;
        state = ServiceState::Stopped;
        return true;
    }
};

using test::UpdaterScript;

// A workstation whose program is the current version, with the update
// server's login in cSr.dat and a program folder of its own.
struct UpdatedWorkstation {
    // Members are built in this order and destroyed in reverse, so the home is there before the
    // other fakes and outlives them.
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    test::RecordingWaitIndicator wait;
    // A fixed start makes the log's file name (20261214) and the time in the installation report
    // predictable; the pauses the code takes are added to it.
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5))};
    test::FakeUpdateServer server;
    RecordingHost host;
    FakeServices services;

    UpdatedWorkstation()
    {
        home.write("cSr.dat", QStringLiteral("[Update]\nPassword=%1\n").arg(test::FakeUpdateServer::Password));
        // The version on disk equals the program's own, which is the state in which the server
        // gets asked. With a different CurrentVersion the update stops before its first request.
        installed(GetFileVersionText());
        QDir().mkpath(home.file("program"));
        SetProgramFolderOverride(home.file("program"));
    }
    // The override belongs to the process and not to this object, so it is cleared for the next
    // test. For the same reason two workstations must not be alive together: the first to go would
    // take away the other's folder.
    ~UpdatedWorkstation() { SetProgramFolderOverride({}); }

    void installed(const QString& version, const QString& extra = {})
    {
        // Both values go in with one arg call, so a percent sign inside the version would not be
        // taken for the second placeholder.
        home.write("RgRw.dat", QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=%1\n%2").arg(version, extra));
    }
    QString updater(const QString& name = {}) const { return QDir(TProgramUpdate::UpdaterFolder()).filePath(name); }
    QStringList updaterEntries() const
    {
        // Hidden entries count too, so a leftover dot file or temporary folder is seen; sorting by
        // name lets a test compare the whole list.
        return QDir(updater()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    QString ini(const QString& key) const
    {
        // The default is a text that no test writes, so an absent key can be told from one that
        // holds 0.
        return ReadIniString(QStringLiteral("MainModule"), key, SettingsFile::Workstation, QStringLiteral("<none>"));
    }
};

// Waits for a file that another process writes (at most a minute: a guard
// against one that never comes).
bool waitForFile(const QString& path)
{
    // Real time and not the workstation's fake clock, because the other process runs in real time.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < 60000)
        QThread::msleep(10);
    // Looks once more, so a file that appears during the last pause still counts.
    return QFile::exists(path);
}

// Runs the timer's work and, when a download started, waits for its end.
void runTimer(TProgramUpdate& update)
{
    // The spy has to be in place before the timer's work, or an end signalled early would be
    // missed.
    QSignalSpy ended(&update, &TProgramUpdate::downloadEnded);
    update.Timer1Timer();
    // Without a running download no end will come, and waiting would cost the full minute. A
    // failed ASSERT leaves just this helper; the test that called it goes on to its own checks.
    if (update.ProcessRunning()) {
        ASSERT_TRUE(ended.wait(60000)) << "the download did not end";
    }
}

// A database without the program's tables, for the cases that never reach it.
struct NoTables {
    test::TestDatabase database{Engine::SQLite};
};

} // namespace

// Adds this workstation's row to the schema database. The suite has a name of its own beside the
// plain ProgramUpdate tests because GoogleTest does not let one suite mix fixture classes.
class ProgramUpdateTest : public test::SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so without this check
        // the statement below would still run.
        if (IsSkipped())
            return;
        db().exec("UPDATE APPLPARAMS SET ClntSer = 'AB12CD34', Sver = '1.9.0.0' WHERE IsClnt = 0");
    }
    UpdateWorkstation workstation() const { return {0, QStringLiteral("AB12CD34"), QStringLiteral("099999999")}; }
};

// Follows the first half of an update to its end. The leftover file proves that Prepare clears the
// folder, and the second package entry proves that more than the updater itself is unpacked.
TEST_P(ProgramUpdateTest, NewVersionIsDownloadedCheckedUnpackedAndItsUpdaterStarted)
{
    UpdatedWorkstation ws;
    ws.home.write("updater/old-leftover.txt", "from the last run");
    ws.server.setOutdated(true);
    ws.server.publish({{"Quorvantela_Updater", UpdaterScript, true}, {"files/quorvantela", "new program"}});

    TProgramUpdate update(ws.host, db(), workstation(), {"quorvantela"}, ws.services);
    update.Prepare();
    EXPECT_TRUE(ws.updaterEntries().isEmpty()) << "the updater folder starts empty";
    runTimer(update);

    ASSERT_EQ(ws.prompt.shown().size(), 1) << ws.prompt.texts().join(" | ").toStdString();
    EXPECT_EQ(ws.prompt.shown()[0].text, TProgramUpdate::NewVersionNotice);
    EXPECT_EQ(ws.prompt.shown()[0].autoCloseMs, 4000);
    // The pauses are counted in milliseconds on the fake clock: 2.3 seconds for this run.
    EXPECT_EQ(ws.clock.slept(), 2300);

    const auto requests = ws.server.peer().requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target,
              QStringLiteral("/version_check.php?fileversion=%1&ncode=quorvantela").arg(GetFileVersionText()));
    // The HEAD comes before the GET, so an absent or refused package is found out before a
    // download starts; tests below count on that order.
    EXPECT_EQ(requests[1].method, "HEAD");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].path, "/qebupdater/Quorvantela-update.zip");
    EXPECT_EQ(requests[2].header("Connection"), "close");

    EXPECT_EQ(ws.host.statuses.first(), QStringLiteral("Ταχύτητα λήψης: 0 KB/s"));
    EXPECT_EQ(ws.host.statuses.last(), QStringLiteral("Η λήψη ολοκληρώθηκε!"));
    // The running flag goes on for the download and off at its end, while the updating flag stays
    // set because the updater has been started. A refused package leaves it unset.
    EXPECT_EQ(ws.host.running, (QList<bool>{true, false}));
    EXPECT_FALSE(update.ProcessRunning());
    EXPECT_TRUE(update.IsUpdating());
    EXPECT_TRUE(ws.host.updating);

    ASSERT_TRUE(waitForFile(ws.updater("ran.txt"))) << "the updater was not started";
    QFile ran(ws.updater("ran.txt"));
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    // The script that plays the updater writes the program folder into ran.txt, which shows that
    // it was told where to install.
    EXPECT_EQ(QString::fromUtf8(ran.readAll()), GetProgramFolder() + "\n");
    EXPECT_EQ(ws.updaterEntries(), (QStringList{"Quorvantela-update.zip", "Quorvantela_Updater", "files", "ran.txt"}))
        << "extracted through a temporary folder that is gone";
    // Downloading and starting the updater must not touch the stored version; that waits for the
    // report on the next start.
    EXPECT_EQ(db().scalar("SELECT Sver FROM APPLPARAMS WHERE ClntSer = 'AB12CD34'").toString(), "1.9.0.0");
}

// Starts from the state an installation leaves: UpdateInstalled=1 with the previous version beside
// it. One timer call then does the whole second half, with neither Prepare nor a download before
// it.
TEST_P(ProgramUpdateTest, StartAfterTheInstallationReportsRestartsTheServiceAndCloses)
{
    UpdatedWorkstation ws;
    ws.installed(GetFileVersionText(), "PreviousVersion=1.9.0.0\nUpdateInstalled=1\n");
    // The companion is restarted only if its program file lies in the program folder, so the file
    // must exist here; its content does not matter.
    ws.home.write("program/NidexInvToQuorvService", "companion");
    ws.services.state = ServiceState::Running;
    // Plays the wait text that is up when the program starts after an update. The timer's work has
    // to take it down, which ws.wait shows.
    ShowWaitMessage(QStringLiteral("Γίνεται αναβάθμιση της βάσης δεδομένων!\r\n"));

    TProgramUpdate update(ws.host, db(), workstation(), {"quorvantela"}, ws.services);
    update.Timer1Timer();

    ASSERT_EQ(ws.server.peer().count("GET", "/update_installed.php"), 1);
    // The clock began at 09:30:05 and the pauses add two seconds and a fraction, which makes
    // 09:30:07 in the report; %3A is the encoded colon. The vcode, isclnt and clntser values are
    // those of workstation().
    const QString report = ws.server.peer().requests().last().target;
    EXPECT_EQ(report, QStringLiteral("/update_installed.php?action=updateinstalled&fileversion=%1&prversion=1.9.0.0"
                                     "&vcode=099999999&updated=2026-12-14_09%3A30%3A07&isclnt=0&clntser=AB12CD34")
                          .arg(GetFileVersionText()))
        << "the time is the one after the timer's pauses";
    EXPECT_EQ(ws.ini("UpdateInstalled"), "0");
    EXPECT_EQ(db().scalar("SELECT Sver FROM APPLPARAMS WHERE ClntSer = 'AB12CD34'").toString(), GetFileVersionText());
    EXPECT_EQ(ws.services.calls, (QStringList{"stop NidexInvClntService", "start NidexInvClntService"}));
    EXPECT_FALSE(ws.wait.visible());
    EXPECT_EQ(ws.prompt.texts(), QStringList{TProgramUpdate::RestartNotice});
    EXPECT_EQ(ws.host.closed, 1);
    EXPECT_FALSE(InstalledUpdateAwaitsRestart());
}

// One workstation goes through two program starts, each played by its own TProgramUpdate on the
// same files and host. The rule under test is that an installed update closes the program once,
// and that a report which keeps failing does not close it again at the next start.
TEST_P(ProgramUpdateTest, FailedReportClosesTheProgramOnceThenRetriesWhileItRuns)
{
    UpdatedWorkstation ws;
    ws.installed(GetFileVersionText(), "PreviousVersion=1.9.0.0\nUpdateInstalled=1\n");
    ws.server.setReportAccepted(false);
    ASSERT_TRUE(InstalledUpdateAwaitsRestart());
    {
        TProgramUpdate first(ws.host, db(), workstation(), {"quorvantela"}, ws.services);
        first.Timer1Timer();
        EXPECT_EQ(ws.host.closed, 1);
        EXPECT_EQ(ws.prompt.texts(), QStringList{TProgramUpdate::RestartNotice});
    }
    // The flag stays 1 so that the report is not forgotten, yet the restart counts as done. If one
    // followed from the other, the program would close at each start for as long as the server
    // refused the report.
    EXPECT_EQ(ws.ini("UpdateInstalled"), "1");
    EXPECT_FALSE(InstalledUpdateAwaitsRestart()) << "the next start shows no upgrade wait text";

    // The next start runs: no notice, no close, the report is retried.
    ws.prompt.clear();
    ShowWaitMessage(QStringLiteral("Γίνεται αναβάθμιση της βάσης δεδομένων!\r\n"));
    TProgramUpdate second(ws.host, db(), workstation(), {"quorvantela"}, ws.services);
    second.Timer1Timer();
    // The host is the same object as before, so this 1 is still the close of the first start.
    EXPECT_EQ(ws.host.closed, 1);
    EXPECT_TRUE(ws.prompt.shown().isEmpty());
    EXPECT_FALSE(ws.wait.visible());
    EXPECT_TRUE(second.reportRetryScheduled());
    EXPECT_EQ(db().scalar("SELECT Sver FROM APPLPARAMS WHERE ClntSer = 'AB12CD34'").toString(), "1.9.0.0");

    ws.server.setReportAccepted(true);
    // Called directly in place of the scheduled retry, so the test need not wait for its time.
    second.RetryReport();
    EXPECT_FALSE(second.reportRetryScheduled());
    EXPECT_EQ(ws.ini("UpdateInstalled"), "0");
    // Has to be gone once the report is accepted, so that nothing of the finished update stays in
    // the settings.
    EXPECT_EQ(ws.ini("UpdateRestartedVersion"), "<none>");
    EXPECT_EQ(db().scalar("SELECT Sver FROM APPLPARAMS WHERE ClntSer = 'AB12CD34'").toString(), GetFileVersionText());
    // One report from the first start, one from the second and one from the retry.
    EXPECT_EQ(ws.server.peer().count("GET", "/update_installed.php"), 3);
}

// Repeats the TEST_P cases above for the database engines; the plain tests below run once, on
// SQLite.
QV_INSTANTIATE_ENGINES(ProgramUpdateTest);

// The extra argument changes two things: the name sent with the version check ends in test, and
// the package comes from a folder of its own. The sequence of three requests stays the same.
TEST(ProgramUpdate, TestArgumentAsksTheTestChannel)
{
    UpdatedWorkstation ws;
    NoTables none;
    ws.server.setOutdated(true);
    ws.server.publish({{"Quorvantela_Updater", UpdaterScript, true}}, true);
    TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela", "/testupdate"}, ws.services);
    EXPECT_TRUE(update.IsTestUpdate());
    update.Prepare();
    runTimer(update);
    const auto requests = ws.server.peer().requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[0].target.endsWith("&ncode=quorvantelatest"));
    EXPECT_EQ(requests[2].path, "/qebupdatertest/Quorvantela-update.zip");
    EXPECT_TRUE(waitForFile(ws.updater("ran.txt")));

    // The argument is matched with its case, so in capitals it leaves the program on the ordinary
    // channel.
    EXPECT_FALSE(TProgramUpdate(ws.host, none.database.db(), {}, {"quorvantela", "/TESTUPDATE"}, ws.services).IsTestUpdate());
}

// A refused package must leave the workstation as it was: empty updater folder, no updating flag,
// no UpdateInstalled key. The reason texts show how far the package got.
TEST(ProgramUpdate, RefusedPackagesChangeNothing)
{
    // These go through publish, so their signature holds and the refusal comes from the entries.
    // Each has an entry with the updater's name, so a lacking updater cannot be the cause.
    const QList<std::pair<const char*, QList<test::ZipEntry>>> unsafe = {
        {"an entry with ..", {{"Quorvantela_Updater", UpdaterScript, true}, {"../../evil.txt", "outside"}}},
        {"an absolute entry", {{"Quorvantela_Updater", UpdaterScript, true}, {"/tmp/qv-update-evil.txt", "x"}}},
        {"a symbolic link", {{"Quorvantela_Updater", "/bin/sh", false, true}}},
    };
    struct Case {
        const char* what;
        std::function<void(test::FakeUpdateServer&)> publish;
        QString reason;
    };
    QList<Case> cases;
    // A well-formed signature made with a fresh key pair: the archive itself can be read, and the
    // key is what differs.
    cases.append({"a foreign signature",
                  [](test::FakeUpdateServer& s) {
                      s.publishRaw(SignedPackage::sign(test::MakeZip({{"Quorvantela_Updater", UpdaterScript, true}}),
                                                       SignedPackage::generateKeyPair().secretKey));
                  },
                  QStringLiteral("Η υπογραφή του πακέτου δεν είναι έγκυρη.")});
    // A readable ZIP that fails with the signature's message, which shows that the signature is
    // checked before the archive.
    cases.append({"an unsigned archive",
                  [](test::FakeUpdateServer& s) { s.publishRaw(test::MakeZip({{"Quorvantela_Updater", UpdaterScript, true}})); },
                  QStringLiteral("Η υπογραφή του πακέτου δεν είναι έγκυρη.")});
    // The reverse case: a valid signature over bytes that are no ZIP passes the first check and
    // fails in the second.
    cases.append({"a signed package that is no archive",
                  [](test::FakeUpdateServer& s) { s.publishRaw(s.sign("not a zip")); },
                  QStringLiteral("Το αρχείο δεν είναι έγκυρο αρχείο ZIP.")});
    // The entries are captured by copy, so each case owns what it publishes. This reason ends with
    // a colon because the path follows it, which is why the check below compares just the
    // beginning of the text.
    for (const auto& [what, entries] : unsafe)
        cases.append({what, [entries](test::FakeUpdateServer& s) { s.publish(entries); },
                      QStringLiteral("Το αρχείο ZIP περιέχει μη επιτρεπτή διαδρομή: ")});

    for (const Case& c : cases) {
        UpdatedWorkstation ws;
        NoTables none;
        ws.server.setOutdated(true);
        c.publish(ws.server);
        TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
        update.Prepare();
        runTimer(update);
        // The new version's notice comes first and the refusal second; the size has to be asserted
        // before index 1 is read.
        ASSERT_EQ(ws.prompt.shown().size(), 2) << c.what;
        EXPECT_TRUE(ws.prompt.shown()[1].text.startsWith(TProgramUpdate::PackageRefused.arg(c.reason))) << c.what;
        EXPECT_EQ(ws.prompt.shown()[1].kind, PromptKind::Warning) << c.what;
        EXPECT_TRUE(ws.updaterEntries().isEmpty()) << c.what << ": " << ws.updaterEntries().join(",").toStdString();
        EXPECT_FALSE(update.IsUpdating()) << c.what;
        EXPECT_FALSE(ws.host.updating) << c.what;
        EXPECT_FALSE(update.ProcessRunning()) << c.what;
        // The entry climbs two levels, out of the temporary extraction folder and out of the
        // updater folder, which would put evil.txt in the home.
        EXPECT_FALSE(QFile::exists(ws.home.file("evil.txt"))) << c.what;
        EXPECT_EQ(ws.ini("UpdateInstalled"), "<none>") << c.what;
    }
    // The absolute path lies outside the homes and is the same for the whole run, so one look
    // after the loop is enough.
    EXPECT_FALSE(QFile::exists("/tmp/qv-update-evil.txt"));
}

TEST(ProgramUpdate, UntrustedServerIsRefusedWithAMessage)
{
    UpdatedWorkstation ws;
    NoTables none;
    // The same routes, on a server whose certificate no trusted authority signed.
    test::FakeUpdateServer impostor(
        {test::FakePeer::Transport::Https, test::TestCa::untrusted().server(), test::FakePeer::TlsVersions::Modern});
    impostor.setOutdated(true);
    impostor.publish({{"Quorvantela_Updater", UpdaterScript, true}});
    TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
    update.Prepare();
    runTimer(update);
    ASSERT_EQ(ws.prompt.shown().size(), 1);
    EXPECT_TRUE(ws.prompt.shown()[0].text.startsWith(
        QStringLiteral("Η ασφαλής σύνδεση με τον διακομιστή αναβαθμίσεων απέτυχε· η αναβάθμιση δεν έγινε.\r\n")));
    // The certificate is judged during the TLS handshake, before an HTTP request is sent, so
    // neither the version nor the login reaches this server.
    EXPECT_TRUE(impostor.peer().requests().isEmpty()) << "nothing was sent over the refused connection";
    EXPECT_TRUE(ws.updaterEntries().isEmpty());
    EXPECT_FALSE(update.ProcessRunning());
    EXPECT_FALSE(update.IsUpdating());
}

// The fake would answer Outdated, so a notice would appear if the update asked it. The user is
// told nothing here; the reason goes to the log.
TEST(ProgramUpdate, PlainHttpAddressIsNeverAsked)
{
    UpdatedWorkstation ws;
    NoTables none;
    test::FakePeer plain(test::FakePeer::plainHttp());
    plain.on("GET", "/version_check.php", test::FakeReply::text(200, "Outdated"));
    ScopedEndpoint endpoint(ServiceKey::UpdateServer, plain.url());
    TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
    update.Timer1Timer();
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(ws.prompt.shown().isEmpty());
    EXPECT_TRUE(ws.home.read("log/Quorvantela_20261214.log").contains(UpdateServer::NotSecure));
}

TEST(ProgramUpdate, NothingIsDownloadedWithoutANeedOrAPackage)
{
    struct Case {
        const char* what;
        bool outdated;
        bool publish;
        QString currentVersion; // empty: the program's own
        // Tells where the run stopped: 1 is the version check alone, 2 adds the HEAD for the
        // package, and 0 means that not even the version was asked.
        int requests;
        QStringList prompts;
    } cases[] = {
        {"up to date", false, true, {}, 1, {}},
        {"the updater has not registered this version", true, true, "1.0.0.0", 0, {}},
        {"no package on the server", true, false, {}, 2,
         {TProgramUpdate::NewVersionNotice, QStringLiteral("Υπάρχει πρόβλημα με το αρχείο\r\nτης αναβάθμισης.")}},
    };
    for (const Case& c : cases) {
        UpdatedWorkstation ws;
        NoTables none;
        // The server would say Outdated in this case, so the 0 requests come from CurrentVersion
        // differing from the program's own version and not from the server's answer.
        if (!c.currentVersion.isEmpty())
            ws.installed(c.currentVersion);
        ws.server.setOutdated(c.outdated);
        if (c.publish)
            ws.server.publish({{"Quorvantela_Updater", UpdaterScript, true}});
        TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
        update.Prepare();
        runTimer(update);
        EXPECT_EQ(ws.server.peer().requests().size(), c.requests) << c.what;
        EXPECT_EQ(ws.prompt.texts(), c.prompts) << c.what;
        EXPECT_FALSE(update.ProcessRunning()) << c.what;
        EXPECT_FALSE(update.IsUpdating()) << c.what;
        EXPECT_TRUE(ws.updaterEntries().isEmpty()) << c.what;
    }
}

TEST(ProgramUpdate, PackageLoginComesFromTheSettingsSealedOrNot)
{
    NoTables none;
    {
        UpdatedWorkstation ws;
        // Replaces the file the constructor wrote, this time with the password sealed and the user
        // named. The other tests give the password in plain text without a User line, and the
        // download has to work both ways.
        ws.home.write("cSr.dat", QStringLiteral("[Update]\nUser=qebupdater\nPassword=%1\n")
                                     .arg(SecretBox::fromHome().seal(test::FakeUpdateServer::Password)));
        ws.server.setOutdated(true);
        ws.server.publish({{"Quorvantela_Updater", UpdaterScript, true}});
        TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
        update.Prepare();
        runTimer(update);
        EXPECT_EQ(ws.host.statuses.last(), TProgramUpdate::DownloadDone);
        EXPECT_TRUE(waitForFile(ws.updater("ran.txt")));
    }
    {
        // Without the password the server refuses the package.
        UpdatedWorkstation ws;
        ws.home.write("cSr.dat", QString());
        ws.server.setOutdated(true);
        ws.server.publish({{"Quorvantela_Updater", UpdaterScript, true}});
        TProgramUpdate refused(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
        refused.Prepare();
        runTimer(refused);
        EXPECT_EQ(ws.prompt.texts().last(), TProgramUpdate::PackageProblem);
        // The refusal already comes before the download, so no GET follows.
        EXPECT_EQ(ws.server.peer().count("GET", test::FakeUpdateServer::packagePath(false)), 0);
    }
}

// Two facts decide: the service's state and the presence of its program file. A running service is
// stopped and started, a stopped one just started; None or a missing file leaves it alone, even
// while it runs. The file and the service have different names.
TEST(ProgramUpdate, CompanionServiceIsRestartedOnlyWhenInstalledAndPresent)
{
    const struct {
        const char* what;
        int state;
        bool programPresent;
        QStringList calls;
    } cases[] = {
        {"running", ServiceState::Running, true, {"stop NidexInvClntService", "start NidexInvClntService"}},
        {"stopped", ServiceState::Stopped, true, {"start NidexInvClntService"}},
        {"not installed", ServiceState::None, true, {}},
        {"program missing", ServiceState::Running, false, {}},
    };
    for (const auto& c : cases) {
        UpdatedWorkstation ws;
        NoTables none;
        if (c.programPresent)
            ws.home.write("program/NidexInvToQuorvService", "companion");
        ws.services.state = c.state;
        TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
        update.RestartCompanionService();
        EXPECT_EQ(ws.services.calls, c.calls) << c.what;
    }
}

// A file in a subfolder and a dot file are the leftovers that a shallow or plain listing would
// miss. The folder itself has to remain, as the package is stored and unpacked there.
TEST(ProgramUpdate, PreparationEmptiesTheUpdaterFolder)
{
    UpdatedWorkstation ws;
    NoTables none;
    ws.home.write("updater/sub/old.bin", "old");
    ws.home.write("updater/.hidden", "old");
    TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
    update.Prepare();
    EXPECT_TRUE(QFileInfo(ws.updater()).isDir());
    EXPECT_TRUE(ws.updaterEntries().isEmpty());
    EXPECT_TRUE(ws.prompt.shown().isEmpty());
}

TEST(ProgramUpdate, ClosingDuringADownloadCancelsItWithoutStartingAnything)
{
    UpdatedWorkstation ws;
    NoTables none;
    ws.server.setOutdated(true);
    ws.server.publish({{"Quorvantela_Updater", UpdaterScript, true}});
    // The package does not come until the update is gone.
    auto package = std::make_shared<test::FakeGate>();
    // Replaces the package reply that publish set up, while the version check and the HEAD stay as
    // they were, so the download does start and then hangs at the gate.
    ws.server.peer().on("GET", test::FakeUpdateServer::packagePath(false),
                        test::FakeReply::text(200, "slow").heldBy(package));
    {
        TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
        update.Prepare();
        // Called without runTimer, which would wait for an end that the gate holds back.
        update.Timer1Timer();
        ASSERT_TRUE(update.ProcessRunning());
        // Makes sure that the request has reached the server; otherwise the update could be
        // destroyed before the download was under way.
        ASSERT_TRUE(package->waitForHeld());
    }
    // Leaving the block destroyed the update. Getting here with the reply still held shows that
    // the destructor did not wait for the package.
    EXPECT_EQ(package->held(), 1) << "the download was cancelled, not waited out";
    EXPECT_FALSE(ws.host.updating);
    EXPECT_FALSE(QFile::exists(ws.updater("Quorvantela_Updater")));
}

TEST(ProgramUpdate, WithoutAnUpdateServerNothingIsAskedOrLogged)
{
    UpdatedWorkstation ws;
    NoTables none;
    // Set after ws, so it takes the place of the fake server's address. Having no address counts
    // as a normal setup: unlike the plain HTTP address above, it leaves no line in the log.
    ScopedEndpoint noServer(ServiceKey::UpdateServer, QString());
    TProgramUpdate update(ws.host, none.database.db(), {}, {"quorvantela"}, ws.services);
    update.Timer1Timer();
    EXPECT_TRUE(ws.server.peer().requests().isEmpty());
    EXPECT_TRUE(ws.prompt.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(ws.home.file("log/Quorvantela_20261214.log")));
}
