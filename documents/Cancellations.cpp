/*
 * Keeps a source document's IsCancel mark in step with the cancellations that name it.
 * RefuseSecond asks before a cancellation is opened and takes no lock, so MarkCancelledBy decides
 * again at the issue, under the source's row lock. Withdraw works the mark out anew when a
 * cancellation is deleted. All three rely on Of to find the cancellation that counts.
 */
#include "documents/Cancellations.h"

#include "documents/LockedDocument.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/StoredValues.h"

namespace qv {

// A NULL number counts as 0, not issued. With 7 saved and 9 issued as number 3, the sort puts 9
// first although 7 is the lower InvID.
std::optional<TCancellationDocument> TCancellations::Of(int sourceInvId, int except)
{
    // Found through the documents that name a source (IX_INVOICES_InvIDS).
    const DbRow r = FirstRow(m_db.exec(
        QStringLiteral("SELECT c.InvID, s.SeriesCode || '-' || CAST(COALESCE(c.InvNum, 0) AS VARCHAR(12)) AS InvCode, "
                       "COALESCE(c.InvNum, 0) AS InvNum FROM INVOICES c JOIN SERIES s ON s.SeriesID = c.SeriesID "
                       "WHERE c.InvIDS = ? AND s.SrSaleMv = ? AND c.InvID <> ? "
                       "ORDER BY CASE WHEN COALESCE(c.InvNum, 0) > 0 THEN 0 ELSE 1 END, c.InvID")
            + m_db.dialect().limit(1),
        {sourceInvId, SaleKind::Cancellation, except}));
    if (!r.found())
        return std::nullopt;
    return TCancellationDocument{r.integer("InvID"), r.text("InvCode"), r.integer("InvNum") > 0};
}

void TCancellations::RefuseSecond(int sourceInvId, const QString& sourceCode)
{
    if (const std::optional<TCancellationDocument> c = Of(sourceInvId))
        throw Error((c->issued ? CancelledBy : CancellationSaved).arg(sourceCode, c->InvCode));
}

void TCancellations::MarkCancelledBy(int sourceInvId, int cancellationInvId)
{
    const std::optional<TLockedDocument> source = LockDocument(m_db, sourceInvId);
    if (!source)
        throw Error(SourceGone);
    // Of prefers issued cancellations, so when the one it returns is only saved, no other issued
    // one exists to be named.
    if (source->IsCancel) {
        const std::optional<TCancellationDocument> other = Of(sourceInvId, cancellationInvId);
        if (other && other->issued)
            throw Error(CancelledMeanwhile.arg(source->InvCode, other->InvCode));
        throw Error(CancelledAlready.arg(source->InvCode));
    }
    if (source->deliveryNote && source->FullyTransfer != 0)
        throw Error(NoteTransformed);
    ExecWrite(m_db, QStringLiteral("UPDATE INVOICES SET IsCancel = 1 WHERE InvID = ?"), {sourceInvId});
}

bool TCancellations::Withdraw(int sourceInvId, int deletedInvId)
{
    if (!LockDocument(m_db, sourceInvId))
        return true;
    // Leaving out deletedInvId gives the same answer whether its row is already gone or not.
    // Deleting a saved 7 beside an issued 9 keeps the mark and returns false.
    const std::optional<TCancellationDocument> other = Of(sourceInvId, deletedInvId);
    const bool stillCancelled = other && other->issued;
    m_db.exec(QStringLiteral("UPDATE INVOICES SET IsCancel = ? WHERE InvID = ?"), {stillCancelled, sourceInvId});
    return !stillCancelled;
}

} // namespace qv
