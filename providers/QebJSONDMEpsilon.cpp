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

#include <QUrl>
#include <algorithm>

namespace qv {

namespace {

using R = ProviderReplyReader;

constexpr qint64 MaxReplyBytes = 4 * 1024 * 1024;

const TProviderReplyFiles SendFiles{QStringLiteral("Epsilon_Response_"), QStringLiteral("Epsilon_Response_error_")};
const TProviderReplyFiles StatusFiles{QStringLiteral("Epsilon_GetResponse_"), QStringLiteral("Epsilon_GetResponse_error_")};
const TProviderReplyFiles CancelFiles{QStringLiteral("Epsilon_Cancel_Response_"),
                                      QStringLiteral("Epsilon_Cancel_Resp_error_")};

TProviderStatuses statuses() { return {TQebJSONDMEpsilon::Status401, TProviderStatuses::server5xx()}; }

void show(const QString& text) { UserPrompt::current().error(text); }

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

} // namespace

TQebJSONDMEpsilon::TQebJSONDMEpsilon(Database& db, EpsilonSession& session, QObject* parent)
    : TProviderModule(db, parent), m_session(session), m_store(db), m_httpTimeoutMs(ProviderReplyTimeoutMs())
{
}

TQebJSONDMEpsilon::~TQebJSONDMEpsilon() = default;

void TQebJSONDMEpsilon::setProviderSettings(const TMyDataRec& rec) { FParoxosSrvPort = rec.ParoxosServerPort; }

void TQebJSONDMEpsilon::requireSession()
{
    if (!m_session.IsSessionValid())
        throw Error(NoSession + m_session.LoginMessage());
}

// ---- the runs ------------------------------------------------------------------------------

void TQebJSONDMEpsilon::aSendTo_Paroxos()
{
    const bool resend = FResendRejected;
    runOver([resend](const TProviderDocumentRow& row) { return resend ? row.sInfo == 0 : row.sInfo == 1 || row.sInfo == 2; },
            [this](const TProviderDocumentRow& row) { return sendDocument(row); },
            [](const std::exception& e) {
                WriteDailyLog(QStringLiteral("ASendToParoxos: ") + ErrorWithKind(e), LogCategory::General);
            });
}

void TQebJSONDMEpsilon::aCancelTo_Paroxos()
{
    runOver([](const TProviderDocumentRow& row) { return row.sInfo == 3; },
            [this](const TProviderDocumentRow& row) { return cancelDocument(row); },
            [](const std::exception& e) {
                WriteDailyLog(QStringLiteral("ASendCancelToEpsilon: ") + ErrorWithKind(e), LogCategory::General);
            });
}

bool TQebJSONDMEpsilon::sendDocument(const TProviderDocumentRow& listed)
{
    const std::optional<TProviderDocumentRow> fresh = current(listed);
    const bool wanted = fresh && (FResendRejected ? fresh->sInfo == 0 : fresh->sInfo == 1 || fresh->sInfo == 2);
    if (!wanted)
        return true;
    const TProviderDocumentRow& row = *fresh;
    requireSession();

    // A document the provider took and whose outcome never came is asked
    // for, not sent again (not in resend mode, where the provider refused it).
    const QString pending = row.row.text("EpsilonProcessId");
    if (!FResendRejected && !pending.isEmpty()) {
        GetProcessed(row, pending);
        return true;
    }
    if (m_store.hasUnconfirmedAttempt(row))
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
    m_store.recordAttempt(row);

    HttpResponse reply;
    try {
        reply = post(QStringLiteral("/api/send"), body, true, false);
    } catch (const HttpTransportError& e) {
        m_store.markTransmissionFailure(row, e.requestMayHaveArrived() ? ProviderNotConfirmed + e.message() : QString());
        WriteDailyLog(QStringLiteral("ParoxosSendInvoice: ") + ErrorWithKind(e), LogCategory::General);
        throw;
    }
    const QByteArray text =
        MapProviderReply(reply, row.InvCode, SendFiles, statuses(), [&] { m_store.markTransmissionFailure(row); });
    const Json json = R::parseObject(text);
    const qint64 status = R::integer(json, "status");
    if (status == 0) {
        // The process id is kept on the document before anything else is asked,
        // so that its outcome can be fetched later whatever happens now.
        const QString processId = R::text(json, "processId");
        m_db.exec(QStringLiteral("UPDATE INVOICES SET EpsilonProcessId = ? WHERE InvID = ?"), {processId, row.MyData_DHInvID});
        GetProcessed(row, processId);
        return true;
    }
    storeOutcome(row, json);
    return true;
}

// Stores a reply of status 1 (transmitted) or 2 (refused); true for either.
bool TQebJSONDMEpsilon::storeOutcome(const TProviderDocumentRow& row, const Json& reply)
{
    const qint64 status = R::integer(reply, "status");
    if (status == 1) {
        if (reply.contains("signing")) {
            const Json& signing = R::object(reply, "signing");
            m_store.storeTransmitted(row,
                                     {R::text(signing, "uid"), QString::number(R::integer(signing, "mark")),
                                      R::text(signing, "authenticationCode"), R::text(signing, "qrCode"),
                                      R::wholeReply(reply)},
                                     {TProviderRequestColumns::epsilonProcess(), R::text(reply, "processId")});
        }
        return true;
    }
    if (status != 2)
        return false;
    const QString processId = reply.contains("processId") ? R::text(reply, "processId") : ZeroProcessId;
    if (hasErrorParts(reply))
        m_store.storeErrors(row, errorText(reply, true), {TProviderRequestColumns::epsilonProcess(), processId},
                            R::text(reply, "errorCode") == QLatin1String("00010032"));
    show(R::text(reply, "errorMessage"));
    return true;
}

bool TQebJSONDMEpsilon::GetProcessed(const TProviderDocumentRow& row, const QString& processId)
{
    // Each document is asked for by its own process id: nothing of an earlier
    // document's process carries over.
    const QString wanted = GuidToBareLower(processId);
    const QDateTime started = Clock::current().now();
    int counted = 0;
    int all = 0;
    try {
        while (counted < m_polling.countedAttempts && all < m_polling.allAttempts
               && started.msecsTo(Clock::current().now()) < m_polling.totalMs) {
            Clock::current().pauseMs(m_polling.pauseMs, nullptr);
            ++all;
            requireSession();
            Json body = Json::object();
            if (!wanted.isEmpty())
                body["processId"] = wanted.toStdString();
            if (!row.ExternalSystemId.isEmpty())
                body["externalSystemId"] = row.ExternalSystemId.toStdString();
            const QByteArray text = MapProviderReply(post(QStringLiteral("/api/get"), JsonTextOf(body), false, true),
                                                     row.InvCode, StatusFiles, statuses());
            if (text.isEmpty())
                return false;
            Json reply;
            try {
                reply = R::parseObject(text);
            } catch (const Error&) {
                throw Error(NotAnObjectGet);
            }
            const bool matches = reply.contains("processId") && R::text(reply, "processId").toLower() == wanted;
            if (matches || (wanted.isEmpty() && reply.contains("processId")
                            && reply.value("externalSystemId", std::string()) == row.ExternalSystemId.toStdString())) {
                const qint64 status = R::integer(reply, "status");
                if (status == 0) {
                    ++counted;
                    continue;
                }
                if (storeOutcome(row, reply))
                    return true;
                continue;
            }
            ++counted;
        }
        // No outcome in time: the document keeps its process id and says so.
        m_store.storeErrors(row, NotConfirmed.arg(wanted), {TProviderRequestColumns::epsilonProcess(), processId});
    } catch (const std::exception& e) {
        WriteDailyLog(QStringLiteral("EpsilonGetProcessed: ") + ErrorWithKind(e), LogCategory::General);
        showFailure(e);
    }
    return false;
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

bool TQebJSONDMEpsilon::cancelDocument(const TProviderDocumentRow& listed)
{
    const std::optional<TProviderDocumentRow> fresh = current(listed);
    if (!fresh || fresh->sInfo != 3)
        return true;
    const TProviderDocumentRow& row = *fresh;
    requireSession();
    bool numeric = false;
    const qint64 mark = row.MyData_DHMark.trimmed().toLongLong(&numeric);
    if (!numeric)
        throw Error(BadMark.arg(row.MyData_DHMark));
    const QByteArray body = JsonTextOf(Json{{"mark", mark}, {"externalSystemId", row.ExternalSystemId.toStdString()}},
                                       JsonLayout::indented4());
    WriteProviderArchive(QStringLiteral("Epsilon_Cancelation_"), row.InvCode, body);
    const QByteArray text =
        MapProviderReply(post(QStringLiteral("/api/Cancel"), body, true, false), row.InvCode, CancelFiles, statuses());
    const Json reply = R::parseObject(text);
    const qint64 status = R::integer(reply, "status");
    if (status == 1 && reply.contains("cancellationMark")) {
        m_store.storeCancelled(row, valueText(reply.at("cancellationMark")), {});
    } else if (status == 2) {
        if (hasErrorParts(reply))
            m_store.storeCancelErrors(row, errorText(reply, false));
        WriteDailyLog(QStringLiteral("Epsilon error canceling ") + row.InvCode + QStringLiteral(" - ")
                          + R::text(reply, "errorMessage"),
                      LogCategory::General);
        show(R::text(reply, "errorMessage"));
    }
    return true;
}

// ---- the exchange -----------------------------------------------------------------------------

HttpResponse TQebJSONDMEpsilon::post(const QString& path, const QByteArray& body, bool withVersion, bool statusPort)
{
    QString base = RemoveTrailingChar(m_session.SendURL(), QLatin1Char('/'));
    if (statusPort) {
        // The status request goes to the configured port, else the scheme's own.
        QUrl url(base);
        url.setPort(FParoxosSrvPort >= 0 ? FParoxosSrvPort : (url.scheme() == QLatin1String("https") ? 443 : 80));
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
    request.headers.set("Authorization", ("Bearer " + m_session.JWT()).toUtf8());
    request.carriesCredential = true;
    request.maxReplyBytes = MaxReplyBytes;
    request.totalTimeoutMs = m_httpTimeoutMs;
    request.connectTimeoutMs = std::min(client.settings().connectTimeoutMs, m_httpTimeoutMs);
    return client.send(request);
}

} // namespace qv
