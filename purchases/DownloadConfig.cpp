/*
 * Gathers the download module's settings in layers: built-in defaults, then the settings file,
 * then, for a company run, the first COMPANY row. A TConfig loads its file in the constructor, and
 * Reload and Save read or write the same path later. Both loader functions end in buildConfig,
 * which fetches the credentials, creates a TConfig and overwrites the file's values with the
 * company's. A connection, query or key that fails on the way becomes an EERPConfigException. From
 * then on DatabaseSettings hands out the company connection instead of one composed from the
 * fields.
 */
#include "purchases/DownloadConfig.h"

#include "purchases/DownloadLogger.h"
#include "shell/core/AppHome.h"
#include "shell/core/IniFiles.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"

#include <QDir>
#include <QFileInfo>

namespace qv::purchases {

namespace {

QString homeRelative(const QString& path)
{
    QString p = path;
    // Backslashes become slashes before the absolute test and the join, so with the home folder /h
    // the text "Logs\a" gives "/h/Logs/a".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(p))
        return p;
    return QDir(AppHome::path()).filePath(p);
}

int integerOr(const IniFile& ini, const char* section, const char* key, int fallback)
{
    return ini.readInteger(QString::fromLatin1(section), QString::fromLatin1(key), fallback);
}

QString textOr(const IniFile& ini, const char* section, const char* key, const QString& fallback)
{
    return ini.readString(QString::fromLatin1(section), QString::fromLatin1(key), fallback);
}

} // namespace

// An empty path means Config/settings.ini under the home folder. A given path is used as it stands
// and is not taken against the home folder.
TConfig::TConfig(const QString& configPath)
    : m_path(configPath.isEmpty() ? QDir(AppHome::path()).filePath(QStringLiteral("Config/settings.ini")) : configPath)
{
    // The flag records whether the file was there at this moment. A file that appears later is not
    // picked up by Reload until Save has set the flag.
    if (QFileInfo::exists(m_path)) {
        m_iniOpen = true;
        LoadSettings();
    }
}

TConfig::~TConfig()
{
    // LoadSettings may have read both values from the file, so the password is wiped too, although
    // DatabaseSettings does not pass it on.
    WipeSecret(SubscriptionKey);
    WipeSecret(MSSQLPassword);
}

QString TConfig::BaseUrl() const
{
    // Any value other than envProduction gives the test address, so the default envDevelopment
    // stays away from the production service.
    return Environment == envProduction ? ServiceEndpoints::url(ServiceKey::MyDataProduction)
                                        : ServiceEndpoints::url(ServiceKey::MyDataTest);
}

QString TConfig::GetFullDatabasePath() const { return homeRelative(DatabasePath); }
QString TConfig::GetFullLogPath() const { return homeRelative(LogPath); }

ConnectionSettings TConfig::DatabaseSettings() const
{
    // buildConfig puts the caller's connection here. It is returned whole, so nothing gets lost on
    // the way through the flat fields used below.
    if (CompanyDatabase)
        return *CompanyDatabase;
    if (DatabaseEngine == dbSQLite)
        return ConnectionSettings::sqlite(GetFullDatabasePath());
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    const QString server = MSSQLServer.trimmed();
    // The last colon splits host and port, but only when a number follows it: "db1:6543" gives
    // host db1 and port 6543. "db1" and "db1:x" stay whole as the host, and the port keeps the
    // default of ConnectionSettings. A colon at position 0 has no host before it and does not
    // count as a separator.
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon > 0 ? server.mid(colon + 1).toInt(&ok) : 0;
    s.host = ok ? server.left(colon) : server;
    if (ok)
        s.port = port;
    s.database = MSSQLDatabase;
    s.user = MSSQLUsername;
    return s;
}

// Where a field passes its own value as the fallback, a missing key keeps the default on the first
// load and the last value on a Reload. Environment, Engine and SyncExpenseDocs have fixed
// fallbacks instead, so without their key they return to Development, SQLite and off.
void TConfig::LoadSettings()
{
    const IniFile ini(m_path);
    // The comparison is exact: "production" in lower case counts as Development. Engine works the
    // same way, and any word but "MSSQL" means SQLite.
    Environment = textOr(ini, "API", "Environment", QStringLiteral("Development")) == QLatin1String("Production")
                      ? envProduction
                      : envDevelopment;
    AadeUserId = textOr(ini, "API", "AadeUserId", AadeUserId);
    SubscriptionKey = textOr(ini, "API", "SubscriptionKey", SubscriptionKey);
    DatabaseEngine = textOr(ini, "Database", "Engine", QStringLiteral("SQLite")) == QLatin1String("MSSQL") ? dbMSSQL : dbSQLite;
    DatabasePath = textOr(ini, "Database", "Path", DatabasePath);
    MSSQLServer = textOr(ini, "Database", "Server", MSSQLServer);
    MSSQLDatabase = textOr(ini, "Database", "Database", MSSQLDatabase);
    MSSQLUsername = textOr(ini, "Database", "Username", MSSQLUsername);
    MSSQLPassword = textOr(ini, "Database", "Password", MSSQLPassword);
    LogLevel = integerOr(ini, "Logging", "Level", LogLevel);
    LogPath = textOr(ini, "Logging", "Path", LogPath);
    SyncIntervalMinutes = integerOr(ini, "Sync", "IntervalMinutes", SyncIntervalMinutes);
    BatchSize = integerOr(ini, "Sync", "BatchSize", BatchSize);
    SyncExpenseDocs = integerOr(ini, "Sync", "SyncExpenseDocs", 0) != 0;
    Timeout = integerOr(ini, "HTTP", "Timeout", Timeout);
    RetryCount = integerOr(ini, "HTTP", "RetryCount", RetryCount);
}

void TConfig::Reload()
{
    // Values changed in memory but not saved are replaced by those in the file.
    if (m_iniOpen)
        LoadSettings();
}

void TConfig::Save()
{
    // The folder has to exist before the file can be created in it, which matters on a first run.
    MakeFolder(QFileInfo(m_path).absolutePath());
    IniFile ini(m_path);
    auto put = [&ini](const char* section, const char* key, const QString& value) {
        ini.write(QString::fromLatin1(section), QString::fromLatin1(key), value);
    };
    // These words must match the ones LoadSettings compares with, or a saved Production would come
    // back as Development.
    put("API", "Environment", Environment == envProduction ? QStringLiteral("Production") : QStringLiteral("Development"));
    put("API", "AadeUserId", AadeUserId);
    put("Database", "Engine", DatabaseEngine == dbMSSQL ? QStringLiteral("MSSQL") : QStringLiteral("SQLite"));
    put("Database", "Path", DatabasePath);
    put("Database", "Server", MSSQLServer);
    put("Database", "Database", MSSQLDatabase);
    put("Database", "Username", MSSQLUsername);
    put("Logging", "Level", QString::number(LogLevel));
    put("Logging", "Path", LogPath);
    put("Sync", "IntervalMinutes", QString::number(SyncIntervalMinutes));
    put("Sync", "BatchSize", QString::number(BatchSize));
    put("Sync", "SyncExpenseDocs", SyncExpenseDocs ? QStringLiteral("1") : QStringLiteral("0"));
    put("HTTP", "Timeout", QString::number(Timeout));
    put("HTTP", "RetryCount", QString::number(RetryCount));
    // The file has been written now, so Reload may read it even when the constructor found none.
    m_iniOpen = true;
}

// ---- the loaders --------------------------------------------------------------------------

namespace {

// Short-lived carrier from loadCompanyCredentials to buildConfig. The subscription key in it is
// already opened, so it is plain text.
struct CompanyCredentials {
    QString userId;
    QString subscriptionKey;
    bool production = false;
};

// Cuts every character with a code up to 32 from both ends, control characters included, and keeps
// those inside: "\t ab c\r\n" becomes "ab c". A text of blanks only ends with b equal to e and
// gives an empty string.
QString trimmedLow(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

CompanyCredentials loadCompanyCredentials(const ConnectionSettings& company)
{
    // A connection of its own, closed again on every path.
    Database db(company);
    try {
        // Called on its own so that an unreachable database is reported as a connection failure
        // and not as a failed query.
        db.connection();
    } catch (const std::exception& e) {
        throw EERPConfigException(
            QStringLiteral("Failed to connect to the company database (%1): %2").arg(company.describe(), errorText(e)));
    }
    DbRow row;
    try {
        // Ordering by COMPANY with a limit of one picks the lowest COMPANY value; further rows are
        // ignored.
        row = FirstRow(db.exec(QStringLiteral("SELECT MyData_AADE_UserId, MyData_SubscriptionKey, MyData_IsProdUrl "
                                              "FROM COMPANY ORDER BY COMPANY")
                               + db.dialect().limit(1)));
    } catch (const std::exception& e) {
        throw EERPConfigException(QStringLiteral("Failed to query COMPANY table: %1").arg(errorText(e)));
    }
    if (!row.found())
        throw EERPConfigException(QStringLiteral("No rows found in COMPANY table"));
    CompanyCredentials c;
    c.userId = trimmedLow(row.text("MyData_AADE_UserId"));
    try {
        // Trimming comes after opening, because blanks around the key only show once it is
        // unsealed.
        c.subscriptionKey = trimmedLow(OpenStoredSecret(row.value("MyData_SubscriptionKey")));
    } catch (const std::exception&) {
        throw EERPConfigException(QStringLiteral("MyData_SubscriptionKey in COMPANY table cannot be opened with this "
                                                 "workstation's secret key"));
    }
    c.production = row.flag("MyData_IsProdUrl");
    // Tested after trimming, so a column holding only blanks is refused as well.
    if (c.userId.isEmpty())
        throw EERPConfigException(QStringLiteral("MyData_AADE_UserId is empty in COMPANY table"));
    if (c.subscriptionKey.isEmpty())
        throw EERPConfigException(QStringLiteral("MyData_SubscriptionKey is empty in COMPANY table"));
    // The log gets the user id and the environment; the key must stay out of it.
    Logger().Info(QStringLiteral("AADE credentials loaded from COMPANY: UserId=%1, IsProd=%2")
                      .arg(c.userId, c.production ? QStringLiteral("True") : QStringLiteral("False")));
    return c;
}

// Credentials come first, so when they cannot be read the exception leaves before a TConfig
// exists. The new TConfig then loads settings.ini as usual: logging, batch size and HTTP values
// come from there, while database, credentials, environment and interval are overwritten here.
TERPConfigResult buildConfig(const ConnectionSettings& company, int interval, const char* loaderName)
{
    CompanyCredentials credentials = loadCompanyCredentials(company);
    TERPConfigResult result;
    result.Config = std::make_unique<TConfig>();
    TConfig& c = *result.Config;
    c.DatabaseEngine = company.engine == Engine::SQLite ? dbSQLite : dbMSSQL;
    c.CompanyDatabase = company;
    if (company.engine == Engine::SQLite) {
        c.DatabasePath = company.sqliteFile;
    } else {
        // Port 5432 is left out and any other is appended, so host db1 with port 6543 becomes
        // "db1:6543", the form DatabaseSettings can split again.
        c.MSSQLServer = company.port == 5432 ? company.host : QStringLiteral("%1:%2").arg(company.host).arg(company.port);
        c.MSSQLDatabase = company.database;
        c.MSSQLUsername = company.user;
    }
    // Drops a password that settings.ini may have supplied.
    c.MSSQLPassword.clear();
    c.AadeUserId = credentials.userId;
    c.SubscriptionKey = credentials.subscriptionKey;
    WipeSecret(credentials.subscriptionKey);
    c.Environment = credentials.production ? envProduction : envDevelopment;
    c.SyncIntervalMinutes = interval;
    result.SyncInterval = interval;
    // The Env part shows the base address in use, not the name of the environment.
    Logger().Info(QStringLiteral("ERP config loaded%1: Engine=%2, Server=%3, DB=%4, Env=%5, Interval=%6 min")
                      .arg(QString::fromLatin1(loaderName), engineName(company.engine), company.host,
                           company.engine == Engine::SQLite ? company.sqliteFile : company.database, c.BaseUrl())
                      .arg(interval));
    return result;
}

} // namespace

// SERVER and DATABASE are checked and logged, but the connection is made from the company
// argument. Of the file's values only the interval reaches the result.
TERPConfigResult LoadERPConfig(const ConnectionSettings& company)
{
    const IniFile csr(SettingsFile::Connection);
    if (!csr.exists())
        throw EERPConfigException(QStringLiteral("cSr.dat not found: %1").arg(csr.path()));
    const QString server = csr.readString(QStringLiteral("DbConnect"), QStringLiteral("SERVER"), {}).trimmed();
    const QString database = csr.readString(QStringLiteral("DbConnect"), QStringLiteral("DATABASE"), {}).trimmed();
    const int interval = csr.readInteger(QStringLiteral("MyData"), QStringLiteral("SyncInterval"), 20);
    // A file database has no server to name.
    if (server.isEmpty() && company.engine != Engine::SQLite)
        throw EERPConfigException(QStringLiteral("SERVER not found in cSr.dat [DbConnect]"));
    if (database.isEmpty())
        throw EERPConfigException(QStringLiteral("DATABASE not found in cSr.dat [DbConnect]"));
    Logger().Info(QStringLiteral("cSr.dat loaded: Server=%1, Database=%2, SyncInterval=%3 min")
                      .arg(server, database)
                      .arg(interval));
    return buildConfig(company, interval, "");
}

TERPConfigResult LoadERPConfigDirect(const ConnectionSettings& company, int interval)
{
    // The suffix marks this loader in the log line that both share.
    return buildConfig(company, interval, " (direct)");
}

} // namespace qv::purchases
