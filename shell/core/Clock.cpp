#include "shell/core/Clock.h"

#include "shell/core/StopSignal.h"

#include <QRandomGenerator>
#include <QThread>
#include <atomic>

namespace qv {

namespace {
SystemClock g_systemClock;
std::atomic<Clock*> g_installedClock{nullptr};
} // namespace

Clock& Clock::current()
{
    Clock* c = g_installedClock.load();
    return c ? *c : g_systemClock;
}

void Clock::install(Clock* clock) { g_installedClock.store(clock); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

quint32 SystemClock::randomBounded(quint32 highest)
{
    return QRandomGenerator::global()->bounded(quint64(highest) + 1);
}

void SystemClock::sleepMs(int ms) { QThread::msleep(ms); }

bool Clock::pauseMs(qint64 ms, StopSignal* stop)
{
    if (stop)
        return stop->waitMs(ms);
    QThread::msleep(quint64(qMax<qint64>(ms, 0)));
    return true;
}

} // namespace qv
