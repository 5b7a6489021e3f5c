#pragma once

#include "shell/app/EpsilonSession.h"
#include "shell/app/ProviderHandOff.h"

#include <functional>

namespace qv {

class Database;
class SharedModules;
class TDmMain;
struct TNewInvFlowServices;
class TRegisterClients;
class WindowRegistry;

// The daily reports of the fiscal signature device that the main window offers.
enum class FiscalReport { X, Z };

// What the subsystems hand the shell before the program starts. Each field
// is filled by the subsystem that offers it; an empty one means that no
// subsystem of this build offers it.
struct ProgramServices {
    // The login session of e-invoicing provider 2 (the providers' library),
    // made and logged in at start when that provider is active.
    EpsilonSessionFactory epsilonSessions;
    // What sends an issued document to the company's e-invoicing provider
    // (the providers' library); TDocumentTransmission routes there.
    ProviderHandOffFactory providerHandOffs;
    // What the main window runs at close when cfg.dat asks for the automatic
    // backup (the database tools).
    std::function<void()> autoBackup;
    // The background jobs (the purchases library): started by the main window
    // once its settings are applied, stopped when it is destroyed, while the
    // shared modules still live.
    std::function<void(SharedModules& shared)> startBackgroundJobs;
    std::function<void()> stopBackgroundJobs;
    // The X or Z report of the fiscal signature device (the devices' library);
    // its failures raise, for the main window's error box.
    std::function<void(FiscalReport report)> fiscalReport;
    // The digital client register's clients of the run (the register's
    // module keeps them), for the windows that correlate documents.
    TRegisterClients* registerClients = nullptr;
    // What a subsystem built on the documents adds to every document
    // editor's flow (the card payments' windows: the payment at a terminal,
    // the print choice after it, the picker of card prepayments), given the
    // program's shared modules once it started.
    std::function<void(TNewInvFlowServices& flow, SharedModules& shared)> editorServices;
};

// What the program opened at start, for the windows of every subsystem:
// valid from a successful start until shutdown.
class SharedModules {
public:
    virtual ~SharedModules() = default;
    virtual Database& database() = 0;
    virtual TDmMain& dmMain() = 0;
    // The provider hand-off the services offer, made once at the start; none
    // when no subsystem of this build offers one.
    virtual ProviderHandOff* providerHandOff() { return nullptr; }
    // The register's clients of the run; none when no subsystem offers them.
    virtual TRegisterClients* registerClients() { return nullptr; }
    // Adds to an editor's flow what the services offer for it; nothing when
    // no subsystem of this build offers anything.
    virtual void addEditorServices(TNewInvFlowServices& flow) {}
};

// The one object through which a subsystem joins the program: what it offers
// the others and the windows it adds to the main window. The composition root
// (program/main.cpp) makes one per subsystem and walks them before the start.
class SubsystemModule {
public:
    virtual ~SubsystemModule() = default;
    virtual void installServices(ProgramServices& services) {}
    // The factories registered here run only after the start; they take what
    // they need from shared then.
    virtual void registerWindows(WindowRegistry& registry, SharedModules& shared) {}
};

} // namespace qv
