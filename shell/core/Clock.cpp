/*
 * Gives out the installed clock, or the system one while the pointer is null, so readers go
 * through Clock::current() at each use.
 */
#include "shell/core/Clock.h"

#include "shell/core/StopSignal.h"

#include <QRandomGenerator>
#include <QThread>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <ctime>

namespace qv {

namespace {
SystemClock g_systemClock;
// Not owned: an installed clock must outlive its installation.
std::atomic<Clock*> g_installedClock{nullptr};
} // namespace

Clock& Clock::current()
{
    Clock* c = g_installedClock.load();
    return c ? *c : g_systemClock;
}

void Clock::install(Clock* clock) { g_installedClock.store(clock); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

void SettleLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The file the C library reads when TZ is unset: the same zone.
    qputenv("TZ", ":/etc/localtime");
    // Makes the C library take up the new TZ now.
    tzset();
}

qint64 SystemClock::steadyMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

quint32 SystemClock::randomBounded(quint32 highest)
{
    // bounded() leaves out its upper limit; adding 1 in 64 bits keeps 4294967295 from wrapping to
    // 0.
    return QRandomGenerator::global()->bounded(quint64(highest) + 1);
}

void SystemClock::sleepMs(int ms) { QThread::msleep(ms); }

bool Clock::pauseMs(qint64 ms, StopSignal* stop)
{
    if (stop)
        return stop->waitMs(ms);
    // Unclamped, -1 would turn into an enormous unsigned sleep.
    QThread::msleep(quint64(qMax<qint64>(ms, 0)));
    return true;
}

} // namespace qv
