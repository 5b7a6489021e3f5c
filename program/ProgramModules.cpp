/*
 * Creates the subsystem modules, wires together those that need each other, and walks them for
 * their services and windows. The modules live in one heap object, and m_all holds plain pointers
 * into it in joining order, which differs from the order of construction. Both walks follow m_all,
 * so a new module needs a member in Modules and an entry in that list.
 */
#include "program/ProgramModules.h"

#include "clientregister/RegisterClients.h"
#include "clientregister/ui/ClientRegisterModule.h"
#include "dbtools/ui/DbToolsModule.h"
#include "devices/DevicesModule.h"
#include "documents/ui/DocumentsModule.h"
#include "mail/ui/MailModule.h"
#include "masterdata/ui/MasterDataModule.h"
#include "mydata/ui/MyDataModule.h"
#include "payments/ui/PaymentWindowsModule.h"
#include "providers/ProvidersModule.h"
#include "providers/ui/ProviderWindowsModule.h"
#include "purchases/PurchasesModule.h"
#include "purchases/ui/PurchaseWindowsModule.h"
#include "reports/ui/ReportWindowsModule.h"
#include "settings/ui/SettingsModule.h"
#include "shell/ui/TToast.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

struct ProgramModules::Modules {
    ProvidersModule providers;
    MasterDataModule masterdata;
    ProviderWindowsModule providerWindows;
    MyDataModule mydata;
    MailModule mail;
    DbToolsModule dbtools;
    DevicesModule devices;
    // The kind arrives as a plain int and is cast unchecked, so callers must pass values of
    // TToastKind.
    purchases::PurchasesModule purchases{[](const QString& title, const QString& text, int kind, int ms) {
        TToast::Show(title, text, TToastKind(kind), ms);
    }};
    SettingsModule settings;
    purchases::PurchaseWindowsModule purchaseWindows;
    // The register's clients of the run, for the document windows.
    ClientRegisterModule clientRegister{[](SharedModules& shared) -> TNewSettlingDocument {
        return [&shared](QWidget* parent) { return IssueDocumentForVehicle(parent, DocumentEditorContext(shared)); };
    }};
    // The second function keeps this and asks clientRegister for its clients only when called.
    // That holds because Modules stays at one heap address, and because clientRegister is declared
    // earlier and so is destroyed after documents.
    DocumentsModule documents{TRegisterCorrelation{
        [](Database& db) { return TRegisterAccount::ofCompany(db).enabled(); },
        [this](QWidget* parent, Database& db, int invId) {
            CorrelateDocumentWithRegister(parent, db, clientRegister.clients(), invId);
        }}};
    reports::ReportWindowsModule reportWindows;
    PaymentWindowsModule paymentWindows;
};

ProgramModules::ProgramModules() : m_modules(std::make_unique<Modules>())
{
    Modules& m = *m_modules;
    m_all = {&m.providers, &m.providerWindows, &m.masterdata,     &m.mydata,    &m.mail,
             &m.dbtools,   &m.purchases,       &m.settings,       &m.devices,   &m.purchaseWindows,
             &m.clientRegister, &m.documents,  &m.reportWindows, &m.paymentWindows};
}

// Defined here, where Modules is complete; unique_ptr could not delete it from the header, which
// only declares it.
ProgramModules::~ProgramModules() = default;

ProgramServices ProgramModules::services() const
{
    ProgramServices services;
    // One object passes through all modules, so a later module meets what earlier ones have put in
    // it.
    for (SubsystemModule* module : m_all)
        module->installServices(services);
    return services;
}

void ProgramModules::registerWindows(WindowRegistry& registry, SharedModules& shared) const
{
    for (SubsystemModule* module : m_all)
        module->registerWindows(registry, shared);
}

} // namespace qv
