#include "shell/app/TUniMainModule.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Declared ahead of the module in the tests, so that it is destroyed after it and the home and the
// recorders last as long as the module does.
struct Workstation {
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    test::RecordingWaitIndicator wait;
    // The log's file name and time stamps come from this moment: 20261214 and 14/12/2026 09:00:00
    // in the missing file case.
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};

    // CLOUD is taken as text, not as a number, so that a test can write a value that is none.
    void sqliteCompany(const QString& cloud = QStringLiteral("0"), const QString& database = QStringLiteral("demo"))
    {
        home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=%1\nCLOUD=%2\n"
                                                             "[ProgramScheme]\nProgramType=0\n")
                                                  .arg(database, cloud));
    }
};

} // namespace

TEST(ConnectionModule, MissingConnectionFileIsLoggedAndRaised)
{
    Workstation ws;
    TUniMainModule module;
    // Caught by hand because the message is compared too; FAIL leaves the test at once if nothing
    // was raised.
    try {
        module.DataModuleCreate();
        FAIL() << "a missing cSr.dat must raise";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Δεν βρέθηκε το αρχείο με τα στοιχεία σύνδεσης."));
    }
    EXPECT_FALSE(module.pDatabaseConected());
    const QString log = ws.home.read(QStringLiteral("log/Quorvantela_20261214.log"));
    EXPECT_EQ(log, QStringLiteral("14/12/2026 09:00:00\tΔεν βρέθηκε το αρχείο με τα στοιχεία σύνδεσης.\r\n"));
}

TEST(ConnectionModule, CloudMustBeAWholeNumber)
{
    // An empty CLOUD is refused like a word, not read as 0. Each value gets a home of its own.
    for (const QString& bad : {QStringLiteral("yes"), QString()}) {
        Workstation ws;
        ws.sqliteCompany(bad);
        TUniMainModule module;
        EXPECT_THROW(module.DataModuleCreate(), Error) << bad.toStdString();
        EXPECT_FALSE(module.pDatabaseConected());
    }
}

TEST(ConnectionModule, ServerWorkstationCreatesTheMissingSqliteDatabaseAfterTheQuestion)
{
    Workstation ws;
    ws.sqliteCompany();
    TUniMainModule module;
    module.DataModuleCreate();
    EXPECT_TRUE(module.pDatabaseConected());
    EXPECT_EQ(ws.prompt.texts(), QStringList{QStringLiteral("Η βαση δεδομένων δεν υπάρχει. Να δημιουργηθεί ;")});
    EXPECT_TRUE(QFile::exists(ws.home.file(QStringLiteral("data/demo.sqlite"))));
    // Compares addresses: the program-wide database must be the module's own object, not a second
    // connection.
    EXPECT_EQ(&Database::main(), &module.database());
    // A missing TClnt counts as the server workstation and is written.
    EXPECT_EQ(ReadIniInteger(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, -1), 0);

    // Next start: the database is there, nothing is asked.
    ws.prompt.clear();
    // The first module is still alive here, so the second one opens the same file beside it.
    TUniMainModule again;
    again.DataModuleCreate();
    EXPECT_TRUE(again.pDatabaseConected());
    EXPECT_TRUE(ws.prompt.shown().isEmpty());
}

TEST(ConnectionModule, DecliningTheCreationLeavesTheProgramUnconnected)
{
    Workstation ws;
    ws.sqliteCompany();
    // Set before the start, since the question comes up inside DataModuleCreate. Declining is no
    // error: the call returns normally.
    ws.prompt.answer(PromptButton::Cancel); // the box closed instead of Yes
    TUniMainModule module;
    module.DataModuleCreate();
    EXPECT_FALSE(module.pDatabaseConected());
    EXPECT_FALSE(QFile::exists(ws.home.file(QStringLiteral("data/demo.sqlite"))));
}

// With TClnt=1 the creation is never offered: the one prompt is an error, and no file appears.
TEST(ConnectionModule, ClientWorkstationWithAMissingDatabaseEndsInOrder)
{
    Workstation ws;
    ws.sqliteCompany();
    ws.home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=1\n"));
    TUniMainModule module;
    module.DataModuleCreate();
    EXPECT_FALSE(module.pDatabaseConected());
    // Fatal on a mismatch, because the lines below index the first prompt.
    ASSERT_EQ(ws.prompt.shown().size(), 1);
    EXPECT_EQ(ws.prompt.shown()[0].kind, PromptKind::Error);
    EXPECT_TRUE(ws.prompt.shown()[0].text.startsWith(QStringLiteral("Η βάση δεδομένων demo δεν υπάρχει.")));
    EXPECT_FALSE(QFile::exists(ws.home.file(QStringLiteral("data/demo.sqlite"))));
}

TEST(ConnectionModule, DatabaseNameCannotLeaveTheDataFolder)
{
    Workstation ws;
    ws.sqliteCompany(QStringLiteral("0"), QStringLiteral("../../escape"));
    TUniMainModule module;
    module.DataModuleCreate();
    EXPECT_TRUE(module.pDatabaseConected());
    // The name is not refused; the file is placed directly in the data folder, and even a
    // subfolder would fail here.
    EXPECT_TRUE(QFileInfo(module.companySettings().sqliteFile).absolutePath() == ws.home.file(QStringLiteral("data")));
}

TEST(ConnectionModule, FeedbackTextsAtStart)
{
    Workstation ws;
    ws.sqliteCompany();
    TUniMainModule module;
    module.DataModuleCreate();
    module.IsSucessConnection();
    EXPECT_EQ(ws.wait.shown().last(), QStringLiteral("Σύνδεση με επιτυχία!"));
    // Shown while the start goes on, never waited for; closed once the main window shows.
    EXPECT_TRUE(ws.wait.visible());
    EXPECT_EQ(ws.clock.slept(), 0);
    EXPECT_FALSE(module.terminateRequested());
    module.HideConnectedText();
    EXPECT_FALSE(ws.wait.visible());
    // A later message that took the panel's place is left for its own end.
    module.IsSucessConnection();
    ShowWaitMessage(QStringLiteral("Αναβάθμιση"));
    module.HideConnectedText();
    EXPECT_TRUE(ws.wait.visible());
    // HideConnectedText left this message open, so the test closes it itself.
    HideWaitMessage();
}

class PostgresConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running.
        if (!test::TestDatabase::available(Engine::PostgreSQL))
            GTEST_SKIP() << "QV_TEST_PG is not set";
        server = test::TestServerSettings();
    }
    // The port is a parameter so that a test can aim at one where no server answers.
    void writeSettings(const QString& database, int port)
    {
        ws.home.write(QStringLiteral("cSr.dat"),
                      QStringLiteral("[DbConnect]\nENGINE=postgresql\nSERVER=%1:%2\nDATABASE=%3\nUSER=%4\nCLOUD=0\n")
                          .arg(server.host)
                          .arg(port)
                          .arg(database, server.user));
    }
    Workstation ws;
    ConnectionSettings server;
};

TEST_F(PostgresConnectionTest, UnreachableServerShowsTheWaitTextAndStaysUnconnected)
{
    writeSettings(QStringLiteral("nowhere"), 1);
    TUniMainModule module;
    QElapsedTimer timer;
    timer.start();
    module.DataModuleCreate();
    EXPECT_LT(timer.elapsed(), 60000); // a guard: the waits below pass on the test's clock
    EXPECT_FALSE(module.pDatabaseConected());
    EXPECT_EQ(ws.wait.shown(), QStringList{QStringLiteral("Δεν υπάρχει σύνδεση με τη βάση δεδομένων!")});
    // The wait is counted on the fake clock, and the panel closes by itself afterwards.
    EXPECT_EQ(ws.clock.slept(), 3000);
    EXPECT_FALSE(ws.wait.visible());
}

TEST_F(PostgresConnectionTest, ServerWorkstationCreatesTheMissingDatabase)
{
    // The process id keeps runs side by side on one server apart; the drop that follows clears a
    // leftover of the same name.
    const QString name = QStringLiteral("qvt_create_%1").arg(QCoreApplication::applicationPid());
    test::DropServerDatabase(name);
    writeSettings(name, server.port);
    {
        // The inner block ends the module and its connection before the last drop, as PostgreSQL
        // refuses to drop a database in use.
        TUniMainModule module;
        module.DataModuleCreate();
        EXPECT_TRUE(module.pDatabaseConected());
        EXPECT_EQ(ws.prompt.texts(), QStringList{QStringLiteral("Η βαση δεδομένων δεν υπάρχει. Να δημιουργηθεί ;")});
        EXPECT_TRUE(module.DatabaseExists(name));
        // The new database compares Greek text as the company expects.
        EXPECT_EQ(module.database().scalar(QStringLiteral("SELECT CASE WHEN 'Αλφα' = 'ΑΛΦΑ' COLLATE greek_ci_as THEN 1 ELSE 0 END")).toInt(), 1);
    }
    test::DropServerDatabase(name);
}
