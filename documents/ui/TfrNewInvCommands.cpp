/*
 * Carries out the document commands and brings the window into line with the outcome. Document
 * changes are made inside run(), while results needed later, such as the deleted flag, live
 * outside the lambda. The three customer commands share lookUpCustomer(), which ends with
 * reloadCorrelated(); aInvTax() shows its dialog first and recalculates afterwards.
 */
#include "documents/ui/TfrNewInv.h"

#include "documents/ui/EditorDialogs.h"
#include "masterdata/Lookups.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"

#include <QLineEdit>

// The general editor's own commands: deleting the document, finding its
// counterparty by VAT number, name or code, and its withholdings.

namespace qv {

using namespace editorui;

// The window closes only on a confirmed deletion: a refusal or an error leaves the flag false and
// the document on screen. m_closed is set first, so code reached through accept() already sees it.
void TfrNewInv::aDelete()
{
    bool deleted = false;
    run([&] { deleted = m_flow->aDelete(); });
    if (deleted) {
        m_closed = true;
        accept();
    }
}

void TfrNewInv::lookUpCustomer(CustomerField field)
{
    QLineEdit* edit = field == CustomerField::Vat ? m_vat : field == CustomerField::Name ? m_name : m_custCode;
    const QString typed = edit->text().trimmed();
    TDocumentCalculator& doc = m_data.doc();
    if (doc.pCustNameCalc())
        return;
    run([&] {
        if (typed.isEmpty())
            throw Error(field == CustomerField::Vat ? NoCustVat : field == CustomerField::Name ? NoCustName : NoCustCode);
        TfrSearchInvCust search(m_context.db, this);
        if (field == CustomerField::Vat)
            search.setSrchCustVat(typed);
        else if (field == CustomerField::Name)
            search.setSrchCustName(typed);
        else
            search.setSrchCustCode(typed);
        const int result = search.run();
        // An unknown VAT number or name leads to adding a customer, prefilled only with a typed
        // VAT number. An unknown code, say 123, gets a message ending in 123. That case and a
        // cancelled search both empty the box and return the focus to it.
        if (result == TfrSearchInvCust::Chosen) {
            doc.getCustDetails(search.xSrchCustVat(), search.xSrchCustId());
        } else if (result == TfrSearchInvCust::NotFound && field != CustomerField::Code) {
            edit->clear();
            if (const auto added = AddMissingCustomer(this, m_context.db, m_context.dm,
                                                      field == CustomerField::Vat ? typed : QString()))
                doc.getCustDetails(added->first, added->second);
        } else {
            if (result == TfrSearchInvCust::NotFound)
                UserPrompt::current().inform(NoCustWithCode + typed);
            edit->clear();
            edit->setFocus();
        }
        if (doc.pLowVatChanged())
            UserPrompt::current().inform(ChargesCleared);
    });
    reloadCorrelated();
}

void TfrNewInv::aGetCustVat() { lookUpCustomer(CustomerField::Vat); }

void TfrNewInv::aGetCustName() { lookUpCustomer(CustomerField::Name); }

void TfrNewInv::aGetCustCode() { lookUpCustomer(CustomerField::Code); }

void TfrNewInv::aInvTax()
{
    TDocumentCalculator& doc = m_data.doc();
    const bool editable = m_flow->permissions().chargesEditable;
    TfrExpAnal dialog(m_context.db, doc, this);
    dialog.setReadOnly(!editable);
    // A sole active charge is offered at once; with two or more the user chooses.
    if (editable && doc.charges().isEmpty()) {
        const QList<LookupItem> charges = ReadLookup(
            m_context.db, QStringLiteral("SELECT ExpID, ExpName FROM EXPENSES WHERE ExpIsActive = 1 AND ExpType <> 9999"));
        if (charges.size() == 1)
            dialog.addCharge(charges.first().key.toInt());
    }
    const int result = RunModal(dialog);
    run([&] {
        if (result == QDialog::Accepted)
            doc.RecalcExpAnal();
        // Totals are refreshed even after a cancelled dialog.
        doc.getInvTotals();
    });
}

} // namespace qv
