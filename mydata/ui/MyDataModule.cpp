/*
 * Registers the two myDATA windows under their class names: submission as a modal dialog that
 * lives on the stack for one exec(), recalculation as a work window created anew for each request.
 */
#include "mydata/ui/MyDataModule.h"

#include "mydata/ui/TfrMyDataRecalcInvoices.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

void MyDataModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    // The lambdas keep a reference to shared, which must therefore outlive the registry's use of
    // them; the database is fetched at each opening.
    registry.registerDialog(QStringLiteral("TfrMyDataSubmit"), [&shared](QWidget* parent) {
        TfrMyDataSubmit window(parent, false, shared.database(), shared.dmMain());
        window.exec();
    });
    registry.registerWorkWindow(QStringLiteral("TfrMyDataRecalcInvoices"),
                                [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
                                    return new TfrMyDataRecalcInvoices(shared.database(), shared.dmMain());
                                });
}

} // namespace qv
