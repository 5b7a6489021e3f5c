#pragma once

#include "shell/app/SshTunnel.h"
#include "shell/db/ConnectionSettings.h"
#include "shell/db/Database.h"

#include <QString>
#include <memory>

namespace qv {

class CompanyDatabases;
// The connection module: reads cSr.dat, reaches the database server, makes
// sure the company database exists (creating it on the server workstation
// when the user agrees) and then holds the company database for the run.
class TUniMainModule {
public:
    TUniMainModule();
    ~TUniMainModule();
    TUniMainModule(const TUniMainModule&) = delete;
    TUniMainModule& operator=(const TUniMainModule&) = delete;

    // Runs the creation steps. Raises qv::Error for a missing cSr.dat or a
    // bad CLOUD value; otherwise leaves pDatabaseConected() telling whether
    // the company database is open.
    void DataModuleCreate();

    bool pDatabaseConected() const { return FpDatabaseConected; }
    int pProgramType() const { return FProgramType; }
    int pvIscloud() const { return vIsCloud; }
    const QString& MSSQLServer() const { return FMSSQLServer; }
    const QString& MSSQLDatabase() const { return FMSSQLDatabase; }
    // The application was told to end (a cloud set-up missing, no connection).
    bool terminateRequested() const { return m_terminate; }

    // The company database; raises when creation did not open it.
    Database& database();
    // Where the company database lives, for background workers' own connections.
    const ConnectionSettings& companySettings() const { return m_company; }
    // The tunnel settings of a hosted installation, as used at creation.
    const TSSHCommandXq& SshOrvelik() const { return m_sshOrvelik; }

    // Probes the server with 5-second limits.
    bool DatabaseConected() const;
    // Start-up feedback of the main window: when connected, the success text
    // on the wait panel while the start goes on (HideConnectedText() closes it
    // once the main window shows); when not, a wait text for 3 seconds after
    // which the application is told to end.
    void IsSucessConnection();
    // Closes the panel when it still shows the success text.
    void HideConnectedText() const;

    bool DatabaseExists(const QString& name) const;
    void CreateDatabase(const QString& name) const;

    // Texts of this module.
    static inline const QString NoConnectionFile = QStringLiteral("Δεν βρέθηκε το αρχείο με τα στοιχεία σύνδεσης.");
    static inline const QString NoConnectionWait = QStringLiteral("Δεν υπάρχει σύνδεση με τη βάση δεδομένων!");
    static inline const QString NoCloudDatabase =
        QStringLiteral("H βάση στο cloud δεν υπάρχει\r\nH Εφαρμογή θα κλείσει!");
    static inline const QString ConnectionProblem =
        QStringLiteral("Υπάρχει πρόβλημα με τη σύνδεση\r\nστη βάση δεδομένων.");
    static inline const QString ConnectedLocal = QStringLiteral("Σύνδεση με επιτυχία!");
    static inline const QString ConnectedCloud = QStringLiteral("Σύνδεση στο cloud με επιτυχία!");
    static inline const QString NotConnectedEnd =
        QStringLiteral("Δεν υπάρχει σύνδεση με την βάση δεδομένων\r\nH Εφαρμογή θα κλείσει!");
    static inline const QString NoCloudFiles = QStringLiteral("Δεν υπάρχουν τα αρχεία ρυθμίσεων για το cloud");
    static inline const QString CloudConnecting = QStringLiteral("Σύνδεση στο cloud");
    static inline const QString CloudConnectingMore = QStringLiteral("Σύνδεση στο cloud...");
    static inline const QString MissingClientDatabase =
        QStringLiteral("Η βάση δεδομένων %1 δεν υπάρχει.\r\nΟ σταθμός εργασίας δεν μπορεί να τη δημιουργήσει.");

private:
    void readSettings();
    // Hosted database: starts (or joins) the tunnel and answers the server
    // address of its local end, or an empty text when the tunnel's files are
    // missing (the application is then told to end).
    QString connectThroughTunnel(const QMap<QString, QString>& dbConnect);
    void showWaitFor(const QString& text, int ms) const;

    int FProgramType = -1;
    int vIsCloud = -1;
    bool FpDatabaseConected = false;
    bool m_terminate = false;
    QString FMSSQLServer;
    QString FMSSQLDatabase;
    ConnectionSettings m_company;
    const CompanyDatabases* m_companies = nullptr; // the company engine's, once the settings are read
    TSSHCommandXq m_sshOrvelik;
    // Ended (and the tunnel with it, when this is the last instance using it)
    // after the database has been let go.
    std::unique_ptr<SshTunnel> m_tunnel;
    std::unique_ptr<Database> m_database;
};

} // namespace qv
