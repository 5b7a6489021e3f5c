/*
 * Brings up the connection to the company database at start-up and holds it for the run.
 * DataModuleCreate() drives the steps: readSettings() turns the connection file into m_company,
 * going through an SSH tunnel when a server engine is hosted; then the server is probed, the
 * database looked up or created, and the opened Database published as the main one. The outcome is
 * left in FpDatabaseConected and m_terminate, or leaves as an exception. DatabaseExists() and
 * CreateDatabase() use m_companies, so readSettings() must have run before them.
 */
#include "shell/app/TUniMainModule.h"

#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/LogCategories.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/core/WorkstationRole.h"
#include "shell/db/CompanyDatabases.h"

#include <QCoreApplication>
#include <algorithm>

namespace qv {

namespace {

// The least time given to a tunnel that was just started to open its local end.
constexpr int MinTunnelWaitMs = 10000;

} // namespace

TUniMainModule::TUniMainModule() = default;

TUniMainModule::~TUniMainModule()
{
    // The main pointer is cleared only when it is this module's own database, so one set from
    // elsewhere stays. This comes before the reset, or Database::main() would refer to a destroyed
    // object.
    if (Database::hasMain() && m_database && &Database::main() == m_database.get())
        Database::setMain(nullptr);
    m_database.reset();
    m_tunnel.reset();
}

void TUniMainModule::showWaitFor(const QString& text, int ms) const
{
    ShowWaitMessage(text);
    // Pending events are handled before the sleep so that the panel can be painted.
    QCoreApplication::processEvents();
    Clock::current().sleepMs(ms);
    HideWaitMessage();
}

void TUniMainModule::HideConnectedText() const
{
    // The text is chosen by the same test as in IsSucessConnection(); the two must stay alike or
    // the panel is not recognised.
    HideWaitMessageIfShown(vIsCloud == 1 ? ConnectedCloud : ConnectedLocal);
}

void TUniMainModule::readSettings()
{
    IniFile csr(SettingsFile::Connection);
    if (!csr.exists()) {
        WriteDailyLog(NoConnectionFile, LogCategory::General);
        throw Error(NoConnectionFile);
    }
    const QMap<QString, QString> pairs = ReadDbConnectSettings().value_or(QMap<QString, QString>());

    const QString cloudText = PairValue(pairs, QStringLiteral("CLOUD"));
    bool ok = false;
    vIsCloud = cloudText.toInt(&ok);
    // An empty text fails toInt() too, so it ends here instead of passing for 0, the local case.
    if (!ok)
        throw Error(QStringLiteral("Η τιμή '%1' του CLOUD στο αρχείο σύνδεσης δεν είναι ακέραιος αριθμός.")
                        .arg(cloudText));

    FMSSQLDatabase = PairValue(pairs, QStringLiteral("DATABASE"));
    FProgramType = csr.readInteger(QStringLiteral("ProgramScheme"), QStringLiteral("ProgramType"), -1);

    const Engine engine = engineFromName(PairValue(pairs, QStringLiteral("ENGINE")));
    const CompanyDatabases& companies = Dialect::create(engine)->companyDatabases();
    m_companies = &companies;
    QString server;
    // An engine that is not on a server skips both branches: no tunnel is started even when CLOUD
    // is 1, and locate() gets an empty server.
    if (companies.onServer()) {
        if (vIsCloud == 1)
            server = connectThroughTunnel(pairs);
        else if (vIsCloud == 0)
            server = PairValue(pairs, QStringLiteral("SERVER"));
    }
    m_company = companies.locate(FMSSQLDatabase, server, PairValue(pairs, QStringLiteral("USER")));
    FMSSQLServer = companies.place(m_company);
}

QString TUniMainModule::connectThroughTunnel(const QMap<QString, QString>& dbConnect)
{
    m_sshOrvelik = TunnelSettingsFrom(dbConnect);
    SetKeyAtrib(m_sshOrvelik.FKeyFile);
    ShowWaitMessage(CloudConnecting);
    QCoreApplication::processEvents();
    if (!TunnelFilesPresent(m_sshOrvelik)) {
        UserPrompt::current().warn(NoCloudFiles);
        // readSettings() still runs to its end with the empty address; DataModuleCreate() tests
        // this flag before anything connects with it.
        m_terminate = true;
        HideWaitMessage();
        return {};
    }
    bool ok = false;
    // An SSHDelay of 3000, or one that is not a number, gives a limit of 10000 ms below; 25000
    // stays 25000.
    const int delayMs = PairValue(dbConnect, QStringLiteral("SSHDelay")).toInt(&ok);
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

// Until readSettings() has set m_companies the answer is false, without a probe.
bool TUniMainModule::DatabaseConected() const { return m_companies && m_companies->reachable(m_company, 5); }

bool TUniMainModule::DatabaseExists(const QString& name) const
{
    try {
        return m_companies->exists(m_company.withDatabase(name));
    } catch (const std::exception&) {
        // The cause is replaced by one general text. DataModuleCreate() does not catch it, so a
        // failed lookup is never taken for a missing database, which would lead to creating one.
        throw Error(ConnectionProblem);
    }
}

void TUniMainModule::CreateDatabase(const QString& name) const { m_companies->create(m_company.withDatabase(name)); }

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

    // An empty name skips both the lookup and the creation.
    if (!FMSSQLDatabase.isEmpty() && !DatabaseExists(FMSSQLDatabase)) {
        if (vIsCloud == 1) {
            showWaitFor(NoCloudDatabase, 3000);
            FpDatabaseConected = false;
            m_terminate = true;
            return;
        }
        // CLOUD 1 has already returned above, so the second test stops values other than 0 and 1,
        // such as 2.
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
        // Called while db is still local: if it throws, db is destroyed, m_database stays as it
        // was and no main database is set.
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
        // Shown, not waited for: the program starts meanwhile.
        ShowWaitMessage(vIsCloud == 1 ? ConnectedCloud : ConnectedLocal);
        QCoreApplication::processEvents();
        return;
    }
    showWaitFor(NotConnectedEnd, 3000);
    m_terminate = true;
}

} // namespace qv
