#pragma once

#include <QtGlobal>
#include <functional>

namespace qv {

class Database;

// Runs a unit of work that opens and commits its own transaction. When the
// database answers that another connection holds it locked for longer than
// the engine waits by itself (SQLite's busy time-out of a few seconds: another
// program's long transaction), the unit waits for it and runs again, pausing
// through the Clock between tries, instead of failing; only after maxWaitMs of
// pauses does the failure stand. Inside a caller's transaction it runs once:
// the lock is then the caller's to wait for.
void RunWhenUnlocked(Database& db, const std::function<void()>& unit, qint64 maxWaitMs = 10 * 60 * 1000);

} // namespace qv
