#include "providers/QebJSONDMEpsilon.h"

#include "providers/EpsilonInvoiceBuilder.h"
#include "shell/app/EpsilonSession.h"
#include "shell/app/MyDataRec.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/ErrorKind.h"
#include "shell/core/LogCategories.h"
#include "shell/core/TextRoutines.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ServiceEndpoints.h"

#include <QUrl>
#include <algorithm>

namespace qv {

namespace {

using R = ProviderReplyReader;

const TProviderReplyFiles EpsilonSendFiles{QStringLiteral("Epsilon_Response_"), QStringLiteral("Epsilon_Response_error_")};
const TProviderReplyFiles EpsilonStatusFiles{QStringLiteral("Epsilon_GetResponse_"), QStringLiteral("Epsilon_GetResponse_error_")};
const TProviderReplyFiles EpsilonCancelFiles{QStringLiteral("Epsilon_Cancel_Response_"),
                                      QStringLiteral("Epsilon_Cancel_Resp_error_")};

TProviderStatuses statuses() { return {TQebJSONDMEpsilon::Status401, TProviderStatuses::server5xx()}; }

void showError(const QString& text) { UserPrompt::current().error(text); }

// The error text of a send or status reply; a cancellation's has no severity line.
QString errorText(const Json& reply, bool withSeverity)
{
    QString text = QStringLiteral("errorCode: ") + R::text(reply, "errorCode") + QStringLiteral("\r\nerrorCategory: ")
                   + R::text(reply, "errorCategory");
    if (withSeverity)
        text += QStringLiteral("\r\nerrorSeverity: ") + R::text(reply, "errorSeverity");
    return text + QStringLiteral("\r\nerrorMessage: ") + R::text(reply, "errorMessage");
}

bool hasErrorParts(const Json& reply)
{
    return !R::text(reply, "errorCategory").isEmpty() && !R::text(reply, "errorMessage").isEmpty()
           && !R::text(reply, "errorCode").isEmpty();
}

// The text of any JSON value, as a MARK or a code may come as number or string.
QString valueText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

TProviderRequestId processOf(const QString& processId)
{
    return {TProviderRequestColumns::epsilonProcess(), processId};
}

} // namespace

TQebJSONDMEpsilon::TQebJSONDMEpsilon(Database& db, EpsilonSession* session, QObject* parent)
    : TProviderModule(db, parent), m_session(session), m_store(db), m_httpTimeoutMs(ProviderReplyTimeoutMs())
{
}

TQebJSONDMEpsilon::~TQebJSONDMEpsilon() = default;

void TQebJSONDMEpsilon::setProviderSettings(const TMyDataRec& rec) { FParoxosSrvPort = rec.ParoxosServerPort; }

void TQebJSONDMEpsilon::requireSession()
{
    if (!m_session)
        throw EpsilonNoSession(NoSession);
    if (!m_session->IsSessionValid())
        throw EpsilonNoSession(NoSession + m_session->LoginMessage());
}

// ---- the runs ------------------------------------------------------------------------------

void TQebJSONDMEpsilon::aSendTo_Paroxos()
{
    const bool resend = FResendRejected;
    runOver([resend](const TProviderDocumentRow& row) { return resend ? row.sInfo == 0 : row.sInfo == 1 || row.sInfo == 2; },
            [this](const TProviderDocumentRow& row) { return sendDocument(row); }, QStringLiteral("ASendToParoxos"));
}

void TQebJSONDMEpsilon::aCancelTo_Paroxos()
{
    runOver([](const TProviderDocumentRow& row) { return row.sInfo == 3; },
            [this](const TProviderDocumentRow& row) { return cancelDocument(row); }, QStringLiteral("ASendCancelToEpsilon"),
            [this] { logListingStatement(); });
}

bool TQebJSONDMEpsilon::sendDocument(const TProviderDocumentRow& listed)
{
    // The listing may be older than the document: another run or workstation
    // may have sent it meanwhile.
    const std::optional<TProviderDocumentRow> fresh = current(listed);
    const bool wanted = fresh && (FResendRejected ? fresh->sInfo == 0 : fresh->sInfo == 1 || fresh->sInfo == 2);
    if (!wanted)
        return true;
    const TProviderDocumentRow& row = *fresh;
    requireSession();

    // A document the provider took and whose outcome never came is asked
    // for, not sent again.
    const QString pending = row.row.text("EpsilonProcessId");
    const bool unconfirmed = m_store.hasUnconfirmedAttempt(row);
    if (!FResendRejected && unconfirmed && !pending.isEmpty()) {
        GetProcessed(row, pending);
        return true;
    }
    // A post whose answer was never stored may have reached the provider: the
    // document goes again marked as sent without connection.
    if (unconfirmed)
        m_store.markTransmissionFailure(row);

    QByteArray body;
    try {
        body = TEpsilonInvoiceBuilder(m_db).BuildInvoiceJson(row);
    } catch (const std::exception& e) {
        // Nothing is posted: the document stays to be sent once it is mended.
        WriteDailyLog(QStringLiteral("GetJsonBodyStr: ") + ErrorWithKind(e), LogCategory::General);
        showFailure(e);
        return true;
    }
    WriteProviderArchive(QStringLiteral("InvoicesDoc_"), row.InvCode, body);
    // The earlier process of this document ended (refused): this post starts
    // a new one, and no status request may follow the old id.
    if (!FResendRejected && !pending.isEmpty())
        rememberProcess(row, QString());
    m_store.recordAttempt(row);

    HttpResponse reply;
    try {
        reply = post(QStringLiteral("/api/send"), body, true, false);
    } catch (const HttpTransportError& e) {
        // No answer: marked as sent without connection; when the request may
        // have arrived, the listing says it was not confirmed.
        m_store.markTransmissionFailure(row, e.requestMayHaveArrived() ? ProviderNotConfirmed + e.message() : QString());
        WriteDailyLog(QStringLiteral("ParoxosSendInvoice: ") + ErrorWithKind(e), LogCategory::General);
        throw;
    }
    const QByteArray text =
        MapProviderReply(reply, row.InvCode, EpsilonSendFiles, statuses(), [&] { m_store.markTransmissionFailure(row); });
    processSendReply(row, R::parseObject(text));
    return true;
}

void TQebJSONDMEpsilon::processSendReply(const TProviderDocumentRow& row, const Json& reply)
{
    switch (R::integer(reply, "status")) {
    case 0: {
        // The process id is kept on the document before anything else is
        // asked, so that its outcome can be fetched later whatever happens now.
        const QString processId = R::text(reply, "processId");
        rememberProcess(row, processId);
        GetProcessed(row, processId);
        return;
    }
    case 1:
        storeSigned(row, reply);
        return;
    case 2:
        if (hasErrorParts(reply) && R::text(reply, "errorCode") == AlreadyInProcess) {
            // The provider holds this document in process already: its outcome
            // is asked for by the process the reply names, else by the
            // document's external system id, never by another document's id.
            const QString named = reply.contains("processId") ? R::text(reply, "processId") : QString();
            GetProcessed(row, named == ZeroProcessId ? QString() : named);
            showError(R::text(reply, "errorMessage"));
            return;
        }
        storeRefusal(row, reply, reply.contains("processId") ? R::text(reply, "processId") : ZeroProcessId);
        return;
    default:
        return;
    }
}

void TQebJSONDMEpsilon::storeSigned(const TProviderDocumentRow& row, const Json& reply)
{
    if (!reply.contains("signing"))
        return;
    const Json& signing = R::object(reply, "signing");
    m_store.storeTransmitted(row,
                             {R::text(signing, "uid"), QString::number(R::integer(signing, "mark")),
                              R::text(signing, "authenticationCode"), R::text(signing, "qrCode"), R::wholeReply(reply)},
                             processOf(R::text(reply, "processId")));
}

void TQebJSONDMEpsilon::storeRefusal(const TProviderDocumentRow& row, const Json& reply, const QString& processId)
{
    if (hasErrorParts(reply))
        m_store.storeErrors(row, errorText(reply, true), processOf(processId),
                            R::text(reply, "errorCode") == ProviderFailureCode
                                ? TProviderReplyStore::ProviderFailure::OnHeader
                                : TProviderReplyStore::ProviderFailure::None);
    showError(R::text(reply, "errorMessage"));
}

void TQebJSONDMEpsilon::rememberProcess(const TProviderDocumentRow& row, const QString& processId)
{
    m_db.exec(QStringLiteral("UPDATE INVOICES SET EpsilonProcessId = ? WHERE InvID = ?"),
              {processId.isEmpty() ? QVariant() : QVariant(processId), row.MyData_DHInvID});
}

// ---- polling ---------------------------------------------------------------------------------

bool TQebJSONDMEpsilon::GetProcessed(const TProviderDocumentRow& row, const QString& processId)
{
    // Each document is asked for by its own process id: nothing of an earlier
    // document's process carries over.
    const QString wanted = GuidToBareLower(processId);
    const QDateTime started = Clock::current().now();
    int counted = 0;
    int all = 0;
    int offline = 0;
    // No outcome: the document keeps its process id and its open attempt, and says so.
    const auto unconfirmed = [&] {
        if (!processId.isEmpty())
            m_store.storeUnconfirmed(row, NotConfirmed.arg(wanted), processOf(processId));
    };
    try {
        while (counted < m_polling.countedAttempts && all < m_polling.allAttempts
               && started.msecsTo(Clock::current().now()) < m_polling.totalMs) {
            Clock::current().pauseMs(m_polling.pauseMs, nullptr);
            ++all;
            std::exception_ptr failure;
            const std::optional<Json> reply = askStatus(row, wanted, failure);
            if (!reply) {
                // Past the failures tolerated, the last one ends the polling:
                // an unreached provider says there is no connection.
                if (++offline > OfflineTolerated)
                    std::rethrow_exception(failure);
                continue;
            }
            switch (pollStep(row, wanted, *reply)) {
            case PollStep::Final:
                return true;
            case PollStep::Counted:
                ++counted;
                break;
            case PollStep::Uncounted:
                break;
            }
        }
        unconfirmed();
    } catch (const EpsilonNoSession&) {
        // The session is gone: nothing more may be asked in this run.
        unconfirmed();
        throw;
    } catch (const std::exception& e) {
        WriteDailyLog(QStringLiteral("EpsilonGetProcessed: ") + ErrorWithKind(e), LogCategory::General);
        unconfirmed();
        showFailure(e);
    }
    return false;
}

std::optional<Json> TQebJSONDMEpsilon::askStatus(const TProviderDocumentRow& row, const QString& bareProcessId,
                                                 std::exception_ptr& failure)
{
    requireSession();
    Json body = Json::object();
    if (!bareProcessId.isEmpty())
        body["processId"] = bareProcessId.toStdString();
    if (!row.ExternalSystemId.isEmpty())
        body["externalSystemId"] = row.ExternalSystemId.toStdString();
    HttpResponse answer;
    try {
        answer = post(QStringLiteral("/api/get"), JsonTextOf(body), false, true);
    } catch (const HttpTransportError& e) {
        WriteDailyLog(QStringLiteral("ParoxosGetInvoiceResp: ") + ErrorWithKind(e), LogCategory::General);
        failure = std::current_exception();
        return std::nullopt;
    }
    const QByteArray text = MapProviderReply(answer, row.InvCode, EpsilonStatusFiles, statuses());
    try {
        return R::parseObject(text);
    } catch (const Error&) {
        throw Error(NotAnObjectGet);
    }
}

TQebJSONDMEpsilon::PollStep TQebJSONDMEpsilon::pollStep(const TProviderDocumentRow& row, const QString& bareProcessId,
                                                        const Json& reply)
{
    if (!reply.contains("processId"))
        return PollStep::Counted;
    const QString replyProcess = R::text(reply, "processId");
    if (bareProcessId.isEmpty()) {
        // Asked by the external system id: only a signed document of that id ends it.
        const bool same = reply.contains("externalSystemId") && R::text(reply, "externalSystemId") == row.ExternalSystemId;
        if (!same || R::integer(reply, "status") != 1)
            return PollStep::Uncounted;
        storeSigned(row, reply);
        return PollStep::Final;
    }
    if (replyProcess.toLower() != bareProcessId)
        return PollStep::Counted; // another process
    switch (R::integer(reply, "status")) {
    case 0:
        return PollStep::Counted;
    case 1:
        storeSigned(row, reply);
        return PollStep::Final;
    case 2:
        storeRefusal(row, reply, replyProcess);
        return PollStep::Final;
    default:
        return PollStep::Uncounted;
    }
}

void TQebJSONDMEpsilon::GetNotReceived()
{
    if (currentRow() < 0)
        return;
    const std::optional<TProviderDocumentRow> fresh = current(rows()[size_t(currentRow())]);
    if (!fresh)
        return;
    try {
        requireSession();
        GetProcessed(*fresh, fresh->row.text("EpsilonProcessId"));
        Open();
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

// ---- cancellation ----------------------------------------------------------------------------

bool TQebJSONDMEpsilon::cancelDocument(const TProviderDocumentRow& listed)
{
    const std::optional<TProviderDocumentRow> fresh = current(listed);
    if (!fresh || fresh->sInfo != 3)
        return true;
    const TProviderDocumentRow& row = *fresh;
    requireSession();
    const qint64 mark = MarkNumber(row.MyData_DHMark);
    const QByteArray body = JsonTextOf(Json{{"mark", mark}, {"externalSystemId", row.ExternalSystemId.toStdString()}},
                                       JsonLayout::indented4());
    WriteProviderArchive(QStringLiteral("Epsilon_Cancelation_"), row.InvCode, body);
    HttpResponse answer;
    try {
        answer = post(QStringLiteral("/api/Cancel"), body, true, false);
    } catch (const HttpTransportError& e) {
        WriteDailyLog(QStringLiteral("EpsilonCancelDeliveryNote: ") + ErrorWithKind(e), LogCategory::General);
        throw;
    }
    const Json reply = R::parseObject(MapProviderReply(answer, row.InvCode, EpsilonCancelFiles, statuses()));
    const qint64 status = R::integer(reply, "status");
    if (status == 1 && reply.contains("cancellationMark")) {
        m_store.storeCancelled(row, valueText(reply.at("cancellationMark")), {});
    } else if (status == 2) {
        if (hasErrorParts(reply))
            m_store.storeCancelErrors(row, errorText(reply, false));
        WriteDailyLog(QStringLiteral("Epsilon error canceling ") + row.InvCode + QStringLiteral(" - ")
                          + R::text(reply, "errorMessage"),
                      LogCategory::General);
        showError(R::text(reply, "errorMessage"));
    }
    return true;
}

// ---- the exchange -----------------------------------------------------------------------------

HttpResponse TQebJSONDMEpsilon::post(const QString& path, const QByteArray& body, bool withVersion, bool statusPort)
{
    QString base = RemoveTrailingChar(m_session->SendURL(), QLatin1Char('/'));
    if (statusPort) {
        // The status request goes to the configured port, else to the send
        // address's own, else to the scheme's.
        QUrl url(base);
        if (FParoxosSrvPort >= 0)
            url.setPort(FParoxosSrvPort);
        else if (url.port() < 0)
            url.setPort(url.scheme() == QLatin1String("https") ? 443 : 80);
        base = url.toString();
    }
    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = base + path;
    request.body = body;
    request.headers.set("Content-Type", "application/json");
    if (withVersion)
        request.headers.set("X-Version", "3.0");
    request.headers.set("Authorization", ("Bearer " + m_session->JWT()).toUtf8());
    // The token never travels over plain http:// to another computer unless
    // cSr.dat [PlainHttp] Provider2Login=1 allows the provider's addresses.
    request.service = ServiceKey::Provider2Login;
    request.carriesCredential = true;
    request.maxReplyBytes = MaxDocumentReplyBytes;
    request.totalTimeoutMs = m_httpTimeoutMs;
    request.connectTimeoutMs = std::min(client.settings().connectTimeoutMs, m_httpTimeoutMs);
    HttpResponse reply;
    RunOutsideCall(m_runOutside, [&] { reply = SendToProvider(client, request); });
    return reply;
}

} // namespace qv
