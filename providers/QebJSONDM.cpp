/*
 * Sends documents to provider 1 as JSON, cancels them, and asks for the outcome of earlier
 * requests. A run passes each wanted row to sendDocument or cancelDocument, which reads it afresh,
 * builds and archives the body, posts it, and stores the answer through m_store by the member its
 * response holds. A send records its attempt before the post; the stored answer closes it, and an
 * attempt still open makes the next send mark a transmission failure first. An exception that
 * leaves a document's work ends the run, while returning true lets it go on.
 */
#include "providers/QebJSONDM.h"

#include "providers/OrvelikInvoiceBuilder.h"
#include "shell/app/MyDataRec.h"
#include "shell/core/TextRoutines.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ServiceEndpoints.h"

#include <algorithm>

namespace qv {

namespace {

using R = ProviderReplyReader;

const TProviderReplyFiles ParoxosSendFiles{QStringLiteral("Paroxos_Response_"), QStringLiteral("Paroxos_Response_error_")};
const TProviderReplyFiles ParoxosStatusFiles{QStringLiteral("Paroxos_GetResponse_"), QStringLiteral("Paroxos_GetResponse_error_")};
const TProviderReplyFiles ParoxosCancelFiles{QStringLiteral("Paroxos_Cancel_Response_"), QStringLiteral("Paroxos_Cancel_Resp_error_")};

TProviderStatuses sendStatuses()
{
    // Only a send counts 520, 522 and 524 as server failures besides the shared 5xx list; status
    // and cancellation calls use otherStatuses.
    QList<int> server = TProviderStatuses::server5xx();
    server << 520 << 522 << 524;
    return {TQebJSONDM::Status401, server};
}

TProviderStatuses otherStatuses() { return {TQebJSONDM::Status401, TProviderStatuses::server5xx()}; }

// A row without a state compares unequal to both numbers and is not sendable.
bool sendable(const std::optional<int>& state) { return state == 1 || state == 2; }

void show(const QString& text) { UserPrompt::current().error(text); }

} // namespace

// The range includes both ends: 701 and 704 are failure codes, 700 and 705 are not.
bool IsParoxosFailureCode(qint64 code) { return code == 501 || (code >= 701 && code <= 704); }

// The timeout is read once here and then limits every post of this module.
TQebJSONDM::TQebJSONDM(Database& db, QObject* parent)
    : TProviderModule(db, parent), m_store(db), m_httpTimeoutMs(ProviderReplyTimeoutMs())
{
}

TQebJSONDM::~TQebJSONDM() = default;

// Takes effect from the next post, which reads the address and login from these fields each time.
void TQebJSONDM::setProviderSettings(const TMyDataRec& rec)
{
    FParoxosSrvUrl = rec.ParoxosServerUrl;
    FParoxosSrvPort = rec.ParoxosServerPort;
    FParoxosLoginName = rec.ParoxosLoginName;
    FParoxosLoginPass = rec.ParoxosLoginPass;
}

// ---- the runs ------------------------------------------------------------------------------

void TQebJSONDM::aSendTo_Paroxos()
{
    runOver([](const TProviderDocumentRow& row) { return sendable(row.sInfo); },
            [this](const TProviderDocumentRow& row) { return sendDocument(row); });
}

void TQebJSONDM::aCancelTo_Paroxos()
{
    runOver([](const TProviderDocumentRow& row) { return row.sInfo == 3; },
            [this](const TProviderDocumentRow& row) { return cancelDocument(row); }, QStringLiteral("ASendCancelToParoxos"));
}

bool TQebJSONDM::sendDocument(const TProviderDocumentRow& listed)
{
    // The listing may be older than the document: another run or workstation
    // may have sent it meanwhile.
    const std::optional<TProviderDocumentRow> fresh = current(listed);
    // A document that is gone or no longer sendable is skipped without a message, and the run goes
    // on.
    if (!fresh || !sendable(fresh->sInfo))
        return true;
    const TProviderDocumentRow& row = *fresh;

    // A post whose answer was never stored may have reached the provider: the
    // document goes again marked as sent without connection.
    if (m_store.hasUnconfirmedAttempt(row))
        m_store.markTransmissionFailure(row);

    // The builder works from the database, where a failure mark set above is already committed.
    QByteArray body;
    try {
        body = TOrvelikInvoiceBuilder(m_db).BuildInvoiceJson(row);
    } catch (const std::exception& e) {
        // Nothing is posted: the document stays to be sent once it is mended.
        showFailure(e);
        return true;
    }
    WriteProviderArchive(QStringLiteral("InvoicesDoc_"), row.InvCode, body);
    // Recorded only once the body exists, so a document that could not be built is not left with
    // an open attempt; and before the post, so that a lost answer leaves a trace.
    m_store.recordAttempt(row);

    HttpResponse reply;
    try {
        reply = post(row.IsSimInvoice ? QStringLiteral("/sendSimInvoice") : QStringLiteral("/sendInvoice"), body);
    } catch (const HttpTransportError& e) {
        // No answer: marked as sent without connection; when the request may
        // have arrived, the listing says it was not confirmed.
        m_store.markTransmissionFailure(row, e.requestMayHaveArrived() ? ProviderNotConfirmed + e.message() : QString());
        // Ends the run, as the failure has been stored on this document and runOver is to show it.
        throw;
    }
    // The callback lets the mapping of the reply mark the failure on this row; the status and
    // cancellation calls pass none.
    const QByteArray text = MapProviderReply(reply, row.InvCode, ParoxosSendFiles, sendStatuses(),
                                             [&] { m_store.markTransmissionFailure(row); });
    processSendReply(row, text);
    return true;
}

// Looks for errors, then paroxosError, then responses, and acts on the first one present. A
// response with none of them stores nothing, so the attempt stays open and the next send marks the
// failure first.
void TQebJSONDM::processSendReply(const TProviderDocumentRow& row, const QByteArray& text)
{
    const Json reply = R::parseObject(text);
    const Json& response = R::response(reply);
    if (response.contains("errors")) {
        m_store.storeErrors(row, MyDataErrors + R::storedText(R::array(response, "errors")));
        show(QString::fromUtf8(text));
    } else if (response.contains("paroxosError")) {
        const Json& error = R::object(response, "paroxosError");
        const qint64 code = R::integer(error, "code");
        if (code == ParoxosAlreadyHeld) {
            // The provider holds the document already: its outcome is asked for by its UID.
            ProcessInvoiceRequestInfo(row, R::text(error, "details").mid(4), QString());
            // The UID is what follows the first four characters of the details: "abcd1234" gives
            // "1234". The request below stores the outcome itself, so nothing is stored here.
            return;
        }
        const QString description = R::text(error, "description");
        // Code 702, for example, sets failure mark 2 on both rows and keeps the request
        // identifier; code 700 stores only the error text on the header.
        if (IsParoxosFailureCode(code))
            m_store.storeErrors(row, ProviderErrors + R::storedText(error),
                                {TProviderRequestColumns::paroxosSend(), R::text(reply, "userRequestID")},
                                TProviderReplyStore::ProviderFailure::OnBoth);
        else
            m_store.storeErrors(row, ProviderErrors + R::storedText(error));
        show(description);
    } else if (response.contains("responses")) {
        const Json& responses = R::array(response, "responses");
        // Checked before front(), which must not be called on an empty array. The exception ends
        // the run with the attempt still open.
        if (responses.empty())
            throw Error(EmptyResponses);
        const Json& first = responses.front();
        m_store.storeTransmitted(row,
                                 {R::text(first, "invoiceUid"), QString::number(R::integer(first, "invoiceMark")),
                                  R::text(first, "authenticationCode"), R::text(first, "invoiceUrl"), R::wholeReply(reply)},
                                 {TProviderRequestColumns::paroxosSend(), R::text(reply, "userRequestID")});
    }
}

// Asks by UID (from a send) or by request identifier (for the current row); the empty one is left
// out of the body. Failures are caught inside, so a caller learns of them only through the message
// shown and the rows left unchanged.
void TQebJSONDM::ProcessInvoiceRequestInfo(const TProviderDocumentRow& row, const QString& uid,
                                           const QString& userRequestId)
{
    try {
        Json body = Json::object();
        if (!userRequestId.isEmpty())
            body["userRequestId"] = userRequestId.toStdString();
        if (!uid.isEmpty())
            body["uid"] = uid.toStdString();
        const QByteArray text =
            MapProviderReply(post(QStringLiteral("/invoiceRequestInfo"), JsonTextOf(body)), row.InvCode, ParoxosStatusFiles,
                             otherStatuses());
        const Json reply = R::parseObject(text);
        const Json& response = R::response(reply);
        if (response.contains("errors")) {
            const Json& errors = R::array(response, "errors");
            // Unlike in a send reply, an empty error list is itself a failure here: it is shown by
            // the catch below and nothing is stored.
            if (errors.empty())
                throw Error(NoMyDataErrorsListed);
            m_store.storeErrors(row, MyDataErrors + R::storedText(errors));
            show(QString::fromUtf8(text));
        } else if (response.contains("paroxosError")) {
            m_store.storeErrors(row, ProviderErrors + R::storedText(response.at("paroxosError")));
        } else if (response.contains("records")) {
            const Json& records = R::array(response, "records");
            if (records.empty())
                throw Error(NoRecordsListed);
            const Json& first = records.front();
            // No identifier is passed, so the one already on both rows stays. The outcome also
            // closes an attempt left open by a send.
            m_store.storeTransmitted(row,
                                     {R::text(first, "invoiceUid"), QString::number(R::integer(first, "invoiceMark")),
                                      R::text(first, "authenticationCode"), R::text(first, "invoiceUrl"),
                                      R::wholeReply(reply)},
                                     {});
        }
    } catch (const std::exception& e) {
        // Ends this request only; a send run goes on with its next document.
        showFailure(e);
    }
}

// Records no attempt and catches nothing: a transport failure leaves the rows as they were and
// ends the run, which logs it under the label given in aCancelTo_Paroxos.
bool TQebJSONDM::cancelDocument(const TProviderDocumentRow& listed)
{
    const std::optional<TProviderDocumentRow> fresh = current(listed);
    if (!fresh || fresh->sInfo != 3)
        return true;
    const TProviderDocumentRow& row = *fresh;
    // Raises BadMark for text that is not a number, before anything is archived or posted.
    const qint64 mark = MarkNumber(row.MyData_invoiceMark);
    // Takes the tax number of one company row, the first in order of COMPANY.
    const QString afm =
        m_db.scalar(QStringLiteral("SELECT AFM FROM COMPANY ORDER BY COMPANY") + m_db.dialect().limit(1)).toString();
    const QByteArray body = JsonTextOf(Json{{"mark", mark}, {"entityVatNumber", afm.toStdString()}}, JsonLayout::indented4());
    WriteProviderArchive(QStringLiteral("Paroxos_Cancelation_"), row.InvCode, body);

    const QByteArray text =
        MapProviderReply(post(QStringLiteral("/cancelDeliveryNote"), body), row.InvCode, ParoxosCancelFiles, otherStatuses());
    const Json reply = R::parseObject(text);
    const Json& response = R::response(reply);
    if (response.contains("errors")) {
        m_store.storeCancelErrors(row, CancelMyDataErrors + R::storedText(R::array(response, "errors")));
        show(QString::fromUtf8(text));
    } else if (response.contains("paroxosError")) {
        const Json& error = R::object(response, "paroxosError");
        const qint64 code = R::integer(error, "code");
        // Nothing is stored or shown for this code; the run moves on to the next document.
        if (code == ParoxosAlreadyHeld)
            return true;
        const QString description = R::text(error, "description");
        // For a cancellation the failure codes decide only whether the request identifier is kept
        // with the errors; no failure mark is set.
        if (IsParoxosFailureCode(code))
            m_store.storeCancelErrors(row, CancelProviderErrors + R::storedText(error),
                                      {TProviderRequestColumns::paroxosCancel(), R::text(reply, "userRequestID")});
        else
            m_store.storeCancelErrors(row, CancelProviderErrors + R::storedText(error));
        show(description);
    } else if (response.contains("mark")) {
        m_store.storeCancelled(row, QString::number(R::integer(response, "mark")),
                               {TProviderRequestColumns::paroxosCancel(), R::text(reply, "userRequestID")});
    }
    return true;
}

// ---- the current document -------------------------------------------------------------------

void TQebJSONDM::aGetRespFrom_Paroxos()
{
    if (currentRow() < 0)
        return;
    // A copy, so the row stays valid even if the listing's vector is refilled while the request
    // runs.
    const TProviderDocumentRow row = rows()[size_t(currentRow())];
    ProcessInvoiceRequestInfo(row, QString(), GuidToBareLower(row.Paroxos_userRequestID));
    try {
        // Reads the listing again to show the stored outcome. It has its own catch because this
        // action does not go through runOver.
        Open();
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

// Builds and archives the current document's JSON without posting it; no attempt is recorded and
// the document's send state is left alone.
void TQebJSONDM::aSubmitData()
{
    if (!IsOpen() || currentRow() < 0)
        throw Error(NotSelected);
    const std::optional<TProviderDocumentRow> fresh = current(rows()[size_t(currentRow())]);
    if (!fresh || !sendable(fresh->sInfo)) {
        // Raises the same event a run uses when the listing has no row for it.
        fire();
        return;
    }
    try {
        const QByteArray body = TOrvelikInvoiceBuilder(m_db).BuildInvoiceJson(*fresh);
        WriteProviderArchive(QStringLiteral("InvoicesDoc_"), fresh->InvCode, body, false);
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

// ---- the exchange -----------------------------------------------------------------------------

QString TQebJSONDM::baseUrl()
{
    // The address as configured, without one trailing "/"; cSr.dat [Endpoints]
    // Provider1 may redirect it.
    FParoxosSrvUrl = RemoveTrailingChar(FParoxosSrvUrl, QLatin1Char('/'));
    // Trimmed again because a redirected address may end in "/" too, and every path begins with
    // one: "host/api/" and "/sendInvoice" give "host/api/sendInvoice".
    return RemoveTrailingChar(ServiceEndpoints::require(ServiceKey::Provider1, FParoxosSrvUrl), QLatin1Char('/'));
}

HttpResponse TQebJSONDM::post(const QString& path, const QByteArray& body)
{
    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = baseUrl() + path;
    request.body = body;
    request.headers.set("Content-Type", "application/json");
    request.basicAuth = HttpBasicAuth{FParoxosLoginName, FParoxosLoginPass};
    // Refused over plain http:// to another computer unless cSr.dat
    // [PlainHttp] Provider1=1 allows it.
    request.service = ServiceKey::Provider1;
    request.carriesCredential = true;
    request.maxReplyBytes = MaxDocumentReplyBytes;
    request.totalTimeoutMs = m_httpTimeoutMs;
    // Connecting may not take longer than the whole call: with a 30000 ms connect setting and a
    // 20000 ms total, 20000 is used.
    request.connectTimeoutMs = std::min(client.settings().connectTimeoutMs, m_httpTimeoutMs);
    HttpResponse reply;
    // The call works on local variables by reference, so it has to be finished when RunOutsideCall
    // returns. The runner, if set, lets the windows paint meanwhile.
    RunOutsideCall(m_runOutside, [&] { reply = SendToProvider(client, request); });
    return reply;
}

} // namespace qv
