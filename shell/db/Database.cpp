#include "shell/db/Database.h"

#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/SqliteExtensions.h"
#include "shell/db/ThreadConnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <atomic>

#include <sqlite3.h>

namespace qv {

namespace {

std::atomic<quint64> g_nextSerial{1};

// Every thread's own number, never reused: a connection (and the statements
// kept on it) is never handed to a later thread that happens to get the
// address of one that ended.
std::atomic<quint64> g_nextThread{1};
quint64 threadNumber()
{
    thread_local const quint64 number = g_nextThread++;
    return number;
}

// Moves on with every statement that changes the schema (detail::schemaChanged).
std::atomic<quint64> g_schemaGeneration{0};
std::atomic<Database*> g_main{nullptr};

// Moves on whenever a connection of any Database is let go (closed, dropped
// or destroyed with its Database), so that a thread's remembered connections
// (see Database::threadConnection) are looked up again.
std::atomic<quint64> g_connectionsLetGo{0};

// A thread's last connections found, by their Database's serial (serials are
// never reused): asked before every statement, often several times, where
// the name's lookup under the lock cost some 300 instructions each time. A
// few, for threads that take turns with several databases.
struct RememberedConnection {
    quint64 serial = 0;
    quint64 letGo = 0;
    void* connection = nullptr;
};
constexpr int kRememberedConnections = 4;
thread_local RememberedConnection t_remembered[kRememberedConnections];
thread_local int t_nextRemembered = 0;

// SQLite keeps the prepared statements of the schema's functions on the
// connection: they go first, or the connection would not close.
void closeConnection(QSqlDatabase& db)
{
    ReleaseSqliteExtensions(db);
    db.close();
}

} // namespace

namespace detail {

DbError errorOf(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return DbError(text, e.nativeErrorCode());
}

void runRaw(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw errorOf(q.lastError());
}

void readSchemaAgain(QSqlDatabase& db) { runRaw(db, QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")); }

void schemaChanged() { ++g_schemaGeneration; }

} // namespace detail

using detail::errorOf;
using detail::readSchemaAgain;
using detail::runRaw;

QSqlDatabase OpenQtConnection(const ConnectionSettings& s, const QString& name)
{
    QSqlDatabase db;
    if (s.engine == Engine::SQLite) {
        // A new company file is the user's alone; SQLite gives its journal
        // files the rights of the database file.
        if (!s.sqliteFile.isEmpty() && s.sqliteFile != QLatin1String(":memory:"))
            CreatePrivateFile(s.sqliteFile);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(s.sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyTimeoutMs));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        QString options = QStringLiteral("connect_timeout=%1;application_name=quorvantela").arg(s.connectTimeoutSec);
        if (!s.extraOptions.isEmpty())
            options += QLatin1Char(';') + s.extraOptions;
        db.setConnectOptions(options);
    }
    if (!db.open()) {
        const DbError error = errorOf(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw error;
    }
    try {
        if (s.engine == Engine::SQLite) {
            runRaw(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            runRaw(db, QStringLiteral("PRAGMA foreign_keys=ON"));
            runRaw(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
            RegisterSqliteExtensions(db);
        } else {
            runRaw(db, QStringLiteral("SET client_min_messages TO warning"));
            // The program's statements run for milliseconds; the server
            // compiles one whose estimate it prices high (a month's report
            // at a million documents) for longer than it then runs.
            runRaw(db, QStringLiteral("SET jit TO off"));
        }
    } catch (...) {
        closeConnection(db);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    return db;
}

Database::Database(ConnectionSettings settings)
    : m_settings(std::move(settings)), m_dialect(Dialect::create(m_settings.engine)), m_serial(g_nextSerial++)
{
}

Database::~Database()
{
    if (g_main.load() == this)
        g_main.store(nullptr);
    ++g_connectionsLetGo;
    QMutexLocker lock(&m_namesMutex);
    for (auto& [name, c] : m_connections) {
        forgetStatements(*c);
        if (c->db.isOpen())
            closeConnection(c->db);
        c->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
}

void Database::forgetStatements(ThreadConnection& c)
{
    c.handedOut.clear();
    c.statements.clear();
    c.failedInTransaction.clear();
    c.tables.clear();
    c.forgetRecentOwn();
    c.own.clear();
    // A changed schema may be another company's restored in place: keys
    // drawn from the old counters must not be handed out there.
    c.keys.clear();
    c.numbers.clear();
}

Database::KeyRange& Database::keptKeys(const QString& seqId)
{
    std::list<ThreadConnection::KeptKeys>& keys = threadConnection().keys;
    for (ThreadConnection::KeptKeys& k : keys)
        if (k.spelling == seqId)
            return k.range;
    const QString upper = seqId.toUpper();
    for (ThreadConnection::KeptKeys& k : keys)
        if (k.upper == upper)
            return k.range;
    keys.push_back(ThreadConnection::KeptKeys{seqId, upper, {}});
    return keys.back().range;
}

int& Database::lastNumberDrawn(int seriesId, int year)
{
    return threadConnection().numbers[(quint64(quint32(seriesId)) << 32) | quint32(year)];
}

QString Database::connectionName() const
{
    // Asked before every statement: the thread's last one is kept (serials are never reused).
    thread_local quint64 lastSerial = 0;
    thread_local QString lastName;
    if (lastSerial != m_serial) {
        lastName = QStringLiteral("qv%1_%2").arg(m_serial).arg(threadNumber());
        lastSerial = m_serial;
    }
    return lastName;
}

Database::ThreadConnection& Database::threadConnection()
{
    const quint64 letGo = g_connectionsLetGo.load();
    for (const RememberedConnection& r : t_remembered) {
        if (r.serial != m_serial || r.letGo != letGo)
            continue;
        ThreadConnection& c = *static_cast<ThreadConnection*>(r.connection);
        if (c.generation == g_schemaGeneration.load() && c.db.isOpen())
            return c;
        break;
    }
    ThreadConnection& found = lookUpThreadConnection();
    RememberedConnection* slot = nullptr;
    for (RememberedConnection& r : t_remembered)
        if (r.serial == m_serial)
            slot = &r;
    if (!slot) {
        slot = &t_remembered[t_nextRemembered];
        t_nextRemembered = (t_nextRemembered + 1) % kRememberedConnections;
    }
    // The count read before the lookup: a connection let go meanwhile is looked up again next time.
    *slot = RememberedConnection{m_serial, letGo, &found};
    return found;
}

Database::ThreadConnection& Database::lookUpThreadConnection()
{
    const QString name = connectionName();
    ThreadConnection* stale = nullptr;
    {
        QMutexLocker lock(&m_namesMutex);
        const auto it = m_connections.find(name);
        if (it != m_connections.end() && it->second->db.isOpen()) {
            ThreadConnection& c = *it->second;
            if (c.generation == g_schemaGeneration.load())
                return c;
            // Inside a transaction, which a failure may have aborted (where
            // PostgreSQL frees no statement), they are let go at its end.
            std::vector<QSqlQuery> atTheEnd;
            if (c.inTransaction) {
                atTheEnd = std::move(c.failedInTransaction);
                for (const QSqlQuery& q : std::as_const(c.statements))
                    atTheEnd.push_back(q);
            }
            forgetStatements(c);
            c.failedInTransaction = std::move(atTheEnd);
            c.generation = g_schemaGeneration.load();
            stale = &c;
        }
    }
    if (stale) {
        if (engine() == Engine::SQLite)
            readSchemaAgain(stale->db);
        return *stale;
    }
    {
        QMutexLocker lock(&m_namesMutex);
        const auto it = m_connections.find(name);
        if (it != m_connections.end()) {
            ++g_connectionsLetGo;
            forgetStatements(*it->second);
            m_connections.erase(it);
        }
    }
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    auto c = std::make_unique<ThreadConnection>();
    c->db = OpenQtConnection(m_settings, name);
    c->generation = g_schemaGeneration.load();
    QMutexLocker lock(&m_namesMutex);
    ThreadConnection& made = *c;
    m_connections[name] = std::move(c);
    return made;
}

QSqlDatabase Database::connection() { return threadConnection().db; }

sqlite3* Database::sqliteHandle()
{
    ThreadConnection& c = threadConnection();
    if (!c.sqliteHandle) {
        const QVariant handle = c.db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("The SQLite driver gives no connection handle"));
        c.sqliteHandle = *static_cast<sqlite3* const*>(handle.constData());
    }
    return c.sqliteHandle;
}

void Database::limitLockWait(int ms)
{
    ThreadConnection& c = threadConnection();
    c.lockWaitWanted = qMax(ms, 0);
    // SQLite's wait is the handle's busy handler: set without a statement.
    if (engine() == Engine::SQLite)
        sqlite3_busy_timeout(sqliteHandle(), c.lockWaitWanted > 0 ? c.lockWaitWanted : SqliteBusyTimeoutMs);
}

int Database::lockWaitLimit() { return threadConnection().lockWaitWanted; }

void Database::closeThreadConnection()
{
    const QString name = connectionName();
    std::unique_ptr<ThreadConnection> c;
    {
        QMutexLocker lock(&m_namesMutex);
        const auto it = m_connections.find(name);
        if (it != m_connections.end()) {
            ++g_connectionsLetGo;
            c = std::move(it->second);
            m_connections.erase(it);
        }
    }
    if (c) {
        forgetStatements(*c);
        if (c->db.isValid())
            closeConnection(c->db);
        c->db = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(name);
}

bool Database::tableExists(const QString& table)
{
    ThreadConnection& c = threadConnection();
    const auto known = c.tables.constFind(table);
    if (known != c.tables.cend())
        return *known;
    return tableExistsNow(table);
}

bool Database::tableExistsNow(const QString& table)
{
    const bool exists = !scalar(m_dialect->tableExistsQuery(), {table}).isNull();
    threadConnection().tables.insert(table, exists);
    return exists;
}

bool Database::columnExists(const QString& table, const QString& column)
{
    return !scalar(m_dialect->columnExistsQuery(), {table, column}).isNull();
}

QString Database::probe(const ConnectionSettings& settings)
{
    const QString name = QStringLiteral("qv_probe_%1").arg(g_nextSerial++);
    try {
        {
            QSqlDatabase db = OpenQtConnection(settings, name);
            closeConnection(db);
        }
        QSqlDatabase::removeDatabase(name);
        return {};
    } catch (const DbError& e) {
        return e.message().isEmpty() ? QStringLiteral("connection failed") : e.message();
    }
}

Database& Database::main()
{
    Database* db = g_main.load();
    if (!db)
        throw DbError(QStringLiteral("Δεν υπάρχει σύνδεση με την βάση δεδομένων"));
    return *db;
}

bool Database::hasMain() { return g_main.load() != nullptr; }
void Database::setMain(Database* db) { g_main.store(db); }

} // namespace qv
