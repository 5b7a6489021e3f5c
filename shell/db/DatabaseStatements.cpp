#include "shell/db/Database.h"

#include "shell/core/Errors.h"
#include "shell/db/SqliteExtensions.h"
#include "shell/db/ThreadConnection.h"
#include "shell/db/Transaction.h"

#include <QRegularExpression>
#include <QSqlError>
#include <atomic>
#include <optional>

// The statements a Database runs on its thread's connection, and those it
// keeps there by their text (prepared once, run again with new values).

namespace qv {

namespace {

using detail::errorOf;
using detail::holdersOf;
using detail::readSchemaAgain;
using detail::runRaw;

// Whether holdersOf() reads what it should, tried once on a statement of a
// connection (queries without one share a common empty part).
std::atomic<int> g_holdersCounted{-1};

bool holdersCanBeCounted(const QSqlQuery& fresh)
{
    const int known = g_holdersCounted.load();
    if (known >= 0)
        return known == 1;
    bool ok = holdersOf(fresh) == 1;
    if (ok) {
        std::optional<QSqlQuery> copy(fresh);
        ok = holdersOf(fresh) == 2;
        copy.reset();
        ok = ok && holdersOf(fresh) == 1;
    }
    g_holdersCounted = ok ? 1 : 0;
    return ok;
}

// Statements that change the schema. Those on a temporary table of the
// connection (TemporaryRows) change nothing the other statements read.
bool changesSchema(const QString& sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char* word : {"CREATE TEMPORARY TABLE ", "DROP TABLE IF EXISTS temp.", "DROP TABLE IF EXISTS pg_temp."})
        if (text.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return false;
    for (const char* word : {"CREATE", "ALTER", "DROP"})
        if (text.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Statements whose columns a schema change can alter (a star in the select
// list). SQLite prepares a statement again by itself when it finds the schema
// changed, and Qt's driver does not survive a changed column count then.
bool columnsMayChange(const QString& sql)
{
    static const QRegularExpression star(QStringLiteral(R"(\bSELECT\s+(DISTINCT\s+)?\*|,\s*\*|\w\.\*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return star.match(sql).hasMatch();
}

constexpr int kKeptStatements = 400;

} // namespace

QSqlQuery Database::prepared(ThreadConnection& c, const QString& sql, bool& reused)
{
    reused = false;
    // On SQLite a statement with a star is run only against the schema as it
    // stands: another program may have changed it since (an upgrade). Once
    // looked at inside a transaction it stays as it is until the end: the
    // transaction (BEGIN IMMEDIATE) holds the write lock.
    if (engine() == Engine::SQLite && columnsMayChange(sql)) {
        const bool inTransaction = Transaction::active(*this);
        if (!(inTransaction && c.schemaSeenInTransaction)) {
            if (schemaMovedOn(c)) {
                forgetStatements(c);
                readSchemaAgain(c.db);
            }
            c.schemaSeenInTransaction = inTransaction;
        }
    }
    if (g_holdersCounted.load() == 1) {
        const auto kept = c.statements.constFind(sql);
        if (kept != c.statements.cend() && holdersOf(*kept) == 1) {
            reused = true;
            // Shared on purpose: the copy is how holdersOf() sees a caller still holding it.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            return *kept;
            QT_WARNING_POP
        }
    }
    QSqlQuery q(c.db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw errorOf(q.lastError());
    if (m_counting.load(std::memory_order_relaxed))
        ++m_prepared;
    if (holdersCanBeCounted(q)) {
        if (c.statements.size() >= kKeptStatements) {
            c.finishAbandoned();
            c.statements.removeIf([](const auto& kept) { return holdersOf(kept.value()) == 1; });
        }
        // A text whose kept statement a caller still reads gets this one kept in its place.
        c.statements.insert(sql, q);
    }
    return q;
}

bool Database::schemaMovedOn(ThreadConnection& c)
{
    const QString pragma = QStringLiteral("PRAGMA schema_version");
    counted(pragma);
    QSqlQuery q(c.db);
    const qint64 version = q.exec(pragma) && q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    const bool moved = version < 0 || version != c.schemaVersion;
    c.schemaVersion = version;
    return moved;
}

QString Database::withLockWait(ThreadConnection& c, const QString& sql)
{
    if (c.lockWaitWanted == c.lockWaitSession || c.inTransaction || engine() != Engine::PostgreSQL)
        return sql;
    // The end of a transaction whose COMMIT went with its last statement
    // (the connection counts it ended already): nothing may run before it.
    if (sql.startsWith(QLatin1String("ROLLBACK")) || sql.startsWith(QLatin1String("COMMIT")))
        return sql;
    if (sql == dialect().beginTransaction())
        return sql + QStringLiteral("; ") + dialect().lockWaitInTransaction(c.lockWaitWanted);
    const QString set =
        c.lockWaitWanted > 0 ? dialect().lockWaitAtMost(c.lockWaitWanted) : dialect().lockWaitAsOpened();
    counted(set);
    runRaw(c.db, set);
    c.lockWaitSession = c.lockWaitWanted;
    return sql;
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& values)
{
    ThreadConnection& c = threadConnection();
    c.finishAbandoned();
    withLockWait(c, sql);
    counted(sql);
    if (values.isEmpty()) {
        QSqlQuery q(c.db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw errorOf(q.lastError());
        if (changesSchema(sql))
            detail::schemaChanged();
        return q;
    }
    const auto run = [&](QSqlQuery& q) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, StoredForm(values[i], engine()));
        return q.exec();
    };
    bool reused = false;
    QSqlQuery q = prepared(c, sql, reused);
    if (!run(q)) {
        const DbError error = errorOf(q.lastError());
        if (!reused)
            throw error;
        // A kept statement that fails is not kept: another program may have
        // changed the schema under it (PostgreSQL then refuses its plan).
        // Inside a transaction it is let go once the transaction has ended.
        c.letGoFailed(c.statements.take(sql));
        // Alone, a statement that failed changed nothing: it is tried once
        // more, prepared afresh. Inside a transaction the caller's work ends.
        if (Transaction::active(*this) || engine() != Engine::PostgreSQL)
            throw error;
        q = prepared(c, sql, reused);
        if (!run(q))
            throw errorOf(q.lastError());
    }
    if (q.isSelect())
        c.handedOut.insert(sql);
    return q;
}

void Database::beforeOwnStatement(const QString& sql, bool preparedAfresh)
{
    ThreadConnection& c = threadConnection();
    c.finishAbandoned();
    if (sql.size() == 6 && sql == QLatin1String("COMMIT")) // sent with a transaction's last statement
        c.inTransaction = false;
    else
        withLockWait(c, sql);
    counted(sql);
    if (preparedAfresh && m_counting.load(std::memory_order_relaxed))
        ++m_prepared;
}

Database::OwnStatement& Database::ownStatement(const QString& sql)
{
    ThreadConnection& c = threadConnection();
    for (const ThreadConnection::RecentOwn& r : c.recentOwn)
        if (r.statement && r.sql.constData() == sql.constData() && r.sql.size() == sql.size())
            return *r.statement;
    OwnStatement* s = nullptr;
    const auto found = c.own.find(sql);
    if (found != c.own.end()) {
        s = &found->second;
    } else {
        s = &c.own[sql];
        s->name = "qv_rows_" + QByteArray::number(++c.ownNamed);
    }
    c.recentOwn[c.nextRecentOwn] = ThreadConnection::RecentOwn{sql, s};
    c.nextRecentOwn = (c.nextRecentOwn + 1) % ThreadConnection::kRecentOwn;
    return *s;
}

void Database::forgetOwnStatement(const QString& sql)
{
    ThreadConnection& c = threadConnection();
    c.forgetRecentOwn();
    c.own.erase(sql);
}

QVariant Database::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(sql, values);
    const QVariant value = q.next() ? q.value(0) : QVariant();
    q.finish(); // the rest is not read
    return value;
}

void Database::execRaw(const QString& sql)
{
    ThreadConnection& c = threadConnection();
    c.finishAbandoned();
    const QString text = withLockWait(c, sql);
    counted(text);
    for (const char* word : {"BEGIN", "COMMIT", "ROLLBACK"})
        if (sql.startsWith(QLatin1String(word)))
            c.schemaSeenInTransaction = false;
    // Whether a transaction is open on the connection (Transaction counts
    // its guards, which end before their COMMIT runs).
    const bool ends = sql.startsWith(QLatin1String("COMMIT"))
                      || (sql.startsWith(QLatin1String("ROLLBACK")) && !sql.startsWith(QLatin1String("ROLLBACK TO")));
    if (ends)
        c.inTransaction = false;
    runRaw(c.db, text); // a BEGIN with its lock wait goes as one text, in one round trip
    if (ends)
        c.failedInTransaction.clear();
    if (sql.startsWith(QLatin1String("BEGIN")))
        c.inTransaction = true;
    if (changesSchema(sql))
        detail::schemaChanged();
}

int Database::execBatch(const QString& sql)
{
    ThreadConnection& c = threadConnection();
    c.finishAbandoned();
    withLockWait(c, sql);
    counted(sql);
    // A batch may change the schema anywhere in it.
    detail::schemaChanged();
    if (engine() == Engine::SQLite)
        return RunSqliteBatch(c.db, sql);
    QSqlQuery q(c.db);
    if (!q.exec(sql))
        throw errorOf(q.lastError());
    return q.numRowsAffected();
}

} // namespace qv
