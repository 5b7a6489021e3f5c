/*
 * Sends the receipt of a paid card payment to one of two e-invoicing providers and turns the reply
 * into a stored registration, a failure mark or an error for the user. RegisterPaidReceipt and
 * ResendReceipt choose the provider's send, and AfterSend then judges its result. The judgement
 * needs two values: the returned number and the outcome code left in m_state, which is the
 * exchange's own state object. A send must therefore reset that state first, while a later fetch
 * must leave it alone, because it may need the uid the send found. A receipt is numbered and
 * committed before anything goes out, so a failed send leaves a row that can be sent again.
 */
#include "payments/PosReceiptSender.h"

#include "mydata/SubmissionArchive.h"
#include "payments/TNewPOSPaymentDM.h"
#include "providers/RestClientConfiguration.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/SafeFileName.h"
#include "shell/db/Numbering.h"
#include "shell/db/Transaction.h"
#include "shell/net/HttpClient.h"

namespace qv {

namespace {

using PosReply::indented;
using PosReply::member;

// A reply's whole-number status; nothing when it has none.
std::optional<qint64> statusOf(const Json& object)
{
    // A status written as text ("0") or as a fraction (1.0) counts as missing, which callers treat
    // as an unusable reply and not as status 0.
    const Json* v = member(object, "status");
    if (!v || !v->is_number_integer())
        return std::nullopt;
    return v->get<qint64>();
}


// The statuses of provider 1's server that mean "try again later".
bool serverFailure(int status)
{
    // A listed status, such as 503, makes the receipt undelivered and so marked for a later send.
    // Any other status but 200 becomes code -4, which SendSimPmnt returns as an error.
    static const QList<int> statuses{500, 501, 503, 504, 520, 522, 524};
    return statuses.contains(status);
}

QString statusPrefix(int status) { return QStringLiteral("%1|").arg(status); }

} // namespace

// m_state is a reference into the exchange, not a copy, so what the exchange and this class write
// is seen by both; the exchange must outlive the sender.
TPOSReceiptSender::TPOSReceiptSender(Database& db, TNewPOSPaymentDM& dm, TPOSProviderExchange& exchange)
    : m_db(db), m_dm(dm), m_exchange(exchange), m_state(exchange.State())
{
}

QString TPOSReceiptSender::ArchiveName(const QString& prefix, const QString& rcptCode, const QString& extension) const
{
    // The time has whole seconds: a copy made at 14:05:09 ends in _140509 before its extension.
    // Two copies within one second get the same name here, and the renumber mode passed by Archive
    // deals with that.
    return prefix + SafeFileName(rcptCode) + QLatin1Char('_')
           + Clock::current().now().toString(QStringLiteral("HHmmss")) + extension;
}

// Reads the receipt afresh and raises if it has no signed terminal payment. It runs for fetches as
// well as sends, so it must not clear the outcome fields: RequestInfo still needs the FInvSendUid
// of the send before it.
TReceiptSources TPOSReceiptSender::Start(int aPOSPmntID)
{
    TReceiptSources s = ReadReceiptSources(m_db, m_dm, aPOSPmntID);
    // The window holds no driver now: the exchanges go under the POS
    // provider of the payment's signing.
    if (s.pos.ProviderId)
        m_state.FProviderId = *s.pos.ProviderId;
    // A request id already in the state wins; the stored one fills in when the state has none, as
    // when a receipt is sent in a later session.
    if (m_state.FUniqueRequestID.isEmpty())
        m_state.FUniqueRequestID = s.view.payment.ExternalSystemId;
    return s;
}

static void startSend(TProviderPaymentState& state)
{
    // Provider 2's success path never sets this code, so Done has to be in place beforehand or
    // AfterSend would judge the receipt by an earlier send. A uid left over would likewise make
    // RequestInfo ask for another receipt.
    state.FTransmissionFailure = ProviderOutcome::Done;
    state.FError.clear();
    state.FErrorDescription.clear();
    state.FInvSendUid.clear();
    state.FProcessId.clear();
}

void TPOSReceiptSender::NotDelivered(int aPOSPmntID, int code)
{
    // The code goes to both places: AfterSend reads the state in this run, while the mark on the
    // receipt outlasts it.
    m_state.FTransmissionFailure = code;
    m_dm.AddFailureToDB(aPOSPmntID, code);
}

int TPOSReceiptSender::StoredNothing(const QString& reply)
{
    // The provider answered with success but the data module found nothing to store. Returning an
    // error keeps AfterSend from writing a ledger row for a receipt without registration data.
    m_state.FTransmissionFailure = ProviderOutcome::ProviderError;
    m_state.FError = QStringLiteral("-1023|");
    m_state.FErrorDescription = NotRegisteredReply + reply;
    return ProviderOutcome::ProviderError;
}

// ---- provider 1 --------------------------------------------------------------------------------

int TPOSReceiptSender::SendSimPmnt(int aPOSPmntID)
{
    const TReceiptSources s = Start(aPOSPmntID);
    startSend(m_state);
    const Json document = BuildSimPmntJSON(s);
    const QByteArray body = indented(document);
    // Archived before the call, so a copy of the exact body exists even when no reply comes.
    Archive(s, QStringLiteral("sendSimPmnt_"), QStringLiteral(".json"), body);
    const std::optional<HttpResponse> reply =
        m_exchange.PostToProvider(m_exchange.ServerUrl() + QStringLiteral("/sendSimInvoice"), body,
                                  QString::fromUtf8(indented(ShortSimPmntRequest(document))), true);
    // No reply is not an error result: Done is returned and the code in the state tells AfterSend
    // that the receipt was not delivered.
    if (!reply) {
        NotDelivered(aPOSPmntID, ProviderOutcome::NotDelivered);
        return ProviderOutcome::Done;
    }
    ProcessSimPmntResponse(*reply, s);
    const int code = m_state.FTransmissionFailure;
    // The provider holds the receipt already: the caller fetches it.
    if (code == ProviderOutcome::AlreadyHeld)
        return ProviderOutcome::Done;
    // The negative codes -1 to -4 differ only in the state; the caller gets the same ProviderError
    // for each, and no failure mark is written.
    if (code < 0)
        return ProviderOutcome::ProviderError;
    if (code != ProviderOutcome::Done)
        NotDelivered(aPOSPmntID, code);
    // The reply is handed over after a delivery failure too, but a false answer matters only for
    // Done, where the registration was expected.
    const bool stored = m_dm.SaveOrvelikSignedData(reply->text(), aPOSPmntID);
    if (code == ProviderOutcome::Done && !stored)
        return StoredNothing(reply->text());
    return ProviderOutcome::Done;
}

void TPOSReceiptSender::ProcessSimPmntResponse(const HttpResponse& reply, const TReceiptSources& s)
{
    // Branches that set no other code keep -1, a refusal. The order of the tests matters:
    // "responses" wins over "paroxosError", then a plain "code", then a list of "errors".
    int code = -1;
    const QString text = reply.text();
    const auto copy = [&](const QString& prefix, const QByteArray& content) {
        Archive(s, prefix, QStringLiteral(".txt"), content);
    };
    if (reply.status == 200) {
        const std::optional<Json> object = PosReply::object(reply.body);
        const Json* response = object ? member(*object, "response") : nullptr;
        if (!object) {
            code = -3;
            m_state.FError = QStringLiteral("-1024|");
            m_state.FErrorDescription = NotValidJson;
        } else if (response && member(*response, "responses")) {
            code = ProviderOutcome::Done;
            m_state.FError.clear();
            m_state.FErrorDescription.clear();
            copy(QStringLiteral("sendSimPmnt_resp_"), indented(*object));
        } else if (const Json* error = response ? member(*response, "paroxosError") : nullptr) {
            const QString errorCode = PosReply::text(*error, "code");
            // toInt gives 0 for a code that is no number, which matches neither case below and so
            // stays a refusal.
            const int number = errorCode.toInt();
            if (number == 603) {
                code = ProviderOutcome::AlreadyHeld;
                const QString details = PosReply::text(*error, "details");
                // The uid is whatever follows the first colon: details of "uid:AB12" give "AB12".
                // Without a colon it stays empty and RequestInfo falls back to the user request
                // id.
                const int colon = details.indexOf(QLatin1Char(':'));
                m_state.FInvSendUid = colon >= 0 ? details.mid(colon + 1) : QString();
            } else if (number >= 700 && number <= 709) {
                code = ProviderOutcome::NotDeliveredProvider;
            }
            m_state.FError = errorCode + QLatin1Char('|');
            m_state.FErrorDescription = text;
            copy(QStringLiteral("sendSimPmnt_error_"), indented(*object));
        } else if (response && member(*response, "code")) {
            m_state.FError = PosReply::text(*response, "code") + QLatin1Char('|');
            m_state.FErrorDescription = text;
            copy(QStringLiteral("sendSimPmnt_error_"), reply.body);
        } else if (const Json* errors = response ? member(*response, "errors") : nullptr; errors && errors->is_array()) {
            // Codes are joined in order, so errors 101 and 102 give "101|102|"; an empty list
            // leaves the error code empty.
            m_state.FError.clear();
            for (const Json& e : *errors)
                m_state.FError += PosReply::text(e, "code") + QLatin1Char('|');
            m_state.FErrorDescription = text;
            copy(QStringLiteral("sendSimPmnt_error_"), reply.body);
        } else {
            code = -2;
            m_state.FError = QStringLiteral("-1023|");
            m_state.FErrorDescription = UnknownError;
        }
    } else {
        code = serverFailure(reply.status) ? ProviderOutcome::NotDelivered : -4;
        m_state.FError = statusPrefix(reply.status);
        m_state.FErrorDescription = text;
    }
    m_state.FTransmissionFailure = code;
}

bool TPOSReceiptSender::RequestInfo(int aPOSPmntID)
{
    const TReceiptSources s = Start(aPOSPmntID);
    // The request id the registration was stored with, else the one the
    // provider gave this window's send.
    const QString userRequestId = s.view.payment.Paroxos_userRequestID.isEmpty() ? m_state.FUserRequest
                                                                                 : s.view.payment.Paroxos_userRequestID;
    // The uid taken from an "already held" reply comes first, as it names the registration the
    // provider reported.
    const Json body = m_state.FInvSendUid.isEmpty() ? Json{{"userRequestID", userRequestId.toStdString()}}
                                                    : Json{{"uid", m_state.FInvSendUid.toStdString()}};
    return Fetch(s, m_exchange.ServerUrl() + QStringLiteral("/invoiceRequestInfo"), body, QStringLiteral("RequestInfo_"),
                 &TNewPOSPaymentDM::UpdateOrvelikSavedDataAfterReceive);
}

bool TPOSReceiptSender::Fetch(const TReceiptSources& s, const QString& url, const Json& body, const QString& copyPrefix,
                              bool (TNewPOSPaymentDM::*store)(const QString&, int))
{
    // The HTTP status is not tested here: whatever arrives is archived, and the store method
    // passed in decides whether it held a registration. False, with or without a reply, becomes
    // NotRegistered in AfterSend.
    const std::optional<HttpResponse> reply = m_exchange.PostToProvider(url, indented(body), {}, true);
    if (!reply)
        return false;
    Archive(s, copyPrefix, QStringLiteral(".txt"), reply->body);
    return (m_dm.*store)(reply->text(), s.view.payment.POSPmntID);
}

void TPOSReceiptSender::Archive(const TReceiptSources& s, const QString& prefix, const QString& extension,
                                const QByteArray& content) const
{
    // The folder follows the receipt's date and the name the current time, so a receipt of March
    // sent again in April is filed with March.
    WriteSubmissionArchive(ArchiveName(prefix, s.view.RcptCode, extension), content, ArchiveRenumber::AfterTime,
                           s.view.payment.POSPmntDate.date());
}

// ---- provider 2 --------------------------------------------------------------------------------

int TPOSReceiptSender::SendParochosSimPmnt(int aPOSPmntID)
{
    const TReceiptSources s = Start(aPOSPmntID);
    startSend(m_state);
    const Json envelope = BuildParochosSimPmntJSON(s);
    const QByteArray body = indented(envelope);
    Archive(s, QStringLiteral("sendParochosSimPmnt_"), QStringLiteral(".json"), body);
    const std::optional<HttpResponse> reply =
        m_exchange.PostToProvider(m_exchange.SendURL() + QStringLiteral("/api/sendSync"), body,
                                  QString::fromUtf8(indented(ShortParochosRequest(envelope))), true);
    if (!reply) {
        NotDelivered(aPOSPmntID, ProviderOutcome::NotDelivered);
        return ProviderOutcome::Done;
    }
    Archive(s, QStringLiteral("parochos_SimPmnt_resp"), QStringLiteral(".txt"), reply->body);
    // For this first call any status but 200 means undelivered and marked for a resend, unlike
    // provider 1, where only the listed statuses do.
    if (reply->status != 200) {
        m_state.FError = statusPrefix(reply->status);
        m_state.FErrorDescription = reply->text();
        NotDelivered(aPOSPmntID, ProviderOutcome::NotDelivered);
        return ProviderOutcome::Done;
    }
    const std::optional<Json> first = PosReply::object(reply->body);
    // Status 0 means accepted but still being processed, so the outcome must be polled for. A
    // missing status does not equal 0; that reply goes straight to DecideParochos, which reports
    // it as an error.
    if (first && statusOf(*first) == 0) {
        m_state.FProcessId = PosReply::text(*first, "processId");
        QString failure;
        const std::optional<HttpResponse> last = Poll(s.view.payment.ExternalSystemId, failure);
        if (!last) {
            m_state.FError = QStringLiteral("%1|").arg(ProviderOutcome::NotDelivered);
            // An empty failure text means the time ran out; otherwise it holds the transport error
            // that ended the polling.
            m_state.FErrorDescription = failure.isEmpty() ? PollingLimit : failure;
            NotDelivered(aPOSPmntID, ProviderOutcome::NotDelivered);
            return ProviderOutcome::Done;
        }
        return DecideParochos(aPOSPmntID, *last);
    }
    return DecideParochos(aPOSPmntID, *reply);
}

std::optional<HttpResponse> TPOSReceiptSender::Poll(const QString& externalSystemId, QString& failure)
{
    Clock& clock = Clock::current();
    const QDateTime start = clock.now();
    const QByteArray body = indented(Json{{"externalSystemId", externalSystemId.toStdString()}});
    const QString url = m_exchange.SendURL() + QStringLiteral("/api/get");
    // The next pause must fit in the time left. With 500 and 120000, a round starts at 119500 ms
    // elapsed but not at 119501. Time spent in requests counts too, though a request already begun
    // may end past the limit. A total shorter than the interval sends no request at all.
    while (start.msecsTo(clock.now()) + m_polling.intervalMs <= m_polling.totalMs) {
        clock.sleepMs(m_polling.intervalMs);
        HttpClient client;
        ConfigureRestClient(client);
        HttpResponse reply;
        try {
            // Sent by a client made here, so a transport error arrives as an exception and is
            // handed back as text; the caller then marks the receipt undelivered.
            reply = client.send(m_exchange.ProviderRequest(url, body));
        } catch (const HttpTransportError& e) {
            failure = e.message();
            return std::nullopt;
        }
        const std::optional<Json> object = reply.status == 200 ? PosReply::object(reply.body) : std::nullopt;
        const std::optional<qint64> status = object ? statusOf(*object) : std::nullopt;
        // An unusable reply, or the outcome, ends the polling.
        if (!status || *status > 0)
            return reply;
    }
    return std::nullopt;
}

int TPOSReceiptSender::DecideParochos(int aPOSPmntID, const HttpResponse& reply)
{
    // Sets all three outcome fields together, so that the state agrees with the ProviderError
    // returned.
    const auto fails = [&](const QString& prefix, const QString& text) {
        m_state.FTransmissionFailure = ProviderOutcome::ProviderError;
        m_state.FError = prefix;
        m_state.FErrorDescription = text;
        return ProviderOutcome::ProviderError;
    };
    // Only a reply from Poll can fail this test, since SendParochosSimPmnt has already dealt with
    // a bad status of its own call.
    if (reply.status != 200)
        return fails(statusPrefix(reply.status), reply.text());
    const std::optional<Json> object = PosReply::object(reply.body);
    if (!object)
        return fails(QStringLiteral("-1024|"), NotValidJson + QStringLiteral("\r\n") + reply.text());
    const std::optional<qint64> status = statusOf(*object);
    // Status 1 is a finished registration. The state's code is left as startSend set it, Done,
    // which lets AfterSend go on to the ledger row.
    if (status == 1) {
        if (!m_dm.SaveParochosSignedData(reply.text(), aPOSPmntID))
            return StoredNothing(reply.text());
        return ProviderOutcome::Done;
    }
    if (status == 2 && member(*object, "errorCode")) {
        const QString errorCode = PosReply::text(*object, "errorCode");
        m_state.FError = errorCode + QLatin1Char('|');
        m_state.FErrorDescription = PosReply::text(*object, "errorMessage");
        // Compared as text because the leading zeros belong to the code.
        if (errorCode == AlreadyHeldCode) {
            m_state.FTransmissionFailure = ProviderOutcome::AlreadyHeld;
            // The state says AlreadyHeld, so AfterSend fetches the registration, while the receipt
            // itself is marked undelivered before that fetch is tried.
            m_dm.AddFailureToDB(aPOSPmntID, ProviderOutcome::NotDelivered);
        } else {
            // Done is still returned below; AfterSend raises the provider's message because of
            // this code, not because of the result.
            m_state.FTransmissionFailure = ProviderOutcome::ProviderError;
        }
        return ProviderOutcome::Done;
    }
    // A refusal without its code, or a status the provider does not give.
    return fails(status ? QStringLiteral("%1|").arg(*status) : QString(), reply.text());
}

bool TPOSReceiptSender::ParochosRequestInfo(int aPOSPmntID)
{
    const TReceiptSources s = Start(aPOSPmntID);
    Json body = Json::object();
    // The process id is sent only if the receipt has one stored; the external id goes along in
    // either case and is the same key Poll uses.
    if (!s.view.payment.EpsilonProcessId.isEmpty())
        body["processId"] = s.view.payment.EpsilonProcessId.toStdString();
    body["externalSystemId"] = s.view.payment.ExternalSystemId.toStdString();
    return Fetch(s, m_exchange.SendURL() + QStringLiteral("/api/get"), body, QStringLiteral("ParochosRequestInfo_"),
                 &TNewPOSPaymentDM::UpdateParochosSavedDataAfterReceive);
}

// ---- the payment run's steps -------------------------------------------------------------------

bool TPOSReceiptSender::FetchRegistration(int aPOSPmntID)
{
    return m_exchange.MyDataRec().ParoxosId == Provider::Epsilon ? ParochosRequestInfo(aPOSPmntID)
                                                                  : RequestInfo(aPOSPmntID);
}

TReceiptOutcome TPOSReceiptSender::AfterSend(int aPOSPmntID, int result, bool resend)
{
    // A negative result is raised first. With an empty description, such as an HTTP error without
    // a body, the general text is shown instead.
    if (result < 0)
        throw Error(m_state.FErrorDescription.isEmpty() ? SendFailed : m_state.ErrorText());
    const int code = m_state.FTransmissionFailure;
    if (code != ProviderOutcome::Done) {
        // AlreadyHeld leads to a fetch on either run. Codes 700 to 709 of provider 1
        // (NotDeliveredProvider) do so on the first run only; on a resend they are raised to the
        // user.
        const bool fetch =
            code == ProviderOutcome::AlreadyHeld || (!resend && code == ProviderOutcome::NotDeliveredProvider);
        if (!fetch)
            throw Error(m_state.ErrorText().isEmpty() ? SendFailed : m_state.ErrorText());
        if (!FetchRegistration(aPOSPmntID))
            return TReceiptOutcome::NotRegistered;
    }
    // Reached only when the send or the fetch has stored the registration, so a receipt that
    // raised or came back NotRegistered gets no ledger row here.
    m_dm.AddToPaymentsTable(aPOSPmntID);
    m_dm.setNeedRefresh(true);
    return TReceiptOutcome::Registered;
}

TReceiptOutcome TPOSReceiptSender::RegisterPaidReceipt(int aPOSPmntID)
{
    {
        // The number and the receipt's paid state together: no number is lost.
        Transaction tx(m_db);
        const int number = NextPOSSeriesNum(m_db, aPOSPmntID);
        if (!m_dm.NewPOSPayment(aPOSPmntID))
            throw Error(ReceiptText::NoPosData);
        TPOSPayment& p = m_dm.Payment();
        p.IsSimInvoice = true;
        // The request id must be on the receipt before the send: Start reads the row again, and
        // Poll and ParochosRequestInfo ask for the receipt by this id.
        p.ExternalSystemId = m_state.FUniqueRequestID;
        p.POSTempUid = m_state.FTempUID;
        // Without a positive number from the series, the receipt keeps the number it has.
        if (number > 0)
            p.POSPmntNum = number;
        m_dm.DoPost();
        // Committed before the network call, so the database is not held during up to two minutes
        // of polling and a failed send cannot undo the paid state.
        tx.commit();
    }
    const bool epsilon = m_exchange.MyDataRec().ParoxosId == Provider::Epsilon;
    const int result = epsilon ? SendParochosSimPmnt(aPOSPmntID) : SendSimPmnt(aPOSPmntID);
    return AfterSend(aPOSPmntID, result, false);
}

TReceiptOutcome TPOSReceiptSender::ResendReceipt(int aPOSPmntID)
{
    const bool epsilon = m_exchange.MyDataRec().ParoxosId == Provider::Epsilon;
    if (epsilon) {
        // A receipt that cannot be read gets no mark here; the send's Start raises for it. The
        // mark is for a receipt with request id, temporary uid and number but neither uid nor MARK
        // from the provider, and it is written before the send reads the receipt.
        const std::optional<TPOSPaymentView> view = m_dm.ReadPayment(aPOSPmntID);
        const TPOSPayment* p = view ? &view->payment : nullptr;
        const bool paidNotRegistered = p && !p->ExternalSystemId.isEmpty() && !p->POSTempUid.isEmpty()
                                       && p->POSPmntNum && p->MyData_invoiceUid.isEmpty() && !p->MyData_invoiceMark;
        // Sent again with the delayed-process code.
        if (paidNotRegistered)
            m_dm.AddFailureToDB(aPOSPmntID, ProviderOutcome::NotDelivered);
    }
    const int result = epsilon ? SendParochosSimPmnt(aPOSPmntID) : SendSimPmnt(aPOSPmntID);
    return AfterSend(aPOSPmntID, result, true);
}

} // namespace qv
