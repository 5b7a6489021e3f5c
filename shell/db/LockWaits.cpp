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

// Background work: tries as long as a second each, pauses through the Clock
// (which tests drive), shows nothing.
class BackgroundLockWait final : public LockWaitView {
public:
    class Pauses final : public Wait {
    public:
        bool pause(qint64 ms) override { return Clock::current().pauseMs(ms, nullptr); }
    };
    std::unique_ptr<Wait> begin(Engine) override { return std::make_unique<Pauses>(); }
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
// before (after: a run's limit, or 0, as the connection was opened).
class EngineLockWait {
public:
    EngineLockWait(Database& db, int ms, int after) : m_db(db), m_after(after) { m_db.limitLockWait(ms); }
    ~EngineLockWait()
    {
        try {
            m_db.limitLockWait(m_after);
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

QString LockHolderText(Engine engine)
{
    return engine == Engine::PostgreSQL ? QStringLiteral("άλλο σταθμό εργασίας ή άλλο πρόγραμμα")
                                        : QStringLiteral("άλλο πρόγραμμα ή εργασία στο παρασκήνιο");
}

LockWaitRun::LockWaitRun(Database& db)
{
    if (Transaction::active(db) || db.lockWaitLimit() > 0)
        return;
    db.limitLockWait(viewForThisThread().tryMs());
    m_db = &db;
}

LockWaitRun::~LockWaitRun()
{
    if (!m_db)
        return;
    try {
        m_db->limitLockWait(0);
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
    // A run (or a unit) open on the connection has limited the engine's wait already.
    const int outer = db.lockWaitLimit();
    const Clock& clock = Clock::current();
    const qint64 started = clock.steadyMs();
    const auto elapsed = [&] { return clock.steadyMs() - started; };
    std::unique_ptr<LockWaitView::Wait> wait;
    for (;;) {
        try {
            const qint64 tryMs = qBound(qint64(1), qMin(qint64(view.tryMs()), bound - elapsed()), qint64(1) << 30);
            // Inside a run the run's limit holds already: a unit sets its own
            // only when its bound is nearer.
            std::optional<EngineLockWait> limit;
            if (outer == 0 || tryMs < outer)
                limit.emplace(db, int(tryMs), outer);
            unit();
            return;
        } catch (const DbError& e) {
            if (once || !db.dialect().lockedByAnother(e))
                throw;
            if (elapsed() >= bound)
                throw LockWaitRanOut(db.engine());
        }
        if (!wait)
            wait = view.begin(db.engine());
        if (!wait->pause(qBound(qint64(0), bound - elapsed(), qint64(view.pauseMs()))))
            throw LockWaitStopped(db.engine());
    }
}

} // namespace qv
