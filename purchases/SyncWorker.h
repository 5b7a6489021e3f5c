#pragma once

#include "purchases/SyncEngine.h"
#include "shell/core/StopSignal.h"

#include <QMutex>
#include <QThread>
#include <functional>

namespace qv::purchases {

using TSyncWorkerLogEvent = std::function<void(TLogLevel level, const QString& message)>;

// Runs the download in the background: one run at once, then one every
// interval, until told to stop. Each run has a fresh myDATA client and engine
// and its own database connection, opened and closed on this thread. Log
// lines go to the module's logger and to OnLog, on this thread: the owner
// hands them over to its own thread. Nothing escapes the thread.
class TSyncWorkerThread : public QThread {
    Q_OBJECT
public:
    // The configuration is borrowed: its owner frees it after the thread.
    TSyncWorkerThread(const TConfig& config, int syncIntervalMinutes, QObject* parent = nullptr);
    ~TSyncWorkerThread() override;

    // Set before start().
    TSyncWorkerLogEvent OnLog;
    // Once for each run that failed (not for one a stop ended), on this
    // thread, after its log lines.
    std::function<void(const TSyncResult& failed)> OnFailure;
    qint64 InitialMark = 0;
    QDate InitialDateFrom;
    bool SkipSchemaSetup = false;
    TSyncMode SyncMode = smRequestDocs;

    // Returns at once: the pause ends, a run under way is cancelled (its
    // waits end at once); the owner then waits for the thread.
    void SignalStop();

protected:
    void run() override;

private:
    void cycle();
    void log(TLogLevel level, const QString& message);
    void failed(const TSyncResult& result);

    const TConfig& m_config;
    const int m_intervalMinutes;
    StopSignal m_stop;
    QMutex m_engineMutex; // guards m_engine between SignalStop and the run's end
    TSyncEngine* m_engine = nullptr;
};

} // namespace qv::purchases
