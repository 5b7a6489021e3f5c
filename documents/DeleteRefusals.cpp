#include "documents/DeleteRefusals.h"

#include "documents/Cancellations.h"
#include "documents/LockedDocument.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

namespace {

// A document made from a delivery note, as a refusal names it.
struct TMadeDocument {
    QString InvCode;
    bool issued = false;
};

// The document made from the note: one that names it as its source (made
// from it alone) or whose correlated MARKs hold the note's (made from several
// notes of the customer), as the invoice's issue finds the notes it takes; an
// issued one before one only saved.
std::optional<TMadeDocument> madeFrom(Database& db, int noteInvId)
{
    const DbRow r = FirstRow(db.exec(
        QStringLiteral("SELECT s.SeriesCode || '-' || CAST(COALESCE(d.InvNum, 0) AS VARCHAR(12)) AS InvCode, "
                       "COALESCE(d.InvNum, 0) AS InvNum FROM INVOICES d JOIN SERIES s ON s.SeriesID = d.SeriesID "
                       "WHERE d.TransferMode = 1 AND d.InvID IN ("
                       "SELECT InvID FROM INVOICES WHERE InvIDS = ? "
                       "UNION "
                       "SELECT c.InvID FROM InvCorrelatedInvoices c "
                       "JOIN INVOICES n ON CAST(c.MARK AS VARCHAR(30)) = n.MyData_invoiceMark "
                       "JOIN INVOICES t ON t.InvID = c.InvID AND t.CustID = n.CustID WHERE n.InvID = ?) "
                       "ORDER BY CASE WHEN COALESCE(d.InvNum, 0) > 0 THEN 0 ELSE 1 END, d.InvID")
            + db.dialect().limit(1),
        {noteInvId, noteInvId}));
    if (!r.found())
        return std::nullopt;
    return TMadeDocument{r.text("InvCode"), r.integer("InvNum") > 0};
}

} // namespace

void TDeleteRefusals::RefuseWhenStoodOn(const TLockedDocument& doc)
{
    if (doc.cancellation)
        return;
    const std::optional<TCancellationDocument> cancellation = TCancellations(m_db).Of(doc.InvID);
    if (doc.IsCancel || (cancellation && cancellation->issued))
        throw Error(Cancelled.arg(doc.InvNum));
    if (cancellation)
        throw Error(CancellationSaved.arg(doc.InvNum).arg(cancellation->InvCode));
    if (!doc.deliveryNote)
        return;
    if (const std::optional<TMadeDocument> invoice = madeFrom(m_db, doc.InvID))
        throw Error((invoice->issued ? NoteInvoiced : NoteInvoiceSaved).arg(doc.InvNum).arg(invoice->InvCode));
}

void TDeleteRefusals::RefuseIssued(const TLockedDocument& doc)
{
    if (doc.issued())
        throw Error(IssuedMeanwhile.arg(doc.InvCode));
}

} // namespace qv
