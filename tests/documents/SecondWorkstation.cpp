/*
 * Builds a second connection, data module and lookups beside a test's own, and keeps its work
 * uncommitted on another thread so that the test can run into its locks. The constructor of
 * HeldWork returns once the work has run. Its thread then watches for a waiting session and
 * commits, while release() ends the watch and joins.
 */
#include "tests/documents/SecondWorkstation.h"

#include "shell/db/Transaction.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TestDatabase.h"

namespace qv::test {

Workstation::Workstation(std::unique_ptr<Database> database) : db(std::move(database))
{
    main = std::make_unique<TDmMain>(*db, 0, 0, QStringLiteral("test"));
    main->vClntSrv = 0;
    main->vClntVlSer = QStringLiteral("TESTWS");
    lookups = std::make_unique<TDbDocumentLookups>(*db, *main);
    module = std::make_unique<TDmNewInv>(*lookups, *db);
    module->initializeVars();
}

Workstation::~Workstation()
{
    // The module was made over the lookups and the lookups over the data module, so they go in
    // reverse order, before the connection is closed.
    module.reset();
    lookups.reset();
    main.reset();
    db->closeThreadConnection();
}

HeldWork::HeldWork(Workstation& workstation, std::unique_ptr<Database> watcher, std::function<void(TDmNewInv&)> work)
    : m_watcher(std::move(watcher))
{
    const auto workDone = [this] {
        {
            std::lock_guard lock(m_mutex);
            m_workDone = true;
        }
        m_done.notify_all();
    };
    m_thread = std::thread([this, &workstation, work = std::move(work), workDone] {
        try {
            Transaction held(*workstation.db);
            m_error = errorOf([&] { work(workstation.dm()); });
            workDone();
            m_waited = WaitUntilASessionWaitsForALock(*m_watcher, m_released);
            held.commit();
        } catch (const std::exception& e) {
            // A transaction that cannot be opened lands here, and the constructor has to be woken
            // or it would wait for ever.
            m_error = QString::fromUtf8(e.what());
            workDone();
        }
        workstation.db->closeThreadConnection();
        m_watcher->closeThreadConnection();
    });
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_workDone; });
}

HeldWork::~HeldWork() { release(); }

bool HeldWork::release()
{
    m_released = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_waited;
}

} // namespace qv::test
