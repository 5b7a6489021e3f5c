/*
 * Turns each kind of provider answer into updates of the staging header MyData_DocHeader and, for
 * most outcomes, of the document in INVOICES, found by the listed row's MyData_DHID and
 * MyData_DHInvID. Every method that writes opens its own transaction and commits after its last
 * update, so both rows are committed together. The SQL is put together from fixed text and
 * optional pieces, and each value is appended in the order of its placeholder.
 * MyData_DHSendAttemptDate links the calls: recordAttempt sets it before a post, storeTransmitted
 * and storeErrors clear it, the other methods leave it, and hasUnconfirmedAttempt reads it.
 */
#include "providers/ProviderReplyStore.h"

#include "mydata/MyDataInsert.h"
#include "mydata/MyDataSubmitDM.h"
#include "providers/ProviderListing.h"
#include "shell/core/Clock.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {

// Keeps the start of the text; a text within the column's length comes back unchanged.
QString cutToColumn(const QString& text) { return text.left(TMyDataSubmitDM::ResponseErrorsLength); }

// ", <column> = ?" and its value when an identifier is to be stored.
QString requestSet(const QString& column, const TProviderRequestId& id, QVariantList& values)
{
    // Without a value or a column, neither SQL nor a value is added, so placeholders and values
    // still match in number.
    if (!id.value || column.isEmpty())
        return {};
    // The value is appended at the moment of the call, so a caller must call this after adding the
    // values of the earlier placeholders and before those of the WHERE clause.
    values << *id.value;
    // A column name cannot be bound as a parameter and goes into the statement as text, hence the
    // check of the identifier.
    return QStringLiteral(", %1 = ?").arg(CheckedIdentifier(column));
}

// The identifier alone onto the document, when there is one to store.
void storeDocumentId(Database& db, const TProviderDocumentRow& row, const TProviderRequestId& id,
                     const QString& condition = {})
{
    // Opens no transaction of its own; it runs within the one storeMessage holds.
    QVariantList values;
    const QString set = requestSet(id.columns.document, id, values);
    if (set.isEmpty())
        return;
    values << row.MyData_DHInvID;
    // The piece starts with a comma for use after other assignments; here it comes first, so
    // mid(2) drops the comma and the space: ", EpsilonProcessId = ?" becomes "EpsilonProcessId =
    // ?".
    db.exec(QStringLiteral("UPDATE INVOICES SET %1 WHERE InvID = ?%2").arg(set.mid(2), condition), values);
}

} // namespace

// Three updates under one commit: header, classifications, document. Clearing the attempt date
// along with storing the MARK means hasUnconfirmedAttempt answers false for this header from then
// on.
void TProviderReplyStore::storeTransmitted(const TProviderDocumentRow& row, const Transmitted& t,
                                           const TProviderRequestId& requestId)
{
    const QDateTime now = Clock::current().now();
    Transaction tx(m_db);
    QVariantList values{t.uid, t.mark, now, t.authenticationCode, t.qrUrl, t.reply};
    // With an identifier its value is the seventh, after the six fixed ones, and the two keys
    // follow as eighth and ninth; without one the keys are seventh and eighth.
    const QString headerId = requestSet(requestId.columns.header, requestId, values);
    values << row.MyData_DHID << row.MyData_DHInvID;
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHUID = ?, MyData_DHMark = ?, "
                             "MyData_DHresponseErrors = NULL, MyData_DHUpdDate = ?, MyData_DHauthenticationCode = ?, "
                             "MyData_DHqrCodeUrl = ?, MyData_invXmlResponse = ?, MyData_DHSendAttemptDate = NULL, "
                             "MyData_DHSendAttemptUid = NULL%1 WHERE MyData_DHID = ? AND MyData_DHInvID = ?")
                  .arg(headerId),
              values);
    // Keyed by the header alone, so all classification rows of this header get the same MARK.
    m_db.exec(QStringLiteral("UPDATE MyData_DocClass SET MyData_DCclassificationMark = ? WHERE MyData_DHID = ?"),
              {t.mark, row.MyData_DHID});
    values = {t.uid, t.mark, t.authenticationCode, t.qrUrl, row.MyData_DHID};
    const QString documentId = requestSet(requestId.columns.document, requestId, values);
    values << row.MyData_DHInvID;
    // SentTypeAssignment() adds nothing to the values, so its text must hold no placeholder; one
    // there would shift the identifier and the InvID.
    m_db.exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceUid = ?, MyData_invoiceMark = ?, "
                             "MyData_authenticationCode = ?, MyData_qrCodeUrl = ?, MyData_IsErp = 0, %1%2 WHERE InvID = ?")
                  .arg(SentTypeAssignment(), documentId),
              values);
    tx.commit();
}

// A refusal is an answer, so the attempt is closed here too, and the next send does not take the
// document for one whose post went unanswered.
void TProviderReplyStore::storeErrors(const TProviderDocumentRow& row, const QString& errors,
                                      const TProviderRequestId& requestId, ProviderFailure failure)
{
    const QDateTime now = Clock::current().now();
    Transaction tx(m_db);
    QVariantList values{cutToColumn(errors), now};
    QString sets = QStringLiteral("MyData_DHresponseErrors = ?, MyData_DHUpdDate = ?, MyData_DHSendAttemptDate = NULL, "
                                  "MyData_DHSendAttemptUid = NULL");
    // OnHeader and OnBoth both set mark 2 on the header; they differ only in the document update
    // below. With None an earlier mark stays as it is.
    if (failure != ProviderFailure::None)
        sets += QStringLiteral(", MyData_DHtransmissionFailure = 2");
    sets += requestSet(requestId.columns.header, requestId, values);
    values << row.MyData_DHID << row.MyData_DHInvID;
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET %1 WHERE MyData_DHID = ? AND MyData_DHInvID = ?").arg(sets), values);
    // Only here does the document get the identifier; for None and OnHeader the INVOICES row is
    // not touched, even when an identifier was given.
    if (failure == ProviderFailure::OnBoth) {
        values = {now};
        const QString documentId = requestSet(requestId.columns.document, requestId, values);
        values << row.MyData_DHInvID;
        m_db.exec(QStringLiteral("UPDATE INVOICES SET MyData_TransmissionFailure = 2, MyData_TransFailureDate = ?%1 "
                                 "WHERE InvID = ?")
                      .arg(documentId),
                  values);
    }
    tx.commit();
}

void TProviderReplyStore::storeUnconfirmed(const TProviderDocumentRow& row, const QString& text,
                                           const TProviderRequestId& requestId)
{
    // The false leaves out the cancellation conditions, so the header is updated whether or not it
    // is flagged as cancelled.
    storeMessage(row, text, requestId, false);
}

// Does not clear the attempt date: a recorded attempt stays open after this, and the next send
// finds it again through hasUnconfirmedAttempt.
void TProviderReplyStore::markTransmissionFailure(const TProviderDocumentRow& row, const QString& reason)
{
    const QDateTime now = Clock::current().now();
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE INVOICES SET MyData_TransmissionFailure = 1, MyData_TransFailureDate = ? WHERE InvID = ?"),
              {now, row.MyData_DHInvID});
    // The two times fill the failure date and the update date; a reason comes third, matching the
    // place of %1 after them in the statement.
    QVariantList values{now, now};
    QString errors;
    // Without a reason the errors column is left out of the statement, so a text stored earlier is
    // kept rather than blanked.
    if (!reason.isEmpty()) {
        errors = QStringLiteral(", MyData_DHresponseErrors = ?");
        values << cutToColumn(reason);
    }
    values << row.MyData_DHID << row.MyData_DHInvID;
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtransmissionFailure = 1, MyData_DHtransFailureDate = ?, "
                             "MyData_DHUpdDate = ?%1 WHERE MyData_DHID = ? AND MyData_DHInvID = ?")
                  .arg(errors),
              values);
    tx.commit();
}

// Both updates also ask for the cancel flag, so a header or document not flagged as cancelled
// never receives a cancellation MARK, even if the listed row is out of date.
void TProviderReplyStore::storeCancelled(const TProviderDocumentRow& row, const QString& cancellationMark,
                                         const TProviderRequestId& requestId)
{
    const QDateTime now = Clock::current().now();
    Transaction tx(m_db);
    QVariantList values{cancellationMark, now};
    const QString headerId = requestSet(requestId.columns.header, requestId, values);
    values << row.MyData_DHID << row.MyData_DHInvID;
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHCanceledMark = ?, MyData_DHresponseErrors = NULL, "
                             "MyData_DHUpdDate = ?%1 WHERE MyData_DHID = ? AND MyData_DHInvID = ? AND MyData_DHIsCancel = 1")
                  .arg(headerId),
              values);
    values = {cancellationMark};
    const QString documentId = requestSet(requestId.columns.document, requestId, values);
    values << row.MyData_DHInvID;
    m_db.exec(QStringLiteral("UPDATE INVOICES SET MyData_cancelledByMark = ?%1 WHERE InvID = ? AND IsCancel = 1").arg(documentId),
              values);
    tx.commit();
}

void TProviderReplyStore::storeCancelErrors(const TProviderDocumentRow& row, const QString& errors,
                                            const TProviderRequestId& requestId)
{
    storeMessage(row, errors, requestId, true);
}

// Shared by storeUnconfirmed and storeCancelErrors. It names no attempt column, which is what
// keeps an unconfirmed send open.
void TProviderReplyStore::storeMessage(const TProviderDocumentRow& row, const QString& text,
                                       const TProviderRequestId& requestId, bool cancellation)
{
    Transaction tx(m_db);
    QVariantList values{cutToColumn(text), Clock::current().now()};
    const QString headerId = requestSet(requestId.columns.header, requestId, values);
    values << row.MyData_DHID << row.MyData_DHInvID;
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHresponseErrors = ?, MyData_DHUpdDate = ?%1 "
                             "WHERE MyData_DHID = ? AND MyData_DHInvID = ?%2")
                  .arg(headerId, cancellation ? QStringLiteral(" AND MyData_DHIsCancel = 1") : QString()),
              values);
    // Carries the same cancel condition as the header update, and writes nothing when there is no
    // identifier.
    storeDocumentId(m_db, row, requestId, cancellation ? QStringLiteral(" AND IsCancel = 1") : QString());
    tx.commit();
}

// Must be called before the post, and outside any other transaction, so that the date is already
// committed if the program stops while waiting for the answer.
void TProviderReplyStore::recordAttempt(const TProviderDocumentRow& row)
{
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHSendAttemptDate = ? WHERE MyData_DHID = ? AND MyData_DHInvID = ?"),
              {Clock::current().now(), row.MyData_DHID, row.MyData_DHInvID});
    tx.commit();
}

// True when the header has an attempt date and no MARK. COALESCE makes a NULL MARK count like an
// empty one; a header that has a MARK is filtered out, whatever its attempt date.
bool TProviderReplyStore::hasUnconfirmedAttempt(const TProviderDocumentRow& row) const
{
    return !m_db
                .scalar(QStringLiteral("SELECT MyData_DHSendAttemptDate FROM MyData_DocHeader WHERE MyData_DHID = ? "
                                       "AND COALESCE(MyData_DHMark, '') = ''"),
                        {row.MyData_DHID})
                .isNull();
}

} // namespace qv
