/*
 * Turns down a delete by raising Error with the text for the first obstacle found; returning
 * normally means that the delete may go on.
 */
#include "documents/DeleteRefusals.h"

#include "documents/Cancellations.h"
#include "documents/LockedDocument.h"
#include "documents/Transformations.h"
#include "shell/core/Errors.h"

namespace qv {

void TDeleteRefusals::RefuseWhenStoodOn(const TLockedDocument& doc)
{
    // The refusals below ask for the cancellation to be deleted first, so a cancellation itself
    // must pass.
    if (doc.cancellation)
        return;
    const std::optional<TCancellationDocument> cancellation = TCancellations(m_db).Of(doc.InvID);
    // The mark alone is enough, even when no cancellation is found.
    if (doc.IsCancel || (cancellation && cancellation->issued))
        throw Error(Cancelled.arg(doc.InvNum));
    if (cancellation)
        throw Error(CancellationSaved.arg(doc.InvNum).arg(cancellation->InvCode));
    if (!doc.deliveryNote)
        return;
    const QList<TTransformations::TMade> invoices = TTransformations(m_db).MadeFrom(doc.InvID);
    if (!invoices.isEmpty()) {
        const TTransformations::TMade& invoice = invoices.front();
        throw Error((invoice.issued ? NoteInvoiced : NoteInvoiceSaved).arg(doc.InvNum).arg(invoice.InvCode));
    }
}

void TDeleteRefusals::RefuseIssued(const TLockedDocument& doc)
{
    if (doc.issued())
        throw Error(IssuedMeanwhile.arg(doc.InvCode));
}

} // namespace qv
