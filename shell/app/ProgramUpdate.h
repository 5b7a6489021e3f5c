#pragma once

#include "shell/app/UpdateServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class Database;
class ServiceControl;

// What the update needs of the main window.
class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    // The status panel that shows the download (panel 5).
    virtual void setDownloadStatus(const QString& text) = 0;
    // A download runs: the window refuses to close meanwhile.
    virtual void setProcessRunning(bool running) = 0;
    // The updater was started: the automatic backup at close is skipped.
    virtual void setUpdating(bool updating) = 0;
    virtual void closeMainWindow() = 0;
};

// The host of a start that never shows the main window: the download's
// progress stands in the wait panel, which goes when the host does. While the
// download runs the panel offers "Διακοπή", which calls stop.
class WaitPanelUpdateHost : public UpdateHost {
public:
    explicit WaitPanelUpdateHost(std::function<void()> stop = {}) : m_stop(std::move(stop)) {}
    ~WaitPanelUpdateHost() override;
    void setDownloadStatus(const QString& text) override;
    void setProcessRunning(bool) override {}
    void setUpdating(bool) override {}
    void closeMainWindow() override {}

private:
    std::function<void()> m_stop;
};

// Who reports an installed update: the workstation row and the company.
struct UpdateWorkstation {
    int role = 0;      // vClntSrv
    QString identity;  // vClntVlSer
    QString vatNumber; // the company's AFM
};

// The public key the update packages must be signed with: shipped with the
// program (resources/update/update-signing.pub, base64).
QByteArray UpdateSigningKey();
// Another key for this process (tests sign with a key pair of their own); an
// empty value restores the shipped one.
void SetUpdateSigningKeyOverride(const QByteArray& publicKey);

// RgRw.dat says the updater installed a version whose start has not yet
// restarted the program: the start shows the upgrade wait text until the
// update timer ends it.
bool InstalledUpdateAwaitsRestart();

// The program update of the main window. Five seconds after the window shows,
// the timer asks the update server whether this version is outdated; if so
// the user is told, the signed package is downloaded in the background,
// checked against the shipped key, unpacked into the updater folder and the
// updater started (no elevation). At the start after an installation the
// update is reported, the companion service restarted, and the program
// closes once so that the user starts the new version; when the report
// fails, later starts run normally and the report is tried again meanwhile.
class TProgramUpdate : public QObject {
    Q_OBJECT
public:
    TProgramUpdate(UpdateHost& host, Database& db, UpdateWorkstation workstation, const QStringList& arguments,
                   ServiceControl& services, QObject* parent = nullptr);
    ~TProgramUpdate() override; // a running download is cancelled and awaited

    // Empties (or makes) the updater folder; an error is shown.
    void Prepare();
    // The one-shot timer's work, 5 seconds after the main window showed.
    void Timer1Timer();
    // The update of a start refused as older than its database, which never
    // reaches the main window and its timer: the same check, notice,
    // download, package check and updater, now. No window is there yet, so
    // the update server is asked off this thread behind the wait panel,
    // which offers "Διακοπή" (a stop ends the update there). Returns once a
    // download that began has ended, whatever became of the updater.
    void RunBeforeTheEnd();
    // Ends a running download (the wait panel's "Διακοπή"): it ends as
    // cancelled, through DoEndDownload.
    void StopDownload() { m_cancel = true; }
    // cSr.dat (or a test) names an update server; without one nothing is asked.
    static bool ServerIsSet();

    void CheckForUpdate();
    void StartUpdateDownload();
    // Checks the package's signature, then extracts it through a temporary
    // folder into folder; raises qv::Error (nothing extracted) when the
    // package is not the publisher's, is no ZIP archive, or holds an entry
    // that would leave the folder.
    void ExtractUpdate(const QString& folder, const QString& fileName);
    // Starts the updater of the updater folder with the program folder; false
    // when there is none or it could not be started.
    bool RunUpdater();
    // Sends the installation report; on success RgRw.dat UpdateInstalled
    // becomes 0 and the workstation row records the version.
    bool ReportInstalledUpdate();
    void RestartCompanionService();

    bool ProcessRunning() const { return m_processRunning; }
    bool IsUpdating() const { return FIsUpdating; }
    bool IsTestUpdate() const { return FIsTestUpdate; }
    const QString& LDirName() const { return m_dirName; }
    // The report is tried again while the program runs (every ReportRetryMs).
    bool reportRetryScheduled() const { return m_reportRetry.isActive(); }
    void RetryReport();

    static QString UpdaterFolder(); // <home>/updater
    static inline const QString UpdaterProgram = QStringLiteral("Quorvantela_Updater");
    static inline const QString CompanionService = QStringLiteral("NidexInvClntService");
    static inline const QString CompanionProgram = QStringLiteral("NidexInvToQuorvService");
    static constexpr int ReportRetryMs = 30 * 60 * 1000;

    static inline const QString AskingServer = QStringLiteral("Έλεγχος για νέα έκδοση της εφαρμογής");
    static inline const QString NewVersionNotice = QStringLiteral(
        "Υπάρχει μια νέα έκδοση της εφαρμογής.\r\n\r\nΜόλις ολοκληρωθεί η λήψη, η κορβαντέλα θα κλείσει για να γίνει"
        "\r\n\r\nη εγκατάσταση της αναβάθμισης.");
    static inline const QString PackageProblem = QStringLiteral("Υπάρχει πρόβλημα με το αρχείο\r\nτης αναβάθμισης.");
    static inline const QString SpeedText = QStringLiteral("Ταχύτητα λήψης: %1 KB/s");
    static inline const QString DownloadCancelled = QStringLiteral("Η λήψη ακυρώθηκε!");
    static inline const QString DownloadDone = QStringLiteral("Η λήψη ολοκληρώθηκε!");
    static inline const QString RestartNotice =
        QStringLiteral("Θα γίνει επανεκκίνηση της κορβαντέλας\r\nγια να ολοκληρωθεί η αναβάθμιση.");
    static inline const QString PackageRefused =
        QStringLiteral("Το αρχείο της αναβάθμισης απορρίφθηκε και η αναβάθμιση δεν εγκαταστάθηκε:\r\n%1");
    static inline const QString InsecureServer =
        QStringLiteral("Η ασφαλής σύνδεση με τον διακομιστή αναβαθμίσεων απέτυχε· η αναβάθμιση δεν έγινε.\r\n%1");

Q_SIGNALS:
    // A download ended (whatever the outcome) and its results were handled.
    void downloadEnded();

private:
    struct DownloadOutcome {
        bool completed = false; // the whole package arrived with a success status
        bool cancelled = false;
        bool insecure = false;  // the server's certificate was refused
        QString message;
    };

    UpdateServer server() const;
    // Asks the update server: on this thread, or, before the end of a
    // refused start, off it behind the stoppable wait panel; nothing when the
    // user stopped. Raises what the call raises.
    template <class T>
    std::optional<T> ask(std::function<T(const UpdateServer&, const std::atomic<bool>&)> call);
    QString packageFile() const;
    void setProcessRunning(bool running);
    // A transport failure: an untrusted server is shown, the rest logged.
    void reportFailure(const std::exception& e, const QString& step);
    DownloadOutcome download();
    void ReceiveDataEvent(qint64 received);
    void DoEndDownload(const DownloadOutcome& outcome);
    void FinishInstalledUpdate();

    UpdateHost& m_host;
    Database& m_db;
    UpdateWorkstation m_workstation;
    ServiceControl& m_services;
    bool FIsTestUpdate = false;
    bool FIsUpdating = false;
    bool m_processRunning = false;
    bool m_beforeTheEnd = false; // RunBeforeTheEnd: no window, the panel asks
    QString m_dirName;
    QFile FDownloadStream;
    QElapsedTimer FGlobalStart;
    QFuture<void> FAsyncResult;
    std::atomic<bool> m_cancel{false};
    QTimer m_reportRetry;
};

} // namespace qv
