#include "shell/db/LockWaits.h"

#include "shell/core/Clock.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <atomic>
#include <exception>
#include <optional>

namespace qv {

namespace {

constexpr qint64 DefaultBoundMs = 10 * 60 * 1000;
std::atomic<qint64> g_boundMs{DefaultBoundMs};
thread_local LockWaitView* t_view = nullptr;

// The run of units open on this thread: its connection and the engine's wait
// it set (0: none open).
struct OpenRun {
    const Database* db = nullptr;
    int ms = 0;
};
thread_local OpenRun t_run;

// Background work: tries as long as a second each, pauses through the Clock
// (which tests drive), shows nothing.
class BackgroundLockWait final : public LockWaitView {
public:
    class Pauses final : public Wait {
    public:
        bool pause(qint64 ms) override { return Clock::current().pauseMs(ms, nullptr); }
    };
    std::unique_ptr<Wait> begin() override { return std::make_unique<Pauses>(); }
    int tryMs() const override { return 1000; }
    int pauseMs() const override { return 1000; }
};

BackgroundLockWait& background()
{
    static BackgroundLockWait view;
    return view;
}

LockWaitView& viewForThisThread() { return t_view ? *t_view : background(); }

// The engine waits at most ms for a lock while the scope lasts, then as
// before: as the run open on the connection has it (after), or as the
// connection was opened (after 0).
class EngineLockWait {
public:
    EngineLockWait(Database& db, qint64 ms, int after) : m_db(db), m_after(after)
    {
        m_db.execRaw(m_db.dialect().lockWaitAtMost(int(qBound(qint64(1), ms, qint64(1) << 30))));
    }
    ~EngineLockWait()
    {
        try {
            m_db.execRaw(m_after > 0 ? m_db.dialect().lockWaitAtMost(m_after) : m_db.dialect().lockWaitAsOpened());
        } catch (...) {
            // A connection that cannot take this has failed for its next statement too.
        }
    }
    EngineLockWait(const EngineLockWait&) = delete;
    EngineLockWait& operator=(const EngineLockWait&) = delete;

private:
    Database& m_db;
    int m_after;
};

} // namespace

LockWaitRun::LockWaitRun(Database& db)
{
    if (t_run.db || Transaction::active(db))
        return;
    const int ms = viewForThisThread().tryMs();
    db.execRaw(db.dialect().lockWaitAtMost(ms));
    m_db = &db;
    t_run = {&db, ms};
}

LockWaitRun::~LockWaitRun()
{
    if (!m_db)
        return;
    t_run = {};
    try {
        m_db->execRaw(m_db->dialect().lockWaitAsOpened());
    } catch (...) {
        // As for a unit's try: the connection has failed.
    }
}

LockWaitView* LockWaitView::forThisThread() { return t_view; }
void LockWaitView::installForThisThread(LockWaitView* view) { t_view = view; }

qint64 LockWaitBoundMs() { return g_boundMs.load(); }

ScopedLockWaitBound::ScopedLockWaitBound(qint64 ms) : m_before(g_boundMs.exchange(ms)) {}
ScopedLockWaitBound::~ScopedLockWaitBound() { g_boundMs.store(m_before); }

void RunWhenUnlocked(Database& db, const std::function<void()>& unit)
{
    if (Transaction::active(db)) {
        unit();
        return;
    }
    LockWaitView& view = viewForThisThread();
    const bool once = std::uncaught_exceptions() > 0;
    const qint64 bound = LockWaitBoundMs();
    // A run open on the connection has limited the engine's wait already.
    const int run = t_run.db == &db ? t_run.ms : 0;
    const Clock& clock = Clock::current();
    const qint64 started = clock.steadyMs();
    const auto elapsed = [&] { return clock.steadyMs() - started; };
    std::unique_ptr<LockWaitView::Wait> wait;
    for (;;) {
        try {
            const qint64 tryMs = qMin(qint64(view.tryMs()), bound - elapsed());
            std::optional<EngineLockWait> limit;
            if (run == 0 || tryMs < run)
                limit.emplace(db, tryMs, run);
            unit();
            return;
        } catch (const DbError& e) {
            if (once || !db.dialect().lockedByAnother(e) || elapsed() >= bound)
                throw;
        }
        if (!wait)
            wait = view.begin();
        if (!wait->pause(qBound(qint64(0), bound - elapsed(), qint64(view.pauseMs()))))
            throw LockWaitStopped();
    }
}

} // namespace qv
