/*
 * Brings the program up in stages, each resting on the one before: the home, the connection
 * module, the shared data module, then the main window with its hooks, settings and update. A
 * stage that cannot go on makes start() return false, and what was built by then stays alive until
 * shutdown() or the destructor. The update reaches the screen through an UpdateHost, which is the
 * main window in a normal run and a wait panel when the data module refuses the database.
 * Subsystems get the modules back through database() and dmMain(), which throw while there is
 * nothing to give.
 */
#include "shell/ui/ProgramStart.h"

#include "shell/app/MainWindowSettingsReader.h"
#include "shell/app/ProgramUpdate.h"
#include "shell/app/TDmMain.h"
#include "shell/app/TUniMainModule.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/MailSenderNotifier.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/ServiceControl.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/VisualStyle.h"

#include <QApplication>
#include <QLabel>

namespace qv {

namespace {

// The update's view of the main window: status panel 5, the close guards, the close.
class MainWindowUpdateHost : public UpdateHost {
public:
    // Keeps a reference and not ownership, so the host must be destroyed before the window, as
    // shutdown() does.
    explicit MainWindowUpdateHost(TfrMain& window) : m_window(window) {}
    void setDownloadStatus(const QString& text) override { m_window.statusPanel(5)->setText(text); }
    void setProcessRunning(bool running) override { m_window.setProcessRunning(running); }
    void setUpdating(bool updating) override { m_window.setUpdating(updating); }
    void closeMainWindow() override { m_window.close(); }

private:
    TfrMain& m_window;
};

} // namespace

TProgram::TProgram(WindowRegistry& registry, ProgramServices services, QStringList arguments)
    : m_registry(registry), m_services(std::move(services)), m_arguments(std::move(arguments))
{
}

TProgram::~TProgram() { shutdown(); }

bool TProgram::start()
{
    ApplyVisualStyle(StartVisualStyle);
    // However the home was made, it is the user's alone and has the folders
    // the program counts on; one that cannot be made is said by the
    // connection module, which finds no settings in it.
    PrepareHome();

    m_uniMainModule = std::make_unique<TUniMainModule>();
    try {
        m_uniMainModule->DataModuleCreate();
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
    // An exception above has only been shown, not acted on; whether the start goes on depends on
    // this test of the connection.
    if (!m_uniMainModule->pDatabaseConected()) {
        UserPrompt::current().error(NotConnected);
        return false;
    }
    if (m_uniMainModule->terminateRequested())
        return false;

    Database& db = m_uniMainModule->database();
    m_dmMain = std::make_unique<TDmMain>(db, m_uniMainModule->pProgramType(), m_uniMainModule->pvIscloud(),
                                         m_uniMainModule->MSSQLDatabase(), m_services.epsilonSessions);
    // Starts as true so that an exception, once shown, does not count as a refusal: only a
    // returned false ends the start here.
    bool created = true;
    try {
        created = m_dmMain->DataModuleCreate();
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
    if (!created) {
        if (m_dmMain->olderThanDatabase())
            updateBeforeTheEnd();
        return false;
    }
    // The lambda holds a bare pointer to the data module, so the hand-off must go first at
    // shutdown. Without a factory in the services, providerHandOff() stays null.
    if (m_services.providerHandOffs)
        m_providerHandOff =
            m_services.providerHandOffs(db, [dm = m_dmMain.get()]() { return dm->EpsilonConnection(); });

    m_frMain = std::make_unique<TfrMain>(m_registry);
    TWaitForm::setAnchor(m_frMain.get());
    // Works on a copy, so m_hooks keeps what the caller gave. A hook set through setHooks wins,
    // and the services fill only the empty ones; their job starter needs the shared modules, hence
    // the wrapper that passes this object.
    TfrMainHooks hooks = m_hooks;
    if (!hooks.autoBackup)
        hooks.autoBackup = m_services.autoBackup;
    if (!hooks.startBackgroundJobs && m_services.startBackgroundJobs)
        hooks.startBackgroundJobs = [this] { m_services.startBackgroundJobs(*this); };
    if (!hooks.stopBackgroundJobs && m_services.stopBackgroundJobs)
        hooks.stopBackgroundJobs = m_services.stopBackgroundJobs;
    if (!hooks.fiscalReport)
        hooks.fiscalReport = m_services.fiscalReport;
    m_frMain->setHooks(hooks);
    // The default notifier belongs to a member that shutdown() leaves alone, so it is still there
    // when the main window is destroyed.
    if (!m_mailSender) {
        // The mail sender beside the program ends when the main window closes.
        m_homesMailSender = std::make_unique<LocalSocketMailSenderNotifier>();
        m_mailSender = m_homesMailSender.get();
    }
    m_frMain->setMailSenderNotifier(m_mailSender);
    m_uniMainModule->IsSucessConnection();
    if (m_uniMainModule->terminateRequested())
        return false;
    ApplySavedStyle();
    // A failure here does not stop the start: the window is still shown. If reading the settings
    // throws, prepareUpdate is never reached and update() returns null; if applySettings throws,
    // the update is already in place. Abort passes without a message.
    try {
        const TfrMainSettings settings = ReadMainWindowSettings(db, *m_dmMain);
        prepareUpdate(settings.VatNum);
        m_frMain->applySettings(settings);
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }

    // The connection file may have gone while the modules were created.
    if (!IniFile(SettingsFile::Connection).exists()) {
        UserPrompt::current().inform(ConnectionFileVanished);
        return false;
    }

    m_frMain->show();
    m_uniMainModule->HideConnectedText();
    if (InstalledUpdateAwaitsRestart())
        ShowWaitMessage(UpgradingWait); // the update timer hides it
    return true;
}

// The update holds references to the host and the service control, so both are made before it.
// With the update as the connection's context object, destroying it also cuts the timer's signal,
// while the window that owns the timer still lives.
void TProgram::prepareUpdate(const QString& vatNumber)
{
    m_serviceControl = std::make_unique<SystemdUserServices>();
    m_updateHost = std::make_unique<MainWindowUpdateHost>(*m_frMain);
    m_update = std::make_unique<TProgramUpdate>(
        *m_updateHost, m_uniMainModule->database(),
        UpdateWorkstation{m_dmMain->vClntSrv, m_dmMain->vClntVlSer, vatNumber}, m_arguments, *m_serviceControl);
    m_update->Prepare();
    QObject::connect(&m_frMain->Timer1(), &QTimer::timeout, m_update.get(), &TProgramUpdate::Timer1Timer);
}

// A workstation older than its database never reaches the main window, where
// the update runs: the refusal runs it before the program ends.
void TProgram::updateBeforeTheEnd()
{
    if (!TProgramUpdate::ServerIsSet())
        return;
    m_serviceControl = std::make_unique<SystemdUserServices>();
    // No main window exists at this point, so a wait panel stands in as host. Its lambda reads
    // m_update when it is called, not now, which is why the host can be made before the update it
    // stops.
    m_updateHost = std::make_unique<WaitPanelUpdateHost>([this] { m_update->StopDownload(); });
    m_update = std::make_unique<TProgramUpdate>(*m_updateHost, m_uniMainModule->database(), UpdateWorkstation{},
                                                m_arguments, *m_serviceControl);
    try {
        m_update->Prepare();
        m_update->RunBeforeTheEnd();
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
}

// Users go before what they use: the update before its host and services, the host before the
// window it refers to, the window and the hand-off before the data module, and that before the
// connection. Resetting an empty pointer does nothing, so the destructor may call this again after
// an explicit shutdown.
void TProgram::shutdown()
{
    m_update.reset();
    m_updateHost.reset();
    m_serviceControl.reset();
    m_frMain.reset();
    m_providerHandOff.reset();
    m_dmMain.reset();
    m_uniMainModule.reset();
}

Database& TProgram::database()
{
    if (!m_uniMainModule || !m_uniMainModule->pDatabaseConected())
        throw Error(NotConnected);
    return m_uniMainModule->database();
}

TDmMain& TProgram::dmMain()
{
    if (!m_dmMain)
        throw Error(NotConnected);
    return *m_dmMain;
}

} // namespace qv
