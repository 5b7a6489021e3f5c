/*
 * Sends a receipt's cancellation and myDATA recalculation through m_receipts, while everything
 * else stays with the general list.
 */
#include "documents/ui/TfrInvoicesDctr.h"

namespace qv {

// The base has already taken the moved parameter, so m_receipts must read db and dm through
// this->context().
TfrInvoicesDctr::TfrInvoicesDctr(TInvoicesContext context, QWidget* parent)
    : TfrInvoices(std::move(context), TInvoicesListEdition::Doctors(), parent),
      m_receipts(this->context().db, this->context().dm)
{
}

void TfrInvoicesDctr::aTransInv()
{
    onCurrent([this](const TListedDocument& doc) {
        if (m_receipts.MayCancel(doc))
            openEditor({tInvCmd::cmcancelInvo, doc.InvID});
    });
}

void TfrInvoicesDctr::aInsToMyData()
{
    if (m_receipts.RecalculateMyData(currentDocument(), context().provider))
        refresh();
}

} // namespace qv
