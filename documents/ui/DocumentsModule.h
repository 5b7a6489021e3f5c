#pragma once

#include "documents/ui/TfrInvoices.h"
#include "documents/ui/TfrNewInv.h"
#include "shell/app/SubsystemModule.h"

class QWidget;

namespace qv {

// The sales documents' part of the program: the document editor, opened
// from the main window for a new document (and from the documents list).
class DocumentsModule : public SubsystemModule {
public:
    // The register's correlation from a build that has the register; none: the list does not offer it.
    explicit DocumentsModule(TRegisterCorrelation registerCorrelation = {})
        : m_registerCorrelation(std::move(registerCorrelation))
    {
    }
    void registerWindows(WindowRegistry& registry, SharedModules& shared) override;

    // The main window's entry that opens the editor on a new document.
    static inline const QString NewDocumentClass = QStringLiteral("TfrNewInv");
    static inline const QString DocumentsListClass = QStringLiteral("TfrInvoices");
    static inline const QString DeliveryNotesClass = QStringLiteral("TfrDaToInvoice");
    static inline const QString DeliverySeriesClass = QStringLiteral("TfrSetSeriesDeliveryNote");
    // The same entry on a workstation of the doctors' edition.
    static inline const QString NewReceiptClass = QStringLiteral("TfrNewInvDctr");

private:
    // The lookups of the editors this program opens, made at the first.
    std::shared_ptr<TDbDocumentLookups> editorLookups(SharedModules& shared);

    TRegisterCorrelation m_registerCorrelation;
    std::shared_ptr<TDbDocumentLookups> m_lookups;
};

// What the documents list and the delivery notes' window of this program work
// with; its editors share the lookups given (none: each reads its own).
TInvoicesContext DocumentsListContext(SharedModules& shared, TRegisterCorrelation registerCorrelation = {},
                                      std::shared_ptr<TDbDocumentLookups> lookups = {});

// The same for the doctors' edition's list: its editor is the receipt editor.
TInvoicesContext ReceiptsListContext(SharedModules& shared, std::shared_ptr<TDbDocumentLookups> lookups = {});
// Makes the receipt editor for a request; nothing when the receipt could not
// be opened (the refusal was shown).
QDialog* MakeReceiptEditor(TNewInvContext context, const TNewInvRequest& request, QWidget* parent);

// What an editor opened in this program works with; the lookups the program's
// editors share (none: the editor reads its own).
TNewInvContext DocumentEditorContext(SharedModules& shared, std::shared_ptr<TDbDocumentLookups> lookups = {});

// Shows the editor modally for the request and frees it when it closes.
void OpenDocumentEditor(QWidget* parent, TNewInvContext context, TNewInvRequest request);
// A new document in the editor, issued to settle a vehicle's entry: the
// document's MARK when the editor issued one that has it, else nothing.
std::optional<QString> IssueDocumentForVehicle(QWidget* parent, TNewInvContext context);
// The doctors' editor, shown only when its receipt could be opened.
void OpenReceiptEditor(QWidget* parent, TNewInvContext context, TNewInvRequest request);

} // namespace qv
