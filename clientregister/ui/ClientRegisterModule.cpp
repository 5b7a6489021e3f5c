/*
 * Connects the rest of the program to the register's windows. The module registers a factory that
 * builds a vehicles window for the service type in the request's tag, while the two free functions
 * run their dialogs modally on the caller's database. The vehicles window and the correlation both
 * work with the shared TRegisterClients rather than creating clients of their own.
 */
#include "clientregister/ui/ClientRegisterModule.h"

#include "clientregister/ui/AllVehiclesForm.h"
#include "clientregister/ui/RegisterServiceWindows.h"
#include "clientregister/ui/VehicleMarkWindows.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/Errors.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

void ClientRegisterModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    // The factory keeps references to this module and to shared, so both must outlive the
    // registry's use of it. Without a document editor the window gets an empty function.
    registry.registerWorkWindow(VehiclesClass, [this, &shared](const WorkWindowRequest& request) {
        return OpenVehiclesWindow(shared.database(), m_clients, request.tag,
                                  m_newDocument ? m_newDocument(shared) : TNewSettlingDocument());
    });
}

TChildBaseForm* OpenVehiclesWindow(Database& db, TRegisterClients& clients, int serviceType, TNewSettlingDocument newDocument)
{
    const TRegisterAccount account = TRegisterAccount::ofCompany(db);
    // The unique_ptr frees the window if a later step raises; release() then hands ownership to
    // the caller.
    auto window = std::make_unique<TAllVehiclesForm>(db, clients);
    window->SetCustomerData(serviceType, account);
    window->SetBranches(CompanyBranches(db, account.company)["Branches"]);
    window->setNewDocument(std::move(newDocument));
    return window.release();
}

void AddRegisterServices(Database& db, QWidget* parent, int company)
{
    TfrAddePelatesServices dialog(db, company, parent);
    RunModal(dialog);
}

void CorrelateDocumentWithRegister(QWidget* parent, Database& db, TRegisterClients& clients, int invId)
{
    const TRegisterCorrelationStart start = TRegisterCorrelationStart::ofDocument(db, invId);
    int serviceType = start.services.first().SrvcID;
    if (start.services.size() > 1) {
        TAllServicesForm picker(parent);
        picker.SvcsList(RegisterServiceLines(start.services));
        if (RunModal(picker) != QDialog::Accepted)
            throw Error(RegisterServiceTexts::MustChoose);
        // An accepted pick can still carry 0, from a line whose id is not a number, and then
        // nothing is correlated.
        serviceType = picker.ServiceType();
        if (serviceType <= 0)
            return;
    }
    // A stored service type without a client of its own cannot be correlated.
    TeCustomer* client = CompanyServiceClient(db, clients, serviceType, start.account, BehindWaitPanel());
    if (!client)
        throw Error(TRegisterCorrelationStart::NoService);
    TVehicleMarkForm form(db, *client, start.document, parent);
    RunModal(form);
}

} // namespace qv
