#pragma once

#include <QDateTime>
#include <functional>

namespace qv {

class StopSignal;

// The program's sense of "now", random numbers and sleeping. Rules that depend
// on them read them here so tests can pin the date, the draw and the wait.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds from an unspecified start on a clock that only moves
    // forward: what a bounded wait measures, unmoved when the date is set.
    virtual qint64 steadyMs() const = 0;
    virtual quint32 randomBounded(quint32 highest) = 0; // 0..highest inclusive
    virtual void sleepMs(int ms) = 0;
    // A pause that a stop ends at once; true when the whole pause passed.
    // Without a signal it is a plain sleep.
    virtual bool pauseMs(qint64 ms, StopSignal* stop);

    static Clock& current();
    // Installs a clock (tests); nullptr restores the system clock.
    static void install(Clock* clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    qint64 steadyMs() const override;
    quint32 randomBounded(quint32 highest) override;
    void sleepMs(int ms) override;
};

// The local time zone taken once, at the program's start, before any thread
// or local time: with TZ unset the C library looks at the system's zone file
// again at every local-time conversion (Qt's local date-times call tzset
// each time), a file system call for each date a save reads or writes; TZ
// set to that same file (":/etc/localtime", which Qt also reads as the
// system's zone) has it read once. A TZ the user set is left as it is. A
// change of the system's zone counts from the program's next start.
void SettleLocalTimeZone();

// The day of the program's clock.
inline QDate Today() { return Clock::current().now().date(); }

// Installs a clock for the lifetime of the scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { Clock::install(&clock); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace qv
