#pragma once

#include "shell/core/Errors.h"
#include "shell/db/ConnectionSettings.h"

#include <QString>
#include <memory>
#include <optional>

namespace qv::purchases {

enum TApiEnvironment { envDevelopment = 0, envProduction = 1 };
// dbMSSQL stands for the company's database server, whichever engine it runs
// on here; the settings file keeps the word for compatibility.
enum TDatabaseEngine { dbSQLite = 0, dbMSSQL = 1 };

// The download module's settings: the myDATA credentials and environment, the
// database it writes to, logging, cadence and HTTP behaviour. Defaults, then
// <home>/Config/settings.ini when it exists. Built once on the user-interface
// thread before the workers start; they only read it.
//
// Secrets: the subscription key is held in memory for the run only (wiped
// when the object goes), and Save() never writes it or the database
// password back to the file. The database password is never used: the
// server's password comes from libpq's own password file.
class TConfig {
public:
    explicit TConfig(const QString& configPath = {});
    ~TConfig();
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    TApiEnvironment Environment = envDevelopment;
    QString AadeUserId;
    QString SubscriptionKey;
    TDatabaseEngine DatabaseEngine = dbSQLite;
    QString DatabasePath = QStringLiteral("Data/mydata.db");
    QString MSSQLServer = QStringLiteral("localhost");
    QString MSSQLDatabase = QStringLiteral("RaZezeVEZ");
    QString MSSQLUsername;
    QString MSSQLPassword;
    int LogLevel = 1;
    QString LogPath = QStringLiteral("Logs/");
    int SyncIntervalMinutes = 60;
    int BatchSize = 1000;
    bool SyncExpenseDocs = false;
    int Timeout = 30000;
    int RetryCount = 3;
    // The company database, set by the loaders; wins over the fields above.
    std::optional<ConnectionSettings> CompanyDatabase;

    const QString& ConfigPath() const { return m_path; }
    // The myDATA REST base of the environment ("/RequestDocs"... are appended).
    QString BaseUrl() const;
    bool IsConfigured() const { return !AadeUserId.isEmpty() && !SubscriptionKey.isEmpty(); }
    // Relative paths are taken against the home folder.
    QString GetFullDatabasePath() const;
    QString GetFullLogPath() const;
    // Where the module's database lives.
    ConnectionSettings DatabaseSettings() const;

    // Only when the file was read at construction or written by Save().
    void Reload();
    // Writes every setting but the two secrets, creating the folder.
    void Save();

private:
    void LoadSettings();

    QString m_path;
    bool m_iniOpen = false;
};

class EERPConfigException : public qv::Error {
public:
    using qv::Error::Error;
    QString className() const override { return QStringLiteral("EERPConfigException"); }
};

struct TERPConfigResult {
    std::unique_ptr<TConfig> Config;
    int SyncInterval = 20; // minutes, as Config->SyncIntervalMinutes
};

// The configuration of the program's own download: cSr.dat (DATABASE, SERVER
// for a server engine, [MyData] SyncInterval, default 20) and the company row
// (myDATA user, sealed subscription key, production flag) read over a
// connection of its own to the company database. Raises EERPConfigException.
TERPConfigResult LoadERPConfig(const ConnectionSettings& company);
// The same for a hosted company database: the interval is given, cSr.dat is
// not read.
TERPConfigResult LoadERPConfigDirect(const ConnectionSettings& company, int interval);

} // namespace qv::purchases
