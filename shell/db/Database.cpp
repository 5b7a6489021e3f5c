#include "shell/db/Database.h"

#include "shell/core/DateTexts.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/SqliteExtensions.h"
#include "shell/db/Transaction.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <atomic>
#include <list>
#include <optional>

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

// A statement that changes the schema, through any Database of the process,
// makes every connection's kept statements stale (PostgreSQL refuses a plan
// whose columns changed) and its remembered tables with them.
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

DbError errorOf(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return DbError(text, e.nativeErrorCode());
}

} // namespace

namespace {

// "yyyy-MM-dd HH:mm:ss.zzz" of a date-time: every save stores a few.
QString sqliteDateTimeText(const QDateTime& when)
{
    const QTime time = when.time();
    char text[23];
    char* end = time.isValid() ? WriteDayDigits(text, when.date(), '-') : nullptr;
    if (!end)
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    *end++ = ' ';
    end = WriteTimeDigits(end, time, ':', '.');
    return QString::fromLatin1(text, end - text);
}

// "yyyy-MM-dd" of a day, as QDate::toString(Qt::ISODate) writes it.
QString dayText(const QDate& day)
{
    char text[10];
    const char* end = WriteDayDigits(text, day, '-');
    return end ? QString::fromLatin1(text, end - text) : day.toString(Qt::ISODate);
}

} // namespace

QVariant StoredForm(const QVariant& v, Engine engine)
{
    if (v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDateTime:
        if (engine == Engine::SQLite)
            return sqliteDateTimeText(*static_cast<const QDateTime*>(v.constData()));
        return v;
    case QMetaType::QDate:
        return dayText(*static_cast<const QDate*>(v.constData()));
    default:
        return v;
    }
}

namespace {

// SQLite keeps the prepared statements of the schema's functions on the
// connection: they go first, or the connection would not close.
void closeConnection(QSqlDatabase& db)
{
    ReleaseSqliteExtensions(db);
    db.close();
}

// How many QSqlQuery objects share one statement. QSqlQuery is one pointer
// to its shared part, whose first member is the count of its holders; the
// check below makes sure of that once, and without it statements are not kept.
int holdersOf(const QSqlQuery& q)
{
    static_assert(sizeof(QSqlQuery) == sizeof(void*));
    struct Shared {
        QAtomicInt ref;
    };
    const Shared* shared = *reinterpret_cast<const Shared* const*>(&q);
    return shared->ref.loadRelaxed();
}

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

void runRaw(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw errorOf(q.lastError());
}

// SQLite prepares against the schema the connection last read: one statement
// that reads the schema brings it up to date.
void readSchemaAgain(QSqlDatabase& db) { runRaw(db, QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")); }

} // namespace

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
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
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
        }
    } catch (...) {
        closeConnection(db);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    return db;
}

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
            } else if (holdersOf(*kept) == 1) { // no caller holds it
                if (kept->isActive())
                    kept->finish();
                it = handedOut.erase(it);
            } else {
                ++it;
            }
        }
    }
};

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
            forgetStatements(c);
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

void Database::countStatements(bool on)
{
    m_executed = 0;
    m_prepared = 0;
    m_commits = 0;
    {
        QMutexLocker lock(&m_countedMutex);
        m_counted.clear();
    }
    m_counting = on;
}

QStringList Database::countedStatements() const
{
    QMutexLocker lock(&m_countedMutex);
    return m_counted;
}

Database::StatementCounts Database::statementCounts() const
{
    return StatementCounts{m_executed.load(), m_prepared.load(), m_commits.load()};
}

void Database::counted(const QString& sql)
{
    if (!m_counting.load(std::memory_order_relaxed))
        return;
    ++m_executed;
    if (sql.startsWith(QLatin1String("COMMIT")))
        ++m_commits;
    QMutexLocker lock(&m_countedMutex);
    m_counted.append(sql);
}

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

QSqlQuery Database::exec(const QString& sql, const QVariantList& values)
{
    counted(sql);
    ThreadConnection& c = threadConnection();
    c.finishAbandoned();
    if (values.isEmpty()) {
        QSqlQuery q(c.db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw errorOf(q.lastError());
        if (changesSchema(sql))
            ++g_schemaGeneration;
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
        c.statements.remove(sql);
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
    counted(sql);
    if (preparedAfresh && m_counting.load(std::memory_order_relaxed))
        ++m_prepared;
    threadConnection().finishAbandoned();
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
    counted(sql);
    ThreadConnection& c = threadConnection();
    c.finishAbandoned();
    for (const char* word : {"BEGIN", "COMMIT", "ROLLBACK"})
        if (sql.startsWith(QLatin1String(word)))
            c.schemaSeenInTransaction = false;
    runRaw(c.db, sql);
    if (changesSchema(sql))
        ++g_schemaGeneration;
}

int Database::execBatch(const QString& sql)
{
    counted(sql);
    ThreadConnection& c = threadConnection();
    c.finishAbandoned();
    // A batch may change the schema anywhere in it.
    ++g_schemaGeneration;
    if (engine() == Engine::SQLite)
        return RunSqliteBatch(c.db, sql);
    QSqlQuery q(c.db);
    if (!q.exec(sql))
        throw errorOf(q.lastError());
    return q.numRowsAffected();
}

bool Database::tableExists(const QString& table)
{
    ThreadConnection& c = threadConnection();
    const auto known = c.tables.constFind(table);
    if (known != c.tables.cend())
        return *known;
    const bool exists = !scalar(m_dialect->tableExistsQuery(), {table}).isNull();
    c.tables.insert(table, exists);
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
