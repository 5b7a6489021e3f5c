#include "mydata/MyDataSubmitDM.h"

#include "mydata/InvoiceUid.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataSubmitParts.h"
#include "mydata/SendingCheck.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/SafeFileName.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"
#include "shell/db/TypedRows.h"
#include "shell/net/HttpClient.h"

#include <QElapsedTimer>

namespace qv {

// ---- send run ----------------------------------------------------------------------------

void TMyDataSubmitDM::aSendTo_myDATA()
{
    startRun();
    FSendInvFileName.clear();
    m_timings = {};
    if (m_rows.empty())
        return;

    try {
        std::vector<TMyDataListingRow> pending;
        for (const TMyDataListingRow& row : m_rows)
            if (row.sInfo == 1 || row.sInfo == 2)
                pending.push_back(row);
        if (pending.empty() && FOnNoRecordToSumbit) {
            FOnNoRecordToSumbit(*this);
            return;
        }
        WriteDailyLog(FCompanyVatNum + QStringLiteral(" After filter Count: ") + QString::number(pending.size()),
                      LogCategory::MyDataSubmissions);
        // Without the company's myDATA user and key nothing is posted: the
        // documents stay staged for a later run.
        if (!pending.empty()
            && (FmyDataUserId.trimmed().isEmpty() || m_storedSubKey.isNull() || m_storedSubKey.toString().isEmpty())) {
            UserPrompt::current().warn(NoCredentials);
            return;
        }
        if (!pending.empty()) {
            requireRunCanPost();
            FmyDataSubKey.open(m_storedSubKey);
            // The code tables and the company as they stand at this run.
            if (m_builder)
                m_builder.startRun();
        }
        // The archive copies are synced once, after the last reply is stored.
        m_archive = std::make_unique<SubmissionArchiveRun>();
        m_claims = std::make_unique<TDocumentClaims>(m_db, m_httpTimeoutMs);
        {
            const LockWaitRun writes(m_db);
            for (const TMyDataListingRow& row : pending)
                sendDocument(row);
        }
        FmyDataSubKey.close();
        m_archive->sync();
        m_archive.reset();
        showSummary(RunKind::Send);
        m_claims.reset();
    } catch (const LockWaitEnded& e) {
        // The user stopped a wait for the database, or it stayed held past
        // the wait's bound: the run ends and says what it did before.
        FmyDataSubKey.close();
        m_archive.reset();
        m_waitEnded = e.message();
        try {
            showSummary(RunKind::Send);
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
        m_claims.reset();
    } catch (...) {
        FmyDataSubKey.close();
        m_archive.reset(); // synced as far as it goes
        const int leftToOthers = m_claims ? m_claims->takenElsewhere() : 0;
        m_claims.reset();
        endAfterFailure(std::current_exception(), leftToOthers);
    }
}

void TMyDataSubmitDM::sendDocument(const TMyDataListingRow& listed)
{
    const TClaimsLetGo letGo(*m_claims);
    // The listing may be older than the document: another run may have sent
    // it meanwhile, and it must not go twice; one (a window, the editor's
    // road, another workstation) that is posting it now is left to it.
    const HeaderNow now = headerNow(listed);
    if (!now.found || now.state != 1 || leftToAnother(now))
        return;
    // Staged without a myDATA type, it could never be built: it goes as its
    // series stands now (a series mended since), never posted before. The
    // staging it replaces is held by this run meanwhile.
    std::optional<TMyDataListingRow> restaged;
    std::optional<TDocumentClaim> replaced;
    if (!listed.MyData_DHinvoiceTypeID && listed.MyData_DHMark.isEmpty()) {
        if (!replaced.emplace(*m_claims, listed.MyData_DHID).taken())
            return;
        restaged = restagedWithType(listed);
    }
    const TMyDataListingRow& row = restaged ? *restaged : listed;

    // An earlier post that was never confirmed may have reached myDATA: the
    // document goes again with its transmission-failure mark, and a reply
    // that it was received already gives its MARK. The mark is written under
    // this run's claim, so never on a document another run is posting.
    if (!restaged && now.attempted && !claimMarkingTransmissionFailure(row))
        return;

    log(QStringLiteral(" StartXML: "), row);
    QElapsedTimer building;
    building.start();
    if (!m_builder)
        throw Error(NoBuilder);
    // A fresh request per document: nothing of a failed one is carried over.
    mydata::TXMLDocument requestDoc;
    mydata::TXMLInvoicesDoc request = mydata::GetInvoicesDoc(requestDoc);
    const QStringList problems = SendingRefusals(m_db, m_builder, row, request);
    if (row.MyData_DHinvCode.isEmpty())
        throw Error(MissingInvCode);

    // A document that the schema would refuse is not posted; its reasons are
    // stored as its errors, told in the run's summary, and the run goes on.
    if (!problems.isEmpty()) {
        storeRefusal(row, ErrorsHeading + problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                     AttemptAnswered::No);
        m_refusedBeforeSend << problems;
        return;
    }

    const QString code = SafeFileName(row.MyData_DHinvCode);
    FSendInvFileName = QStringLiteral("InvoicesDoc_") + code + QLatin1Char('_')
                       + Clock::current().now().toString(QStringLiteral("HHmmss")) + QStringLiteral(".xml");
    FRespFileName = QStringLiteral("Response_") + code + QLatin1Char('_')
                    + Clock::current().now().toString(QStringLiteral("HHmmss")) + QStringLiteral(".xml");

    const QByteArray body = mydata::FormatXMLData(request.xml());
    FSendInvFileName = archive(FSendInvFileName, submit::ArchiveDeclaration + body, ArchiveRenumber::AfterTime);
    log(QStringLiteral(" EndXML: "), row);
    // Left to another run that took it meanwhile, or sent meanwhile.
    if (!recordAttempt(row, mydata::InvoiceUid(request.item(0))))
        return;
    m_timings.buildNs += building.nsecsElapsed();
    aSubmitData(row, body);
}

std::optional<TMyDataListingRow> TMyDataSubmitDM::restagedWithType(const TMyDataListingRow& row)
{
    std::optional<TMyDataListingRow> again;
    RunWhenUnlocked(m_db, [&] {
        Transaction tx(m_db);
        DeleteUnsentMyDataDoc(m_db, row.MyData_DHInvID, m_claims->holder());
        InsertInvToMyData(m_db, row.MyData_DHInvID, false);
        again = ReadMyDataListingRow(m_db, row.MyData_DHInvID);
        if (again && again->MyData_DHinvoiceTypeID)
            tx.commit();
    });
    if (!again || !again->MyData_DHinvoiceTypeID)
        return std::nullopt; // rolled back
    WriteDailyLog(FCompanyVatNum + QStringLiteral(" Restaged with its series' myDATA type: ")
                      + QString::number(row.MyData_DHInvID),
                  LogCategory::MyDataSubmissions);
    return again;
}

TMyDataSubmitDM::HeaderNow TMyDataSubmitDM::headerNow(const TMyDataListingRow& row) const
{
    TypedRows read(m_db, m_headerNowSql, {row.MyData_DHID});
    HeaderNow now;
    if (!read.next())
        return now;
    now.found = true;
    now.state = read.integer(0);
    now.attempted = !read.isNull(1);
    now.claimedBy = read.text(2);
    now.claimLapsed = read.integer(3) != 0;
    return now;
}

bool TMyDataSubmitDM::recordAttempt(const TMyDataListingRow& row, const QString& uid)
{
    // Committed before the post, with this run's claim of the document: if
    // the program ends before the reply is stored, the next run knows that
    // myDATA may hold it. Written only while the document is still to send.
    return m_claims->writeClaiming(row.MyData_DHID, [&](const TDocumentClaims::Fold& claim) {
        return writeHeader(row, QStringLiteral("MyData_DHSendAttemptDate = ?, MyData_DHSendAttemptUid = ?"),
                           {Clock::current().now(), uid},
                           QStringLiteral("COALESCE(MyData_DHIsCancel, 0) <> 1 AND RTRIM(COALESCE(MyData_DHMark, '')) = ''"),
                           claim);
    });
}

int TMyDataSubmitDM::writeHeader(const TMyDataListingRow& row, const QString& assignments, const QVariantList& values,
                                 const QString& condition, const TDocumentClaims::Fold& claim)
{
    const QString sql = QStringLiteral("UPDATE MyData_DocHeader SET ") + assignments + claim.moreSet()
                        + QStringLiteral(" WHERE MyData_DHID = ? AND MyData_DHInvID = ? AND ") + condition
                        + claim.moreWhere();
    const QVariantList all = values + claim.setValues + QVariantList{row.MyData_DHID, row.MyData_DHInvID} + claim.whereValues;
    int changed = 0;
    RunWhenUnlocked(m_db, [&] { changed = int(ExecWrite(m_db, sql, all)); });
    return changed;
}

QString TMyDataSubmitDM::attemptUid(const TMyDataListingRow& row) const
{
    return m_db.scalar(QStringLiteral("SELECT MyData_DHSendAttemptUid FROM MyData_DocHeader WHERE MyData_DHID = ?"),
                       {row.MyData_DHID})
        .toString();
}

void TMyDataSubmitDM::aSubmitData(const TMyDataListingRow& row, const QByteArray& body)
{
    HttpResponse reply;
    QElapsedTimer exchange;
    exchange.start();
    try {
        reply = post(serviceUrl(QStringLiteral("SendInvoices")), body);
        m_timings.httpNs += exchange.nsecsElapsed();
    } catch (const HttpTransportError& e) {
        m_timings.httpNs += exchange.nsecsElapsed();
        // No reply: whether or not myDATA got the request, the document is
        // marked as not confirmed, stays to be sent again and counts as a
        // failed send, with its reason.
        SetTransmissionFailure(row);
        UserPrompt::current().error(e.message());
        storeNotConfirmed(row, e.message());
        return;
    }

    if (reply.status == 200) {
        QElapsedTimer storing;
        storing.start();
        processSendReply(row, reply);
        m_timings.storeNs += storing.nsecsElapsed();
        return;
    }
    SetTransmissionFailure(row);
    // One box says it, in Greek with myDATA's own status after it: a refused
    // request or login and the service's failures end the run (the box is the
    // run's end), any other status is this document's alone.
    const QString failure = statusFailure(reply, RunKind::Send);
    if (reply.status == 400 || reply.status == 401 || reply.status == 429
        || (reply.status >= 500 && reply.status <= 505))
        throw Error(failure);
    // No ResponseDoc came (an informational or redirecting status, a success
    // without content): the document may or may not be in myDATA's books; it
    // goes again with its transmission-failure mark.
    UserPrompt::current().error(failure);
    storeNotConfirmed(row, submit::statusText(reply));
}

void TMyDataSubmitDM::processSendReply(const TMyDataListingRow& row, const HttpResponse& reply)
{
    // Archived and stored as it came, never written out again: re-indented,
    // a reply nested n deep grows by n squared (70 KB became 200 MB).
    FRespFileName = archive(FRespFileName, reply.body, ArchiveRenumber::AfterTime);
    mydata::TXMLDocument replyDoc;
    std::optional<mydata::TXMLResponseDoc> response;
    try {
        response = mydata::LoadResponseDoc(replyDoc, reply.body);
        if (response->count() == 0)
            throw Error(QStringLiteral("Η απάντηση του myDATA δεν έχει στοιχείο response."));
    } catch (const Error& e) {
        // Nothing of it is stored, and the document counts as not confirmed.
        storeNotConfirmed(row, e.message());
        return;
    }
    ProcessResponse(row, *response, QString::fromUtf8(reply.body));
}

void TMyDataSubmitDM::SetTransmissionFailure(const TMyDataListingRow& row) { writeTransmissionFailure(row, {}); }

bool TMyDataSubmitDM::claimMarkingTransmissionFailure(const TMyDataListingRow& row)
{
    return m_claims->writeClaiming(row.MyData_DHID, [&](const TDocumentClaims::Fold& claim) {
        return writeTransmissionFailure(row, claim);
    });
}

int TMyDataSubmitDM::writeTransmissionFailure(const TMyDataListingRow& row, const TDocumentClaims::Fold& claim)
{
    // Never on a document another run has confirmed meanwhile.
    const QDateTime now = Clock::current().now();
    return writeHeader(row,
                       QStringLiteral("MyData_DHtransmissionFailure = 3, MyData_DHtransFailureDate = ?, MyData_DHUpdDate = ?"),
                       {now, now}, QStringLiteral("COALESCE(MyData_DHMark, '') = ''"), claim);
}

} // namespace qv
