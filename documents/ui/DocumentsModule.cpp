#include "documents/ui/DocumentsModule.h"

#include "documents/editor/CashRegisterStep.h"
#include "documents/ui/DaToInvoiceWindows.h"
#include "documents/ui/TfrInvoicesDctr.h"
#include "documents/ui/TfrNewInvDctr.h"
#include "masterdata/ui/ModalDialogs.h"
#include "payments/DocumentCardPayment.h"
#include "payments/ui/PaymentDialogs.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

TNewInvContext DocumentEditorContext(SharedModules& shared)
{
    // The providers' hand-off and the register's clients when subsystems
    // offer them, the card payment at a terminal and the cash register; no
    // material window in this build yet: the editor's flow says so where it
    // would need one.
    TNewInvFlowServices services;
    services.cashRegister = DatecsCashRegisterStep(shared.database());
    services.cardPayment = DocumentCardPaymentStep(shared.database(), shared.dmMain(),
                                                   TerminalDialogChooser(shared.database(), nullptr), BusyCursor());
    services.choosePdfAfterCardPayment = [] { return ChoosePdfAfterCardPayment(nullptr); };
    return TNewInvContext{shared.database(), shared.dmMain(), shared.providerHandOff(), std::move(services), {},
                          shared.registerClients()};
}

void OpenDocumentEditor(QWidget* parent, TNewInvContext context, TNewInvRequest request)
{
    TfrNewInv editor(std::move(context), request, parent);
    RunModal(editor);
}

TInvoicesContext DocumentsListContext(SharedModules& shared, TRegisterCorrelation registerCorrelation)
{
    return TInvoicesContext{shared.database(), shared.dmMain(), shared.providerHandOff(),
                            [&shared](const TNewInvRequest& request, QWidget* parent) -> QDialog* {
                                return new TfrNewInv(DocumentEditorContext(shared), request, parent);
                            },
                            AdminCodeText(), std::move(registerCorrelation)};
}

TInvoicesContext ReceiptsListContext(SharedModules& shared)
{
    TInvoicesContext context = DocumentsListContext(shared);
    context.editor = [&shared](const TNewInvRequest& request, QWidget* parent) {
        return MakeReceiptEditor(DocumentEditorContext(shared), request, parent);
    };
    return context;
}

QDialog* MakeReceiptEditor(TNewInvContext context, const TNewInvRequest& request, QWidget* parent)
{
    auto editor = std::make_unique<TfrNewInvDctr>(std::move(context), request, parent);
    return editor->opened() ? editor.release() : nullptr;
}

void OpenReceiptEditor(QWidget* parent, TNewInvContext context, TNewInvRequest request)
{
    if (const std::unique_ptr<QDialog> editor{MakeReceiptEditor(std::move(context), request, parent)})
        RunModal(*editor);
}

void DocumentsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    registry.registerWorkWindow(DocumentsListClass, [this, &shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrInvoices(DocumentsListContext(shared, m_registerCorrelation));
    });
    registry.registerWorkWindow(DeliveryNotesClass, [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrDaToInvoice(DocumentsListContext(shared));
    });
    registry.registerDialog(DeliverySeriesClass, [&shared](QWidget* parent) {
        TfrSetSeriesDeliveryNote dialog(shared.database(), parent);
        RunModal(dialog);
    });
    registry.registerWorkWindow(TfrInvoicesDctr::ClassName, [&shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrInvoicesDctr(ReceiptsListContext(shared));
    });
    registry.registerDialog(NewReceiptClass, [&shared](QWidget* parent) {
        OpenReceiptEditor(parent, DocumentEditorContext(shared), TNewInvRequest{tInvCmd::cmnewInvo, -1});
    });
    registry.registerDialog(NewDocumentClass, [&shared](QWidget* parent) {
        OpenDocumentEditor(parent, DocumentEditorContext(shared), TNewInvRequest{tInvCmd::cmnewInvo, -1});
    });
}

} // namespace qv
