/*
 * Tests the jobs that run behind the main window: the purchases download, the expenses download
 * and the bridge that books downloaded documents into Purchases. They are seen from four sides:
 * the rows of mdx_ProcessLock that let one holder at a time run a job, the worker thread with its
 * pauses, the daily log, and the notices shown to the user. The fixture supplies a company with a
 * myDATA login, a fake download service with three documents and an environment that collects
 * notices as text. Worker threads report back through queued calls, so a test waits with
 * eventually, which pumps events, and stops the jobs before it looks at the final state.
 */
#include "purchases/BackgroundJobs.h"
#include "purchases/Bridge.h"
#include "purchases/DownloadDatabase.h"
#include "purchases/InvoiceStore.h"
#include "purchases/ProcessLocks.h"
#include "purchases/SyncEngine.h"
#include "purchases/SyncWorker.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/purchases/DownloadTestSupport.h"

#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/db/StoredValues.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/TToast.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"
#include "tests/support/UnreapedChild.h"
#include "shell/core/ComputerIdentity.h"
#include "shell/core/Processes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace qv::purchases {
namespace {

// Waits (pumping the queued calls) until the condition holds; a minute at
// most, as a guard against one that never does.
template <class F>
bool eventually(F condition)
{
    QElapsedTimer t;
    t.start();
    // Measured by QElapsedTimer, which runs on real time, so the guard also works while a test
    // holds the pauses of a fake clock.
    while (!condition() && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more after the loop, so that a condition which came true in the last round still
    // counts.
    return condition();
}

// Gives each test a company that is ready to download, with the database rows, the service and the
// notices at hand. The parts a test wants different, such as the login, the service's replies or
// the bridge, it changes before it builds its TBackgroundJobs.
class Jobs : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        QuietDownloadLogger();
        // This file has no AutoSync entry, and the jobs start. A later test adds AutoSync=0 and
        // expects them to stay off.
        home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nSERVER=127.0.0.1\nDATABASE=company\n"));
        // The user and the key match those the fake service below was built with. The key is
        // stored sealed, as the jobs expect to find it.
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = ?, MyData_SubscriptionKey = ?, MyData_IsProdUrl = 0"),
                  {QStringLiteral("user"), SealForStorage(QStringLiteral("key"))});
        mydata.serve();
        // Three documents with consecutive marks from FirstMark on; the counts of 3 in the tests
        // come from here.
        mydata.setDocuments(FirstMark, 3);
    }
    TBackgroundJobsEnv env()
    {
        // The bridge is left unset, so a plain start runs the two downloads without it. Tests of
        // the bridge set a factory themselves.
        TBackgroundJobsEnv e;
        e.mainDb = &db();
        e.company = testDb().settings();
        e.toast = [this](const QString& title, const QString& text, int kind, int ms) {
            // A notice becomes one line of title, text, kind and milliseconds. For example,
            // "myDATA|...|2|12000" is a notice of kind 2 shown for 12 seconds, so one string
            // comparison covers everything the user would see.
            toasts << QStringLiteral("%1|%2|%3|%4").arg(title, text).arg(kind).arg(ms);
        };
        return e;
    }
    DbRow lockRow(int id)
    {
        return FirstRow(db().exec(QStringLiteral("SELECT IsRunning, LockedBy FROM mdx_ProcessLock WHERE Id = ?"), {id}));
    }
    QString dailyLog(const QString& category)
    {
        QFile f(DailyLogPath(category, QDate::currentDate()));
        // A log that does not exist reads as empty, so a test can also check that nothing was
        // written.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    qv::test::TestHome home;
    qv::test::FakeMyDataDownload mydata{QStringLiteral("user"), QStringLiteral("key")};
    QStringList toasts;
};

// Walks one lock through its life: taken, refused while held, kept by a heartbeat, taken over once
// stale, released. Age is made by moving LockedAt back in the row, so nothing has to wait. The 30
// passed to Acquire is the limit in minutes.
TEST_P(Jobs, LocksAreTakenOnceGoStaleAndFailClosed)
{
    TProcessLocks locks(db());
    EXPECT_TRUE(locks.Acquire(1, 30));
    EXPECT_FALSE(locks.Acquire(1, 30)) << "held";
    EXPECT_EQ(lockRow(1).text("LockedBy"), TProcessLocks::Holder());

    // The dialect's expression takes an offset in seconds in place of the question mark. The first
    // update binds -29 * 60 = -1740, which is 29 minutes ago, and the later ones -1860, which is
    // 31.
    const QString ago = db().dialect().utcTimestampIn(QStringLiteral("?"));
    db().exec(QStringLiteral("UPDATE mdx_ProcessLock SET LockedAt = %1 WHERE Id = 1").arg(ago), {-29 * 60});
    EXPECT_FALSE(locks.Acquire(1, 30)) << "29 minutes old";
    db().exec(QStringLiteral("UPDATE mdx_ProcessLock SET LockedAt = %1 WHERE Id = 1").arg(ago), {-31 * 60});
    // The row is 31 minutes old at this point and could be taken over. Touch renews LockedAt, so
    // the next attempt must fail.
    locks.Touch(1);
    EXPECT_FALSE(locks.Acquire(1, 30)) << "a heartbeat keeps it";
    // Aged again because Touch has just renewed it. The holder is this process, which still runs,
    // so the takeover that follows rests on age alone.
    db().exec(QStringLiteral("UPDATE mdx_ProcessLock SET LockedAt = %1 WHERE Id = 1").arg(ago), {-31 * 60});
    EXPECT_TRUE(locks.Acquire(1, 30)) << "31 minutes old: taken over";

    locks.Release(1);
    EXPECT_EQ(lockRow(1).integer("IsRunning"), 0);
    EXPECT_TRUE(lockRow(1).isNull("LockedBy"));

    // Comes last, since no lock can be used once the table is gone. The failure must be reported
    // as "not taken": a job that ran on an unknown lock could run twice.
    db().execRaw(QStringLiteral("DROP TABLE mdx_ProcessLock"));
    QString error;
    EXPECT_FALSE(locks.Acquire(1, 30, &error)) << "a database error means not taken";
    EXPECT_FALSE(error.isEmpty());
}

// Lets six threads, each on a connection of its own, ask for the same free lock at the same
// moment. The race is repeated ten times, as a single round could pass by luck.
TEST_P(Jobs, TwoWorkstationsNeverBothHoldALock)
{
    constexpr int Workstations = 6;
    std::vector<std::unique_ptr<Database>> others;
    for (int i = 0; i < Workstations; ++i)
        others.push_back(testDb().openAnother());
    for (int round = 0; round < 10; ++round) {
        std::atomic<int> taken{0};
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < Workstations; ++i)
            threads.emplace_back([&, i] {
                Database& mine = *others[size_t(i)];
                // Connects before the start signal, so that the time it takes to open a connection
                // does not spread the attempts out.
                mine.connection();
                ++ready;
                // Holds the threads until the last one has connected, so that they reach Acquire
                // close together.
                while (ready.load() < Workstations)
                    std::this_thread::yield();
                if (TProcessLocks(mine).Acquire(1, 30))
                    ++taken;
                // The connection belongs to this thread and has to be closed on it, before the
                // thread ends.
                mine.closeThreadConnection();
            });
        for (std::thread& t : threads)
            t.join();
        // Exactly one: two winners would run the job twice, and none would mean that the attempts
        // shut each other out.
        EXPECT_EQ(taken.load(), 1) << "round " << round;
        // Frees the lock for the next round. The winning thread and db() write the same holder
        // text, both being this process.
        TProcessLocks(db()).Release(1);
    }
}

TEST_P(Jobs, AWorkerRunsACycleAndAStopEndsItsPauseAtOnce)
{
    // The pause between cycles is held until the stop ends it.
    qv::test::FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 0))};
    // A pause now lasts until it is ended from outside, so the test does not wait 20 minutes and
    // can tell an ended pause from one that ran out.
    clock.holdPauses();
    TConfig config;
    UseTestDownloadService(config, testDb().settings());
    TSyncWorkerThread worker(config, 20);
    worker.SkipSchemaSetup = true;
    QMutex mutex;
    QStringList lines;
    worker.OnLog = [&](TLogLevel level, const QString& message) {
        // OnLog is called on the worker's thread while the test reads the same list, so both sides
        // take the mutex.
        QMutexLocker lock(&mutex);
        lines << LogLevelName(level) + QLatin1Char(' ') + message;
    };
    worker.start();
    ASSERT_TRUE(eventually([&] {
        QMutexLocker lock(&mutex);
        return lines.join(QLatin1Char('\n')).contains(QStringLiteral("Sync cycle finished"));
    }));
    // The stop has to come during the pause. Sent earlier, it could end the worker before the
    // pause began and prove nothing about it.
    ASSERT_TRUE(clock.waitForHeldPauses());
    worker.SignalStop();
    ASSERT_TRUE(worker.wait(60000));
    // The 20 passed to the worker is in minutes: 20 * 60 * 1000 = 1,200,000 milliseconds. One
    // entry means that one pause was begun.
    EXPECT_EQ(clock.pauses(), QList<qint64>{20 * 60 * 1000}) << "the pause between cycles";
    EXPECT_EQ(clock.heldPausesRunOut(), 0) << "the stop ended the pause";
    // Read without the mutex, since the wait above has shown that the worker's thread has ended.
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("INFO Sync complete: 1 pages, 3 invoices, 0 cancelled"))) << all.toStdString();
    EXPECT_TRUE(all.endsWith(QStringLiteral("Sync worker stopping")));
    EXPECT_EQ(mydata.pageRequests(), 1) << "no further cycle";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice")).toInt(), 3);
}

TEST_P(Jobs, AStopDuringABackOffEndsTheWorkerAtOnce)
{
    // The back-off is held until the stop ends it.
    qv::test::FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 0))};
    clock.holdPauses();
    // Ten refusals are more than the test uses up, so a retry would meet another one and not a
    // good reply.
    mydata.fail(qv::test::FakeMyDataDownload::Fault::TooManyRequests, 10);
    TConfig config;
    UseTestDownloadService(config, testDb().settings());
    TSyncWorkerThread worker(config, 20);
    worker.SkipSchemaSetup = true;
    // Set on the worker's thread and read here, hence atomic.
    std::atomic<bool> failedLogged{false};
    worker.OnLog = [&](TLogLevel level, const QString& message) {
        if (level == llError && message.startsWith(QStringLiteral("Sync failed: Cancelled")))
            failedLogged = true;
    };
    worker.start();
    ASSERT_TRUE(clock.waitForHeldPauses()); // in the back-off of a busy service
    worker.SignalStop();
    ASSERT_TRUE(worker.wait(60000));
    // The service's one second becomes 1000 milliseconds, and it is the single pause: the stop
    // must not lead into the pause between cycles.
    EXPECT_EQ(clock.pauses(), QList<qint64>{1000}) << "the back-off the busy service asks for (Retry-After: 1)";
    EXPECT_EQ(clock.heldPausesRunOut(), 0) << "the stop ended the pause";
    EXPECT_TRUE(failedLogged.load());
    // The retry that would have followed the back-off was not sent.
    EXPECT_EQ(mydata.pageRequests(), 1);
}

TEST_P(Jobs, StartedJobsReportAndReleaseTheirLocksWhenStopped)
{
    {
        // The jobs live in a block of their own, so the locks are checked after the object has
        // been stopped and destroyed.
        TBackgroundJobs jobs(env());
        jobs.Start();
        ASSERT_TRUE(jobs.syncRunning());
        ASSERT_TRUE(jobs.expenseRunning());
        EXPECT_FALSE(jobs.bridgeStarted()) << "no bridge in this program yet";
        EXPECT_EQ(lockRow(ProcessLockId::Sync).integer("IsRunning"), 1);
        EXPECT_EQ(lockRow(ProcessLockId::Expense).integer("IsRunning"), 1);
        EXPECT_EQ(lockRow(ProcessLockId::Bridge).integer("IsRunning"), 0);
        ASSERT_TRUE(eventually([&] { return toasts.contains(QStringLiteral("Αρχικός συγχρονισμός αγορών|Συγχρονισμός ολοκληρώθηκε|0|4000")); }));
        // The expenses download is followed through its daily log, while the purchases download
        // above is followed through its notice.
        ASSERT_TRUE(eventually([&] { return dailyLog(LogCategory::MyDataExpense).contains(QStringLiteral("Sync complete")); }));
        jobs.Heartbeat();
        jobs.Stop();
    }
    EXPECT_EQ(lockRow(ProcessLockId::Sync).integer("IsRunning"), 0);
    EXPECT_EQ(lockRow(ProcessLockId::Expense).integer("IsRunning"), 0);
    const QString sync = dailyLog(LogCategory::MyDataSync);
    // The year is left out of the expected text because the starting date moves with the day the
    // test runs.
    EXPECT_TRUE(sync.contains(QStringLiteral("myDATA sync fresh install, starting from 01/01/"))) << sync.toStdString();
    EXPECT_TRUE(sync.contains(QStringLiteral("Sync worker stopping")));
    EXPECT_TRUE(dailyLog(LogCategory::MyDataExpense).contains(QStringLiteral("myDATA expense sync started (dateFrom=01/01/")));
    // Source 0 marks the purchases download. The condition keeps rows of the expenses download,
    // which runs beside it, out of the count.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice WHERE Source = 0")).toInt(), 3);
}

TEST_P(Jobs, AJobHeldElsewhereIsSkippedAndAFailedStartFreesItsLock)
{
    // The row gets this process's own holder text. The job is skipped all the same, because that
    // holder is still running and the lock is fresh.
    TProcessLocks(db()).Acquire(ProcessLockId::Sync, 30); // another workstation runs the download
    {
        TBackgroundJobs jobs(env());
        jobs.Start();
        EXPECT_FALSE(jobs.syncRunning());
        EXPECT_FALSE(jobs.expenseRunning()) << "no configuration without the purchases download";
        // Stop may release just the locks this object took. Releasing them by id alone would free
        // the other workstation's lock, which the next check would show.
        jobs.Stop();
    }
    EXPECT_EQ(lockRow(ProcessLockId::Sync).integer("IsRunning"), 1) << "the other workstation's lock stays";
    EXPECT_EQ(lockRow(ProcessLockId::Expense).integer("IsRunning"), 0) << "lock 3 left free";
    EXPECT_TRUE(dailyLog(LogCategory::MyDataSync).contains(QStringLiteral("myDATA sync skipped: already running on another instance")));

    TProcessLocks(db()).Release(ProcessLockId::Sync);
    // Blanks count as no user at all, so this text must lead to the same error as an empty one.
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = '   '"));
    {
        // The download's own start, past the program's check of the login.
        TBackgroundJobs jobs(env());
        jobs.StartMyDataSync();
        EXPECT_FALSE(jobs.syncRunning());
    }
    // The lock is taken before the configuration is read. If the failed start kept it, the
    // download would stay blocked although no worker runs.
    EXPECT_EQ(lockRow(ProcessLockId::Sync).integer("IsRunning"), 0) << "released after the failed start";
    EXPECT_TRUE(dailyLog(LogCategory::MyDataSync)
                    .contains(QStringLiteral("myDATA sync config error: MyData_AADE_UserId is empty in COMPANY table")));
}

// The program ended without closing (killed, a power cut) while it held the
// jobs' locks: the next start on this machine takes them over at once instead
// of skipping every job until they go stale. The download's holder was killed
// and reaped; the expense download's was killed a moment ago and its parent
// has not reaped it yet (a zombie), which has ended all the same.
TEST_P(Jobs, AStartAfterAHolderKilledOnThisMachineTakesItsLocksOver)
{
    const ConnectionSettings& s = testDb().settings();
    // The child process opens the same database by itself, so it is told the engine and either the
    // file or the connection parameters.
    const QStringList where =
        s.engine == Engine::SQLite
            ? QStringList{QStringLiteral("sqlite"), s.sqliteFile}
            : QStringList{QStringLiteral("postgresql"),
                          QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(s.host).arg(s.port).arg(s.user, s.database)};
    QProcess reaped;
    reaped.start(QStringLiteral(QV_LOCK_HOLDER_CHILD), QStringList{QString::number(ProcessLockId::Sync)} + where);
    ASSERT_TRUE(reaped.waitForFinished(60000)); // a guard against a hang only
    // A process ended by a signal is reported as a crash. A normal exit would mean that the child
    // had a chance to release its lock.
    ASSERT_EQ(reaped.exitStatus(), QProcess::CrashExit);
    // The child's word that it held the lock before it died. Without it, the start below might
    // simply find a free lock.
    ASSERT_EQ(reaped.readAllStandardOutput().trimmed(), QByteArray("taken"));
    qv::test::UnreapedChild zombie(QStringLiteral(QV_LOCK_HOLDER_CHILD),
                                   QStringList{QString::number(ProcessLockId::Expense)} + where);
    ASSERT_TRUE(zombie.ended());
    ASSERT_EQ(zombie.output().trimmed(), QByteArray("taken"));
    ASSERT_TRUE(zombie.isZombie());
    // Read before the jobs start, because a takeover overwrites LockedBy. The log is later
    // searched for these texts.
    const QStringList killedHolders{lockRow(ProcessLockId::Sync).text("LockedBy"),
                                    lockRow(ProcessLockId::Expense).text("LockedBy")};
    for (const QString& holder : killedHolders)
        ASSERT_NE(holder, TProcessLocks::Holder());
    // The text in the row must match one built from the process id and start of the child, as that
    // is how an ended holder is recognised.
    EXPECT_EQ(killedHolders[1], ProcessHolder::ofThisComputer(zombie.identity()).toText());
    {
        TBackgroundJobs jobs(env());
        jobs.Start();
        EXPECT_TRUE(jobs.syncRunning());
        EXPECT_TRUE(jobs.expenseRunning());
        EXPECT_EQ(lockRow(ProcessLockId::Sync).text("LockedBy"), TProcessLocks::Holder());
        EXPECT_EQ(lockRow(ProcessLockId::Expense).text("LockedBy"), TProcessLocks::Holder());
        jobs.Stop();
    }
    EXPECT_TRUE(dailyLog(LogCategory::MyDataSync)
                    .contains(QStringLiteral("myDATA sync lock taken over from %1, whose process no longer runs")
                                  .arg(killedHolders[0])));
    EXPECT_TRUE(dailyLog(LogCategory::MyDataExpense)
                    .contains(QStringLiteral("myDATA expense sync lock taken over from %1, whose process no longer runs")
                                  .arg(killedHolders[1])));
}

// Another workstation runs the jobs: the usual state of a shop with several
// desks. The start writes in the daily log which job it skipped and where it
// runs, and tells the user nothing. A holder of this computer (another
// program of this computer that still runs) is named so, never as another
// workstation, and one of another computer of the same host name is a
// workstation: neither is taken over.
TEST_P(Jobs, AJobRunningElsewhereIsWrittenInTheDailyLogAndNotAnnounced)
{
    QProcess running;
    // Any process that stays alive while the jobs start would do. Sleep is given 60 seconds and is
    // killed as soon as the jobs have stopped.
    running.start(FindProgram(QStringLiteral("sleep")), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted(60000));
    const std::optional<ProcessIdentity> runningHere = ProcessIdentity::of(running.processId());
    ASSERT_TRUE(runningHere);
    // Same process, same host name, another computer id: what tells this holder from a local one
    // is the id alone.
    ProcessHolder sameNameElsewhere = ProcessHolder::thisProcess();
    sameNameElsewhere.computer = QStringLiteral("0123456789abcdef");
    ASSERT_NE(sameNameElsewhere.computer, ThisComputerId());
    const QString elsewhere = sameNameElsewhere.toText();
    const QString hereToo = ProcessHolder::ofThisComputer(*runningHere).toText();
    // The second constructor argument is the holder text written into the row, in place of this
    // process's own.
    ASSERT_TRUE(TProcessLocks(db(), elsewhere).Acquire(ProcessLockId::Sync, 30));
    ASSERT_TRUE(TProcessLocks(db(), hereToo).Acquire(ProcessLockId::Expense, 30));
    {
        TBackgroundJobs jobs(env());
        jobs.Start();
        EXPECT_FALSE(jobs.syncRunning());
        EXPECT_FALSE(jobs.expenseRunning());
        jobs.Stop();
    }
    // Killed after the jobs have stopped. Killed earlier, it would be an ended holder of this
    // computer and its lock would be taken over.
    running.kill();
    running.waitForFinished(60000);
    EXPECT_EQ(lockRow(ProcessLockId::Sync).text("LockedBy"), elsewhere);
    EXPECT_EQ(lockRow(ProcessLockId::Expense).text("LockedBy"), hereToo);
    EXPECT_TRUE(dailyLog(LogCategory::MyDataSync)
                    .contains(QStringLiteral("myDATA sync skipped: already running on another instance (workstation %1, %2)")
                                  .arg(QSysInfo::machineHostName().left(ProcessHolder::HostLength), elsewhere)))
        << dailyLog(LogCategory::MyDataSync).toStdString();
    const QString expense = dailyLog(LogCategory::MyDataExpense);
    EXPECT_TRUE(expense.contains(
        QStringLiteral("myDATA expense sync skipped: already running on another instance (another process of this computer, %1)")
            .arg(hereToo)))
        << expense.toStdString();
    // Guards the wording: the line about a process of this computer must not send the reader
    // looking for another desk.
    EXPECT_FALSE(expense.contains(QStringLiteral("workstation")));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('\n')).toStdString();
}

// Who an ended holder is: only a process of this machine, not this one,
// that no longer runs: its id gone or given to a process started at another
// time, the system started again since, or ended and waiting to be reaped.
// A holder of another machine, of the same host name too, and a text of the
// form an older version wrote are never taken for ended.
TEST(ProcessLockHolders, OnlyAnEndedProcessOfThisMachineIsTakenForEnded)
{
    QProcess running;
    running.start(FindProgram(QStringLiteral("sleep")), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted(60000));
    // An identity is a process id together with its start time, which tells a process from a later
    // one that was given the same id.
    const ProcessIdentity live = ProcessIdentity::of(running.processId()).value();
    qv::test::UnreapedChild zombie(FindProgram(QStringLiteral("true")), {});
    ASSERT_TRUE(zombie.ended());
    ASSERT_TRUE(zombie.isZombie());

    const auto here = [](ProcessIdentity p) { return ProcessHolder::ofThisComputer(p); };
    const auto text = [](ProcessHolder h) { return h.toText(); };
    // The id is far beyond what Linux hands out, so on this machine it would count as ended. The
    // changed computer id is what must prevent that.
    ProcessHolder elsewhere = here(ProcessIdentity{999999999, 1});
    elsewhere.computer = QStringLiteral("0123456789abcdef");
    ProcessHolder lastBoot = here(live);
    // The text must differ from the boot id of this machine, so the other of the two is used
    // should the first happen to be the real one.
    lastBoot.boot = ThisBootId() == QStringLiteral("00000000") ? QStringLiteral("ffffffff") : QStringLiteral("00000000");
    const QString host = QSysInfo::machineHostName();
    const struct {
        const char* name;
        QString holder;
        bool ended;
    } cases[] = {
        {"this process", TProcessLocks::Holder(), false},
        {"a process that runs", text(here(live)), false},
        {"its id given to a later process", text(here(ProcessIdentity{live.pid, live.startTicks + 1})), true},
        {"no process of that id", text(here(ProcessIdentity{999999999, 1})), true},
        {"ended, not reaped", text(here(zombie.identity())), true},
        {"of the system's last start", text(lastBoot), true},
        {"another machine of the same name", text(elsewhere), false},
        {"an older version's, no such process", QStringLiteral("999999999@") + host, false},
        {"an older version's, this process", QStringLiteral("%1@%2").arg(QCoreApplication::applicationPid()).arg(host), false},
        {"no process named", QStringLiteral("abc@") + host, false},
        {"empty", QString(), false},
        {"no host", QStringLiteral("12345"), false},
    };
    // The ended flag is compared for each row, and a failure prints the case's name with the
    // holder text, since several texts differ by one part.
    for (const auto& c : cases)
        EXPECT_EQ(TProcessLocks::HolderEnded(c.holder), c.ended) << c.name << ": " << c.holder.toStdString();
    // The process has to live until the table has been gone through: two of its rows rely on this
    // id being in use.
    running.kill();
    running.waitForFinished(60000);
}

// A company without its myDATA user and key (a new one) starts no job and
// takes no lock; once they are given, the next start runs them.
TEST_P(Jobs, NothingStartsUntilTheCompanyHasItsMyDataLogin)
{
    // A null user and one of blanks are both in the table, since a new company can have either. A
    // null QString is bound as SQL null and the blanks as text.
    const struct {
        const char* name;
        QString user;
        QVariant key;
    } cases[] = {
        {"neither", QString(), QVariant()},
        {"no user", QStringLiteral("  "), SealForStorage(QStringLiteral("key"))},
        {"no key", QStringLiteral("user"), QVariant()},
    };
    for (const auto& c : cases) {
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = ?, MyData_SubscriptionKey = ?"),
                  {c.user.isNull() ? QVariant() : QVariant(c.user), c.key});
        TBackgroundJobs jobs(env());
        jobs.Start();
        EXPECT_FALSE(jobs.syncRunning()) << c.name;
        EXPECT_FALSE(jobs.expenseRunning()) << c.name;
        // Not even a lock may be taken, or this workstation would keep the jobs from one where the
        // login is in place.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_ProcessLock WHERE IsRunning = 1")).toInt(), 0)
            << c.name;
        jobs.Stop();
    }
    EXPECT_TRUE(dailyLog(LogCategory::MyDataSync)
                    .contains(QStringLiteral("myDATA jobs not started: the company has no myDATA user and key")));
    EXPECT_TRUE(toasts.isEmpty());

    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = 'user', MyData_SubscriptionKey = ?"),
              {SealForStorage(QStringLiteral("key"))});
    // A new object reads the company again, so the login just stored takes effect without any
    // other step.
    TBackgroundJobs jobs(env());
    jobs.Start();
    EXPECT_TRUE(jobs.syncRunning());
    jobs.Stop();
}

TEST_P(Jobs, NothingStartsWhenSwitchedOffOrPurchasesAreInDoubt)
{
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nDATABASE=company\n[MyData]\nAutoSync=0\n"));
    {
        TBackgroundJobs jobs(env());
        jobs.Start();
        EXPECT_FALSE(jobs.syncRunning());
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_ProcessLock WHERE IsRunning = 1")).toInt(), 0);

    // Writes the file again without the switch, so that what stops the jobs from here on is the
    // state of Purchases.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nDATABASE=company\n"));
    // The index has to go first, as it would refuse the second row with the same Mark.
    db().execRaw(QStringLiteral("DROP INDEX UQ_Purchases_Mark"));
    db().exec(QStringLiteral("INSERT INTO Purchases (Mark) VALUES ('1'), ('1')"));
    TBackgroundJobs jobs(env());
    jobs.Start();
    EXPECT_FALSE(jobs.syncRunning());
    // Two rows with the Mark '1' are reported as 1 duplicate: the repeated value is counted, not
    // its rows.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("myDATA|Βρέθηκαν 1 διπλότυπα Mark στις Αγορές. Ο συγχρονισμός απενεργοποιήθηκε. "
                                                 "Επικοινωνήστε με την υποστήριξη.|2|12000")});
    // With the rows gone there are no duplicates left, so the check now fails for the missing
    // index alone.
    db().exec(QStringLiteral("DELETE FROM Purchases"));
    EXPECT_FALSE(jobs.CheckPurchasesIntegrity()) << "the index is missing";
    EXPECT_TRUE(dailyLog(LogCategory::MyDataSync).contains(QStringLiteral("UQ_Purchases_Mark index not found")));
}

// Stands in for the bridge without using a database. It writes two lines of failure to the log,
// reports three processed documents and counts one failure, so a test can tell apart what comes
// from the log lines, from the count and from the tally.
class FakeBridge : public TBridgeRun {
public:
    explicit FakeBridge(std::function<void(const QString&)> log) : m_log(std::move(log)) {}
    int ProcessPendingInvoices() override
    {
        m_log(QStringLiteral("Failed to create supplier 123"));
        m_log(QStringLiteral("ERROR processing Mark 5: NOT NULL constraint failed: CUSTOMERS.CustName"));
        return 3;
    }
    int ProcessExpenseInvoices() override { return 0; }
    TBridgeTally Tally() const override { return {.failed = 1}; }

private:
    std::function<void(const QString&)> m_log;
};

TEST_P(Jobs, TheBridgeRunsOnItsOwnThreadAndIsAwaitedAtStop)
{
    TBackgroundJobsEnv e = env();
    std::atomic<bool> ownConnection{false};
    e.bridge = [&](Database& bridgeDb, std::function<void(const QString&)> log) -> std::unique_ptr<TBridgeRun> {
        // Compares addresses: the run must be handed a Database other than the one the test and
        // the main window use.
        ownConnection = &bridgeDb != &db();
        return std::make_unique<FakeBridge>(std::move(log));
    };
    {
        TBackgroundJobs jobs(std::move(e));
        jobs.StartBridge();
        ASSERT_TRUE(jobs.bridgeStarted());
        // The first run is due after 180,000 milliseconds, or three minutes. After a run the
        // interval becomes 300,000, or five.
        EXPECT_EQ(jobs.bridgeTimer()->interval(), 180000);
        EXPECT_EQ(lockRow(ProcessLockId::Bridge).integer("IsRunning"), 1);
        // The tick is called directly, so the test does not wait for the timer.
        jobs.HandleBridgeTimer();
        EXPECT_TRUE(jobs.bridgeRunning());
        // If this tick started a second run, the notices compared below would appear twice.
        jobs.HandleBridgeTimer(); // a tick during a run is ignored
        jobs.waitForBridgeRun();
        EXPECT_FALSE(jobs.bridgeRunning());
        EXPECT_EQ(jobs.bridgeTimer()->interval(), 300000);
        EXPECT_TRUE(jobs.bridgeTimer()->isActive());
        EXPECT_TRUE(ownConnection.load());
        jobs.Stop();
    }
    EXPECT_EQ(lockRow(ProcessLockId::Bridge).integer("IsRunning"), 0);
    // The log lines go to the log; the user hears of the failure once, in Greek.
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("Τελικός συγχρονισμός αγορών!|Επεξεργάστηκαν 3 τιμολόγια|1|4000"),
                                   QStringLiteral("Συγχρονισμός αγορών|%1|2|6000").arg(TBackgroundJobs::TroubleNotice({.failed = 1}))}));
    const QString log = dailyLog(LogCategory::MyDataBridge);
    EXPECT_TRUE(log.contains(QStringLiteral("myDATA bridge processed 3 invoices")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to create supplier 123")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR processing Mark 5: NOT NULL constraint failed: CUSTOMERS.CustName")));
}

// The real bridge, whose received documents' call fails as a whole as it
// does when its pending documents cannot be read: the query the run sends on
// its own connection fails there.
class BridgeWithUnreadablePurchases : public TBridgeRun {
public:
    BridgeWithUnreadablePurchases(Database& db, std::function<void(const QString&)> log)
        : m_db(db), m_real(MyDataBridgeFactory()(db, std::move(log)))
    {
    }
    // The table named here does not exist, so the query throws and the real bridge's call is not
    // reached. The expenses call goes straight to the real bridge, which must still work on the
    // same connection afterwards.
    int ProcessPendingInvoices() override
    {
        m_db.exec(QStringLiteral("SELECT Mark FROM mdx_Invoice_gone WHERE Source = 0"));
        return m_real->ProcessPendingInvoices();
    }
    int ProcessExpenseInvoices() override { return m_real->ProcessExpenseInvoices(); }
    TBridgeTally Tally() const override { return m_real->Tally(); }

private:
    Database& m_db;
    std::unique_ptr<TBridgeRun> m_real;
};

// A bridge run whose connection cannot be opened, or whose received
// documents cannot be read, is one notice in Greek like the run's other
// troubles (the details in the log), and the expense bridge still runs.
TEST_P(Jobs, ABridgeRunThatFailsAsAWholeSaysSoAndTheExpenseBridgeStillRuns)
{
    struct Case {
        const char* what;
        std::function<void(TBackgroundJobsEnv&)> arrange;
        // The tally that the expected notice is built from: which of the two parts did not run.
        TBridgeTally told;
        QStringList logged;     // the log's lines of the run's failures
        bool expenseBooked;
    };
    const QList<Case> cases = {
        {"the bridge's database cannot be opened",
         [&](TBackgroundJobsEnv& e) {
             e.bridge = MyDataBridgeFactory();
             // The bridge opens its connection from these settings, while the lock is taken
             // through mainDb, which stays as it was. StartBridge therefore succeeds and the
             // failure comes in the run itself.
             e.company = engine() == Engine::PostgreSQL
                             ? testDb().settings().withDatabase(QStringLiteral("qv_no_such_company"))
                             : ConnectionSettings::sqlite(home.file(QStringLiteral("no/such/folder/company.sqlite")));
         },
         {.purchasesNotRun = true, .expensesNotRun = true},
         {QStringLiteral("myDATA bridge error: "), QStringLiteral("myDATA expense bridge error: ")},
         false},
        {"the received documents cannot be read",
         [](TBackgroundJobsEnv& e) {
             e.bridge = [](Database& db, std::function<void(const QString&)> log) -> std::unique_ptr<TBridgeRun> {
                 return std::make_unique<BridgeWithUnreadablePurchases>(db, std::move(log));
             };
         },
         {.purchasesNotRun = true},
         {QStringLiteral("myDATA bridge error: ")},
         true},
    };
    // An expense document of a supplier the books know, the supplier saved as
    // its window saves it and the document stored as the expenses' download
    // stores it.
    qv::test::SaveCustomer(db(), -1, [](TCustomer& c) {
        c.CustName = QStringLiteral("ΓΝΩΣΤΟΣ");
        c.VatNum = QStringLiteral("800000001");
        qv::test::FillDomesticCustomer(c);
    });
    {
        TInvoice expense;
        expense.Mark = 900;
        expense.Uid = QStringLiteral("U900");
        expense.Issuer.HasData = true;
        expense.Issuer.VatNumber = QStringLiteral("800000001");
        expense.Header.Series = QStringLiteral("A");
        // The series, number, date, type and amounts make the expense complete enough to be booked
        // by the second case.
        expense.Header.AA = QStringLiteral("1");
        expense.Header.IssueDate = QDate(2025, 3, 5);
        expense.Header.InvoiceType = QStringLiteral("16.1");
        expense.Summary.TotalNetValue = 100;
        expense.Summary.TotalVatAmount = 24;
        expense.Summary.TotalGrossValue = 124;
        TDatabaseManager download(testDb().settings());
        download.Connect();
        TInvoiceDAO(download).InsertInvoice(expense, 2);
    }
    // The order of the cases matters. The first books nothing, so the expense is still waiting
    // when the second runs and books it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log of the previous case is removed, because the lines are counted below and both
        // cases write to the same day's file.
        QFile::remove(DailyLogPath(LogCategory::MyDataBridge, QDate::currentDate()));
        toasts.clear();
        TBackgroundJobsEnv e = env();
        c.arrange(e);
        TBackgroundJobs jobs(std::move(e));
        jobs.StartBridge();
        ASSERT_TRUE(jobs.bridgeStarted());
        jobs.HandleBridgeTimer();
        jobs.waitForBridgeRun();
        jobs.Stop();
        // The notice about booked expenses comes before the one about the trouble, and the first
        // case has just the latter.
        QStringList expected;
        if (c.expenseBooked)
            expected << QStringLiteral("Συγχρονισμός εξόδων!|Επεξεργάστηκαν 1 έξοδα|1|4000");
        expected << QStringLiteral("%1|%2|2|6000").arg(TBackgroundJobs::BridgeTitle, TBackgroundJobs::TroubleNotice(c.told));
        EXPECT_EQ(toasts, expected);
        const QString log = dailyLog(LogCategory::MyDataBridge);
        // Each prefix must occur exactly once or not at all, so a failure logged twice is noticed
        // as well as a missing one.
        for (const QString& line : {QStringLiteral("myDATA bridge error: "), QStringLiteral("myDATA expense bridge error: ")})
            EXPECT_EQ(log.count(line), c.logged.contains(line) ? 1 : 0) << log.toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Purchases WHERE Mark = '900'")).toInt(), c.expenseBooked ? 1 : 0);
    }
    EXPECT_EQ(TBackgroundJobs::TroubleNotice({.purchasesNotRun = true, .expensesNotRun = true}),
              QStringLiteral("Οι αγορές και τα έξοδα από το myDATA δεν καταχωρήθηκαν σε αυτόν τον κύκλο λόγω σφάλματος. "
                             "Θα ξαναδοκιμαστούν στον επόμενο συγχρονισμό· οι λεπτομέρειες είναι στο αρχείο καταγραφής."));
    EXPECT_TRUE(TBackgroundJobs::TroubleNotice({.expensesNotRun = true}).startsWith(QStringLiteral("Τα έξοδα από το myDATA ")));
}

// The download and the bridge as the main window runs them, on documents of
// Greek issuers whose name myDATA leaves out: one the registry names, one it
// does not know. Every document arrives, and nothing the database said
// reaches the user.
TEST_P(Jobs, DocumentsOfIssuersWithoutANameArriveFromTheDownloadIntoPurchases)
{
    db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094019245', CHKAFMUSRNAME = 'reguser', CHKAFMPASSWD = ?"),
              {SealForStorage(QStringLiteral("regpass"))});
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry alpha;
    alpha.afm = QStringLiteral("800123456");
    alpha.onomasia = QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ Α.Ε.");
    gsis.registry({alpha});
    // The marks alternate by their distance from FirstMark: 0 and 2 get the issuer the registry
    // knows, 1 gets the unknown one. Three documents thus lead to two suppliers.
    mydata.setIssuerOf([](qint64 mark) {
        return qv::test::FakeMyDataDownload::Issuer{(mark - FirstMark) % 2 == 0 ? QStringLiteral("800123456")
                                                                                 : QStringLiteral("800999991"),
                                                    QString()};
    });
    TBackgroundJobsEnv e = env();
    e.bridge = MyDataBridgeFactory();
    {
        TBackgroundJobs jobs(std::move(e));
        jobs.StartMyDataSync();
        // The bridge books what the download has stored, so it must not start before the download
        // has reported its end.
        ASSERT_TRUE(eventually([&] { return toasts.contains(QStringLiteral("Αρχικός συγχρονισμός αγορών|Συγχρονισμός ολοκληρώθηκε|0|4000")); }));
        jobs.StartBridge();
        jobs.HandleBridgeTimer();
        jobs.waitForBridgeRun();
        jobs.Stop();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Purchases")).toInt(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice WHERE BridgeProcessed = 0")).toInt(), 0);
    const auto nameOf = [&](const QString& vat) {
        const auto rows = AllRows(db().exec(QStringLiteral("SELECT CustName FROM CUSTOMERS WHERE VatNum = ?"), {vat}));
        // When there is not exactly one supplier, the count is returned in place of a name, so the
        // failed comparison shows whether none or several were created.
        return rows.size() == 1 ? rows.front().text("CustName") : QStringLiteral("%1 suppliers").arg(rows.size());
    };
    EXPECT_EQ(nameOf(QStringLiteral("800123456")), QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ Α.Ε."));
    // A supplier that the registry does not know is booked under its VAT number as a provisional
    // name, which lets its document arrive.
    EXPECT_EQ(nameOf(QStringLiteral("800999991")), QStringLiteral("800999991"));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Τελικός συγχρονισμός αγορών!|Επεξεργάστηκαν 3 τιμολόγια|1|4000")))
        << toasts.join(QLatin1Char('\n')).toStdString();
    // One provisional name, for the one supplier the registry did not know. It is told with kind
    // 0, unlike the failures, which use kind 2.
    EXPECT_TRUE(toasts.contains(
        QStringLiteral("Συγχρονισμός αγορών|%1|0|6000").arg(TBackgroundJobs::ProvisionalNotice({.provisionalNames = 1}))));
    for (const QString& toast : toasts)
        EXPECT_FALSE(toast.contains(QStringLiteral("ERROR")) || toast.contains(QStringLiteral("constraint"))) << toast.toStdString();
}

// A download run that fails is one notice in Greek, whatever lines it logged;
// the reason the user can act on is named.
TEST_P(Jobs, AFailedDownloadIsOneNoticeInGreek)
{
    // One attempt a page: no back-off between attempts.
    home.write(QStringLiteral("Config/settings.ini"), QStringLiteral("[HTTP]\nRetryCount=1\n"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString reason;
    };
    const QList<Case> cases = {
        {"the user and key refused",
         [&] { db().exec(QStringLiteral("UPDATE COMPANY SET MyData_SubscriptionKey = ?"), {SealForStorage(QStringLiteral("wrong"))}); },
         QStringLiteral("το myDATA δεν δέχτηκε τον χρήστη και το κλειδί της εταιρείας (Κωδικοί Web Services).")},
        {"the service failing", [&] { mydata.fail(qv::test::FakeMyDataDownload::Fault::ServerError); },
         QStringLiteral("το myDATA απάντησε με σφάλμα (HTTP 500).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the right key back before each case, because the first one stores a wrong key that
        // would hide the failure the second is about.
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_SubscriptionKey = ?"), {SealForStorage(QStringLiteral("key"))});
        c.arrange();
        toasts.clear();
        TBackgroundJobs jobs(env());
        jobs.StartMyDataSync();
        ASSERT_TRUE(jobs.syncRunning());
        // The log and the notice can arrive in either order, so both are awaited before the jobs
        // are stopped and the notices counted.
        ASSERT_TRUE(eventually([&] { return dailyLog(LogCategory::MyDataSync).count(QStringLiteral("Sync cycle finished")) > 0; }));
        ASSERT_TRUE(eventually([&] { return !toasts.isEmpty(); }));
        jobs.Stop();
        ASSERT_EQ(toasts.size(), 1) << toasts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("Αρχικός συγχρονισμός αγορών|Σφάλμα συγχρονισμού: ") + c.reason))
            << toasts[0].toStdString();
        EXPECT_TRUE(toasts[0].endsWith(QStringLiteral("Οι λεπτομέρειες είναι στο αρχείο καταγραφής.|2|6000")));
        // Without this the next case would find this case's "Sync cycle finished" and stop waiting
        // at once.
        QFile::remove(DailyLogPath(LogCategory::MyDataSync, QDate::currentDate()));
    }
}

// A download that cannot reach myDATA says so on a toast that holds its whole
// text, down to when it is tried again and where the details are.
TEST_P(Jobs, AConnectionFailureIsReadWholeOnItsToast)
{
    home.write(QStringLiteral("Config/settings.ini"), QStringLiteral("[HTTP]\nRetryCount=1\n"));
    mydata.fail(qv::test::FakeMyDataDownload::Fault::HangUp);
    TBackgroundJobsEnv e = env();
    // Guarded pointers, as a toast is a window that can be deleted while the list still refers to
    // it; the pointer then turns null.
    QList<QPointer<TToastForm>> shown;
    e.toast = [&](const QString& title, const QString& text, int kind, int ms) {
        shown << TToast::Show(title, text, TToastKind(kind), ms); // as the program shows them
    };
    TBackgroundJobs jobs(e);
    jobs.StartMyDataSync();
    ASSERT_TRUE(eventually([&] { return !shown.isEmpty(); }));
    jobs.Stop();
    ASSERT_EQ(shown.size(), 1);
    ASSERT_FALSE(shown.first().isNull());
    TToastForm* toast = shown.first();
    const QString text = toast->message();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Σφάλμα συγχρονισμού: δεν υπήρξε σύνδεση με το myDATA.")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Θα ξαναδοκιμαστεί στον επόμενο κύκλο. "
                                             "Οι λεπτομέρειες είναι στο αρχείο καταγραφής.")))
        << text.toStdString();
    // The text is laid out with the toast's own font and wrapped at the width of its message area.
    // If the height needed exceeds that area, the last words would be cut off.
    const QRect room = TToastForm::MessageRect(toast->size());
    EXPECT_LE(QFontMetrics(TToastForm::MessageFont()).boundingRect(room, Qt::TextWordWrap, text).height(), room.height());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(toast->geometry()));
    qv::test::SaveScreenshot(toast, QStringLiteral("toast-connection-failure"));
    // The toasts are not owned by this test, so they are cleared here and do not stay for the
    // tests that follow.
    TToast::clear();
}

QV_INSTANTIATE_ENGINES(Jobs);

} // namespace
} // namespace qv::purchases
