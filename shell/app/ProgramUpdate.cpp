/*
 * Takes a workstation from an outdated version to a new one across two runs of the program. In the
 * first, a server check leads to a notice, a download on a worker thread, the signature check, the
 * unpacking and the start of a separate updater. The worker writes the download file and reads the
 * cancel flag; its progress and outcome return as queued calls, so prompts, host calls and
 * extraction stay on the object's own thread. In the next run, keys in the workstation settings
 * file decide whether the installation is reported, the companion service restarted and the window
 * closed.
 */
#include "shell/app/ProgramUpdate.h"

#include "shell/core/AppHome.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/Processes.h"
#include "shell/core/ServiceControl.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/core/ZipArchive.h"
#include "shell/db/Database.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SignedPackage.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace qv {

namespace {

const QString MainModule = QStringLiteral("MainModule");
// The two version keys are only read here; UpdateInstalled and UpdateRestartedVersion are also
// written, and together they carry the state from one start to the next.
const QString UpdateInstalledKey = QStringLiteral("UpdateInstalled");
const QString CurrentVersionKey = QStringLiteral("CurrentVersion");
const QString PreviousVersionKey = QStringLiteral("PreviousVersion");
// The version whose start already closed the program once while its report
// kept failing: later starts of that version run normally.
const QString UpdateRestartedKey = QStringLiteral("UpdateRestartedVersion");

// A whole package may take long over a slow line; the connection time-out
// stays the usual one.
constexpr int DownloadTimeoutMs = 60 * 60 * 1000;
// The download's speed is shown at most this often.
constexpr qint64 SpeedEveryMs = 200;

// Guards g_keyOverride, which is read and written only while this is held.
QMutex g_keyMutex;
QByteArray g_keyOverride;

QString workstationValue(const QString& key) { return ReadIniString(MainModule, key, SettingsFile::Workstation, {}); }

void logUpdate(const QString& text) { WriteDailyLog(QStringLiteral("Αναβάθμιση: ") + text, LogCategory::General); }

// Removes a file, a folder with its contents, or a link itself but not what it points to. A
// dangling link does not count as existing, hence the separate isSymLink test. Failure is not
// reported; in ExtractUpdate the rename that follows then fails and raises.
void removeEntry(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

} // namespace

QByteArray UpdateSigningKey()
{
    {
        QMutexLocker lock(&g_keyMutex);
        if (!g_keyOverride.isEmpty())
            return g_keyOverride;
    }
    QFile shipped(QStringLiteral(":/update/update-signing.pub"));
    if (!shipped.open(QIODevice::ReadOnly))
        return {};
    // The resource is base64 text, so the line end around it is trimmed before decoding.
    return QByteArray::fromBase64(shipped.readAll().trimmed());
}

void SetUpdateSigningKeyOverride(const QByteArray& publicKey)
{
    QMutexLocker lock(&g_keyMutex);
    g_keyOverride = publicKey;
}

// With UpdateInstalled 1, CurrentVersion 5.2 and UpdateRestartedVersion 5.1 or absent, this is
// true. Once FinishInstalledUpdate has written 5.2 as the restarted version it is false, although
// UpdateInstalled is still 1.
bool InstalledUpdateAwaitsRestart()
{
    return ReadIniInteger(MainModule, UpdateInstalledKey, SettingsFile::Workstation, 0) > 0
           && workstationValue(UpdateRestartedKey) != workstationValue(CurrentVersionKey);
}

WaitPanelUpdateHost::~WaitPanelUpdateHost() { HideWaitMessage(); }

void WaitPanelUpdateHost::setDownloadStatus(const QString& text)
{
    // Once the download ended there is nothing to stop.
    if (m_stop && text != TProgramUpdate::DownloadDone && text != TProgramUpdate::DownloadCancelled)
        ShowStoppableWaitMessage(text, m_stop);
    else
        ShowWaitMessage(text);
}

TProgramUpdate::TProgramUpdate(UpdateHost& host, Database& db, UpdateWorkstation workstation,
                               const QStringList& arguments, ServiceControl& services, QObject* parent)
    : QObject(parent), m_host(host), m_db(db), m_workstation(std::move(workstation)), m_services(services),
      m_dirName(UpdaterFolder())
{
    // The first argument is the program's own path, so the switch counts only as the one right
    // after it.
    FIsTestUpdate = arguments.size() > 1 && arguments.at(1) == QLatin1String("/testupdate");
    m_reportRetry.setInterval(ReportRetryMs);
    connect(&m_reportRetry, &QTimer::timeout, this, &TProgramUpdate::RetryReport);
}

TProgramUpdate::~TProgramUpdate()
{
    // The worker uses this object's members, so it must have ended before they go. Its queued
    // calls that have not run yet are dropped by Qt together with the object.
    m_cancel = true;
    FAsyncResult.waitForFinished();
}

QString TProgramUpdate::UpdaterFolder() { return AppHome::filePath(QStringLiteral("updater")); }

QString TProgramUpdate::packageFile() const { return QDir(m_dirName).filePath(UpdateServer::PackageName); }

UpdateServer TProgramUpdate::server() const { return UpdateServer(UpdateServerSettings::load(), FIsTestUpdate); }

template <class T>
std::optional<T> TProgramUpdate::ask(std::function<T(const UpdateServer&, const std::atomic<bool>&)> call)
{
    // In the normal run the call blocks this thread and gets a flag that stays false, so the
    // result holds a value unless the call raises.
    if (!m_beforeTheEnd) {
        const std::atomic<bool> never{false};
        return call(server(), never);
    }
    // The server settings are loaded here, on the calling thread, and the worker gets its own copy
    // of the peer. A stop by the user gives an empty result.
    return Async::WaitStoppable<T>(AskingServer, [peer = server(), call = std::move(call)](const std::atomic<bool>& stopped) {
        return call(peer, stopped);
    });
}

void TProgramUpdate::setProcessRunning(bool running)
{
    // The own flag and the host's are set together, so the guard against a second download and the
    // window's refusal to close agree.
    m_processRunning = running;
    m_host.setProcessRunning(running);
}

void TProgramUpdate::reportFailure(const std::exception& e, const QString& step)
{
    auto* transport = dynamic_cast<const HttpTransportError*>(&e);
    if (transport && transport->kind() == HttpTransportError::Kind::Tls) {
        UserPrompt::current().warn(InsecureServer.arg(transport->message()));
        return;
    }
    logUpdate(step + QStringLiteral(": ") + errorText(e));
}

void TProgramUpdate::Prepare()
{
    QDir dir(m_dirName);
    // Hidden and system entries count as content too, so leftovers of that kind also cause the
    // folder to be cleared.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        && !dir.removeRecursively()) {
        const Error e(QStringLiteral("Αδυναμία διαγραφής του φακέλου %1").arg(m_dirName));
        UserPrompt::current().error(e.className() + QStringLiteral("\r\n") + e.message());
    }
    // Asked again because a successful clearing removed the folder itself. After a failed one the
    // old folder stays and is used as it is. A new one is open to its owner only.
    if (!dir.exists()) {
        MakeFolder(m_dirName);
        QFile::setPermissions(m_dirName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

void TProgramUpdate::Timer1Timer()
{
    Clock::current().sleepMs(2000);
    CheckForUpdate();
    Clock::current().sleepMs(300);
    // Read after the check for a newer version, so a finished installation is reported whatever
    // that check gave.
    if (ReadIniInteger(MainModule, UpdateInstalledKey, SettingsFile::Workstation, 0) > 0)
        FinishInstalledUpdate();
}

void TProgramUpdate::RunBeforeTheEnd()
{
    m_beforeTheEnd = true;
    CheckForUpdate();
    // False when the version is current, the user stopped the question, or the download failed
    // before its worker started. No downloadEnded would then come, and the loop below would wait
    // for ever.
    if (!m_processRunning)
        return;
    // The download ends on this thread, through its queued completion.
    QEventLoop downloading;
    connect(this, &TProgramUpdate::downloadEnded, &downloading, &QEventLoop::quit);
    downloading.exec();
}

bool TProgramUpdate::ServerIsSet() { return !ServiceEndpoints::url(ServiceKey::UpdateServer).isEmpty(); }

void TProgramUpdate::CheckForUpdate()
{
    // The update goes on only when the running file is the version that the workstation settings
    // record as current.
    const QString version = GetFileVersionText();
    // An installation without an update server (a demo, a company that
    // updates otherwise) asks nobody.
    if (workstationValue(CurrentVersionKey) != version || !ServerIsSet())
        return;
    std::optional<bool> outdated;
    try {
        outdated = ask<bool>([version](const UpdateServer& peer, const std::atomic<bool>& stopped) {
            return peer.IsOutdated(version, &stopped);
        });
    } catch (const std::exception& e) {
        reportFailure(e, QStringLiteral("έλεγχος έκδοσης"));
        return;
    }
    // An empty answer means the user stopped the question, and is treated like a version that is
    // up to date.
    if (!outdated.value_or(false))
        return;
    // Closing the notice or letting it close itself both go on to the download.
    UserPrompt::current().ask(NewVersionNotice, PromptKind::Information, {PromptButton::Ok}, 4000);
    StartUpdateDownload();
}

void TProgramUpdate::StartUpdateDownload()
{
    // One download at a time: the stream, the clock and the cancel flag are shared members.
    if (m_processRunning)
        return;
    setProcessRunning(true);
    std::optional<qint64> length;
    std::optional<UpdateServer> peer;
    try {
        // Made inside the try so that a failure to load the settings ends like a failed request,
        // with the running flag cleared.
        peer.emplace(server());
        length = ask<qint64>([](const UpdateServer& server, const std::atomic<bool>& stopped) {
            return server.PackageLength(&stopped);
        });
    } catch (const std::exception& e) {
        setProcessRunning(false);
        reportFailure(e, QStringLiteral("λήψη"));
        return;
    }
    // The user stopped the question, so nothing is shown. A length of zero or less, handled next,
    // is a problem with the package and is told.
    if (!length) {
        setProcessRunning(false);
        return;
    }
    if (*length <= 0) {
        UserPrompt::current().inform(PackageProblem);
        setProcessRunning(false);
        return;
    }
    m_host.setDownloadStatus(SpeedText.arg(0));
    MakeFolder(m_dirName);
    FDownloadStream.setFileName(packageFile());
    if (!FDownloadStream.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logUpdate(QStringLiteral("αδυναμία εγγραφής του %1").arg(packageFile()));
        setProcessRunning(false);
        return;
    }
    FDownloadStream.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    FGlobalStart.start();
    // Cleared before the worker starts, since a previous download may have left it set.
    m_cancel = false;
    FAsyncResult = QtConcurrent::run([this, peer = std::move(*peer)]() {
        const DownloadOutcome outcome = [&] {
            DownloadOutcome o;
            // Shared, so that copies of the progress callback go on using the same clock.
            auto sinceShown = std::make_shared<QElapsedTimer>();
            sinceShown->start();
            HttpRequest request;
            request.totalTimeoutMs = DownloadTimeoutMs;
            // False on a cancel, and also on a short write such as a full disk, so that a
            // truncated file does not pass for a whole package.
            request.bodySink = [this](const char* data, qsizetype size) {
                return !m_cancel && FDownloadStream.write(data, size) == size;
            };
            request.progress = [this, sinceShown](qint64 received, qint64) {
                if (m_cancel)
                    return false;
                // Limits the updates sent to the other thread: with data arriving 50, 150 and 210
                // ms after the last one shown, only the third is posted, and the clock starts
                // again from there.
                if (received > 0 && sinceShown->elapsed() >= SpeedEveryMs) {
                    sinceShown->restart();
                    QMetaObject::invokeMethod(this, [this, received]() { ReceiveDataEvent(received); },
                                              Qt::QueuedConnection);
                }
                return true;
            };
            try {
                const HttpResponse reply = peer.DownloadPackage(std::move(request));
                o.completed = reply.isSuccess();
                if (!o.completed)
                    o.message = QStringLiteral("HTTP %1 %2").arg(reply.status).arg(reply.reason);
            } catch (const HttpTransportError& e) {
                // DoEndDownload treats these apart: a cancel stays silent, a refused secure
                // connection is shown, other failures are logged.
                o.cancelled = e.kind() == HttpTransportError::Kind::Cancelled;
                o.insecure = e.kind() == HttpTransportError::Kind::Tls;
                o.message = e.message();
            } catch (const std::exception& e) {
                o.message = errorText(e);
            }
            return o;
        }();
        // Queued after the progress calls to the same object, so the final status is not
        // overwritten by a late speed.
        QMetaObject::invokeMethod(this, [this, outcome]() { DoEndDownload(outcome); }, Qt::QueuedConnection);
    });
}

void TProgramUpdate::ReceiveDataEvent(qint64 received)
{
    const qint64 ms = FGlobalStart.elapsed();
    if (ms <= 0)
        return;
    // The average since the start, not the momentary speed: 5242880 bytes in 4000 ms give 1310720
    // bytes per second, shown as 1280 KB/s. An elapsed time of zero was turned away above, as it
    // would divide by zero.
    const qint64 bytesPerSecond = received * 1000 / ms;
    m_host.setDownloadStatus(SpeedText.arg(bytesPerSecond / 1024));
}

void TProgramUpdate::DoEndDownload(const DownloadOutcome& outcome)
{
    m_host.setDownloadStatus(outcome.completed ? DownloadDone : DownloadCancelled);
    // Closing flushes what is still buffered, so it must come before ExtractUpdate reads the file.
    FDownloadStream.close();
    bool ready = false;
    if (outcome.completed) {
        try {
            ExtractUpdate(m_dirName, UpdateServer::PackageName);
            ready = true;
        } catch (const std::exception& e) {
            // A package that failed its check or its unpacking is not kept; the user sees the
            // reason, and ready stays false so the updater is not started.
            QFile::remove(packageFile());
            UserPrompt::current().warn(PackageRefused.arg(errorText(e)));
        }
    } else {
        QFile::remove(packageFile());
        if (outcome.insecure)
            UserPrompt::current().warn(InsecureServer.arg(outcome.message));
        else if (!outcome.cancelled)
            logUpdate(QStringLiteral("λήψη: ") + outcome.message);
    }
    // Cleared before the updater starts, so that the window can close again by then.
    setProcessRunning(false);
    try {
        if (ready)
            RunUpdater();
    } catch (const std::exception& e) {
        // The wait for the download's end ends whatever became of the updater.
        logUpdate(QStringLiteral("εκκίνηση του %1: %2").arg(UpdaterProgram, errorText(e)));
    }
    Q_EMIT downloadEnded();
}

void TProgramUpdate::ExtractUpdate(const QString& folder, const QString& fileName)
{
    QFile package(QDir(folder).filePath(fileName));
    if (!package.open(QIODevice::ReadOnly))
        throw Error(PackageProblem);
    // The archive is unpacked from the bytes that passed the signature check, held in memory, and
    // not read from disk a second time.
    const QByteArray archive = SignedPackage::open(package.readAll(), UpdateSigningKey());
    package.close();

    // Made inside the target folder so that the renames below stay on one volume. It is deleted
    // with its remaining contents on leaving, also when an error is raised.
    QTemporaryDir extracted(QDir(folder).filePath(QStringLiteral(".extract-XXXXXX")));
    if (!extracted.isValid())
        throw Error(QStringLiteral("Αδυναμία δημιουργίας του φακέλου %1").arg(folder));
    ExtractZipArchive(archive, extracted.path());
    const QDir from(extracted.path());
    for (const QString& name : from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString target = QDir(folder).filePath(name);
        // The rename does not replace an existing entry, so an older one of the same name goes
        // first.
        removeEntry(target);
        if (!QDir().rename(from.filePath(name), target))
            throw Error(QStringLiteral("Αδυναμία εγγραφής του αρχείου %1").arg(target));
    }
}

bool TProgramUpdate::RunUpdater()
{
    FIsUpdating = true;
    m_host.setUpdating(true);
    const QString program = QDir(m_dirName).filePath(UpdaterProgram);
    if (!QFileInfo(program).isFile()) {
        logUpdate(QStringLiteral("δεν βρέθηκε το πρόγραμμα %1").arg(program));
        return false;
    }
    // Where the platform has an execute permission, the unpacked file needs it before it can be
    // started.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!StartDetached(program, {GetProgramFolder()})) {
        logUpdate(QStringLiteral("αδυναμία εκκίνησης του %1").arg(program));
        return false;
    }
    return true;
}

bool TProgramUpdate::ReportInstalledUpdate()
{
    const QString version = GetFileVersionText();
    // Another version recorded as current means the running program is not the installed update,
    // so nothing is reported.
    if (workstationValue(CurrentVersionKey) != version)
        return false;
    InstalledUpdateReport report;
    report.version = version;
    report.previousVersion = workstationValue(PreviousVersionKey);
    report.vatNumber = m_workstation.vatNumber;
    report.updated = Clock::current().now();
    report.role = m_workstation.role;
    report.identity = m_workstation.identity;
    try {
        if (!server().ReportInstalled(report))
            return false;
    } catch (const std::exception& e) {
        reportFailure(e, QStringLiteral("αναφορά εγκατάστασης"));
        return false;
    }
    IniFile workstation(SettingsFile::Workstation);
    // Written only after the server accepted the report. If this write fails the result is false,
    // and the same report is sent again later.
    if (!workstation.write(MainModule, UpdateInstalledKey, QStringLiteral("0")))
        return false;
    workstation.remove(MainModule, UpdateRestartedKey);
    try {
        m_db.exec(QStringLiteral("UPDATE APPLPARAMS SET Sver = ? WHERE IsClnt = ? AND ClntSer = ?"),
                  {version, m_workstation.role, m_workstation.identity});
    } catch (const std::exception& e) {
        // The version in the database row is secondary: a failure is logged, but the report still
        // counts as done and is not repeated.
        logUpdate(QStringLiteral("Sver: ") + errorText(e));
    }
    return true;
}

void TProgramUpdate::RestartCompanionService()
{
    if (!m_services.isInstalled(CompanionService) || !QFile::exists(GetProgramFolder() + CompanionProgram))
        return;
    // A running service is stopped first so that it starts again from the program file now in the
    // folder; a stopped one is simply started.
    if (m_services.isRunning(CompanionService))
        m_services.stop(CompanionService);
    m_services.start(CompanionService);
}

void TProgramUpdate::FinishInstalledUpdate()
{
    const bool reported = ReportInstalledUpdate();
    // Goes on to the restart when the report succeeded, or when it failed but this version has not
    // closed the program yet. Only a repeated failure takes this branch, which prevents a close at
    // each start while the server cannot be reached.
    if (!reported && !InstalledUpdateAwaitsRestart()) {
        // This version already closed the program once: it runs, and the
        // report is tried again meanwhile.
        HideWaitMessage();
        m_reportRetry.start();
        return;
    }
    RestartCompanionService();
    HideWaitMessage();
    UserPrompt::current().inform(RestartNotice);
    // Marks this version as having had its restart. After a successful report no mark is needed,
    // because UpdateInstalled is already 0.
    if (!reported)
        WriteIniString(MainModule, UpdateRestartedKey, SettingsFile::Workstation, workstationValue(CurrentVersionKey));
    m_host.closeMainWindow();
}

void TProgramUpdate::RetryReport()
{
    // Success only ends the timer: the service restart and the closing belong to the start that
    // came before, so the user's work is not interrupted.
    if (ReportInstalledUpdate())
        m_reportRetry.stop();
}

} // namespace qv
