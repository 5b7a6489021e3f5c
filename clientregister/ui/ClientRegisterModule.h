#pragma once

#include "clientregister/RegisterClients.h"
#include "clientregister/ui/AllVehiclesForm.h"
#include "shell/app/SubsystemModule.h"

class QWidget;

namespace qv {

// The digital client register in the program: the register's clients of the
// run (one per service type, kept until the program ends), which the windows
// of the documents take through the shared modules (registerClients()), and
// the vehicles window of each service type for the main window.
class ClientRegisterModule : public SubsystemModule {
public:
    ClientRegisterModule() = default;
    // A build with the document editor: the settling-document dialog can
    // issue a new document there and take its MARK.
    explicit ClientRegisterModule(std::function<TNewSettlingDocument(SharedModules&)> newDocument)
        : m_newDocument(std::move(newDocument))
    {
    }
    TRegisterClients& clients() { return m_clients; }
    // Offers the clients to the other subsystems' windows.
    void installServices(ProgramServices& services) override { services.registerClients = &m_clients; }
    // "TAllVehiclesForm", one per service type (the request's tag).
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;

    static inline const QString VehiclesClass = QStringLiteral("TAllVehiclesForm");

private:
    TRegisterClients m_clients;
    std::function<TNewSettlingDocument(SharedModules&)> m_newDocument;
};

// The vehicles window of a service type with the company's access and
// branches; raises when the type has no client.
class TChildBaseForm;
TChildBaseForm* OpenVehiclesWindow(Database& db, TRegisterClients& clients, int serviceType,
                                   TNewSettlingDocument newDocument = {});

// The company window's "Επιλογή Υπηρεσίας": the dialog that adds register
// service types to the company, shown modally.
void AddRegisterServices(Database& db, QWidget* parent, int company);

// The documents list's "Συσχέτιση ψηφ.πελατ. με παραστατικό" for an issued
// document: the checks of TRegisterCorrelationStart (raised), the service
// (the company's only one, else picked; no pick raises MustChoose), the
// service's client with the company's branches, then the correlation dialog.
void CorrelateDocumentWithRegister(QWidget* parent, Database& db, TRegisterClients& clients, int invId);

} // namespace qv
