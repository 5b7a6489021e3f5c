#pragma once

#include "purchases/DownloadConfig.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <memory>

namespace qv::purchases {

class EDatabaseException : public qv::Error {
public:
    using qv::Error::Error;
    QString className() const override { return QStringLiteral("EDatabaseException"); }
};

// The download's own connection to its database, opened through the shared
// database layer on the thread that connects (a worker's connection is its
// own), with explicit transactions that do not nest.
class TDatabaseManager {
public:
    explicit TDatabaseManager(const TConfig& config);
    explicit TDatabaseManager(const ConnectionSettings& settings);
    ~TDatabaseManager();
    TDatabaseManager(const TDatabaseManager&) = delete;
    TDatabaseManager& operator=(const TDatabaseManager&) = delete;

    TDatabaseEngine Engine() const { return m_settings.engine == qv::Engine::SQLite ? dbSQLite : dbMSSQL; }
    QString DbPath() const { return m_settings.sqliteFile; }
    bool Connected() const { return m_connected; }

    // Raises EDatabaseException "Failed to connect to database: ...".
    void Connect();
    // Rolls back an open transaction first; never raises.
    void Disconnect();
    void ExecuteSQL(const QString& sql);
    // The connected database; raises "Database not connected".
    Database& db();

    void BeginTransaction();
    void Commit();
    // Does nothing without a transaction; never raises.
    void Rollback();
    bool InTransaction() const { return m_connected && m_transaction != nullptr; }

private:
    ConnectionSettings m_settings;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Transaction> m_transaction;
    bool m_connected = false;
};

// The download tables (mdx_*) at schema version 10, for a database that the
// company's upgrade commands did not set up.
class TSchemaManager {
public:
    static constexpr int CurrentVersion = 10;
    static void CreateSchema(TDatabaseManager& db);
    static int GetSchemaVersion(TDatabaseManager& db);
    static void UpgradeSchema(TDatabaseManager& db, int fromVersion);
};

} // namespace qv::purchases
