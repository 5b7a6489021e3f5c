/*
 * Gives each test a database of its own on SQLite or PostgreSQL and removes it when the owning
 * object goes. A SQLite one is a file in a temporary folder, a PostgreSQL one is created and
 * dropped over a brief admin connection to the server of QV_TEST_PG. The fixtures make it in
 * SetUp, fill in the company schema where a suite wants it, and let it go in TearDown. Copying an
 * original spares a test from building the same company again.
 */
#include "tests/support/TestDatabase.h"

#include "shell/core/Errors.h"

#include "shell/db/DatabaseSchema.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>
#include <atomic>

namespace qv::test {

namespace {
std::atomic<int> g_counter{0};
}

bool WaitUntilASessionWaitsForALock(Database& watcher, const std::atomic<bool>& ended, int sessions)
{
    // Counts the sessions of the watcher's own database alone, so tests running on other databases
    // of the server do not disturb the answer.
    const QString waiting = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                           "AND wait_event_type = 'Lock'");
    while (!ended) {
        if (watcher.scalar(waiting).toInt() >= sessions)
            return true;
        QThread::msleep(5);
    }
    return false;
}

ConnectionSettings TestServerSettings()
{
    const QString connInfo = qEnvironmentVariable("QV_TEST_PG");
    if (connInfo.isEmpty())
        return {};
    ConnectionSettings s = ConnectionSettings::fromPostgresConnInfo(connInfo);
    // A connection has to name some database even when it is opened only to create or drop others.
    if (s.database.isEmpty())
        s.database = QStringLiteral("postgres");
    return s;
}

QString CreateServerDatabase(const QString& prefix, const QString& copyOf)
{
    // For example qvt_4711_0_1a2b3c4d: the process id keeps parallel test runs apart, the counter
    // keeps databases of one process apart, and the random part covers a process id used again.
    const QString name = QStringLiteral("%1_%2_%3_%4")
                             .arg(prefix)
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_counter++)
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    Database admin(TestServerSettings());
    // PostgreSQL accepts an encoding that differs from the template's only with template0.
    admin.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8'")
                      .arg(CheckedIdentifier(name),
                           copyOf.isEmpty() ? QStringLiteral("template0") : CheckedIdentifier(copyOf)));
    return name;
}

void DropServerDatabase(const QString& name)
{
    Database admin(TestServerSettings());
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(CheckedIdentifier(name)));
}

bool TestDatabase::available(Engine engine)
{
    return engine == Engine::SQLite || !qEnvironmentVariableIsEmpty("QV_TEST_PG");
}

TestDatabase::TestDatabase(Engine engine) : m_engine(engine)
{
    if (engine == Engine::SQLite) {
        QTemporaryDir dir;
        // The QTemporaryDir object ends with this block but the folder must stay, so the
        // destructor removes it instead.
        dir.setAutoRemove(false);
        m_sqliteDir = dir.path();
        m_settings = ConnectionSettings::sqlite(QDir(m_sqliteDir).filePath(QStringLiteral("company.sqlite")));
    } else {
        m_settings = TestServerSettings().withDatabase(CreateServerDatabase(QStringLiteral("qvt")));
    }
    m_db = std::make_unique<Database>(m_settings);
    for (const QString& statement : m_db->dialect().databaseSetup())
        m_db->execRaw(statement);
}

TestDatabase::TestDatabase(Engine engine, ConnectionSettings settings, QString sqliteDir)
    : m_engine(engine), m_settings(std::move(settings)), m_sqliteDir(std::move(sqliteDir)),
      m_db(std::make_unique<Database>(m_settings))
{
}

std::unique_ptr<TestDatabase> TestDatabase::copyOf(TestDatabase& original)
{
    // PostgreSQL refuses to copy a database that has other sessions. Only this thread's connection
    // is closed here, so other threads must have closed theirs.
    original.db().closeThreadConnection();
    if (original.m_engine == Engine::SQLite) {
        QTemporaryDir dir;
        dir.setAutoRemove(false);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("company.sqlite"));
        if (!QFile::copy(original.m_settings.sqliteFile, file))
            throw Error(QStringLiteral("the company could not be copied"));
        return std::unique_ptr<TestDatabase>(new TestDatabase(Engine::SQLite, ConnectionSettings::sqlite(file), dir.path()));
    }
    const QString copy = CreateServerDatabase(QStringLiteral("qvt"), original.m_settings.database);
    return std::unique_ptr<TestDatabase>(
        new TestDatabase(Engine::PostgreSQL, TestServerSettings().withDatabase(copy), QString()));
}

TestDatabase::~TestDatabase()
{
    // Cleared before the Database goes, or main() would be left pointing at a destroyed object.
    if (Database::hasMain() && &Database::main() == m_db.get())
        Database::setMain(nullptr);
    // The connection is let go before its file or server database is removed.
    m_db.reset();
    if (m_engine == Engine::SQLite)
        QDir(m_sqliteDir).removeRecursively();
    else
        DropServerDatabase(m_settings.database);
}

void EngineTest::SetUp()
{
    if (!TestDatabase::available(GetParam()))
        GTEST_SKIP() << "QV_TEST_PG is not set";
    m_database = std::make_unique<TestDatabase>(GetParam());
}

void EngineTest::TearDown() { m_database.reset(); }

void CreateCompanySchema(Database& db, int programType)
{
    DatabaseSchema::create(db, programType);
    if (!TSchemaUpgrade(db).applyCommands(ShippedDbUpdates(db.engine())))
        throw Error(QStringLiteral("the shipped upgrade commands failed"));
}

void CompanyTest::SetUp()
{
    EngineTest::SetUp();
    // GTEST_SKIP returns only from the base SetUp, so the skip is checked again here; db() would
    // throw.
    if (!IsSkipped())
        CreateCompanySchema(db(), programType());
}

std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

} // namespace qv::test
