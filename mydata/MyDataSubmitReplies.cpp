#include "mydata/MyDataSubmitDM.h"

#include "mydata/MyDataInsert.h"
#include "mydata/MyDataSubmitParts.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"

#include <algorithm>

namespace qv {

namespace submit {

QString errorsText(const mydata::TXMLResponseType& response, bool zeroValueRule)
{
    QString lines;
    const mydata::TXMLResponseType_errors errors = response.errors();
    for (int i = 0; i < errors.count(); ++i) {
        const mydata::TXMLErrorType error = errors.item(i);
        if (zeroValueRule)
            lines = TMyDataSubmitDM::ZeroValueRefused;
        lines += error.code() + QStringLiteral(" - ") + error.message() + QStringLiteral("\r\n");
    }
    return TMyDataSubmitDM::ErrorsHeading + lines;
}

QString cutToColumn(const QString& text) { return text.left(TMyDataSubmitDM::ResponseErrorsLength); }

} // namespace submit

namespace {

QStringList errorCodes(const mydata::TXMLResponseType& response)
{
    QStringList codes;
    const mydata::TXMLResponseType_errors errors = response.errors();
    for (int i = 0; i < errors.count(); ++i)
        codes << errors.item(i).code();
    return codes;
}

// An empty text is stored as null, so "no code" stays recognisable.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

// ---- reply processing ------------------------------------------------------------------------

void TMyDataSubmitDM::ProcessResponse(const TMyDataListingRow& row, const mydata::TXMLResponseDoc& response,
                                      const QString& replyXml)
{
    log(QStringLiteral(" ProcessResponse: "), row);
    const mydata::TXMLResponseType first = response.item(0);
    if (first.isSuccess()) {
        // Only a MARK above 0 and a UID confirm the document.
        const QString mark = first.readText("invoiceMark").trimmed();
        bool numeric = false;
        const qint64 markValue = mark.toLongLong(&numeric);
        const QString uid = first.invoiceUid().trimmed();
        if (!numeric || markValue <= 0)
            storeNotConfirmed(row, QStringLiteral("Η επιτυχής απάντηση δεν έχει έγκυρο ΜΑΡΚ («%1»).").arg(mark.left(40)));
        else if (uid.isEmpty())
            storeNotConfirmed(row, QStringLiteral("Η επιτυχής απάντηση δεν έχει UID."));
        else
            storeAcceptance(row, {uid, QString::number(markValue), first.qrUrl(), first.authenticationCode()}, replyXml);
    } else if (const auto received = mydata::AlreadyReceived(first)) {
        // Sent before by a post whose reply was never stored: the MARK myDATA
        // gave then is the document's, but only when the message names the
        // UID this document was posted with. Another run may have stored that
        // MARK meanwhile (it took the document over once this run's claim
        // lapsed, or the other way round): then the document is sent.
        const QString uid = attemptUid(row);
        if (markStoredMeanwhile(row) == QString::number(received->mark))
            ++FSubmittedDocs;
        else if (uid.isEmpty() || received->uid.compare(uid, Qt::CaseInsensitive) != 0)
            storeNotConfirmed(row, submit::errorsText(first, false));
        else
            storeAcceptance(row, {uid, QString::number(received->mark), QString(), received->authenticationCode},
                            replyXml);
    } else if (std::ranges::any_of(errorCodes(first), mydata::IsAlreadyReceivedCode)) {
        // Received already, but the message names no MARK: still not
        // confirmed, unless another run has stored the document's MARK.
        storeNotConfirmed(row, submit::errorsText(first, false));
    } else {
        const bool zeroValueRule = row.GROSSVALUE == 0.0 && !ZeroValueInvoiceTypes.contains(row.MyData_invoiceTypeType);
        storeRefusal(row, submit::errorsText(first, zeroValueRule), AttemptAnswered::Yes);
    }
    log(QStringLiteral(" InvoiceSubmissionEND: "), row);
}

void TMyDataSubmitDM::storeAcceptance(const TMyDataListingRow& row, const Acceptance& a, const QString& replyXml)
{
    const QVariant authenticationCode = textOrNull(a.authenticationCode);
    const QVariant qrUrl = textOrNull(a.qrUrl);
    const QDateTime now = Clock::current().now();
    const TDocumentClaims::Fold& release = releasing();
    // All or nothing: a document with a MARK on the header but not on the
    // document (or the other way round) would be sent twice. The run's claim
    // goes with the answer.
    const QString header = QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHUID = ?, MyData_DHMark = ?, "
                                          "MyData_DHresponseErrors = NULL, MyData_DHUpdDate = ?, MyData_DHqrCodeUrl = ?, "
                                          "MyData_invXmlResponse = ?, "
                                          "MyData_DHauthenticationCode = COALESCE(?, MyData_DHauthenticationCode), "
                                          "MyData_DHSendAttemptDate = NULL, MyData_DHSendAttemptUid = NULL")
                           + release.moreSet() + QStringLiteral(" WHERE MyData_DHID = ? AND MyData_DHInvID = ?");
    static const QString document = QStringLiteral("UPDATE INVOICES SET MyData_invoiceUid = ?, MyData_invoiceMark = ?, "
                                                   "MyData_qrCodeUrl = ?, MyData_IsErp = 1, "
                                                   "MyData_authenticationCode = COALESCE(?, MyData_authenticationCode), ")
                                    + SentTypeAssignment() + QStringLiteral(" WHERE InvID = ?");
    RunWhenUnlocked(m_db, [&] {
        Transaction tx(m_db);
        ExecWrite(m_db, header,
                  QVariantList{a.uid, a.mark, now, qrUrl, replyXml, authenticationCode} + release.setValues
                      + QVariantList{row.MyData_DHID, row.MyData_DHInvID});
        ExecWrite(m_db, QStringLiteral("UPDATE MyData_DocClass SET MyData_DCclassificationMark = ? WHERE MyData_DHID = ?"),
                  {a.mark, row.MyData_DHID});
        ExecWrite(m_db, document, {a.uid, a.mark, qrUrl, authenticationCode, row.MyData_DHID, row.MyData_DHInvID});
        tx.commit();
    });
    released(row);
    ++FSubmittedDocs;
}

void TMyDataSubmitDM::storeNotConfirmed(const TMyDataListingRow& row, const QString& reason)
{
    // myDATA may hold the document: it goes again later with its
    // transmission-failure mark, and the reason is shown in the listing.
    const QDateTime now = Clock::current().now();
    const int changed = writeHeader(
        row, QStringLiteral("MyData_DHtransmissionFailure = 3, MyData_DHtransFailureDate = ?, MyData_DHresponseErrors = ?, "
                            "MyData_DHUpdDate = ?"),
        {now, submit::cutToColumn(ErrorsHeading + NotConfirmed + reason + QStringLiteral("\r\n")), now},
        QStringLiteral("COALESCE(MyData_DHMark, '') = ''"), releasing());
    if (changed > 0)
        released(row);
    countFailure(row, changed);
}

void TMyDataSubmitDM::storeRefusal(const TMyDataListingRow& row, const QString& errorsText, AttemptAnswered answered)
{
    // The column holds 4000 characters; a longer list is cut, not refused. A
    // refusal in reply to the post answers it: myDATA did not keep that post
    // (an earlier one not confirmed has left its transmission-failure mark).
    const int changed = writeHeader(
        row,
        QStringLiteral("MyData_DHresponseErrors = ?, MyData_DHUpdDate = ?")
            + (answered == AttemptAnswered::Yes ? QStringLiteral(", MyData_DHSendAttemptDate = NULL, MyData_DHSendAttemptUid = NULL")
                                                : QString()),
        {submit::cutToColumn(errorsText), Clock::current().now()}, QStringLiteral("COALESCE(MyData_DHMark, '') = ''"),
        releasing());
    if (changed > 0)
        released(row);
    countFailure(row, changed);
}

QString TMyDataSubmitDM::markStoredMeanwhile(const TMyDataListingRow& row) const
{
    return m_db.scalar(QStringLiteral("SELECT MyData_DHMark FROM MyData_DocHeader WHERE MyData_DHID = ?"), {row.MyData_DHID})
        .toString()
        .trimmed();
}

const TDocumentClaims::Fold& TMyDataSubmitDM::releasing() const
{
    static const TDocumentClaims::Fold none;
    return m_claims ? m_claims->releasing() : none;
}

void TMyDataSubmitDM::released(const TMyDataListingRow& row)
{
    if (m_claims)
        m_claims->released(row.MyData_DHID);
}

void TMyDataSubmitDM::countFailure(const TMyDataListingRow& row, int stored)
{
    // Nothing stored beside a MARK that another run stored meanwhile: the
    // document is sent, whatever became of this run's post.
    if (stored == 0 && !markStoredMeanwhile(row).isEmpty())
        ++FSubmittedDocs;
    else
        ++FFailedDocs;
}

} // namespace qv
