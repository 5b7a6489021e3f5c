#include "clientregister/RegisterClients.h"
#include "clientregister/ui/ClientRegisterModule.h"
#include "dbtools/ui/DbToolsModule.h"
#include "devices/DevicesModule.h"
#include "documents/ui/DocumentsModule.h"
#include "mail/ui/MailModule.h"
#include "masterdata/ui/MasterDataModule.h"
#include "mydata/ui/MyDataModule.h"
#include "payments/ui/PaymentWindowsModule.h"
#include "printing/ui/QtReportOutput.h"
#include "providers/ProvidersModule.h"
#include "providers/ui/ProviderWindowsModule.h"
#include "purchases/PurchasesModule.h"
#include "purchases/ui/PurchaseWindowsModule.h"
#include "reports/ui/ReportWindowsModule.h"
#include "settings/ui/SettingsModule.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/WindowLockWait.h"
#include "shell/ui/ProgramRestart.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TApplication.h"
#include "shell/ui/TToast.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/WindowRegistry.h"

#include <array>

// The composition root: every subsystem joins the program here through its
// module object, and nowhere else.
int main(int argc, char** argv)
{
    qv::TApplication app(argc, argv);

    // The ambient services of the user interface.
    qv::QtUserPrompt prompt;
    qv::UserPrompt::install(&prompt);
    qv::QtWaitIndicator waitIndicator;
    qv::WaitIndicator::install(&waitIndicator);
    // A database another program holds is waited for on the panel, which
    // offers a stop, while the windows paint.
    qv::ScopedWindowLockWait lockWaits;
    // Reports go to the system's printers and Qt's preview window.
    qv::QtReportOutput reportOutput;
    qv::ReportOutput::install(&reportOutput);

    qv::ProvidersModule providers;
    qv::MasterDataModule masterdata;
    qv::ProviderWindowsModule providerWindows;
    qv::MyDataModule mydata;
    qv::MailModule mail;
    qv::DbToolsModule dbtools;
    qv::DevicesModule devices;
    qv::purchases::PurchasesModule purchases([](const QString& title, const QString& text, int kind, int ms) {
        qv::TToast::Show(title, text, qv::TToastKind(kind), ms);
    });
    qv::SettingsModule settings;
    qv::purchases::PurchaseWindowsModule purchaseWindows;
    // The register's clients of the run, for the document windows.
    qv::ClientRegisterModule clientRegister([](qv::SharedModules& shared) -> qv::TNewSettlingDocument {
        return [&shared](QWidget* parent) { return qv::IssueDocumentForVehicle(parent, qv::DocumentEditorContext(shared)); };
    });
    qv::DocumentsModule documents(qv::TRegisterCorrelation{
        [](qv::Database& db) { return qv::TRegisterAccount::ofCompany(db).enabled(); },
        [&clientRegister](QWidget* parent, qv::Database& db, int invId) {
            qv::CorrelateDocumentWithRegister(parent, db, clientRegister.clients(), invId);
        }});
    qv::reports::ReportWindowsModule reportWindows;
    qv::PaymentWindowsModule paymentWindows;
    const std::array<qv::SubsystemModule*, 14> modules{&providers, &providerWindows, &masterdata,      &mydata,
                                                       &mail,      &dbtools,         &purchases,       &settings,
                                                       &devices,   &purchaseWindows, &clientRegister, &documents,
                                                       &reportWindows, &paymentWindows};

    qv::ProgramServices services;
    for (qv::SubsystemModule* module : modules)
        module->installServices(services);

    qv::WindowRegistry registry;
    int rc = 1;
    {
        qv::TProgram program(registry, services, app.arguments());
        for (qv::SubsystemModule* module : modules)
            module->registerWindows(registry, program);
        if (program.start())
            rc = app.exec();
        program.shutdown();
    }
    // A change of the company's settings ends the run to start again, once
    // everything of this one (its background jobs' locks too) is let go.
    qv::RestartWhenRequested(app.arguments().mid(1));

    qv::HideWaitMessage();
    qv::TToast::clear();
    qv::ReportOutput::install(nullptr);
    qv::WaitIndicator::install(nullptr);
    qv::UserPrompt::install(nullptr);
    return rc;
}
