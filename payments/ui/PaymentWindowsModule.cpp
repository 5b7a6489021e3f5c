/*
 * Connects the card payments to the rest of the program, by giving the document editor its
 * payment, print-choice and prepayment services and by registering the factories of three windows.
 * The work sits in lambdas, so windows and dialogs are made only when asked for. The window
 * factories hold the shared modules by reference, so these must outlive the registry's use of
 * them.
 */
#include "payments/ui/PaymentWindowsModule.h"

#include "documents/editor/TNewInvFlow.h"
#include "payments/DocumentCardPayment.h"
#include "payments/ui/PaymentDialogs.h"
#include "payments/ui/PosCorrelationPickers.h"
#include "payments/ui/PosMasterWindows.h"
#include "payments/ui/TfrNewPOSPayment.h"
#include "shell/app/TDmMain.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

void PaymentWindowsModule::installServices(ProgramServices& services)
{
    services.editorServices = [](TNewInvFlowServices& flow, SharedModules& shared) {
        Database& db = shared.database();
        // With a null parent, the terminal dialog and the print choice below attach to the modal
        // window active when they are shown.
        flow.cardPayment = DocumentCardPaymentStep(db, shared.dmMain(), TerminalDialogChooser(db, nullptr), BusyCursor());
        flow.choosePdfAfterCardPayment = [] { return ChoosePdfAfterCardPayment(nullptr); };
        flow.pickPrepayments = InvPrepaymentsPicker(db, nullptr);
    };
}

void PaymentWindowsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registry.registerWorkWindow(ProvidersClass, [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrPOSProviders(shared.database());
    });
    registry.registerWorkWindow(TerminalsClass, [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrPOSTerminals(shared.database(), TMyDataSettings(shared.dmMain()));
    });
    registry.registerWorkWindow(PaymentsClass, [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        // The list window is given this function instead of opening payments itself. The parent
        // passed at the call also becomes the parent of the document picker, so the picker opens
        // over the right window.
        auto openPayment = [&shared](QWidget* parent, int posPmntId) {
            Database& db = shared.database();
            OpenPOSPayment(parent, TPOSPaymentWindowContext{db, shared.dmMain(), CorrelatedDocumentsPicker(db, parent), {}, {}},
                           posPmntId);
        };
        return new TfrPOSPayments(shared.database(), openPayment);
    });
}

} // namespace qv
