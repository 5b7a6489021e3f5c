#include "shell/db/Database.h"

#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/SqliteExtensions.h"

#include <QFileInfo>
#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <atomic>

namespace qv {

namespace {

std::atomic<quint64> g_nextSerial{1};
std::atomic<Database*> g_main{nullptr};

DbError errorOf(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return DbError(text, e.nativeErrorCode());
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
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return v;
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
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

void runRaw(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw errorOf(q.lastError());
}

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

Database::Database(ConnectionSettings settings)
    : m_settings(std::move(settings)), m_dialect(Dialect::create(m_settings.engine)), m_serial(g_nextSerial++)
{
}

Database::~Database()
{
    if (g_main.load() == this)
        g_main.store(nullptr);
    QMutexLocker lock(&m_namesMutex);
    for (const QString& name : std::as_const(m_names)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                closeConnection(db);
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString Database::connectionName() const
{
    return QStringLiteral("qv%1_%2").arg(m_serial).arg(quintptr(QThread::currentThread()), 0, 16);
}

QSqlDatabase Database::connection()
{
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db = OpenQtConnection(m_settings, name);
    QMutexLocker lock(&m_namesMutex);
    m_names.insert(name);
    return db;
}

void Database::closeThreadConnection()
{
    const QString name = connectionName();
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            closeConnection(db);
    }
    QSqlDatabase::removeDatabase(name);
    QMutexLocker lock(&m_namesMutex);
    m_names.remove(name);
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throw errorOf(q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        throw errorOf(q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(StoredForm(v, engine()));
    if (!q.exec())
        throw errorOf(q.lastError());
    return q;
}

QVariant Database::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

void Database::execRaw(const QString& sql)
{
    QSqlDatabase db = connection();
    runRaw(db, sql);
}

int Database::execBatch(const QString& sql)
{
    QSqlDatabase db = connection();
    if (engine() == Engine::SQLite)
        return RunSqliteBatch(db, sql);
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw errorOf(q.lastError());
    return q.numRowsAffected();
}

bool Database::tableExists(const QString& table)
{
    return !scalar(m_dialect->tableExistsQuery(), {table}).isNull();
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
