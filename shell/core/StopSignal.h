#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qv {

// A request to stop that reaches a waiting thread at once: a background job's
// pauses (between runs, between pages, backing off a busy service) end the
// moment its owner asks it to stop, instead of sleeping to their end.
class StopSignal {
public:
    void requestStop();
    bool stopRequested() const { return m_stopped.load(); }
    void reset();
    // Waits up to ms milliseconds; true when the whole time passed, false as
    // soon as a stop is requested (at once when it already was).
    bool waitMs(qint64 ms);

private:
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

} // namespace qv
