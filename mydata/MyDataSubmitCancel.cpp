#include "mydata/MyDataSubmitDM.h"

#include "mydata/MyDataSubmitParts.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/SafeFileName.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"
#include "shell/net/HttpClient.h"

#include <QUrl>
#include <cstring>
#include <optional>

namespace qv {

// ---- cancellation run --------------------------------------------------------------------

void TMyDataSubmitDM::aCancel_myDATA()
{
    startRun();
    if (m_rows.empty())
        return;

    std::vector<TMyDataListingRow> pending;
    for (const TMyDataListingRow& row : m_rows)
        if (row.sInfo == 3)
            pending.push_back(row);
    // Each attempt is committed before its post, and the settings file names
    // where the posts go: neither may fail half way through the run.
    if (!pending.empty()) {
        try {
            requireRunCanPost();
        } catch (...) {
            ReportUnhandledException(std::current_exception());
            return;
        }
    }
    // Each cancellation fails alone: its failure is shown and the next one
    // goes. A wait for the database that the user stopped, or that ran out, ends the run.
    m_archive = std::make_unique<SubmissionArchiveRun>();
    m_claims = std::make_unique<TDocumentClaims>(m_db, m_httpTimeoutMs);
    std::optional<LockWaitRun> writes(std::in_place, m_db);
    for (const TMyDataListingRow& row : pending) {
        try {
            if (!FmyDataSubKey.isOpen())
                FmyDataSubKey.open(m_storedSubKey);
            cancelDocument(row);
        } catch (const LockWaitEnded& e) {
            m_waitEnded = e.message();
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
        FInvMARK.clear();
        if (!m_waitEnded.isEmpty())
            break;
    }
    writes.reset();
    FmyDataSubKey.close();
    try {
        std::unique_ptr<SubmissionArchiveRun> run = std::move(m_archive);
        run->sync();
        showSummary(RunKind::Cancel);
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
    m_claims.reset();
}

void TMyDataSubmitDM::cancelDocument(const TMyDataListingRow& row)
{
    const TClaimsLetGo letGo(*m_claims);
    // Read afresh: cancelled meanwhile, or left to another run cancelling it now.
    const HeaderNow now = headerNow(row);
    if (!now.found || now.state != 3 || leftToAnother(now))
        return;
    FInvMARK = row.MyData_DHMark;
    log(QStringLiteral(" CancelSubmissionSTART: "), row);
    // Committed before the post, with this run's claim: a cancellation whose
    // reply is never stored may have been made, and the answer to the next
    // post names its MARK. Written only while the cancellation is still to send.
    const bool claimed = m_claims->writeClaiming(row.MyData_DHID, [&](const TDocumentClaims::Fold& claim) {
        return writeHeader(row, QStringLiteral("MyData_DHCancelAttemptDate = ?"), {Clock::current().now()},
                           QStringLiteral("MyData_DHIsCancel = 1 AND RTRIM(COALESCE(MyData_DHMark, '')) <> '' "
                                          "AND RTRIM(COALESCE(MyData_DHCanceledMark, '')) = ''"),
                           claim);
    });
    if (!claimed)
        return;

    // A post that got no reply, or a status in place of the reply, is this
    // cancellation's failure: one box (the run's), and the next one goes.
    const HttpResponse reply =
        post(serviceUrl(QStringLiteral("CancelInvoice?mark=")) + QString::fromLatin1(QUrl::toPercentEncoding(FInvMARK)),
             QByteArray());
    if (reply.status != 200)
        throw Error(statusFailure(reply, RunKind::Cancel));

    FRespFileName = QStringLiteral("Response_") + SafeFileName(row.MyData_DHinvCode) + QStringLiteral("_cancel.xml");
    mydata::TXMLDocument replyDoc;
    try {
        replyDoc.loadXml(reply.body, QStringLiteral("Η απάντηση του myDATA"));
    } catch (...) {
        FRespFileName = archive(FRespFileName, reply.body, ArchiveRenumber::Numbered);
        throw;
    }
    // The archive copy says which MARK was cancelled and when it was sent.
    pugi::xml_node root = replyDoc.root();
    for (pugi::xml_node response = root.first_child(); response; response = response.next_sibling()) {
        if (response.type() != pugi::node_element || std::strcmp(mydata::LocalName(response.name()), "response") != 0)
            continue;
        const QByteArray name = response.name();
        const QByteArray prefix = name.contains(':') ? name.left(name.indexOf(':') + 1) : QByteArray();
        response.prepend_child(QByteArray(prefix + "cancelSendDate").constData())
            .text()
            .set(FormatIsoTimestamp(Clock::current().now()).toUtf8().constData());
        response.prepend_child(QByteArray(prefix + "invoiceMark").constData()).text().set(FInvMARK.toUtf8().constData());
        break;
    }
    // Its root written out as it is held, not re-indented (see processSendReply).
    FRespFileName = archive(FRespFileName,
                            submit::ArchiveDeclaration + mydata::TXMLNode(root, mydata::NodeLayout{}).xml(),
                            ArchiveRenumber::Numbered);
    const mydata::TXMLResponseDoc response = mydata::GetResponseDoc(replyDoc);
    ProcessCancelResponse(row, response, FInvMARK);
}

// ---- the cancellation's reply ---------------------------------------------------------------

void TMyDataSubmitDM::ProcessCancelResponse(const TMyDataListingRow& row, const mydata::TXMLResponseDoc& response,
                                            const QString& AMark)
{
    log(QStringLiteral(" ProcessCancelResponse: "), row);
    const mydata::TXMLResponseType first = response.item(0);
    if (first.isSuccess()) {
        storeCancellation(row, QString::number(first.cancellationMark()), AMark);
    } else if (const auto made = mydata::AlreadyCancelled(first, AMark)) {
        // Cancelled by an earlier post whose reply was never stored: the
        // service names the cancellation's MARK.
        storeCancellation(row, QString::number(*made), AMark);
    } else {
        // Answered: no cancellation of this post is pending any more.
        const TDocumentClaims::Fold& release = releasing();
        RunWhenUnlocked(m_db, [&] {
            m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHresponseErrors = ?, MyData_DHUpdDate = ?, "
                                     "MyData_DHCancelAttemptDate = NULL%1 "
                                     "WHERE MyData_DHID = ? AND MyData_DHInvID = ? AND MyData_DHMark = ?")
                          .arg(release.moreSet()),
                      QVariantList{submit::cutToColumn(submit::errorsText(first, false)), Clock::current().now()}
                          + release.setValues + QVariantList{row.MyData_DHID, row.MyData_DHInvID, AMark});
        });
        released(row);
        ++FFailedDocs;
    }
    log(QStringLiteral(" CancelSubmissionEND: "), row);
}

void TMyDataSubmitDM::storeCancellation(const TMyDataListingRow& row, const QString& cancellationMark,
                                        const QString& AMark)
{
    const TDocumentClaims::Fold& release = releasing();
    RunWhenUnlocked(m_db, [&] {
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHCanceledMark = ?, MyData_DHresponseErrors = NULL, "
                                 "MyData_DHUpdDate = ?, MyData_DHCancelAttemptDate = NULL%1 WHERE MyData_DHID = ? "
                                 "AND MyData_DHInvID = ? AND MyData_DHMark = ? AND MyData_DHIsCancel = 1")
                      .arg(release.moreSet()),
                  QVariantList{cancellationMark, Clock::current().now()} + release.setValues
                      + QVariantList{row.MyData_DHID, row.MyData_DHInvID, AMark});
        m_db.exec(QStringLiteral("UPDATE INVOICES SET MyData_cancelledByMark = ? "
                                 "WHERE InvID = ? AND MyData_invoiceMark = ? AND IsCancel = 1"),
                  {cancellationMark, row.MyData_DHInvID, AMark});
        tx.commit();
    });
    released(row);
    ++FSubmittedDocs;
}

} // namespace qv
