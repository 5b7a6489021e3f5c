#include "mydata/MyDataSubmitDM.h"

#include "mydata/MyDataListingRow.h"
#include "mydata/MyDataSubmitParts.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/LogCategories.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ServiceEndpoints.h"

#include <algorithm>

namespace qv {

namespace submit {

QString statusText(const HttpResponse& reply)
{
    return (QString::number(reply.status) + QLatin1Char(' ') + reply.reason).trimmed();
}

} // namespace submit

// ---- creation ------------------------------------------------------------------------

TMyDataSubmitDM::TMyDataSubmitDM(Database& db, InvoiceBuilder builder, QObject* parent)
    : QObject(parent), m_db(db), m_builder(std::move(builder)),
      m_indexName(submit::DefaultListingIndex)
{
    FItemSqlQry = MyDataListingSql(m_db.dialect());
    m_headerNowSql = QStringLiteral("SELECT fnCheckmyDataInfo(h.MyData_DHID) AS sInfo, h.MyData_DHSendAttemptDate, %1 "
                                    "FROM MyData_DocHeader h WHERE h.MyData_DHID = ?")
                         .arg(TDocumentClaims::claimColumns(m_db, QStringLiteral("h")));
    readCompany();
}

TMyDataSubmitDM::~TMyDataSubmitDM() = default;

void TMyDataSubmitDM::readCompany()
{
    const DbRow r = FirstRow(m_db.exec(QStringLiteral("SELECT AFM, MyData_AADE_UserId, MyData_SubscriptionKey, "
                                                      "MyData_StartDate, MyData_IsProdUrl FROM COMPANY ORDER BY COMPANY")
                                       + m_db.dialect().limit(1)));
    if (!r.found())
        return;
    FCompanyVatNum = r.text("AFM");
    FmyDataUserId = r.text("MyData_AADE_UserId");
    // Kept sealed; opened only for the length of a run.
    m_storedSubKey = r.value("MyData_SubscriptionKey");
    FMyData_StartDate = r.dateTime("MyData_StartDate");
    FIsProdUrl = r.integer("MyData_IsProdUrl") != 0;
}

// ---- the start of a run -----------------------------------------------------------------

void TMyDataSubmitDM::startRun()
{
    // The company's myDATA settings as they stand now: another workstation
    // may have changed the user, the key or the environment since the module
    // was made (a window's lives as long as the window).
    readCompany();
    if (!m_open)
        Open();
    FSubmittedDocs = 0;
    FFailedDocs = 0;
    m_waitEnded.clear();
    m_refusedBeforeSend.clear();
    FRespFileName.clear();
}

void TMyDataSubmitDM::requireRunCanPost() const
{
    // What is recorded before each post must be durable at once, not undone
    // with a caller's transaction.
    if (Transaction::active(m_db))
        throw Error(InsideTransaction);
    // The service's address and the CA to trust come from cSr.dat: with a
    // file that cannot be read nothing is recorded and nothing goes out.
    IniFile(SettingsFile::Connection).requireReadable();
}

// ---- end of a run -------------------------------------------------------------------------------

void TMyDataSubmitDM::showSummary(RunKind kind)
{
    Refresh();
    if (!FAutoSubmit)
        BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
    const bool send = kind == RunKind::Send;
    QStringList sentences;
    if (FSubmittedDocs > 0)
        sentences << QStringLiteral("Διαβιβάστηκαν ") + QString::number(FSubmittedDocs)
                         + (send ? QStringLiteral(" συνόψεις παραστατικών στο MyData.")
                                 : QStringLiteral(" ακυρώσεις παραστατικών στο MyData."));
    if (FFailedDocs > 0)
        sentences << QStringLiteral("Απέτυχε η διαβίβαση ") + QString::number(FFailedDocs)
                         + (send ? QStringLiteral(" συνόψεων παραστατικών στο MyData.")
                                 : QStringLiteral(" ακυρώσεων παραστατικών στο MyData."));
    if (m_claims && m_claims->takenElsewhere() > 0)
        sentences << SentElsewhere.arg(m_claims->takenElsewhere());
    if (!m_waitEnded.isEmpty())
        sentences << m_waitEnded;
    if (sentences.isEmpty())
        return;
    QString text = sentences.join(QStringLiteral("\r\n"));
    // What the check refused is said here, not only in the listing's column.
    if (!m_refusedBeforeSend.isEmpty()) {
        text += QStringLiteral("\r\n\r\n") + ErrorsHeading
                + m_refusedBeforeSend.mid(0, MaxReasonsInSummary).join(QStringLiteral("\r\n"));
        if (m_refusedBeforeSend.size() > MaxReasonsInSummary)
            text += QStringLiteral("\r\n") + MoreReasons.arg(m_refusedBeforeSend.size() - MaxReasonsInSummary);
    }
    UserPrompt::current().inform(text);
}

void TMyDataSubmitDM::endAfterFailure(const std::exception_ptr& error, int leftToOthers)
{
    // What was stored before the failure shows at once: a listing that still
    // offered an accepted document would send it again on the next click.
    try {
        Refresh();
        if (!FAutoSubmit)
            BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
    } catch (...) {
        // The failure itself is what the user must see.
    }
    // The documents left to another run before the failure are still its to send.
    ReportUnhandledException(error, leftToOthers > 0 ? SentElsewhere.arg(leftToOthers) : QString());
}

// ---- helpers ---------------------------------------------------------------------------------------

QString TMyDataSubmitDM::statusFailure(const HttpResponse& reply, RunKind kind)
{
    QString text = OtherStatus;
    if (reply.status == 400 && kind == RunKind::Send)
        text = Status400; // the cancellation's 400 is no word on sending the documents by hand
    else if (reply.status == 401)
        text = Status401;
    else if (reply.status == 429)
        text = Status429;
    else if (reply.status >= 500 && reply.status <= 505)
        text = Status5xx;
    // The status on a line of its own: some texts end with their line break.
    if (!text.endsWith(QLatin1String("\r\n")))
        text += QStringLiteral("\r\n");
    return text + submit::statusText(reply);
}

QString TMyDataSubmitDM::serviceUrl(const QString& call) const
{
    QString base = ServiceEndpoints::require(FIsProdUrl ? ServiceKey::MyDataProduction : ServiceKey::MyDataTest);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + call;
}

HttpResponse TMyDataSubmitDM::post(const QString& url, const QByteArray& body) const
{
    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.headers.set("aade-user-id", FmyDataUserId.toUtf8());
    request.headers.set("Ocp-Apim-Subscription-Key", FmyDataSubKey.text().toUtf8());
    request.service = FIsProdUrl ? ServiceKey::MyDataProduction : ServiceKey::MyDataTest;
    request.carriesCredential = true;
    request.maxReplyBytes = MaxReplyBytes;
    request.headers.set("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.headers.set("User-Agent", "Mozilla/4.0 (compatible; Windows)");
    if (!body.isEmpty())
        request.headers.set("Content-Type", "application/xml; charset=utf-8");
    request.totalTimeoutMs = m_httpTimeoutMs;
    request.connectTimeoutMs = std::min(client.settings().connectTimeoutMs, m_httpTimeoutMs);
    HttpResponse reply;
    RunOutsideCall(m_runOutside, [&] { reply = client.send(request); });
    return reply;
}

void TMyDataSubmitDM::log(const QString& tag, const TMyDataListingRow& row) const
{
    const QString id = QString::number(row.MyData_DHInvID);
    WriteDailyLog(FCompanyVatNum + tag + id + QStringLiteral("(cds:") + id + QLatin1Char(')'),
                  LogCategory::MyDataSubmissions);
}

QString TMyDataSubmitDM::archive(const QString& name, const QByteArray& content, ArchiveRenumber mode)
{
    return m_archive ? m_archive->write(name, content, mode) : WriteSubmissionArchive(name, content, mode);
}

// ---- archive file names ------------------------------------------------------------------------------

QString FormatIsoTimestamp(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace qv
