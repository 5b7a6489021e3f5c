#include "mydata/DocumentClaims.h"
#include "shell/app/SchemaUpgrade.h"
#include "shell/core/Processes.h"
#include "shell/db/StoredValues.h"
#include "tests/mydata/SubmitFixture.h"
#include "tests/support/ScopedTimeZone.h"

#include <QTimeZone>
#include <gtest/gtest.h>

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
};

// In Greece the previous version wrote a background job's lock by the local
// time of the session (PostgreSQL: the server's time zone; SQLite: the
// computer's), and a program before the claims' server clock wrote a claim
// by the workstation's clock: both two hours ahead of the UTC they are now
// compared with, so a job or a document stayed held two hours too long after
// its holder died. Upgrade 71 reads each for what it is, once; a claim
// written in UTC already (its holder names the computer) stays as it is.
TEST_P(ClockUpgrade, LocalTimesWrittenBeforeAreReadInUtcOnce)
{
    const int byWorkstationClock = stageInvoice(101);
    const int byServerClock = stageInvoice(102);
    ProcessHolder elsewhere = ProcessHolder::thisProcess();
    elsewhere.computer = QStringLiteral("0123456789abcdef");

    QDateTime lockBefore, localClaimBefore, utcClaimBefore;
    {
        test::ScopedSessionTimeZone greece(Athens);
        const std::unique_ptr<Database> desk = testDb().openAnother();
        // What the previous version left: its schema, a job's lock taken as
        // its process locks took them, a claim of its send run (a holder
        // "<pid>@<host>#<run>" until the workstation's clock plus the lapse).
        desk->exec(QStringLiteral("UPDATE DBVersion SET VersionId = 68"));
        desk->exec(QStringLiteral("UPDATE mdx_ProcessLock SET IsRunning = 1, LockedAt = %1, LockedBy = ? WHERE Id = 1")
                       .arg(desk->dialect().currentTimestamp()),
                   {elsewhere.toText()});
        desk->exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHClaimedBy = ?, MyData_DHClaimedUntil = ? "
                                  "WHERE MyData_DHID = ?"),
                   {QStringLiteral("4242@desk-2#1"), QDateTime::currentDateTime().addSecs(20 * 60), byWorkstationClock});
        // One the program of the server's clock took before the upgrade.
        TDocumentClaims claims(*desk, 0, elsewhere.toText());
        ASSERT_EQ(claims.take(byServerClock), TDocumentClaims::Outcome::Taken);
        lockBefore = lockedAt();
        localClaimBefore = claimedUntil(byWorkstationClock);
        utcClaimBefore = claimedUntil(byServerClock);

        ASSERT_TRUE(TSchemaUpgrade(*desk).applyCommands(ShippedDbUpdates(engine())));
    }
    EXPECT_EQ(text(lockedAt()), text(fromWallTime(lockBefore, Athens)));
    EXPECT_EQ(text(claimedUntil(byWorkstationClock)), text(fromWallTime(localClaimBefore, Athens)));
    EXPECT_EQ(text(claimedUntil(byServerClock)), text(utcClaimBefore));

    // Both still held, read from a session in UTC.
    test::ScopedSessionTimeZone utc("UTC");
    const std::unique_ptr<Database> desk = testDb().openAnother();
    EXPECT_FALSE(claimLapsed(*desk, byWorkstationClock));
    EXPECT_FALSE(claimLapsed(*desk, byServerClock));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT VersionId FROM DBVersion")).toInt(), 71);
}

QV_INSTANTIATE_ENGINES(ClockUpgrade);
