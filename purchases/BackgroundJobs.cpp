/*
 * Runs two download workers and a timed bridge for purchases and expenses, each under its own
 * process lock in the database. Start checks the settings, the company's login and the Purchases
 * table before it starts a job, and a heartbeat then keeps the held locks fresh. The purchases
 * download must start before the expense download, which reuses its configuration, and must stop
 * after it. Work on other threads comes back as calls queued to this object, so job state, logs
 * and notices are handled on its own thread. Stopping therefore waits for a thread, delivers what
 * it queued and only then releases the lock.
 */
#include "purchases/BackgroundJobs.h"

#include "purchases/ProcessLocks.h"
#include "purchases/SyncWorker.h"
#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/IniFiles.h"
#include "shell/core/LogCategories.h"
#include "shell/core/Processes.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace qv::purchases {

namespace {

constexpr int Info = 0;
constexpr int Success = 1;
constexpr int ErrorKind = 2;

QString loggedDay(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

TBackgroundJobs::TBackgroundJobs(TBackgroundJobsEnv env, QObject* parent) : QObject(parent), m_env(std::move(env))
{
    m_heartbeat.setInterval(HeartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &TBackgroundJobs::Heartbeat);
}

// Stopping here, while the members still exist, matters because queued calls use this object. The
// main database must also still be alive, since the locks are released through it.
TBackgroundJobs::~TBackgroundJobs() { Stop(); }

// A log that cannot be written must not disturb the jobs: this is called from catch blocks and,
// through queued lines delivered by Stop, during destruction, where an escaping exception would
// end the program.
void TBackgroundJobs::dailyLog(const QString& message, const QString& category)
{
    try {
        WriteDailyLog(message, category);
    } catch (const std::exception&) {
        // Nothing else to tell it to.
    }
}

void TBackgroundJobs::toast(const QString& title, const QString& text, int kind, int ms)
{
    if (m_env.toast)
        m_env.toast(title, text, kind, ms);
}

void TBackgroundJobs::Start()
{
    // The switch counts only when the connection file exists. With no file the setting is not
    // read, and with no AutoSync entry the default of 1 applies, so both cases leave the jobs on.
    if (IniFile(SettingsFile::Connection).exists()
        && ReadCsrInteger(QStringLiteral("MyData"), QStringLiteral("AutoSync"), 1) == 0)
        return;
    if (!CompanyHasMyDataLogin())
        return;
    if (!CheckPurchasesIntegrity())
        return;
    // The order matters: the expense download starts only if the purchases download has left its
    // configuration in m_config. Each job may decline on its own, and the heartbeat then passes
    // over it.
    StartMyDataSync();
    StartBridge();
    StartExpenseSync();
    m_heartbeat.start();
}

void TBackgroundJobs::Stop()
{
    m_heartbeat.stop();
    StopExpenseSync();
    StopBridge();
    StopMyDataSync();
}

bool TBackgroundJobs::CompanyHasMyDataLogin()
{
    try {
        const DbRow company = FirstRow(m_env.mainDb->exec(
            QStringLiteral("SELECT MyData_AADE_UserId, MyData_SubscriptionKey FROM COMPANY ORDER BY COMPANY")
            + m_env.mainDb->dialect().limit(1)));
        // Only the first company row by COMPANY is looked at. No row at all counts as no login,
        // just like an empty user or key.
        if (company.found() && !company.text("MyData_AADE_UserId").trimmed().isEmpty()
            && !company.text("MyData_SubscriptionKey").isEmpty())
            return true;
    } catch (const std::exception& e) {
        // The downloads' own start reads the login again and says what fails.
        dailyLog(QStringLiteral("myDATA login check skipped: ") + errorText(e), LogCategory::MyDataSync);
        return true;
    }
    dailyLog(QStringLiteral("myDATA jobs not started: the company has no myDATA user and key"), LogCategory::MyDataSync);
    return false;
}

bool TBackgroundJobs::CheckPurchasesIntegrity()
{
    Database& db = *m_env.mainDb;
    try {
        // Counts Mark values that occur more than once, not the surplus rows: marks 5, 5, 5, 7, 7,
        // 9 give 2. Rows without a Mark are ignored.
        const int duplicates = db.scalar(QStringLiteral("SELECT COUNT(*) AS DupCount FROM (SELECT Mark FROM Purchases "
                                                        "WHERE Mark IS NOT NULL GROUP BY Mark HAVING COUNT(*) > 1) Dups"))
                                   .toInt();
        if (duplicates > 0) {
            dailyLog(QStringLiteral("myDATA disabled: %1 duplicate Mark values in Purchases. Contact support.").arg(duplicates),
                     LogCategory::MyDataSync);
            toast(QStringLiteral("myDATA"),
                  QStringLiteral("Βρέθηκαν %1 διπλότυπα Mark στις Αγορές. Ο συγχρονισμός απενεργοποιήθηκε. "
                                 "Επικοινωνήστε με την υποστήριξη.")
                      .arg(duplicates),
                  ErrorKind, 12000);
            return false;
        }
        // A missing index also blocks the jobs, but it is only logged, whereas duplicates are
        // shown to the user too.
        if (db.scalar(db.dialect().indexExistsQuery(), {QStringLiteral("UQ_Purchases_Mark"), QStringLiteral("Purchases")})
                .isNull()) {
            dailyLog(QStringLiteral("myDATA disabled: UQ_Purchases_Mark index not found. DB migration pending."),
                     LogCategory::MyDataSync);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        dailyLog(QStringLiteral("myDATA integrity check skipped: ") + errorText(e), LogCategory::MyDataSync);
        // A check that could not be made does not block the jobs; only a definite finding does.
        return true;
    }
}

// True means the lock is held here, and the caller must release it if its job then fails to start.
// A lock taken over from a dead process counts as success and is logged. A refusal is logged in
// one of two ways: the attempt itself failed, or another holder has the lock.
bool TBackgroundJobs::acquire(int lockId, int staleMinutes, const QString& job, const QString& category)
{
    const TLockAttempt attempt = TProcessLocks(*m_env.mainDb).TryAcquire(lockId, staleMinutes);
    if (attempt.taken) {
        if (!attempt.takenOver.isEmpty())
            dailyLog(job + QStringLiteral(" lock taken over from %1, whose process no longer runs").arg(attempt.takenOver),
                     category);
        return true;
    }
    if (!attempt.error.isEmpty()) {
        dailyLog(job + QStringLiteral(" skipped: the job's lock could not be taken: ") + attempt.error, category);
        return false;
    }
    // Another workstation running the jobs is a shop's usual state: the log
    // says where they run, and the user is not told at every start.
    dailyLog(job + QStringLiteral(" skipped: already running on another instance (%1)").arg(HeldWhere(attempt.heldBy)),
             category);
    return false;
}

QString TBackgroundJobs::HeldWhere(const QString& holder)
{
    // The exact match comes first, because this process is also a process of this computer and the
    // next test could claim it. A holder from which no host name can be read is shown as it
    // stands.
    if (holder == ThisProcessOnThisComputer())
        return QStringLiteral("this process, %1").arg(holder);
    if (ProcessOfThisComputer(holder))
        return QStringLiteral("another process of this computer, %1").arg(holder);
    const QString host = HostOfProcess(holder);
    return host.isEmpty() ? QStringLiteral("holder %1").arg(holder) : QStringLiteral("workstation %1, %2").arg(host, holder);
}

bool TBackgroundJobs::startAllowed()
{
    // Without a probe the connection is taken as available.
    return !m_env.connectionProbe || m_env.connectionProbe();
}

void TBackgroundJobs::StartMyDataSync()
{
    if (m_syncWorker)
        return;
    // The logger is set before the checks below, so these settings hold even when the download
    // does not start.
    Logger().LogToConsole = false;
    Logger().LogPath = QDir(AppHome::path()).filePath(QStringLiteral("log"));
    if (!startAllowed()
        || ReadIniInteger(QStringLiteral("MainModule"), QStringLiteral("UpdateInstalled"), SettingsFile::Workstation, 0) > 0)
        return;
    TProcessLocks locks(*m_env.mainDb);
    if (!acquire(ProcessLockId::Sync, 30, QStringLiteral("myDATA sync"), LogCategory::MyDataSync))
        return;
    try {
        // A hosted company has its configuration loaded directly, with the interval taken from the
        // MyData settings or 20 when absent. Otherwise the loader supplies both.
        TERPConfigResult loaded =
            m_env.hosted ? LoadERPConfigDirect(m_env.company, ReadCsrInteger(QStringLiteral("MyData"), QStringLiteral("SyncInterval"), 20))
                         : LoadERPConfig(m_env.company);
        auto worker = std::make_unique<TSyncWorkerThread>(*loaded.Config, loaded.SyncInterval);
        // The callbacks capture the message and the result by value, because the queued call runs
        // after the worker's own reference may have ended. Queuing also keeps the main database
        // and the notices on this object's thread.
        worker->OnLog = [this](TLogLevel level, const QString& message) {
            QMetaObject::invokeMethod(this, [this, level, message] { HandleSyncLog(level, message); }, Qt::QueuedConnection);
        };
        worker->OnFailure = [this](const TSyncResult& failed) {
            QMetaObject::invokeMethod(this, [this, failed] { HandleSyncFailure(SyncTitle, failed); }, Qt::QueuedConnection);
        };
        qint64 maxMark = 0;
        try {
            // The cast makes the comparison numeric: as text, 900 would rank above 1000. An empty
            // table gives 0 through COALESCE, and a failed query is treated as 0 too.
            maxMark = m_env.mainDb->scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(Mark AS BIGINT)), 0) AS MaxMark FROM Purchases"))
                          .toLongLong();
        } catch (const std::exception&) {
            maxMark = 0;
        }
        // With a greatest Mark of 1000, the worker gets InitialMark 1000 and no start date is set
        // here. With 0 it gets 1 January of the current year instead.
        if (maxMark > 0) {
            worker->InitialMark = maxMark;
            dailyLog(QStringLiteral("myDATA sync seeded from Purchases MAX(Mark)=%1").arg(maxMark), LogCategory::MyDataSync);
        } else {
            worker->InitialDateFrom = QDate(Clock::current().now().date().year(), 1, 1);
            dailyLog(QStringLiteral("myDATA sync fresh install, starting from ") + loggedDay(worker->InitialDateFrom),
                     LogCategory::MyDataSync);
        }
        worker->SkipSchemaSetup = true;
        // Moving the pointer leaves the configuration object where it is, so the one the worker
        // was built from lives on in m_config. StopMyDataSync drops it only after the worker is
        // gone.
        m_config = std::move(loaded.Config);
        m_syncWorker = std::move(worker);
        m_syncWorker->start();
    } catch (const EERPConfigException& e) {
        dailyLog(QStringLiteral("myDATA sync config error: ") + e.message(), LogCategory::MyDataSync);
        // The lock was taken before the configuration was read, so each failure has to give it
        // back; otherwise it would stay held with no download running.
        locks.Release(ProcessLockId::Sync);
    } catch (const std::exception& e) {
        dailyLog(QStringLiteral("myDATA sync startup error: ") + errorText(e), LogCategory::MyDataSync);
        locks.Release(ProcessLockId::Sync);
    }
}

void TBackgroundJobs::StartExpenseSync()
{
    if (m_expenseWorker)
        return;
    if (!startAllowed()
        || ReadIniInteger(QStringLiteral("MainModule"), QStringLiteral("UpdateInstalled"), SettingsFile::Workstation, 0) > 0)
        return;
    TProcessLocks locks(*m_env.mainDb);
    if (!acquire(ProcessLockId::Expense, 25, QStringLiteral("myDATA expense sync"), LogCategory::MyDataExpense))
        return;
    // There is no configuration when the purchases download did not get as far as starting, for
    // instance because another workstation holds its lock. The expense download then gives up its
    // own lock again.
    if (!m_config) {
        locks.Release(ProcessLockId::Expense);
        return;
    }
    try {
        auto worker = std::make_unique<TSyncWorkerThread>(*m_config, 20);
        worker->SyncMode = smExpenseDocs;
        // Unlike the purchases download, this one does not continue from a stored Mark: it begins
        // at 1 January of the current year at every start.
        worker->InitialDateFrom = QDate(Clock::current().now().date().year(), 1, 1);
        worker->SkipSchemaSetup = true;
        worker->OnLog = [this](TLogLevel level, const QString& message) {
            QMetaObject::invokeMethod(this, [this, level, message] { HandleExpenseSyncLog(level, message); },
                                      Qt::QueuedConnection);
        };
        worker->OnFailure = [this](const TSyncResult& failed) {
            QMetaObject::invokeMethod(this, [this, failed] { HandleSyncFailure(ExpenseTitle, failed); }, Qt::QueuedConnection);
        };
        m_expenseWorker = std::move(worker);
        m_expenseWorker->start();
        dailyLog(QStringLiteral("myDATA expense sync started (dateFrom=%1, every 20 min)")
                     .arg(loggedDay(m_expenseWorker->InitialDateFrom)),
                 LogCategory::MyDataExpense);
    } catch (const std::exception& e) {
        dailyLog(QStringLiteral("myDATA expense sync startup error: ") + errorText(e), LogCategory::MyDataExpense);
        m_expenseWorker.reset();
        locks.Release(ProcessLockId::Expense);
    }
}

void TBackgroundJobs::StartBridge()
{
    if (m_bridgeTimer || !m_env.bridge || !startAllowed())
        return;
    if (!acquire(ProcessLockId::Bridge, 15, QStringLiteral("myDATA bridge"), LogCategory::MyDataBridge))
        return;
    m_bridgeTimer = new QTimer(this);
    // The first run comes after 180000 ms, which is 3 minutes; HandleBridgeTimer then changes the
    // interval to 300000 ms, or 5 minutes.
    m_bridgeTimer->setInterval(180000);
    connect(m_bridgeTimer, &QTimer::timeout, this, &TBackgroundJobs::HandleBridgeTimer);
    m_bridgeTimer->start();
    dailyLog(QStringLiteral("myDATA bridge started (first run in 3 min, then every 5 min)"), LogCategory::MyDataBridge);
}

void TBackgroundJobs::HandleBridgeTimer()
{
    if (m_bridgeRunning || !m_bridgeTimer)
        return;
    TProcessLocks(*m_env.mainDb).Touch(ProcessLockId::Bridge);
    if (m_bridgeThread) {
        // The last run has already reported its end, but its thread may still be finishing.
        // Destroying a QThread that is still running aborts the program, so it is awaited first.
        m_bridgeThread->wait();
        m_bridgeThread.reset();
    }
    m_bridgeTimer->setInterval(300000);
    // The timer rests during a run and is started again by the run's last queued call. The 5
    // minutes therefore count from the end of one run to the next, and runs cannot overlap.
    m_bridgeTimer->stop();
    m_bridgeRunning = true;
    m_bridgeThread.reset(QThread::create([this] { runBridge(); }));
    m_bridgeThread->start();
}

void TBackgroundJobs::runBridge()
{
    // On the bridge thread: its own connection, nothing of the window touched.
    auto post = [this](std::function<void()> work) { QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection); };
    auto logged = [this, post](const QString& line) {
        post([this, line] { dailyLog(line, LogCategory::MyDataBridge); });
    };
    // A call that fails as a whole (the connection, the pending documents'
    // reading) is logged and told; the other call still runs.
    auto guarded = [&](const QString& failure, const std::function<int()>& call, bool& notRun) {
        try {
            return call();
        } catch (const std::exception& e) {
            logged(failure + errorText(e));
        } catch (...) {
            logged(failure.trimmed());
        }
        notRun = true;
        return 0;
    };
    const QString purchasesFailure = QStringLiteral("myDATA bridge error: ");
    const QString expensesFailure = QStringLiteral("myDATA expense bridge error: ");
    TBridgeTally tally;
    try {
        Database db(m_env.company);
        std::unique_ptr<TBridgeRun> bridge;
        // Building the bridge can fail as well. A throw here marks the purchases as not run and
        // leaves the pointer null, so the branch below marks the expenses too.
        guarded(purchasesFailure, [&] {
            bridge = m_env.bridge(db, [this](const QString& message) { HandleBridgeLogThreadSafe(message); });
            return 0;
        }, tally.purchasesNotRun);
        if (bridge) {
            const int purchases = guarded(purchasesFailure, [&] { return bridge->ProcessPendingInvoices(); }, tally.purchasesNotRun);
            if (purchases > 0)
                post([this, purchases] {
                    dailyLog(QStringLiteral("myDATA bridge processed %1 invoices").arg(purchases), LogCategory::MyDataBridge);
                    toast(QStringLiteral("Τελικός συγχρονισμός αγορών!"),
                          QStringLiteral("Επεξεργάστηκαν %1 τιμολόγια").arg(purchases), Success, 4000);
                });
            const int expenses = guarded(expensesFailure, [&] { return bridge->ProcessExpenseInvoices(); }, tally.expensesNotRun);
            if (expenses > 0)
                post([this, expenses] {
                    dailyLog(QStringLiteral("myDATA expense bridge processed %1 invoices").arg(expenses),
                             LogCategory::MyDataBridge);
                    toast(QStringLiteral("Συγχρονισμός εξόδων!"), QStringLiteral("Επεξεργάστηκαν %1 έξοδα").arg(expenses),
                          Success, 4000);
                });
            const TBridgeTally counted = bridge->Tally();
            // The counts are copied one by one because the two notRun flags were set here, in this
            // function; assigning the whole tally would overwrite them.
            tally.failed = counted.failed;
            tally.waitingForRegistry = counted.waitingForRegistry;
            tally.provisionalNames = counted.provisionalNames;
            tally.reversalsFailed = counted.reversalsFailed;
        } else {
            tally.expensesNotRun = true;
        }
        // The bridge was built on this connection, so it is destroyed before the connection is
        // closed. The closing happens here because the connection belongs to this thread.
        bridge.reset();
        db.closeThreadConnection();
    } catch (const std::exception& e) {
        logged(purchasesFailure + errorText(e));
        // Reached when something outside the guarded calls throws, such as the opening of the
        // database. Both kinds of document are then reported as not run.
        tally.purchasesNotRun = tally.expensesNotRun = true;
    } catch (...) {
        logged(purchasesFailure.trimmed());
        tally.purchasesNotRun = tally.expensesNotRun = true;
    }
    // Posted last, so it runs after the log lines and counts queued before it. m_bridgeRunning is
    // cleared on the object's own thread, where it is also set and read, so it needs no lock. A
    // null timer means StopBridge has been called, and no further run is planned.
    post([this, tally] {
        reportBridgeTally(tally);
        m_bridgeRunning = false;
        if (m_bridgeTimer)
            m_bridgeTimer->start();
    });
}

void TBackgroundJobs::HandleSyncLog(TLogLevel, const QString& message)
{
    dailyLog(message, LogCategory::MyDataSync);
    // The worker's English wording is the signal here: if that text changed, neither the notice
    // nor this refresh would happen, and the lock would depend on the heartbeat alone.
    if (message.contains(QLatin1String("Sync complete"))) {
        toast(SyncTitle, QStringLiteral("Συγχρονισμός ολοκληρώθηκε"), Info, 4000);
        TProcessLocks(*m_env.mainDb).Touch(ProcessLockId::Sync);
    }
}

void TBackgroundJobs::HandleExpenseSyncLog(TLogLevel, const QString& message)
{
    dailyLog(message, LogCategory::MyDataExpense);
    // The same signal refreshes the expense lock, but the user gets no notice of a completed
    // expense download.
    if (message.contains(QLatin1String("Sync complete")))
        TProcessLocks(*m_env.mainDb).Touch(ProcessLockId::Expense);
}

void TBackgroundJobs::HandleSyncFailure(const QString& title, const TSyncResult& failed)
{
    toast(title, SyncFailureText(failed), ErrorKind, 6000);
}

void TBackgroundJobs::HandleBridgeLogThreadSafe(const QString& message)
{
    QMetaObject::invokeMethod(this, [this, message] { dailyLog(message, LogCategory::MyDataBridge); }, Qt::QueuedConnection);
}

// Each kind of trouble adds at most one line. With purchasesNotRun set and failed at 2, the notice
// has two lines: one for the purchases call and one giving the 2. Provisional names are left to
// ProvisionalNotice, as they are no error.
QString TBackgroundJobs::TroubleNotice(const TBridgeTally& tally)
{
    QStringList lines;
    if (tally.purchasesNotRun || tally.expensesNotRun)
        lines << (tally.purchasesNotRun && tally.expensesNotRun ? QStringLiteral("Οι αγορές και τα έξοδα από το myDATA")
                  : tally.purchasesNotRun                       ? QStringLiteral("Οι αγορές από το myDATA")
                                                                : QStringLiteral("Τα έξοδα από το myDATA"))
                         + QStringLiteral(" δεν καταχωρήθηκαν σε αυτόν τον κύκλο λόγω σφάλματος. Θα ξαναδοκιμαστούν στον "
                                          "επόμενο συγχρονισμό· οι λεπτομέρειες είναι στο αρχείο καταγραφής.");
    if (tally.failed > 0)
        lines << QStringLiteral("Παραστατικά αγορών που δεν καταχωρήθηκαν λόγω σφάλματος: %1. Θα ξαναδοκιμαστούν στον "
                                "επόμενο συγχρονισμό· οι λεπτομέρειες είναι στο αρχείο καταγραφής.")
                     .arg(tally.failed);
    if (tally.reversalsFailed > 0)
        lines << QStringLiteral("Ακυρωμένες αγορές που δεν αντιλογίστηκαν λόγω σφάλματος: %1. Θα ξαναδοκιμαστούν στον "
                                "επόμενο συγχρονισμό· οι λεπτομέρειες είναι στο αρχείο καταγραφής.")
                     .arg(tally.reversalsFailed);
    if (tally.waitingForRegistry > 0)
        lines << QStringLiteral("Παραστατικά αγορών σε αναμονή, επειδή το Μητρώο ΑΦΜ δεν απάντησε για τον νέο προμηθευτή "
                                "τους: %1. Θα ξαναδοκιμαστούν στον επόμενο συγχρονισμό.")
                     .arg(tally.waitingForRegistry);
    return lines.join(QLatin1Char('\n'));
}

QString TBackgroundJobs::ProvisionalNotice(const TBridgeTally& tally)
{
    if (tally.provisionalNames == 0)
        return {};
    return QStringLiteral("Νέοι προμηθευτές με τον ΑΦΜ τους ως προσωρινή επωνυμία, γιατί ούτε το myDATA ούτε το Μητρώο "
                          "ΑΦΜ έδωσαν την επωνυμία τους: %1. Συμπληρώστε την επωνυμία στην καρτέλα τους.")
        .arg(tally.provisionalNames);
}

// One run can show two notices, an error and an information, or none when both texts are empty.
void TBackgroundJobs::reportBridgeTally(const TBridgeTally& tally)
{
    if (const QString trouble = TroubleNotice(tally); !trouble.isEmpty())
        toast(BridgeTitle, trouble, ErrorKind, 6000);
    if (const QString provisional = ProvisionalNotice(tally); !provisional.isEmpty())
        toast(BridgeTitle, provisional, Info, 6000);
}

void TBackgroundJobs::Heartbeat()
{
    // A long run must not let its row go stale while it still runs here.
    TProcessLocks locks(*m_env.mainDb);
    // An existing worker or timer object stands for a lock held here. For the bridge the pointer
    // is tested, not whether the timer is active, because the timer is stopped during a run. At
    // one beat every 5 minutes, the bridge's limit of 15 minutes allows for missed beats.
    if (m_syncWorker)
        locks.Touch(ProcessLockId::Sync);
    if (m_bridgeTimer)
        locks.Touch(ProcessLockId::Bridge);
    if (m_expenseWorker)
        locks.Touch(ProcessLockId::Expense);
}

void TBackgroundJobs::stopWorker(std::unique_ptr<TSyncWorkerThread>& worker, int lockId)
{
    if (!worker)
        return;
    // The order is essential. The thread must have ended before its object is destroyed, and its
    // queued lines are delivered now so that the last ones are still logged. The lock goes last,
    // so no other instance can start the job while this worker is still running.
    worker->SignalStop();
    worker->wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    worker.reset();
    TProcessLocks(*m_env.mainDb).Release(lockId);
}

void TBackgroundJobs::StopExpenseSync() { stopWorker(m_expenseWorker, ProcessLockId::Expense); }

void TBackgroundJobs::waitForBridgeRun()
{
    if (m_bridgeThread)
        m_bridgeThread->wait();
    // Delivers the run's queued calls at once, including the last one, which clears
    // m_bridgeRunning. Must be called on this object's thread.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TBackgroundJobs::StopBridge()
{
    // Remembered before the pointer is cleared, so the lock is released only if the bridge was
    // started here.
    const bool started = m_bridgeTimer != nullptr;
    // The timer goes before the wait: the run's last call then finds no timer and cannot start it
    // again.
    delete m_bridgeTimer;
    m_bridgeTimer = nullptr;
    waitForBridgeRun();
    m_bridgeThread.reset();
    if (started)
        TProcessLocks(*m_env.mainDb).Release(ProcessLockId::Bridge);
}

void TBackgroundJobs::StopMyDataSync()
{
    stopWorker(m_syncWorker, ProcessLockId::Sync);
    m_config.reset();
}

} // namespace qv::purchases
