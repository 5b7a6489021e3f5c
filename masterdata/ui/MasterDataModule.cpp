/*
 * Registers the master-data windows under their class names, each with a function that builds the
 * window on request. Nothing is built here: the database and settings are fetched from the shared
 * modules when a window is opened. Plain lists go through registerList, modal windows through
 * registerDialog, and windows that need more than the database have their own lambda.
 */
#include "masterdata/ui/MasterDataModule.h"

#include "masterdata/ui/CarrierWindows.h"
#include "masterdata/ui/ChargeWindows.h"
#include "masterdata/ui/CustomerWindows.h"
#include "masterdata/ui/FeeSetupWindows.h"
#include "masterdata/ui/MaterialWindows.h"
#include "masterdata/ui/MtrlUnitWindows.h"
#include "masterdata/ui/SeriesWindows.h"
#include "masterdata/ui/SmallMasterWindows.h"
#include "shell/app/TDmMain.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

namespace {
// The registered function keeps a reference to shared, which must outlive the registry's use of
// it, while the create pointer is copied.
void registerList(WindowRegistry& registry, SharedModules& shared, const char* className,
                  TMasterListWindow* (*create)(Database&))
{
    registry.registerWorkWindow(QLatin1String(className),
                                [&shared, create](const WorkWindowRequest&) -> TChildBaseForm* { return create(shared.database()); });
}

// registerList takes a plain function pointer, which a constructor cannot be; this gives the units
// window the same form as the Create functions.
TMasterListWindow* createUnits(Database& db) { return new TfrMtrlUnits(db); }

// A modal window over the program's database, shown and freed.
template <class Window>
void registerDialog(WindowRegistry& registry, SharedModules& shared, const char* className)
{
    registry.registerDialog(QLatin1String(className), [&shared](QWidget* parent) {
        // The window lives on the stack: exec holds here until it closes, and then it is
        // destroyed. Each opening therefore starts with fresh state, such as an unset category or
        // reminder flag.
        Window window(shared.database(), parent);
        window.exec();
    });
}

// The edition of this workstation's row: 1 the doctors', else the normal one.
int WorkstationProgramType(TDmMain& dm) { return dm.Param(QStringLiteral("ProgramType")).toInt(); }
} // namespace

void MasterDataModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registerList(registry, shared, "TfrMtrlUnits", &createUnits);
    registerList(registry, shared, "TfrPayment", &CreatePaymentList);
    registerList(registry, shared, "TfrShipKinds", &CreateShipKindList);
    registerList(registry, shared, "TfrVatCategs", &CreateVatCategList);
    registerList(registry, shared, "TfrVatExemptions", &CreateVatExemptionList);
    registerList(registry, shared, "TfrCarriers", &CreateCarrierList);
    // The customer settings are read at each opening, so a window opened later gets the settings
    // of that moment.
    registry.registerWorkWindow(QStringLiteral("TfrCustomers"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrCustomers(shared.database(), TCustomerSettings::from(shared.dmMain()));
    });
    registerList(registry, shared, "TfrExpns", &CreateExpenseList);
    registerDialog<TfrSetBagTax>(registry, shared, "TfrSetBagTax");
    registerDialog<TfrSetAcmdnTax>(registry, shared, "TfrSetAcmdnTax");
    registerDialog<TfrSetCreditVatItems>(registry, shared, "TfrSetCreditVatItems");
    registry.registerWorkWindow(QStringLiteral("TfrSeriesList"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrSeriesList(shared.database(), AdminCodeDialog());
    });
    // This one registers a function to ask with, not a window, so it has no class name.
    registry.registerSeriesMarkPrompt(&AskSeriesMark);
    // The edition is read from the workstation's parameters when the window opens and handed over
    // as a number.
    registry.registerWorkWindow(QStringLiteral("TfrMtrls"), [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrMtrls(shared.database(), WorkstationProgramType(shared.dmMain()));
    });
}

} // namespace qv
