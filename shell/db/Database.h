#pragma once

#include "shell/db/ConnectionSettings.h"
#include "shell/db/Dialect.h"

#include <QDateTime>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

// The one way into the company database. It owns one named connection per
// thread (Qt connections may only be used by the thread that opened them), so
// background workers get their own; the Dialect says how the engines differ.
// Every value goes in as a bound parameter.
class Database {
public:
    explicit Database(ConnectionSettings settings);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return m_settings.engine; }
    const Dialect& dialect() const { return *m_dialect; }
    const ConnectionSettings& settings() const { return m_settings; }

    // This thread's connection, opened on first use; raises qv::DbError when
    // the database cannot be reached.
    QSqlDatabase connection();
    // SQLite: this thread's connection's own handle, for statements of our
    // own (SqliteStatement); raises qv::DbError when the driver gives none.
    sqlite3* sqliteHandle();
    // A worker closes its connection before it ends.
    void closeThreadConnection();

    // Prepares and runs sql with its values bound in order ("?" placeholders);
    // the answer is positioned before the first row. Raises qv::DbError.
    // A statement with values is prepared once per connection and kept by its
    // text: the next run of the same text binds the new values to it (on
    // PostgreSQL one round trip, and the server keeps its plan). A statement
    // whose answer a caller still holds is never run again underneath it: the
    // same text then gets a statement of its own.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});
    // For a statement run on this thread's connection outside exec (a
    // PreparedStatement): counts it and first finishes the kept statements
    // whose answers callers let go half read.
    void beforeOwnStatement(const QString& sql, bool preparedAfresh = false);

    // Statements this thread's connection prepared outside Qt's layer
    // (PgStatement, SqliteStatement: TypedRows, ExecWrite), by their text.
    // PostgreSQL: the server's name of it (never given twice on a connection)
    // and whether it is prepared yet; SQLite: the statement itself, finalized
    // with its last holder (a reader still stepping through it holds it too).
    // Forgotten with the kept statements.
    struct OwnStatement {
        QByteArray name;
        bool prepared = false;
        std::shared_ptr<sqlite3_stmt> sqlite;
    };
    OwnStatement& ownStatement(const QString& sql);
    void forgetOwnStatement(const QString& sql);
    // The first column of the first row, or a null QVariant when no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Runs a statement without placeholders as it stands (DDL, PRAGMA).
    void execRaw(const QString& sql);

    // The longest the engine waits for a lock another connection holds, in
    // what this thread's connection runs from now on: ms, or as the
    // connection was opened with 0 (RunWhenUnlocked's tries, a LockWaitRun).
    // It costs no statement of its own where one can carry it: SQLite takes
    // it through its handle; on PostgreSQL a transaction's BEGIN carries it
    // for the transaction (SET LOCAL, one round trip), and only a statement
    // run alone sets the session's (SET, and RESET before the next statement
    // alone that wants the wait as opened).
    void limitLockWait(int ms);
    // The limit set (0: none).
    int lockWaitLimit();
    // Runs a batch of statements without placeholders, separated by ";", as
    // one command, and answers the rows the last one changed (the support
    // tool's scripts). Raises qv::DbError at the first that fails.
    int execBatch(const QString& sql);

    // What reached the server, counted while counting is on (the benchmarks
    // switch it on): statements run, of which prepared afresh, and commits
    // (a COMMIT, or a write run outside a transaction, which commits alone).
    struct StatementCounts {
        quint64 executed = 0;
        quint64 prepared = 0;
        quint64 commits = 0;
    };
    // Starts (from zero) or stops counting.
    void countStatements(bool on);
    StatementCounts statementCounts() const;
    // The texts of the statements counted, in the order they ran.
    QStringList countedStatements() const;

    // Keys of a sequence this thread's connection drew for itself and has not
    // handed out yet: [next, end). They go with the connection (closed,
    // reopened, or the schema changed): what was not handed out is lost.
    struct KeyRange {
        int next = 0;
        int end = 0;
        int left() const { return end - next; }
    };
    // The connection's range of the sequence (empty at first), to take keys
    // from or to refill; names compare as the database compares text.
    KeyRange& keptKeys(const QString& seqId);
    // The number this thread's connection last drew for a series' document of
    // a year (0: none yet), forgotten with the kept keys.
    int& lastNumberDrawn(int seriesId, int year);

    // Remembered per connection until a statement changes the schema.
    bool tableExists(const QString& table);
    // Asked of the engine whatever is remembered, and remembered so: another
    // program (another workstation) may have made or dropped the table since
    // this connection asked, which it does not learn by itself.
    bool tableExistsNow(const QString& table);
    bool columnExists(const QString& table, const QString& column);

    // Tries to open a connection of its own with the given settings and closes
    // it again; answers the driver's error text, empty when it worked.
    static QString probe(const ConnectionSettings& settings);

    // The program's database (owned by the connection module); tests install their own.
    static Database& main();
    static bool hasMain();
    static void setMain(Database* db);

private:
    struct ThreadConnection;

    QString connectionName() const;
    void openConnection(QSqlDatabase& db) const;
    // This thread's connection with its kept statements (the thread's
    // last ones remembered), and its lookup by name.
    ThreadConnection& threadConnection();
    ThreadConnection& lookUpThreadConnection();
    // The kept statement of sql when no caller holds it (reused), else a fresh one.
    QSqlQuery prepared(ThreadConnection& c, const QString& sql, bool& reused);
    // SQLite: whether the schema changed since the connection last asked (the first time: yes).
    bool schemaMovedOn(ThreadConnection& c);
    void forgetStatements(ThreadConnection& c);
    // PostgreSQL: the text that runs sql with the lock wait the connection
    // wants (limitLockWait): a BEGIN with it for its transaction; before a
    // statement alone, the session's set first. Inside a transaction, as it is.
    QString withLockWait(ThreadConnection& c, const QString& sql);

    ConnectionSettings m_settings;
    std::unique_ptr<Dialect> m_dialect;
    const quint64 m_serial;
    void counted(const QString& sql);

    std::atomic<bool> m_counting{false};
    std::atomic<quint64> m_executed{0};
    std::atomic<quint64> m_prepared{0};
    std::atomic<quint64> m_commits{0};
    mutable QMutex m_countedMutex;
    QStringList m_counted;
    QMutex m_namesMutex;
    std::unordered_map<QString, std::unique_ptr<ThreadConnection>> m_connections;
};

// A value as both engines store it: booleans as 0/1, dates as "yyyy-MM-dd",
// SQLite date-times in the "yyyy-MM-dd HH:mm:ss.zzz" form its date functions read.
QVariant StoredForm(const QVariant& value, Engine engine);
// Whether Qt's SQL layer binds a value as NULL: besides a null QVariant, a
// null text or byte array, an invalid date-time or time, a null date (the
// statements run outside Qt's layer bind the same). Inline: asked of every
// value a save binds.
inline bool BoundAsNull(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    default:
        return false;
    }
}

// Opens a Qt connection for the settings under the given name (not kept by
// any Database); used by Database itself and by probes. Raises qv::DbError.
QSqlDatabase OpenQtConnection(const ConnectionSettings& settings, const QString& name);

} // namespace qv
