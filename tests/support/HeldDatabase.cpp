/*
 * Keeps a transaction open on a thread of its own while a test works against the held data. The
 * constructor returns once the rows are written or the attempt has failed; a release or the guard
 * time then leads to the commit. Both signals, m_held and m_released, travel over one condition
 * variable under m_mutex.
 */
#include "tests/support/HeldDatabase.h"

#include "shell/db/Transaction.h"

#include <chrono>
#include <gtest/gtest.h>

namespace qv::test {

HeldDatabase::HeldDatabase(std::unique_ptr<Database> other, const QString& rows, int guardMs) : m_db(std::move(other))
{
    m_thread = std::thread([this, rows, guardMs] {
        try {
            Transaction held(*m_db);
            m_db->exec(rows);
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_changed.notify_all();
            if (!m_changed.wait_for(lock, std::chrono::milliseconds(guardMs), [this] { return m_released; }))
                m_guardRanOut = true;
            // Unlocked first, so release() need not wait for the commit.
            lock.unlock();
            held.commit();
        } catch (const std::exception& e) {
            std::lock_guard lock(m_mutex);
            m_error = QString::fromUtf8(e.what());
        }
        m_db->closeThreadConnection();
        std::lock_guard lock(m_mutex);
        // Without this, a failed write would leave the constructor waiting forever.
        m_held = true; // (or failed to)
        m_released = true;
        m_changed.notify_all();
    });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_held; });
    EXPECT_TRUE(m_error.isEmpty()) << m_error.toStdString();
}

HeldDatabase::~HeldDatabase() { releaseAndWait(); }

void HeldDatabase::release()
{
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

void HeldDatabase::releaseAndWait()
{
    release();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace qv::test
