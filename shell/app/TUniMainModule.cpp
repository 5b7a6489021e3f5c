#include "shell/app/TUniMainModule.h"

#include "shell/app/WorkstationRole.h"
#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/LogCategories.h"
#include "shell/core/SafeFileName.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>

namespace qv {

namespace {

std::atomic<TUniMainModule*> g_module{nullptr};

// The least time given to a tunnel that was just started to open its local end.
constexpr int MinTunnelWaitMs = 10000;

QString valueOf(const QMap<QString, QString>& pairs, const QString& key)
{
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value().trimmed();
    return {};
}

// "host[:port]"; a port that is not a number leaves the default.
void splitServer(const QString& server, QString& host, int& port)
{
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    host = colon < 0 ? server : server.left(colon);
    if (colon >= 0) {
        bool ok = false;
        const int p = server.mid(colon + 1).toInt(&ok);
        if (ok)
            port = p;
    }
}

QString quotedIdentifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

TUniMainModule& UniMainModule()
{
    TUniMainModule* m = g_module.load();
    if (!m)
        throw Error(TUniMainModule::NotConnectedEnd);
    return *m;
}

void SetUniMainModule(TUniMainModule* module) { g_module.store(module); }

TUniMainModule::TUniMainModule() = default;

TUniMainModule::~TUniMainModule()
{
    if (Database::hasMain() && m_database && &Database::main() == m_database.get())
        Database::setMain(nullptr);
    m_database.reset();
    m_tunnel.reset();
}

void TUniMainModule::showWaitFor(const QString& text, int ms) const
{
    ShowWaitMessage(text);
    QCoreApplication::processEvents();
    Clock::current().sleepMs(ms);
    HideWaitMessage();
}

void TUniMainModule::readSettings()
{
    IniFile csr(SettingsFile::Connection);
    if (!csr.exists()) {
        WriteDailyLog(NoConnectionFile, LogCategory::General);
        throw Error(NoConnectionFile);
    }
    const QMap<QString, QString> pairs = ReadDbConnectSettings().value_or(QMap<QString, QString>());

    const QString cloudText = valueOf(pairs, QStringLiteral("CLOUD"));
    bool ok = false;
    vIsCloud = cloudText.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("Η τιμή '%1' του CLOUD στο αρχείο σύνδεσης δεν είναι ακέραιος αριθμός.")
                        .arg(cloudText));

    FMSSQLDatabase = valueOf(pairs, QStringLiteral("DATABASE"));
    FProgramType = csr.readInteger(QStringLiteral("ProgramScheme"), QStringLiteral("ProgramType"), -1);

    m_company = ConnectionSettings();
    m_company.engine = engineFromName(valueOf(pairs, QStringLiteral("ENGINE")));
    if (m_company.engine == Engine::SQLite) {
        FMSSQLServer = AppHome::filePath(QStringLiteral("data"));
        m_company.sqliteFile =
            QDir(FMSSQLServer).filePath(SafeFileName(FMSSQLDatabase) + QStringLiteral(".sqlite"));
        return;
    }
    if (vIsCloud == 1) {
        FMSSQLServer = connectThroughTunnel(pairs);
    } else if (vIsCloud == 0) {
        FMSSQLServer = valueOf(pairs, QStringLiteral("SERVER"));
    } else {
        FMSSQLServer.clear();
    }
    splitServer(FMSSQLServer, m_company.host, m_company.port);
    m_company.database = FMSSQLDatabase;
    m_company.user = valueOf(pairs, QStringLiteral("USER"));
}

QString TUniMainModule::connectThroughTunnel(const QMap<QString, QString>& dbConnect)
{
    m_sshOrvelik = TunnelSettingsFrom(dbConnect);
    SetKeyAtrib(m_sshOrvelik.FKeyFile);
    ShowWaitMessage(CloudConnecting);
    QCoreApplication::processEvents();
    if (!TunnelFilesPresent(m_sshOrvelik)) {
        UserPrompt::current().warn(NoCloudFiles);
        m_terminate = true;
        HideWaitMessage();
        return {};
    }
    bool ok = false;
    const int delayMs = valueOf(dbConnect, QStringLiteral("SSHDelay")).toInt(&ok);
    m_tunnel = std::make_unique<SshTunnel>();
    if (m_tunnel->Start(m_sshOrvelik) == SshTunnel::StartResult::Started) {
        // Rather than a blind pause, wait for the tunnel's local end to
        // answer: SSHDelay at the most, and never less than the time an SSH
        // log-in takes.
        m_tunnel->WaitUntilOpen(m_sshOrvelik.FLocalPort, std::max(ok ? delayMs : 0, MinTunnelWaitMs));
    }
    HideWaitMessage();
    ShowWaitMessage(CloudConnectingMore);
    HideWaitMessage();
    return QStringLiteral("127.0.0.1:") + m_sshOrvelik.FLocalPort;
}

ConnectionSettings TUniMainModule::serverSettings() const
{
    if (m_company.engine == Engine::SQLite)
        return m_company;
    return m_company.withDatabase(QStringLiteral("postgres"));
}

bool TUniMainModule::DatabaseConected() const
{
    if (m_company.engine == Engine::SQLite)
        return QDir().mkpath(FMSSQLServer);
    ConnectionSettings probe = serverSettings();
    probe.connectTimeoutSec = 5;
    return Database::probe(probe).isEmpty();
}

bool TUniMainModule::DatabaseExists(const QString& name) const
{
    if (m_company.engine == Engine::SQLite)
        return QFile::exists(m_company.sqliteFile);
    try {
        Database server(serverSettings());
        return server.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name}).toInt() > 0;
    } catch (const std::exception&) {
        throw Error(ConnectionProblem);
    }
}

void TUniMainModule::CreateDatabase(const QString& name) const
{
    if (m_company.engine == Engine::PostgreSQL) {
        Database server(serverSettings());
        server.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quotedIdentifier(name)));
    }
    // Opening the new database creates the SQLite file and prepares what the
    // tables will need of the server (collation, functions).
    Database created(m_company);
    created.connection();
    for (const QString& statement : created.dialect().databaseSetup())
        created.execRaw(statement);
}

void TUniMainModule::DataModuleCreate()
{
    FpDatabaseConected = false;
    readSettings();
    if (m_terminate) {
        // The hosted database cannot be reached: no server is tried in its
        // place (an empty address would mean this computer's own).
        showWaitFor(NoConnectionWait, 3000);
        return;
    }

    FpDatabaseConected = DatabaseConected();
    if (!FpDatabaseConected) {
        showWaitFor(NoConnectionWait, 3000);
        return;
    }

    if (!FMSSQLDatabase.isEmpty() && !DatabaseExists(FMSSQLDatabase)) {
        if (vIsCloud == 1) {
            showWaitFor(NoCloudDatabase, 3000);
            FpDatabaseConected = false;
            m_terminate = true;
            return;
        }
        if (!IsServerWorkstation() || vIsCloud != 0) {
            // Only the server workstation creates the database: a client ends
            // here instead of running on a database that is not there.
            UserPrompt::current().error(MissingClientDatabase.arg(FMSSQLDatabase));
            FpDatabaseConected = false;
            return;
        }
        if (!AskCreateDatabase()) {
            FpDatabaseConected = false;
            return;
        }
        CreateDatabase(FMSSQLDatabase);
    }

    try {
        auto db = std::make_unique<Database>(m_company);
        db->connection();
        m_database = std::move(db);
        Database::setMain(m_database.get());
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        FpDatabaseConected = false;
    }
}

Database& TUniMainModule::database()
{
    if (!m_database)
        throw Error(NotConnectedEnd);
    return *m_database;
}

void TUniMainModule::IsSucessConnection()
{
    if (FpDatabaseConected) {
        showWaitFor(vIsCloud == 1 ? ConnectedCloud : ConnectedLocal, 1000);
        return;
    }
    showWaitFor(NotConnectedEnd, 3000);
    m_terminate = true;
}

} // namespace qv
