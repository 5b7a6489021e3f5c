#pragma once

#include "shell/db/Database.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {

// A new, empty company database on one engine for the life of a test:
// a temporary SQLite file, or a new database on the PostgreSQL server named
// by QV_TEST_PG (dropped again at the end).
class TestDatabase {
public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    // A new database holding what another holds now (its connection on this
    // thread is closed first, and opened again on its next use): one company
    // made once and played from afresh many times.
    static std::unique_ptr<TestDatabase> copyOf(TestDatabase& original);

    static bool available(Engine engine);
    Database& db() { return *m_db; }
    const ConnectionSettings& settings() const { return m_settings; }
    // Makes it the program's database (Database::main()) for the test.
    void makeMain() { Database::setMain(m_db.get()); }
    // A second Database on the same data (another workstation, another process).
    std::unique_ptr<Database> openAnother() const { return std::make_unique<Database>(m_settings); }

private:
    TestDatabase(Engine engine, ConnectionSettings settings, QString sqliteDir);

    Engine m_engine;
    ConnectionSettings m_settings;
    QString m_sqliteDir;
    std::unique_ptr<Database> m_db;
};

// Waits until a session of the watcher's PostgreSQL database waits for a
// row or table lock (or as many sessions as given at once), or until ended
// turns true (the other thread finished without having waited); answers
// whether they waited. No clock decides: a test of one workstation waiting on
// another holds its lock until then.
bool WaitUntilASessionWaitsForALock(Database& watcher, const std::atomic<bool>& ended, int sessions = 1);

// The admin settings of the test server (QV_TEST_PG); empty database name
// when unset.
ConnectionSettings TestServerSettings();

// Creates (empty, or as a copy of another) and drops databases on the test server.
QString CreateServerDatabase(const QString& prefix, const QString& copyOf = {});
void DropServerDatabase(const QString& name);

// A test suite parameterised over both engines: PostgreSQL cases skip
// themselves only when QV_TEST_PG is unset.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Derived SetUp code must return when IsSkipped(): there is no database then.
    Database& db()
    {
        if (!m_database)
            throw std::logic_error("no test database (the case was skipped)");
        return m_database->db();
    }
    TestDatabase& testDb() { return *m_database; }
    Engine engine() const { return GetParam(); }

private:
    std::unique_ptr<TestDatabase> m_database;
};

// Gives a database the company schema of an edition (0 normal, 1 doctors')
// with every upgrade command this version carries.
void CreateCompanySchema(Database& db, int programType = 0);

// An engine suite whose database holds the company schema.
class CompanyTest : public EngineTest {
protected:
    void SetUp() override;
    virtual int programType() const { return 0; }
};

std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info);

} // namespace qv::test

namespace qv {
// Test names and messages say the engine instead of its bytes.
inline void PrintTo(Engine engine, std::ostream* os) { *os << (engine == Engine::PostgreSQL ? "PostgreSQL" : "SQLite"); }
} // namespace qv

#define QV_INSTANTIATE_ENGINES(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                                \
                             ::testing::Values(::qv::Engine::SQLite, ::qv::Engine::PostgreSQL),             \
                             ::qv::test::EngineParamName)
