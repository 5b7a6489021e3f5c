/*
 * Gives the window registry the callbacks that open the document and receipt lists, their editors
 * and the delivery note windows. A callback that needs a context builds a new one at each opening
 * from SharedModules, while one set of lookups, kept by the module, serves them all. The callbacks
 * hold references to the shared modules and, except for the delivery series, to this module, so
 * both must outlive the registry's use of them.
 */
#include "documents/ui/DocumentsModule.h"

#include "documents/editor/CashRegisterStep.h"
#include "shell/app/TDmMain.h"
#include "documents/ui/DaToInvoiceWindows.h"
#include "documents/ui/TfrInvoicesDctr.h"
#include "documents/ui/TfrNewInvDctr.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/ui/WindowRegistry.h"

namespace qv {

TNewInvContext DocumentEditorContext(SharedModules& shared, std::shared_ptr<TDbDocumentLookups> lookups)
{
    // The providers' hand-off, the register's clients and the card payments
    // when subsystems offer them, the cash register and the material window
    // of the workstation's edition.
    TNewInvFlowServices services;
    services.cashRegister = DatecsCashRegisterStep(shared.database());
    // Comes after the cash register step is set, so the subsystems receive services with it, and
    // before services is moved into the context.
    shared.addEditorServices(services);
    const int programType = shared.dmMain().Param(QStringLiteral("ProgramType")).toInt();
    return TNewInvContext{shared.database(),
                          shared.dmMain(),
                          shared.providerHandOff(),
                          std::move(services),
                          MaterialWindow(shared.database(), programType),
                          shared.registerClients(),
                          std::move(lookups)};
}

void OpenDocumentEditor(QWidget* parent, TNewInvContext context, TNewInvRequest request)
{
    TfrNewInv editor(std::move(context), request, parent);
    RunModal(editor);
}

std::optional<QString> IssueDocumentForVehicle(QWidget* parent, TNewInvContext context)
{
    // Picked up before context is moved into the editor below, after which it must not be read.
    Database& db = context.db;
    TfrNewInv editor(std::move(context), TNewInvRequest{tInvCmd::cmnewInvo}, parent);
    RunModal(editor);
    // The outcome is judged by the document's id, not by how the dialog was closed. The mark is
    // then read from the database: id 57 with a blank mark gives nothing, just as an id of 0 does.
    const int invId = editor.Data().doc().header().InvID;
    if (invId <= 0)
        return std::nullopt;
    const QString mark =
        db.scalar(QStringLiteral("SELECT MyData_invoiceMark FROM INVOICES WHERE InvID = ?"), {invId}).toString().trimmed();
    return mark.isEmpty() ? std::nullopt : std::optional<QString>(mark);
}

TInvoicesContext DocumentsListContext(SharedModules& shared, TRegisterCorrelation registerCorrelation,
                                      std::shared_ptr<TDbDocumentLookups> lookups)
{
    return TInvoicesContext{shared.database(), shared.dmMain(), shared.providerHandOff(),
                            [&shared, lookups](const TNewInvRequest& request, QWidget* parent) -> QDialog* {
                                // Each editor gets a context of its own, but the captured pointer
                                // keeps the lookups the same. The modules are held by reference
                                // and must outlive the list.
                                return new TfrNewInv(DocumentEditorContext(shared, lookups), request, parent);
                            },
                            AdminCodeText(), std::move(registerCorrelation)};
}

TInvoicesContext ReceiptsListContext(SharedModules& shared, std::shared_ptr<TDbDocumentLookups> lookups)
{
    TInvoicesContext context = DocumentsListContext(shared, {}, lookups);
    // Replaces the document editor's factory. Unlike that one it can return null, when
    // MakeReceiptEditor() drops a receipt that was not opened.
    context.editor = [&shared, lookups](const TNewInvRequest& request, QWidget* parent) {
        return MakeReceiptEditor(DocumentEditorContext(shared, lookups), request, parent);
    };
    return context;
}

QDialog* MakeReceiptEditor(TNewInvContext context, const TNewInvRequest& request, QWidget* parent)
{
    auto editor = std::make_unique<TfrNewInvDctr>(std::move(context), request, parent);
    // Ownership passes to the caller for an opened receipt; otherwise the unique_ptr destroys the
    // editor on return.
    return editor->opened() ? editor.release() : nullptr;
}

void OpenReceiptEditor(QWidget* parent, TNewInvContext context, TNewInvRequest request)
{
    if (const std::unique_ptr<QDialog> editor{MakeReceiptEditor(std::move(context), request, parent)})
        RunModal(*editor);
}

// The first call fixes which database the lookups use; later calls return the same object whatever
// modules they are given.
std::shared_ptr<TDbDocumentLookups> DocumentsModule::editorLookups(SharedModules& shared)
{
    if (!m_lookups)
        m_lookups = std::make_shared<TDbDocumentLookups>(shared.database(), shared.dmMain());
    return m_lookups;
}

void DocumentsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    // The lookups are asked for inside the callback, so they are made at the first opening rather
    // than at registration. The correlation is copied each time, which keeps the module's own for
    // the next list.
    registry.registerWorkWindow(DocumentsListClass, [this, &shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrInvoices(DocumentsListContext(shared, m_registerCorrelation, editorLookups(shared)));
    });
    registry.registerWorkWindow(DeliveryNotesClass, [this, &shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrDaToInvoice(DocumentsListContext(shared, {}, editorLookups(shared)));
    });
    registry.registerDialog(DeliverySeriesClass, [&shared](QWidget* parent) {
        TfrSetSeriesDeliveryNote dialog(shared.database(), shared.dmMain(), parent);
        RunModal(dialog);
    });
    registry.registerWorkWindow(TfrInvoicesDctr::ClassName, [this, &shared](const WorkWindowRequest&) -> TChildBaseForm* {
        return new TfrInvoicesDctr(ReceiptsListContext(shared, editorLookups(shared)));
    });
    registry.registerDialog(NewReceiptClass, [this, &shared](QWidget* parent) {
        OpenReceiptEditor(parent, DocumentEditorContext(shared, editorLookups(shared)),
                          TNewInvRequest{tInvCmd::cmnewInvo, -1});
    });
    registry.registerDialog(NewDocumentClass, [this, &shared](QWidget* parent) {
        OpenDocumentEditor(parent, DocumentEditorContext(shared, editorLookups(shared)),
                           TNewInvRequest{tInvCmd::cmnewInvo, -1});
    });
}

} // namespace qv
