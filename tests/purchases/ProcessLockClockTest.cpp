#include "purchases/ProcessLocks.h"

#include "shell/core/ComputerIdentity.h"
#include "shell/core/Processes.h"
#include "shell/db/Database.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

constexpr const char* Utc = "UTC";
constexpr const char* Athens = "Europe/Athens";

// Two workstations share the background jobs' locks, each with the time zone
// of its own computer and of its own database sessions.
class ProcessLockClocks : public qv::test::CompanyTest {
protected:
    // A process of another computer: it still runs as far as this one can
    // tell, so only the stale limit lets its lock go.
    static QString holderOn(const char* computer)
    {
        ProcessHolder holder = ProcessHolder::thisProcess();
        holder.computer = QLatin1String(computer);
        return holder.toText();
    }

    // The workstation's work with its clock and its database sessions in
    // `zone`, on a connection of its own.
    template <class Work>
    void asWorkstationIn(const char* zone, Work work)
    {
        qv::test::ScopedSessionTimeZone inZone(zone);
        const std::unique_ptr<Database> own = testDb().openAnother();
        work(*own);
    }

    // The lock's last refresh moved `minutes` back from what its holder
    // wrote, by the clock it was written with.
    void ageLock(int id, int minutes)
    {
        const QString before = engine() == Engine::SQLite
                                   ? QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f', LockedAt, '-' || ? || ' minutes')")
                                   : QStringLiteral("LockedAt - make_interval(mins => CAST(? AS INTEGER))");
        db().exec(QStringLiteral("UPDATE mdx_ProcessLock SET LockedAt = %1 WHERE Id = ?").arg(before), {minutes, id});
    }
};

// A lock is as old as the database server's clock says, in UTC, whatever
// the time zone of the workstation that took it and of the one that finds
// it. By each session's local time, a lock taken where the clock read two
// hours less was taken over at once by a workstation in Greece, and one
// taken in Greece held the job two hours and a half after its holder died.
TEST_P(ProcessLockClocks, ALockGoesStaleByTheServersClockWhateverEachWorkstationsTimeZone)
{
    const struct {
        const char* name;
        const char* holderZone;
        const char* takerZone;
        int agedMinutes;
        bool refreshed; // the holder's heartbeat after it aged
        bool taken;
    } cases[] = {
        {"just taken by a workstation behind", Utc, Athens, 0, false, false},
        {"just taken by a workstation ahead", Athens, Utc, 0, false, false},
        {"29 minutes old", Athens, Utc, 29, false, false},
        {"31 minutes old", Athens, Utc, 31, false, true},
        {"31 minutes old, found ahead", Utc, Athens, 31, false, true},
        {"refreshed by its holder", Athens, Utc, 31, true, false},
    };
    const QString holder = holderOn("0123456789abcdef");
    const QString taker = holderOn("fedcba9876543210");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProcessLocks(db()).Release(ProcessLockId::Sync);
        asWorkstationIn(c.holderZone,
                        [&](Database& own) { ASSERT_TRUE(TProcessLocks(own, holder).Acquire(ProcessLockId::Sync, 30)); });
        ageLock(ProcessLockId::Sync, c.agedMinutes);
        if (c.refreshed)
            asWorkstationIn(c.holderZone, [&](Database& own) { TProcessLocks(own, holder).Touch(ProcessLockId::Sync); });
        asWorkstationIn(c.takerZone, [&](Database& own) {
            EXPECT_EQ(TProcessLocks(own, taker).Acquire(ProcessLockId::Sync, 30), c.taken);
        });
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT LockedBy FROM mdx_ProcessLock WHERE Id = ?"), {ProcessLockId::Sync})
                      .toString()
                      .toStdString(),
                  (c.taken ? taker : holder).toStdString());
    }
}

QV_INSTANTIATE_ENGINES(ProcessLockClocks);

} // namespace
} // namespace qv::purchases
