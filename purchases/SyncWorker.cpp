/*
 * Runs downloads one after another on a background thread. run() repeats cycle(), which builds a
 * client and an engine for one run, logs how it ended and hands a failure to OnFailure; the
 * interval's pause follows. SignalStop() works from another thread: m_stop ends the loop and its
 * pause, and m_engine, shared under m_engineMutex, lets it cancel the run under way. A run that
 * fails does not end the loop, so the next one comes after the usual pause.
 */
#include "purchases/SyncWorker.h"

#include "shell/core/Clock.h"

namespace qv::purchases {

TSyncWorkerThread::TSyncWorkerThread(const TConfig& config, int syncIntervalMinutes, QObject* parent)
    : QThread(parent), m_config(config), m_intervalMinutes(syncIntervalMinutes)
{
}

TSyncWorkerThread::~TSyncWorkerThread()
{
    // run() uses this object's members, so the thread must have ended before they are destroyed.
    SignalStop();
    wait();
}

void TSyncWorkerThread::SignalStop()
{
    // The stop is set before the lock is taken. cycle() tests it under the same lock, so it either
    // sees the stop or has already published its engine for Cancel().
    m_stop.requestStop();
    requestInterruption();
    QMutexLocker lock(&m_engineMutex);
    if (m_engine)
        m_engine->Cancel();
}

void TSyncWorkerThread::log(TLogLevel level, const QString& message) { LogAndForward(level, message, OnLog); }

void TSyncWorkerThread::failed(const TSyncResult& result)
{
    if (OnFailure && !m_stop.stopRequested())
        OnFailure(result);
}

void TSyncWorkerThread::run()
{
    try {
        log(llInfo, QStringLiteral("Sync worker started"));
        // Widened to 64 bits before multiplying, as more than 35791 minutes in milliseconds
        // overflows an int. 15 minutes give 900000 ms; a negative interval counts as 0.
        const qint64 pause = qint64(qMax(m_intervalMinutes, 0)) * 60 * 1000;
        while (!m_stop.stopRequested()) {
            cycle();
            if (m_stop.stopRequested() || !Clock::current().pauseMs(pause, &m_stop))
                break;
        }
        log(llInfo, QStringLiteral("Sync worker stopping"));
    } catch (const std::exception& e) {
        try {
            log(llError, QStringLiteral("Sync worker error: %1").arg(errorText(e)));
            // A default result keeps FailedHttpStatus at -1: no page's reply caused this failure.
            failed({});
        } catch (...) {
        }
    } catch (...) {
        try {
            log(llError, QStringLiteral("Sync worker error"));
            failed({});
        } catch (...) {
        }
    }
}

void TSyncWorkerThread::cycle()
{
    try {
        log(llInfo, QStringLiteral("--- Sync cycle starting ---"));
        TMyDataAPI api(m_config);
        TSyncResult result;
        {
            TSyncEngine engine(m_config, api);
            engine.OnLog = [this](TLogLevel level, const QString& message) {
                if (OnLog)
                    OnLog(level, message);
            };
            engine.InitialMark = InitialMark;
            engine.InitialDateFrom = InitialDateFrom;
            engine.SkipSchemaSetup = SkipSchemaSetup;
            {
                QMutexLocker lock(&m_engineMutex);
                if (m_stop.stopRequested())
                    return;
                m_engine = &engine;
            }
            result = engine.Sync(SyncMode);
            QMutexLocker lock(&m_engineMutex);
            m_engine = nullptr;
        }
        if (result.Success)
            log(llInfo, QStringLiteral("Sync complete: %1 pages, %2 invoices, %3 cancelled")
                            .arg(result.TotalPages)
                            .arg(result.TotalInvoices)
                            .arg(result.TotalCancelled));
        else if (!result.ErrorMessage.isEmpty()) {
            log(llError, QStringLiteral("Sync failed: %1").arg(result.ErrorMessage));
            failed(result);
        }
        log(llInfo, QStringLiteral("--- Sync cycle finished. Next in %1 minutes ---").arg(m_intervalMinutes));
    } catch (const std::exception& e) {
        QMutexLocker lock(&m_engineMutex);
        m_engine = nullptr;
        lock.unlock();
        log(llError, QStringLiteral("Sync cycle error: %1").arg(errorText(e)));
        failed({});
    }
}

} // namespace qv::purchases
