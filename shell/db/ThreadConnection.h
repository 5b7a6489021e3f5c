#pragma once

// Database's own parts, shared by the files that make it up (Database.cpp:
// the connections; DatabaseStatements.cpp: the statements run and kept on
// them). Nothing outside shell/db/Database*.cpp includes this.

#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <list>
#include <vector>

namespace qv {

namespace detail {

DbError errorOf(const QSqlError& e);
void runRaw(QSqlDatabase& db, const QString& sql);
// SQLite prepares against the schema the connection last read: one statement
// that reads the schema brings it up to date.
void readSchemaAgain(QSqlDatabase& db);
// A statement that changed the schema, through any Database of the process:
// every connection's kept statements are stale (PostgreSQL refuses a plan
// whose columns changed) and its remembered tables with them.
void schemaChanged();

// How many QSqlQuery objects share one statement. QSqlQuery is one pointer
// to its shared part, whose first member is the count of its holders; the
// check in DatabaseStatements.cpp makes sure of that once, and without it
// statements are not kept.
inline int holdersOf(const QSqlQuery& q)
{
    static_assert(sizeof(QSqlQuery) == sizeof(void*));
    struct Shared {
        QAtomicInt ref;
    };
    const Shared* shared = *reinterpret_cast<const Shared* const*>(&q);
    return shared->ref.loadRelaxed();
}

} // namespace detail

// A thread's connection and the statements kept on it by their text.
struct Database::ThreadConnection {
    QSqlDatabase db;
    QHash<QString, QSqlQuery> statements;
    // Kept statements handed out while they had rows to read: once no caller
    // holds one any more, it is finished before the next statement runs, so
    // that an answer left half read holds neither rows on the server nor
    // SQLite's snapshot (nor, for a write with RETURNING, its lock).
    QSet<QString> handedOut;
    // The tables and views found so far (until the schema changes).
    QHash<QString, bool> tables;
    // Keys drawn for this connection and not handed out, by sequence name in upper case.
    // A list, whose ranges stay where they are; each found first by the
    // spelling it was first asked with (a save asks about six times, and the
    // name in upper case cost an allocation and a hash each time).
    struct KeptKeys {
        QString spelling;
        QString upper;
        Database::KeyRange range;
    };
    std::list<KeptKeys> keys;
    // The last number drawn, by series (high half) and year.
    QHash<quint64, int> numbers;
    // Statements prepared outside Qt's layer, and the number of the next one's name.
    // (A node map: an entry stays where it is until it is erased. Hashed as
    // QHash hashes, with the process's seed: unseeded, Qt hashes without the
    // processor's fast hash.)
    struct SeededHash {
        size_t operator()(const QString& s) const { return qHash(s, QHashSeed::globalSeed()); }
    };
    std::unordered_map<QString, Database::OwnStatement, SeededHash> own;
    // The last texts looked up in own, each with a copy of the text, which
    // holds its characters where they are: a text whose characters are those
    // very ones is the same text, found without hashing it (a header's INSERT
    // has some 2,000 characters). Emptied whenever an entry of own goes.
    struct RecentOwn {
        QString sql;
        Database::OwnStatement* statement = nullptr;
    };
    static constexpr int kRecentOwn = 8;
    RecentOwn recentOwn[kRecentOwn];
    int nextRecentOwn = 0;
    void forgetRecentOwn()
    {
        for (RecentOwn& r : recentOwn)
            r = RecentOwn();
    }
    quint64 ownNamed = 0;
    quint64 generation = 0;
    // SQLite: the driver's handle, once asked.
    sqlite3* sqliteHandle = nullptr;
    // SQLite: the schema's version number when last looked at (-1: not yet),
    // and whether it was looked at inside the transaction now open.
    qint64 schemaVersion = -1;
    bool schemaSeenInTransaction = false;
    // The lock wait asked for (Database::limitLockWait; 0: as opened) and,
    // on PostgreSQL, the one the session was last set to.
    int lockWaitWanted = 0;
    int lockWaitSession = 0;
    // A transaction is open on it (its BEGIN ran, its COMMIT or ROLLBACK not yet).
    bool inTransaction = false;
    // Kept statements that failed inside the transaction open, no longer
    // kept: let go when it ends. PostgreSQL frees no statement in a
    // transaction a failure aborted (Qt's driver then says "Unable to free
    // statement" on the console and the server keeps it).
    std::vector<QSqlQuery> failedInTransaction;
    void letGoFailed(QSqlQuery failed)
    {
        if (inTransaction)
            failedInTransaction.push_back(std::move(failed));
    }

    void finishAbandoned()
    {
        // Before every statement: an empty set is not walked (begin() would
        // detach it and look through all of its buckets).
        if (handedOut.isEmpty())
            return;
        for (auto it = handedOut.begin(); it != handedOut.end();) {
            const auto kept = statements.find(*it);
            if (kept == statements.end()) {
                it = handedOut.erase(it);
            } else if (detail::holdersOf(*kept) == 1) { // no caller holds it
                if (kept->isActive())
                    kept->finish();
                it = handedOut.erase(it);
            } else {
                ++it;
            }
        }
    }
};

} // namespace qv
