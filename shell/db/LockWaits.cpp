#include "shell/db/LockWaits.h"

#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {

constexpr qint64 PauseMs = 1000;

} // namespace

void RunWhenUnlocked(Database& db, const std::function<void()>& unit, qint64 maxWaitMs)
{
    if (Transaction::active(db)) {
        unit();
        return;
    }
    qint64 waited = 0;
    for (;;) {
        try {
            unit();
            return;
        } catch (const DbError& e) {
            if (!db.dialect().lockedByAnother(e) || waited >= maxWaitMs)
                throw;
        }
        Clock::current().pauseMs(PauseMs, nullptr);
        waited += PauseMs;
    }
}

} // namespace qv
