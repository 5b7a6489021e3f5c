#pragma once

#include "shell/app/SubsystemModule.h"
#include "shell/ui/TfrMain.h"

#include <QStringList>
#include <memory>

namespace qv {

class MailSenderNotifier;
class ServiceControl;
class TDmMain;
class TProgramUpdate;
class TUniMainModule;
class UpdateHost;
class WindowRegistry;

// The program's run: the connection module, the shared data module and the
// main window, created in this order only while the step before succeeded,
// and destroyed in reverse order (the main window stops the background jobs
// while both modules still live). Once started it gives the subsystems'
// windows the two modules (SharedModules).
class TProgram : public SharedModules {
public:
    TProgram(WindowRegistry& registry, ProgramServices services, QStringList arguments);
    ~TProgram() override;
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Hooks the main window runs (background jobs, automatic backup); an
    // automatic backup not given here is the one the services offer.
    void setHooks(TfrMainHooks hooks) { m_hooks = std::move(hooks); }
    // Whom the main window tells it closes: by default the mail sender of
    // the program's home (LocalSocketMailSenderNotifier).
    void setMailSenderNotifier(MailSenderNotifier* notifier) { m_mailSender = notifier; }

    // Runs the start-up; false when the program must end now (the user has
    // been told why). True leaves the main window shown.
    bool start();
    TfrMain* mainWindow() const { return m_frMain.get(); }
    // The main window's program update, once the window was set up.
    TProgramUpdate* update() const { return m_update.get(); }
    // Raise qv::Error before a successful start.
    Database& database() override;
    TDmMain& dmMain() override;
    ProviderHandOff* providerHandOff() override { return m_providerHandOff.get(); }
    TRegisterClients* registerClients() override { return m_services.registerClients; }
    void addEditorServices(TNewInvFlowServices& flow) override
    {
        if (m_services.editorServices)
            m_services.editorServices(flow, *this);
    }
    // Ends a running update download, then destroys the main window, the
    // shared data module and the connection module.
    void shutdown();

    static inline const QString NotConnected =
        QStringLiteral("Δεν υπάρχει σύνδεση με την βάση δεδομένων\r\nH Εφαρμογή θα κλείσει!");
    static inline const QString ConnectionFileVanished =
        QStringLiteral("Δεν βρέθηκε το αρχείο με τα στοιχεία \r\nσύνδεσης στη βάση δεδομένων.");
    static inline const QString UpgradingWait = QStringLiteral("Γίνεται αναβάθμιση της βάσης δεδομένων!\r\n");

private:
    void prepareUpdate(const QString& vatNumber);
    void updateBeforeTheEnd();

    WindowRegistry& m_registry;
    ProgramServices m_services;
    QStringList m_arguments;
    TfrMainHooks m_hooks;
    MailSenderNotifier* m_mailSender = nullptr;
    std::unique_ptr<MailSenderNotifier> m_homesMailSender; // the default, made at the start
    std::unique_ptr<TUniMainModule> m_uniMainModule;
    std::unique_ptr<TDmMain> m_dmMain;
    std::unique_ptr<ProviderHandOff> m_providerHandOff;
    std::unique_ptr<TfrMain> m_frMain;
    std::unique_ptr<ServiceControl> m_serviceControl;
    std::unique_ptr<UpdateHost> m_updateHost;
    std::unique_ptr<TProgramUpdate> m_update;
};

} // namespace qv
