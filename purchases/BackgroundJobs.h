#pragma once

#include "purchases/DownloadConfig.h"
#include "purchases/DownloadLogger.h"
#include "purchases/SyncEngine.h"
#include "shell/db/ConnectionSettings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QThread;

namespace qv {
class Database;
}

namespace qv::purchases {

class TSyncWorkerThread;

// What a bridge run could not finish, counted for the one notice the user
// gets about it (the details go to the log).
struct TBridgeTally {
    int failed = 0;             // documents whose writing failed; taken again next run
    int waitingForRegistry = 0; // new suppliers whose registry lookup got no answer; taken again next run
    int provisionalNames = 0;   // suppliers stored under their VAT number
    int reversalsFailed = 0;    // purchases reported cancelled whose reversal failed; taken again next run
    // A call that failed as a whole (its connection could not be opened, its
    // pending documents could not be read); the run goes on with the other.
    bool purchasesNotRun = false;
    bool expensesNotRun = false;
};

// One run of the bridge into purchases, made on the bridge thread's own
// connection; its log lines come on that thread.
class TBridgeRun {
public:
    virtual ~TBridgeRun() = default;
    virtual int ProcessPendingInvoices() = 0; // documents processed
    virtual int ProcessExpenseInvoices() = 0;
    // Over both calls of the run.
    virtual TBridgeTally Tally() const = 0;
};
using TBridgeFactory =
    std::function<std::unique_ptr<TBridgeRun>(Database& db, std::function<void(const QString& message)> onLog)>;

// What the program gives the background jobs.
struct TBackgroundJobsEnv {
    Database* mainDb = nullptr;           // the program's database, used on this thread only
    ConnectionSettings company;           // for the jobs' own connections
    bool hosted = false;                  // a hosted company database (CLOUD=1)
    std::function<bool()> connectionProbe; // the server answers
    // A notice for the user: title, text, kind (0 info, 1 success, 2 error), milliseconds.
    std::function<void(const QString&, const QString&, int, int)> toast;
    TBridgeFactory bridge;                // none: the bridge does not run
};

// The three background jobs of the purchases side: the download of received
// documents, the download of expense documents and the bridge into purchases.
// Started and stopped by the main window, on its thread. Each job runs only
// while this workstation holds the job's row of mdx_ProcessLock; the rows are
// refreshed while the jobs run and released when they stop or fail to start.
// Workers report through queued calls: the daily logs and toasts are written
// here, on the main thread.
class TBackgroundJobs : public QObject {
    Q_OBJECT
public:
    static constexpr int HeartbeatMs = 5 * 60 * 1000;

    // What the user is told; the log keeps the details.
    static inline const QString SyncTitle = QStringLiteral("Αρχικός συγχρονισμός αγορών");
    static inline const QString ExpenseTitle = QStringLiteral("Συγχρονισμός εξόδων");
    static inline const QString BridgeTitle = QStringLiteral("Συγχρονισμός αγορών");
    // A bridge run's one notice of what it could not finish: a line for the
    // calls that failed as a whole and for each count above 0 (documents
    // that failed, reversals that failed, documents waiting for the
    // registry); empty when there is nothing to tell.
    static QString TroubleNotice(const TBridgeTally& tally);
    // The notice of the suppliers stored under their VAT number; empty when none.
    static QString ProvisionalNotice(const TBridgeTally& tally);

    // Where a job's lock is held, as the daily log says it: another process
    // of this computer (never "another workstation"), or the workstation by
    // its host name; the holder's full name beside it.
    static QString HeldWhere(const QString& holder);

    explicit TBackgroundJobs(TBackgroundJobsEnv env, QObject* parent = nullptr);
    ~TBackgroundJobs() override;

    // cSr.dat [MyData] AutoSync 0 switches the jobs off; so does a company
    // without its myDATA user and key (a new company until the user gives
    // them); then the integrity of Purchases, then the purchases download,
    // the bridge, the expense download.
    void Start();
    // The expense download, the bridge (a run under way is awaited), the
    // purchases download; each lock released.
    void Stop();

    bool CompanyHasMyDataLogin();
    bool CheckPurchasesIntegrity();
    void StartMyDataSync();
    void StartExpenseSync();
    void StartBridge();
    void StopMyDataSync();
    void StopExpenseSync();
    void StopBridge();

    void HandleSyncLog(TLogLevel level, const QString& message);
    void HandleExpenseSyncLog(TLogLevel level, const QString& message);
    // A download run failed: one notice in Greek (the log has its lines).
    void HandleSyncFailure(const QString& title, const TSyncResult& failed);
    void HandleBridgeLogThreadSafe(const QString& message);
    void HandleBridgeTimer();
    // Refreshes the rows of the jobs that run here.
    void Heartbeat();

    // For the owner and the tests.
    bool syncRunning() const { return m_syncWorker != nullptr; }
    bool expenseRunning() const { return m_expenseWorker != nullptr; }
    bool bridgeStarted() const { return m_bridgeTimer != nullptr; }
    bool bridgeRunning() const { return m_bridgeRunning; }
    QTimer* bridgeTimer() const { return m_bridgeTimer; }
    const TConfig* syncConfig() const { return m_config.get(); }
    // Waits for a bridge run under way and runs what it queued.
    void waitForBridgeRun();

private:
    void dailyLog(const QString& message, const QString& category);
    void toast(const QString& title, const QString& text, int kind, int ms);
    bool startAllowed();
    // Takes a job's lock, or writes why the job does not start here.
    bool acquire(int lockId, int staleMinutes, const QString& job, const QString& category);
    void stopWorker(std::unique_ptr<TSyncWorkerThread>& worker, int lockId);
    void runBridge();
    // The one notice of a bridge run about what it could not finish.
    void reportBridgeTally(const TBridgeTally& tally);

    TBackgroundJobsEnv m_env;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<TSyncWorkerThread> m_syncWorker;
    std::unique_ptr<TSyncWorkerThread> m_expenseWorker;
    QTimer* m_bridgeTimer = nullptr;
    std::unique_ptr<QThread> m_bridgeThread;
    bool m_bridgeRunning = false;
    QTimer m_heartbeat;
};

} // namespace qv::purchases
