#include "shell/app/TDmMain.h"
#include "shell/app/TUniMainModule.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const QString NotConnected = QStringLiteral("Δεν υπάρχει σύνδεση με την βάση δεδομένων\r\nH Εφαρμογή θα κλείσει!");

struct Workstation {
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

} // namespace

TEST(ProgramStart, MissingConnectionFileShowsBothMessagesAndEnds)
{
    Workstation ws;
    TProgram program(ws.registry, {}, {});
    EXPECT_FALSE(program.start());
    EXPECT_EQ(ws.prompt.texts(),
              (QStringList{QStringLiteral("Δεν βρέθηκε το αρχείο με τα στοιχεία σύνδεσης."), NotConnected}));
    EXPECT_EQ(program.mainWindow(), nullptr);
}

TEST(ProgramStart, BadCloudValueEndsUnconnected)
{
    Workstation ws;
    ws.settings(QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=maybe\n"));
    TProgram program(ws.registry, {}, {});
    EXPECT_FALSE(program.start());
    ASSERT_EQ(ws.prompt.shown().size(), 2);
    EXPECT_TRUE(ws.prompt.shown()[0].text.contains(QStringLiteral("CLOUD")));
    EXPECT_EQ(ws.prompt.shown()[1].text, NotConnected);
}

TEST(ProgramStart, FreshServerWorkstationCreatesTheDemoCompanyAndOpensTheMainWindow)
{
    Workstation ws;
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
    EXPECT_TRUE(Database::main().tableExists(QStringLiteral("E_PROVIDERS")));
}

TEST(ProgramStart, DoctorsEditionRelabelsTheMainWindow)
{
    Workstation ws;
    ws.sqliteDemo(1);
    TProgram program(ws.registry, {}, {});
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.mainWindow()->action(QStringLiteral("showInvoices"))->text(), QStringLiteral("Αποδείξεις"));
    EXPECT_EQ(program.mainWindow()->action(QStringLiteral("showCustomer"))->text(), QStringLiteral("Ασθενείς"));
}

TEST(ProgramStart, ClientWorkstationWithAMissingDatabaseEndsInOrder)
{
    Workstation ws;
    ws.settings(QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=0\n"), QStringLiteral("TClnt=1"));
    TProgram program(ws.registry, {}, {});
    EXPECT_FALSE(program.start());
    ASSERT_EQ(ws.prompt.shown().size(), 2);
    EXPECT_TRUE(ws.prompt.shown()[0].text.startsWith(QStringLiteral("Η βάση δεδομένων demo δεν υπάρχει.")));
    EXPECT_EQ(ws.prompt.shown()[1].text, NotConnected);
    EXPECT_EQ(program.mainWindow(), nullptr);
}

TEST(ProgramStart, ShutdownStopsTheBackgroundJobsWhileTheModulesLive)
{
    Workstation ws;
    ws.sqliteDemo();
    QStringList order;
    {
        TProgram program(ws.registry, {}, {});
        program.setHooks({[&]() { order << QStringLiteral("jobs started"); }, {},
                          [&]() {
                              order << QStringLiteral("jobs stopped");
                              if (HasDmMain() && Database::hasMain())
                                  order << QStringLiteral("modules alive");
                          }});
        ASSERT_TRUE(program.start());
        program.mainWindow()->close();
        program.shutdown();
        order << QStringLiteral("shut down");
        EXPECT_FALSE(HasDmMain());
        EXPECT_FALSE(Database::hasMain());
    }
    EXPECT_EQ(order, (QStringList{"jobs started", "jobs stopped", "modules alive", "shut down"}));
}

TEST(ProgramStart, UnreachablePostgresShowsTheWaitTextThenTheErrorWithinTenSeconds)
{
    if (!test::TestDatabase::available(Engine::PostgreSQL))
        GTEST_SKIP() << "QV_TEST_PG is not set";
    Workstation ws;
    ws.settings(QStringLiteral("[DbConnect]\nENGINE=postgresql\nSERVER=127.0.0.1:1\nDATABASE=demo\nUSER=postgres\nCLOUD=0\n"));
    TProgram program(ws.registry, {}, {});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(program.start());
    EXPECT_LT(timer.elapsed() + ws.clock.slept(), 10000);
    EXPECT_EQ(ws.wait.shown(), QStringList{QStringLiteral("Δεν υπάρχει σύνδεση με τη βάση δεδομένων!")});
    EXPECT_EQ(ws.prompt.texts(), QStringList{NotConnected});
}
