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
#include "shell/core/WaitMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <atomic>

namespace qv {

namespace {

std::atomic<TUniMainModule*> g_module{nullptr};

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
        // The hosted server is reached through the tunnel's local end.
        FMSSQLServer = QStringLiteral("127.0.0.1:3535");
    } else if (vIsCloud == 0) {
        FMSSQLServer = valueOf(pairs, QStringLiteral("SERVER"));
    } else {
        FMSSQLServer.clear();
    }
    splitServer(FMSSQLServer, m_company.host, m_company.port);
    m_company.database = FMSSQLDatabase;
    m_company.user = valueOf(pairs, QStringLiteral("USER"));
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

    if (vIsCloud == 1 && m_company.engine == Engine::PostgreSQL
        && !QFile::exists(AppHome::filePath(QStringLiteral("xq_rsa")))) {
        UserPrompt::current().warn(NoCloudFiles);
        m_terminate = true;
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
