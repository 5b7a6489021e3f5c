/*
 * Holds one connection and at most one transaction for the download, and brings the download
 * tables to the current version. A TDatabaseManager only keeps its settings until Connect opens
 * the database; other work reaches the connection through db(), which refuses when there is none.
 * A transaction runs from BeginTransaction to Commit or Rollback. TSchemaManager needs a connected
 * manager: CreateSchema reads the stored version and then does nothing, upgrades, or runs the
 * creation script.
 */
#include "purchases/DownloadDatabase.h"

#include "purchases/DownloadLogger.h"
#include "shell/db/DatabaseSchema.h"

namespace qv::purchases {

// The connection settings are taken once, here. Later changes to the configuration do not reach
// this manager.
TDatabaseManager::TDatabaseManager(const TConfig& config) : m_settings(config.DatabaseSettings())
{
    Logger().Debug(QStringLiteral("DatabaseManager created (%1): %2").arg(engineName(m_settings.engine), m_settings.describe()));
}

TDatabaseManager::TDatabaseManager(const ConnectionSettings& settings) : m_settings(settings)
{
    Logger().Debug(QStringLiteral("DatabaseManager created (%1): %2").arg(engineName(m_settings.engine), m_settings.describe()));
}

// Work that was not committed by now is rolled back through Disconnect.
TDatabaseManager::~TDatabaseManager() { Disconnect(); }

void TDatabaseManager::Connect()
{
    // A repeated call keeps the open connection and whatever transaction runs on it.
    if (m_connected)
        return;
    try {
        m_db = std::make_unique<Database>(m_settings);
        m_db->connection();
        // Set only after connection() has returned. A failed attempt therefore leaves the manager
        // unconnected and without a Database, and Connect can be called again.
        m_connected = true;
        Logger().Info(QStringLiteral("Database connected (%1): %2").arg(engineName(m_settings.engine), m_settings.describe()));
    } catch (const std::exception& e) {
        m_connected = false;
        m_db.reset();
        Logger().Error(QStringLiteral("Database connection failed: %1").arg(errorText(e)));
        throw EDatabaseException(QStringLiteral("Failed to connect to database: %1").arg(errorText(e)));
    }
}

void TDatabaseManager::Disconnect()
{
    if (!m_connected)
        return;
    // The Transaction was built on the Database object, so it has to end before the connection is
    // closed and m_db destroyed.
    Rollback();
    try {
        // This closes the calling thread's connection, so Disconnect belongs on the thread that
        // called Connect. An error here is only logged, and the manager still ends up unconnected.
        m_db->closeThreadConnection();
    } catch (const std::exception& e) {
        Logger().Error(QStringLiteral("Database disconnect error: %1").arg(errorText(e)));
    }
    m_db.reset();
    m_connected = false;
    Logger().Info(QStringLiteral("Database disconnected"));
}

Database& TDatabaseManager::db()
{
    if (!m_connected)
        throw EDatabaseException(QStringLiteral("Database not connected"));
    return *m_db;
}

void TDatabaseManager::ExecuteSQL(const QString& sql)
{
    // Fetched outside the try, so "Database not connected" reaches the caller as it is, without
    // the "SQL execution failed" wrapping.
    Database& d = db();
    try {
        d.execRaw(sql);
    } catch (const std::exception& e) {
        Logger().Error(QStringLiteral("ExecuteSQL failed: %1").arg(errorText(e)));
        throw EDatabaseException(QStringLiteral("SQL execution failed: %1").arg(errorText(e)));
    }
}

void TDatabaseManager::BeginTransaction()
{
    Database& d = db();
    // A second begin is refused and leaves the running transaction untouched.
    if (m_transaction)
        throw EDatabaseException(QStringLiteral("Transaction already active"));
    m_transaction = std::make_unique<Transaction>(d);
    Logger().Debug(QStringLiteral("Transaction started"));
}

void TDatabaseManager::Commit()
{
    if (!m_transaction)
        throw EDatabaseException(QStringLiteral("No active transaction to commit"));
    // Moved out before the commit, so the member is empty even when commit() throws. A Rollback in
    // the caller's error path then returns at once, and a new transaction can begin.
    std::unique_ptr<Transaction> tx = std::move(m_transaction);
    tx->commit();
    Logger().Debug(QStringLiteral("Transaction committed"));
}

void TDatabaseManager::Rollback()
{
    if (!m_transaction)
        return;
    // Emptied first for the same reason as in Commit: a failed rollback must not block the next
    // BeginTransaction.
    std::unique_ptr<Transaction> tx = std::move(m_transaction);
    try {
        tx->rollback();
        Logger().Debug(QStringLiteral("Transaction rolled back"));
    } catch (const std::exception& e) {
        Logger().Error(QStringLiteral("Rollback failed: %1").arg(errorText(e)));
    }
}

// ---- schema -------------------------------------------------------------------------------

namespace {

// Works in two stages: the script is split into parts, then each part is expanded for the
// connected engine and may yield several statements. They run one by one, so a failure stops the
// script at that statement.
void runScript(TDatabaseManager& db, const QString& script)
{
    for (const QString& part : DatabaseSchema::splitStatements(script))
        for (const QString& statement : DatabaseSchema::expand(part, db.db().dialect()))
            db.ExecuteSQL(statement);
}

// The existence test lets an interrupted upgrade run again without failing on a column it has
// already added. Names and type go into the SQL as text, since identifiers cannot be bound, so
// pass only constants from the code.
void addColumn(TDatabaseManager& db, const char* table, const char* column, const QString& type)
{
    if (!db.db().columnExists(QString::fromLatin1(table), QString::fromLatin1(column)))
        db.ExecuteSQL(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(column), type));
}

} // namespace

// Without the mdx_SyncState table the version is 0, which CreateSchema takes as a new database. A
// NULL version converts to 0 as well.
int TSchemaManager::GetSchemaVersion(TDatabaseManager& db)
{
    Database& d = db.db();
    if (!d.tableExists(QStringLiteral("mdx_SyncState")))
        return 0;
    return d.scalar(QStringLiteral("SELECT SchemaVersion FROM mdx_SyncState WHERE Id = 1")).toInt();
}

void TSchemaManager::CreateSchema(TDatabaseManager& db)
{
    const int version = GetSchemaVersion(db);
    // A version above CurrentVersion also stops here, so a database with a newer schema is left
    // alone.
    if (version >= CurrentVersion) {
        Logger().Debug(QStringLiteral("Schema is up to date (version %1)").arg(version));
        return;
    }
    if (version > 0) {
        Logger().Info(QStringLiteral("Upgrading schema from v%1 to v%2...").arg(version).arg(CurrentVersion));
        UpgradeSchema(db, version);
        return;
    }
    Logger().Info(QStringLiteral("Creating database schema v%1...").arg(CurrentVersion));
    // The same script as the company database's upgrade command; each of its
    // statements leaves what exists untouched.
    runScript(db, QStringLiteral("{SCRIPT:download.sql}"));
    Logger().Info(QStringLiteral("Database schema created successfully"));
}

// The steps depend on their order. Coming from version 4, for example, the Source steps are
// skipped, the BridgeProcessed columns are added, the script runs, DateSupplied is added, the
// marks are left alone and the version becomes 10.
void TSchemaManager::UpgradeSchema(TDatabaseManager& db, int fromVersion)
{
    // Each step adds what its version brought; the tables and seed rows of
    // the later versions come from the creation script, whose statements
    // leave existing tables alone. The date columns (step 4) and the address
    // widths (step 7) have had their final types from the start here.
    const Dialect& d = db.db().dialect();
    if (fromVersion < 2) {
        // The default gives the invoices already stored source 0.
        addColumn(db, "mdx_Invoice", "Source", QStringLiteral("INTEGER DEFAULT 0"));
        Logger().Info(QStringLiteral("Migration v1->v2: Added Source column to Invoice"));
    }
    if (fromVersion < 3) {
        addColumn(db, "mdx_SyncState", "Source", QStringLiteral("INTEGER DEFAULT 0"));
        Logger().Info(QStringLiteral("Migration v2->v3: Separate sync state per mode"));
    }
    if (fromVersion < 5) {
        addColumn(db, "mdx_Invoice", "BridgeProcessed", d.booleanType() + QStringLiteral(" DEFAULT 0"));
        addColumn(db, "mdx_Invoice", "BridgeProcessedDate", d.dateTimeType() + QStringLiteral(" NULL"));
        Logger().Info(QStringLiteral("Migration v4->v5: Added BridgeProcessed columns to Invoice"));
    }
    runScript(db, QStringLiteral("{SCRIPT:download.sql}"));
    if (fromVersion < 10) {
        // After the script, which makes the table where it is missing.
        addColumn(db, "mdx_CancelledInvoice", "DateSupplied", d.booleanType() + QStringLiteral(" NOT NULL DEFAULT 0"));
        Logger().Info(QStringLiteral("Migration v9->v10: Added DateSupplied column to CancelledInvoice"));
    }
    // Needs the Source column in both tables and both state rows, so it runs after the steps
    // above. If the highest mark stored for source 0 is 500, its LastMark becomes 500; a source
    // without invoices gets 0 through COALESCE.
    if (fromVersion < 3) {
        // Each source continues after its own highest mark.
        db.ExecuteSQL(QStringLiteral("UPDATE mdx_SyncState SET LastMark = COALESCE((SELECT MAX(Mark) FROM mdx_Invoice "
                                     "WHERE mdx_Invoice.Source = mdx_SyncState.Source), 0) WHERE Id IN (1, 2)"));
    }
    // Written last. If an earlier step fails, the old version stays and the next start repeats the
    // upgrade. There is no WHERE, so each state row carries the version.
    db.ExecuteSQL(QStringLiteral("UPDATE mdx_SyncState SET SchemaVersion = %1").arg(CurrentVersion));
    Logger().Info(QStringLiteral("Schema upgraded to v%1").arg(CurrentVersion));
}

} // namespace qv::purchases
