/*
 * Keeps a stop flag that stays set until reset(), however many waits it ends.
 */
#include "shell/core/StopSignal.h"

#include <chrono>

namespace qv {

void StopSignal::requestStop()
{
    {
        // The flag changes under the waiters' mutex, so the wake cannot fall between a waiter's
        // check and its sleep.
        std::lock_guard lock(m_mutex);
        m_stopped.store(true);
    }
    m_wake.notify_all();
}

void StopSignal::reset()
{
    std::lock_guard lock(m_mutex);
    m_stopped.store(false);
}

bool StopSignal::waitMs(qint64 ms)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(ms, 0)), [this] { return m_stopped.load(); });
}

} // namespace qv
