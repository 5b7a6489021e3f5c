#include "mydata/DocumentClaims.h"
#include "shell/core/Processes.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/mydata/SubmitFixture.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/RecordFirstRelease.h"
#include "tests/support/ScopedTimeZone.h"

#include <QTimeZone>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace qv;

namespace {

constexpr const char* Athens = "Europe/Athens";

// The digits a date-time column holds, as a time in UTC.
QDateTime storedDigits(const QVariant& stored)
{
    const QDateTime read = StoredDateTime(stored);
    return QDateTime(read.date(), read.time(), Qt::UTC);
}

// The same digits read as a wall time of the zone, in UTC.
QDateTime fromWallTime(const QDateTime& digits, const char* zone)
{
    return QDateTime(digits.date(), digits.time(), QTimeZone(zone)).toUTC();
}

std::string text(const QDateTime& t) { return t.toString(Qt::ISODateWithMs).toStdString(); }

// The upgrade file of the program that first shipped upgrade 71: this one's
// commands with 71 in the wording it had then, which read the local times in
// UTC at every run.
QByteArray ProgramOfTheFirstWording()
{
    return test::UpgradeFileWithCommandOf(71, test::RecordFirstRelease::command71File());
}

} // namespace

// The upgrade of a company database that the previous version of the program
// used: its times that several workstations compare, written by local time.
class ClockUpgrade : public test::SubmitTest {
protected:
    QDateTime lockedAt()
    {
        return storedDigits(db().scalar(QStringLiteral("SELECT LockedAt FROM mdx_ProcessLock WHERE Id = 1")));
    }
    QDateTime claimedUntil(int dhid)
    {
        return storedDigits(
            db().scalar(QStringLiteral("SELECT MyData_DHClaimedUntil FROM MyData_DocHeader WHERE MyData_DHID = ?"), {dhid}));
    }
    bool claimLapsed(Database& on, int dhid)
    {
        return FirstRow(on.exec(QStringLiteral("SELECT %1 FROM MyData_DocHeader h WHERE h.MyData_DHID = ?")
                                    .arg(TDocumentClaims::claimColumns(on, QStringLiteral("h"))),
                                {dhid}))
                   .integer("ClaimLapsed")
               != 0;
    }

    // What the previous version left in Greece, written as it wrote it: its
    // schema without the record of applied commands (it kept none), a job's
    // lock taken as its process locks took them, by the session's local
    // time; a claim of its send run, a holder "<pid>@<host>#<run>" until the
    // workstation's clock plus the lapse; and a claim the program of the
    // server's clock took before the upgrade, in UTC. The times as stored.
    struct Before {
        int byWorkstationClock = 0;
        int byServerClock = 0;
        QDateTime lock, localClaim, utcClaim;
    };
    Before leftByThePreviousVersion(int firstInvoice = 101)
    {
        Before before;
        before.byWorkstationClock = stageInvoice(firstInvoice);
        before.byServerClock = stageInvoice(firstInvoice + 1);
        ProcessHolder elsewhere = ProcessHolder::thisProcess();
        elsewhere.computer = QStringLiteral("0123456789abcdef");
        test::ScopedSessionTimeZone greece(Athens);
        const std::unique_ptr<Database> desk = testDb().openAnother();
        desk->execRaw(QStringLiteral("DROP TABLE %1").arg(SchemaRecord::Table));
        desk->exec(QStringLiteral("UPDATE DBVersion SET VersionId = 68"));
        desk->exec(QStringLiteral("UPDATE mdx_ProcessLock SET IsRunning = 1, LockedAt = %1, LockedBy = ? WHERE Id = 1")
                       .arg(desk->dialect().currentTimestamp()),
                   {elsewhere.toText()});
        desk->exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHClaimedBy = ?, MyData_DHClaimedUntil = ? "
                                  "WHERE MyData_DHID = ?"),
                   {QStringLiteral("4242@desk-2#1"), QDateTime::currentDateTime().addSecs(20 * 60),
                    before.byWorkstationClock});
        TDocumentClaims claims(*desk, 0, elsewhere.toText());
        EXPECT_EQ(claims.take(before.byServerClock), TDocumentClaims::Outcome::Taken);
        desk->closeThreadConnection();
        before.lock = lockedAt();
        before.localClaim = claimedUntil(before.byWorkstationClock);
        before.utcClaim = claimedUntil(before.byServerClock);
        return before;
    }

    // Each time read for what it is, once; both claims still held, read from
    // a session in UTC.
    void expectReadInUtcOnce(const Before& before)
    {
        EXPECT_EQ(text(lockedAt()), text(fromWallTime(before.lock, Athens)));
        EXPECT_EQ(text(claimedUntil(before.byWorkstationClock)), text(fromWallTime(before.localClaim, Athens)));
        EXPECT_EQ(text(claimedUntil(before.byServerClock)), text(before.utcClaim));
        test::ScopedSessionTimeZone utc("UTC");
        const std::unique_ptr<Database> desk = testDb().openAnother();
        EXPECT_FALSE(claimLapsed(*desk, before.byWorkstationClock));
        EXPECT_FALSE(claimLapsed(*desk, before.byServerClock));
        desk->closeThreadConnection();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT VersionId FROM DBVersion")).toInt(), SchemaRecord::VersionPastEveryFile);
    }

    // A server workstation's upgrade, on a connection of its own.
    bool upgrade()
    {
        const std::unique_ptr<Database> server = testDb().openAnother();
        const bool upgraded = TSchemaUpgrade(*server).applyCommands(ShippedDbUpdates(engine()));
        server->closeThreadConnection();
        return upgraded;
    }
    bool upgradeInGreece()
    {
        test::ScopedSessionTimeZone greece(Athens);
        return upgrade();
    }
};

// In Greece the previous version wrote a background job's lock by the local
// time of the session (PostgreSQL: the server's time zone; SQLite: the
// computer's), and a program before the claims' server clock wrote a claim
// by the workstation's clock: both two hours ahead of the UTC they are now
// compared with, so a job or a document stayed held two hours too long after
// its holder died. Upgrade 71 reads each for what it is, once; a claim
// written in UTC already (its holder names the computer) stays as it is. Run
// again (as the upgrade mends a schema that lacks what a command makes), it converts nothing more,
// also where the program that first shipped it, whose wording converted at
// every run, did the upgrade.
TEST_P(ClockUpgrade, LocalTimesWrittenBeforeAreReadInUtcOnce)
{
    for (const bool firstWording : {false, true}) {
        SCOPED_TRACE(firstWording ? "upgraded by the program of the first wording" : "upgraded by this program");
        const Before before = leftByThePreviousVersion(firstWording ? 103 : 101);
        {
            std::optional<ScopedShippedUpgrades> firstProgram;
            if (firstWording)
                firstProgram.emplace(ProgramOfTheFirstWording());
            ASSERT_TRUE(upgradeInGreece());
        }
        expectReadInUtcOnce(before);

        {
            // Run again, as the upgrade mends a schema that lacks what a command makes.
            test::ScopedSessionTimeZone greece(Athens);
            const std::unique_ptr<Database> server = testDb().openAnother();
            ASSERT_TRUE(TSchemaUpgrade(*server).runAgain(ShippedDbUpdates(engine())));
            server->closeThreadConnection();
        }
        expectReadInUtcOnce(before);
        EXPECT_EQ(prompt->texts(), QStringList());
    }
}

// Two server workstations in Greece start at once on the previous version's
// database: the second reaches upgrade 71 while the first is converting (held
// at a claim's row that another connection writes meanwhile), waits for it,
// and converts nothing more. Before, the second shifted every lock and claim
// by the zone's offset a second time. SQLite's write transaction lets one
// start in at a time: the second runs the command after the first, as
// LocalTimesWrittenBeforeAreReadInUtcOnce runs it again.
TEST_P(ClockUpgrade, TwoServerStartsAtOnceReadThemInUtcOnce)
{
    if (engine() == Engine::SQLite)
        GTEST_SKIP() << "one SQLite write transaction at a time: the run again of LocalTimesWrittenBeforeAreReadInUtcOnce";
    const Before before = leftByThePreviousVersion();
    test::HeldDatabase claimWritten(testDb().openAnother(),
                                    QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHClaimedBy = MyData_DHClaimedBy "
                                                   "WHERE MyData_DHID = %1")
                                        .arg(before.byWorkstationClock),
                                    60000);
    struct Start {
        std::atomic<bool> ended{false};
        bool upgraded = false;
        std::thread thread;
    };
    Start first, second;
    {
        // Their sessions are in Greece too: each opens its connection on its thread.
        test::ScopedSessionTimeZone greece(Athens);
        const auto start = [this](Start& s) {
            s.thread = std::thread([this, &s] {
                s.upgraded = upgrade();
                s.ended = true;
            });
        };
        start(first);
        EXPECT_TRUE(test::WaitUntilASessionWaitsForALock(db(), first.ended));
        start(second);
        EXPECT_TRUE(test::WaitUntilASessionWaitsForALock(db(), second.ended, 2));
        claimWritten.release();
        first.thread.join();
        second.thread.join();
    }
    EXPECT_TRUE(first.upgraded);
    EXPECT_TRUE(second.upgraded);
    EXPECT_FALSE(claimWritten.guardRanOut());
    expectReadInUtcOnce(before);
    EXPECT_EQ(prompt->texts(), QStringList());
}

QV_INSTANTIATE_ENGINES(ClockUpgrade);
