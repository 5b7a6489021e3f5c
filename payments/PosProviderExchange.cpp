/*
 * Takes a terminal payment through the e-invoicing provider: a signature is requested, handed to
 * the terminal's driver, the terminal is asked to pay, and the signature is cancelled if that
 * fails. SignAndPay drives the whole path and picks one of two provider protocols by ParoxosId,
 * each with its own request, reply reader and cancellation. The steps talk through the shared
 * TProviderPaymentState: the readers fill in the signature fields, the terminal step and the
 * cancellation read them, and failures gather there until SignAndPay raises them as one text.
 * PostToProvider is the single way out to the network and records requests and replies in the
 * database.
 */
#include "payments/PosProviderExchange.h"

#include "payments/TNewPOSPaymentDM.h"
#include "providers/ProviderExchange.h"
#include "providers/ProviderJson.h"
#include "providers/RestClientConfiguration.h"
#include "shell/app/EpsilonSession.h"
#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/TextRoutines.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ReplyJson.h"
#include "shell/net/ServiceEndpoints.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

// A provider's reply is read into memory up to this size.
constexpr qint64 MaxReplyBytes = 4LL * 1024 * 1024;

using PosReply::indented;
using PosReply::member;
using PosReply::text;

// A copy of a reply: a failure to write it never undoes what the provider did.
void WriteReplyCopy(const QString& name, const QByteArray& content)
{
    // Used for replies, where the provider has already acted. Requests go through
    // WriteProviderLogCopy directly, whose error stops the work before anything is sent.
    try {
        WriteProviderLogCopy(name, content);
    } catch (const std::exception& e) {
        try {
            WriteDailyLog(QString::fromUtf8(e.what()), LogCategory::Pos);
        } catch (const std::exception&) {
            // Nowhere left to say it; the payment goes on.
        }
    }
}

// A whole number of cents of the signature message as a currency value.
PosAmount centsField(const QStringList& fields, int index)
{
    // A field missing from the message reads as an empty text, which is no number and raises like
    // any other bad amount.
    const QString text = fields.value(index);
    bool ok = false;
    const qint64 cents = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Error(TPOSProviderExchange::BadAmountField.arg(text));
    // PosAmount counts in ten-thousandths, so cents are multiplied by 100: "1250" becomes 125000
    // units, which is 12.50.
    return PosAmount::fromUnits(cents * 100);
}

// The message's fields: each ended by ";" (a last one without it counts too).
QStringList messageFields(const QString& message) { return message.split(QLatin1Char(';')); }

// Where the net amount stands in the signature message, counted from 0: field 3 in A, field 4 in
// B, and in C a place that depends on the AADE provider id and the nspCode. VAT and total follow
// it directly.
enum class Layout { A, B, C };

void splitMessage(TPOS& pos, const QString& message, Layout layout)
{
    // With layout A the message "U;M;T;1000;240;1240" gives uid U, mark M, timestamp T, net 10.00,
    // VAT 2.40 and total 12.40. The first three fields are set before the amounts are read, so an
    // error may leave the driver partly filled; SignAndCallTerminal then returns without asking
    // the terminal.
    const QStringList f = messageFields(message);
    pos.setUID(f.value(0));
    pos.setMark(f.value(1));
    pos.setSignatureTimestamp(f.value(2));
    int first = -1; // the field of the net amount, none when the message carries no amounts
    switch (layout) {
    case Layout::A:
        first = 3;
        break;
    case Layout::B:
        first = 4;
        break;
    // Provider 19 has its amounts from field 3. Provider 4 has them from field 3 when the nspCode
    // is "2" and from field 4 otherwise. With another provider number no amounts are set, while an
    // id that is not a number raises.
    case Layout::C: {
        bool ok = false;
        const int provider = pos.AadeProviderID().trimmed().toInt(&ok);
        if (!ok)
            throw Error(TPOSProviderExchange::BadProviderId.arg(pos.AadeProviderID()));
        if (provider == 19)
            first = 3;
        else if (provider == 4)
            first = pos.NspCode() == QLatin1String("2") ? 3 : 4;
        break;
    }
    }
    if (first < 0)
        return;
    pos.setNetAmount(centsField(f, first));
    pos.setVatAmount(centsField(f, first + 1));
    pos.setTotalAmount(centsField(f, first + 2));
}

} // namespace

namespace PosReply {

// Text that does not parse and JSON that is not an object, such as an array, both give nothing, so
// callers need one test before looking for members.
std::optional<Json> object(const QByteArray& body)
{
    Json parsed = ParseReplyJson<Json>(body);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// The pointer leads into the object passed in and must not outlive it. Asking a value that is not
// an object gives null instead of raising, which lets the readers go down a reply of unexpected
// shape step by step.
const Json* member(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// A string comes without its quotes and a null as empty text; other values come as their JSON
// text, so 17 gives "17" and true gives "true". A code is therefore read the same whether the
// provider sends it as a number or as a string.
QString text(const Json& value)
{
    if (value.is_null())
        return {};
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

QString text(const Json& object, const char* name)
{
    const Json* v = member(object, name);
    return v ? text(*v) : QString();
}

QByteArray indented(const Json& value) { return JsonTextOf(value, JsonLayout::indented4()); }

} // namespace PosReply

// Net and payment amounts are the same figure, and no VAT amount is set here. The invoice number
// is not set either, so SigningBody falls back to the unique request id where a number is wanted.
// A receipt without a branch code is sent as branch 0.
TSignRequest ReceiptSignRequest(const TPOSPaymentView& view, double payAmount)
{
    TSignRequest r;
    r.issueDate = view.payment.POSPmntDate;
    r.branch = view.MyData_branchCode.value_or(0);
    r.invoiceType = view.MyData_invoiceTypeType;
    r.series = view.POSSeriesCode;
    r.netAmount = payAmount;
    r.payAmount = payAmount;
    return r;
}

// The time to the millisecond is followed by a random number from 0 to 65534 padded to five
// digits, for example "2024.03.05.14.07.09.123.00042". The random part keeps apart two requests
// made in the same millisecond.
QString NewUniqueRequestID()
{
    Clock& clock = Clock::current();
    const QDateTime now = clock.now();
    return QStringLiteral("%1.%2")
        .arg(now.toString(QStringLiteral("yyyy.MM.dd.HH.mm.ss.zzz")))
        .arg(clock.randomBounded(65535), 5, 10, QLatin1Char('0'));
}

// Raises when the file cannot be written. A caller that must go on regardless uses WriteReplyCopy.
void WriteProviderLogCopy(const QString& name, const QByteArray& content)
{
    const QString path = AppHome::filePath(QStringLiteral("log/") + name);
    MakeFolder(QFileInfo(path).absolutePath());
    if (!WritePrivateFile(path, content))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %1.").arg(QDir::toNativeSeparators(path)));
}

QString FormattedReply(const QByteArray& body)
{
    const std::optional<Json> object = PosReply::object(body);
    return object ? QString::fromUtf8(indented(*object)) : QString::fromUtf8(body);
}

TPOSProviderExchange::TPOSProviderExchange(TNewPOSPaymentDM& dm, TMyDataRec rec, EpsilonSession* session,
                                           TProviderPaymentState& state)
    : m_dm(dm), m_rec(std::move(rec)), m_session(session), m_state(state), m_timeoutMs(ProviderReplyTimeoutMs())
{
}

QString TPOSProviderExchange::ServerUrl() const
{
    // The slash is removed from the configured address and again from the address the lookup
    // returns, because the callers append paths that begin with "/".
    return RemoveTrailingChar(ServiceEndpoints::url(ServiceKey::Provider1, RemoveTrailingChar(m_rec.ParoxosServerUrl, QLatin1Char('/'))),
                              QLatin1Char('/'));
}

bool TPOSProviderExchange::SessionUsable() const
{
    // Having no session counts as unusable, so a caller that gets true may dereference m_session.
    if (!m_session)
        return false;
    try {
        return m_session->IsSessionValid();
    } catch (const std::exception&) {
        // A login that could not reach the provider leaves no usable session.
        return false;
    }
}

QString TPOSProviderExchange::SendURL() const
{
    if (!m_session)
        return {};
    // The send address comes with the session's first login.
    if (m_session->SendURL().isEmpty())
        SessionUsable();
    // Still empty when the login failed. That is not reported here: ProviderRequest checks the
    // session again and raises before the request is sent.
    return RemoveTrailingChar(m_session->SendURL(), QLatin1Char('/'));
}

HttpRequest TPOSProviderExchange::ProviderRequest(const QString& url, const QByteArray& body) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.maxReplyBytes = MaxReplyBytes;
    request.totalTimeoutMs = m_timeoutMs;
    request.carriesCredential = true;
    // The credentials follow the configured ParoxosId: a bearer token from the login session for
    // Epsilon, user name and password for the other provider. The URL comes from the caller, so it
    // must belong to the same provider.
    if (m_rec.ParoxosId == Provider::Epsilon) {
        // The version with its trailing blank, as the provider expects it.
        request.headers.set("X-Version", "3.0 ");
        if (!SessionUsable())
            throw Error(SessionFailed);
        request.headers.set("Authorization", ("Bearer " + m_session->JWT()).toUtf8());
        request.service = ServiceKey::Provider2Login;
    } else {
        request.basicAuth = HttpBasicAuth{m_rec.ParoxosLoginName, m_rec.ParoxosLoginPass};
        request.service = ServiceKey::Provider1;
    }
    return request;
}

std::optional<HttpResponse> TPOSProviderExchange::PostToProvider(const QString& url, const QByteArray& body,
                                                                 const QString& logText, bool logResponse,
                                                                 bool keepError)
{
    // The request is recorded before it is built and sent, so an attempt that fails on the session
    // or gets no answer still leaves its row. An empty logText records the body itself.
    const int providerId = m_state.FProviderId;
    m_dm.WriteProviderRequestToDB(providerId, url, m_state.FUniqueRequestID,
                                  logText.isEmpty() ? QString::fromUtf8(body) : logText);
    const HttpRequest request = ProviderRequest(url, body);
    HttpClient client;
    ConfigureRestClient(client);
    std::optional<HttpResponse> reply;
    QString failure;
    // Only a transport failure is turned into state. A reply with an HTTP error status counts as a
    // reply here, and judging it is left to the caller.
    try {
        reply = client.send(request);
    } catch (const HttpTransportError& e) {
        failure = e.message();
    }
    if (reply) {
        // The provider's own request id is kept as soon as a reply carries one, since the response
        // row below is written with it.
        if (const std::optional<Json> object = PosReply::object(reply->body); object && member(*object, "userRequestID"))
            m_state.FUserRequest = PosReply::text(*object, "userRequestID");
    } else if (keepError) {
        m_state.FCancelErrorDescription = failure;
    } else {
        m_state.FTransmissionFailure = ProviderOutcome::NoReply;
        m_state.FError = QStringLiteral("-65535|");
        m_state.FErrorDescription = failure;
    }
    if (logResponse) {
        if (reply)
            m_dm.WriteProviderResponseToDB(providerId, m_state.FUniqueRequestID, m_state.FUserRequest,
                                           QString::number(reply->status), FormattedReply(reply->body));
        else
            m_dm.WriteProviderResponseToDB(providerId, m_state.FUniqueRequestID, m_state.FUserRequest, QString(),
                                           NoConnectionPrefix + failure);
    }
    return reply;
}

// ---- signing -----------------------------------------------------------------------------------

int TPOSProviderExchange::TerminalTransactionType(const TPOS& pos, const TTerminalPayment& payment) const
{
    // Called twice for a payment: by Sign before anything is requested, so a refused type costs no
    // signature, and again when the driver is loaded with the type.
    const QString driver = pos.ClassName();
    const bool noMailOrder = driver == QLatin1String("TViva") || driver == QLatin1String("TEpirus")
                             || driver == QLatin1String("TEDPS");
    if (payment.transactionType == 4 && noMailOrder)
        throw Error(MailOrderRefused);
    // TEpirus has a separate type for an ordinary payment of payment type 1: the generic 0 becomes
    // 51 before it is translated to the provider's number. Other combinations are translated as
    // they are.
    int generic = payment.transactionType;
    if (driver == QLatin1String("TEpirus") && generic == 0 && payment.paymentType == 1)
        generic = 51;
    const int type = TPOS::GetPOSTransactionType(pos.ProviderID(), generic);
    if (type == PosResult::UnknownTransactionType)
        throw Error(WrongTransactionType);
    return type;
}

bool TPOSProviderExchange::Signed() const
{
    // The three texts are needed together; with one missing the terminal is not asked.
    return !m_state.bSignature.isEmpty() && !m_state.hSignature.isEmpty() && !m_state.signatureMessage.isEmpty();
}

void TPOSProviderExchange::NotSigned()
{
    // A refusal by the provider or a missing reply is already described in the state and says more
    // than the generic text. What remains is a reply that arrived but held no complete signature.
    if (m_state.FTransmissionFailure == ProviderOutcome::ProviderError
        || m_state.FTransmissionFailure == ProviderOutcome::NoReply)
        return;
    m_state.FTransmissionFailure = ProviderOutcome::InvalidSignature;
    m_state.FError = QStringLiteral("%1|").arg(ProviderOutcome::InvalidSignature);
    m_state.FErrorDescription = InvalidSignature;
}

// A new signing starts afresh: nothing of an earlier attempt stays.
static void startSigning(TProviderPaymentState& state, const TPOS& pos)
{
    const int providerId = pos.ProviderID();
    state = TProviderPaymentState();
    state.FProviderId = providerId;
    // This id names the attempt throughout: it is the externalSystemId of the signing body, the
    // key of the database log rows and the id by which CancelParochosPmnt refers to the payment.
    state.FUniqueRequestID = NewUniqueRequestID();
}

// The two protocols differ in form as well as in fields. Epsilon takes one timestamp, the branch
// as a string and an invoice number, while the other provider takes date and time apart and the
// branch as a number.
Json TPOSProviderExchange::SigningBody(const TPOS& pos, const TSignRequest& request, bool epsilon) const
{
    Json body = Json::object();
    body["externalSystemId"] = m_state.FUniqueRequestID.toStdString();
    body["issuerVatNumber"] = m_rec.CompanyVatNum.toStdString();
    if (epsilon) {
        // The local time written as if it were UTC, as the provider reads it.
        body["invoiceIssueDate"] = request.issueDate.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
        body["companyBranch"] = QString::number(request.branch).toStdString();
    } else {
        body["invoiceIssueDate"] = request.issueDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        body["invoiceIssueTime"] = request.issueDate.toString(QStringLiteral("HH:mm:ss")).toStdString();
        body["companyBranch"] = request.branch;
    }
    body["invoiceType"] = request.invoiceType.toStdString();
    body["invoiceSeries"] = request.series.toStdString();
    if (epsilon)
        body["invoiceAA"] = (request.invoiceAA.isEmpty() ? m_state.FUniqueRequestID : request.invoiceAA).toStdString();
    body["netValue"] = JsonValue(request.netAmount);
    body["vatAmount"] = JsonValue(request.vatAmount);
    // Adding two doubles can leave a binary tail, as 0.1 + 0.2 gives 0.30000000000000004. For
    // Epsilon the sum passes through PosAmount and is sent as 0.3.
    const double total = request.netAmount + request.vatAmount;
    body["totalValue"] = JsonValue(epsilon ? PosAmount::fromDouble(total).toDouble() : total);
    body["paymentAmount"] = JsonValue(request.payAmount);
    body["terminalId"] = pos.TerminalID().toStdString();
    body["nspCode"] = pos.NspCode().toStdString();
    return body;
}

int TPOSProviderExchange::Sign(TPOS& pos, const TSignRequest& request, const TTerminalPayment& payment, int paroxosId)
{
    // Called for its check alone, the result being unused. It comes before startSigning, so a
    // refused type also leaves the state of the previous attempt as it was.
    TerminalTransactionType(pos, payment);
    startSigning(m_state, pos);
    const bool epsilon = paroxosId == Provider::Epsilon;
    const QByteArray text = indented(SigningBody(pos, request, epsilon));
    WriteProviderLogCopy(epsilon ? QStringLiteral("createParochosSimSign.json") : QStringLiteral("createSimSign.json"),
                         text);
    const QString url =
        epsilon ? SendURL() + QStringLiteral("/api/requestPayment") : ServerUrl() + QStringLiteral("/createSimSign");
    // Without a reply the readers return at once, and the NoReply outcome set by PostToProvider
    // stands. The three signature fields are still empty from startSigning, so Signed() is then
    // false.
    const std::optional<HttpResponse> reply = PostToProvider(url, text, {}, true);
    if (epsilon)
        ReadRequestPaymentResponse(reply);
    else
        ReadSimSignResponse(reply);
    return SignAndCallTerminal(pos, payment, Signed(), paroxosId);
}

// Fixes the body and URL of one protocol, while the credentials still come from m_rec.ParoxosId. A
// caller must choose the method that matches the configured provider, as SignAndPay does.
int TPOSProviderExchange::CreateSimSign(TPOS& pos, const TSignRequest& request, const TTerminalPayment& payment)
{
    return Sign(pos, request, payment, Provider::Own);
}

int TPOSProviderExchange::CreateParochosSimSign(TPOS& pos, const TSignRequest& request, const TTerminalPayment& payment)
{
    return Sign(pos, request, payment, Provider::Epsilon);
}

void TPOSProviderExchange::ReadSimSignResponse(const std::optional<HttpResponse>& reply)
{
    // The outcome is read from the "response" object of the body. If that is missing, the
    // signature fields stay empty and SignAndCallTerminal reports an invalid signature.
    if (!reply)
        return;
    WriteReplyCopy(QStringLiteral("orvelik_response.txt"), FormattedReply(reply->body).toUtf8());
    const std::optional<Json> object = PosReply::object(reply->body);
    const Json* response = object ? member(*object, "response") : nullptr;
    if (!response || !response->is_object())
        return;
    if (const Json* error = member(*response, "paroxosError")) {
        m_state.FTransmissionFailure = ProviderOutcome::ProviderError;
        // Description and details are joined by a bar, for example "Bad series|Unknown code";
        // without details the bar is left out.
        m_state.FErrorDescription = PosReply::text(*error, "description");
        if (member(*error, "details"))
            m_state.FErrorDescription += QLatin1Char('|') + PosReply::text(*error, "details");
        return;
    }
    m_state.FTempUID = PosReply::text(*response, "tempUid");
    m_state.bSignature = PosReply::text(*response, "bSignature");
    m_state.hSignature = PosReply::text(*response, "hSignature");
    m_state.signatureMessage = PosReply::text(*response, "signatureMessage");
    if (Signed())
        m_dm.UpdateProviderResponseToDB(m_state.FProviderId, m_state.FUniqueRequestID, m_state.FTempUID,
                                        m_state.hSignature);
}

void TPOSProviderExchange::ReadRequestPaymentResponse(const std::optional<HttpResponse>& reply)
{
    if (!reply)
        return;
    WriteReplyCopy(QStringLiteral("parochos_response_raw.txt"), reply->body);
    const std::optional<Json> object = PosReply::object(reply->body);
    const Json* status = object ? member(*object, "status") : nullptr;
    if (!status || !status->is_number_integer())
        return;
    // Status 2 is a refusal with category, code and message, and status 1 carries the signature.
    // With any other status the fields stay empty, which ends as an invalid signature.
    if (status->get<qint64>() == 2) {
        m_state.FTransmissionFailure = ProviderOutcome::ProviderError;
        m_state.FErrorDescription = PosReply::text(*object, "errorCategory") + QLatin1Char('|') + PosReply::text(*object, "errorCode")
                                    + QLatin1Char('|') + PosReply::text(*object, "errorMessage");
        return;
    }
    if (status->get<qint64>() != 1)
        return;
    const Json* token = member(*object, "paymentToken");
    m_state.FTempUID = PosReply::text(*object, "uid");
    m_state.bSignature = token ? PosReply::text(*token, "signature") : QString();
    // The reply holds one signature, which fills both fields. Signed() asks for both, and the
    // drivers that take the hash signature then receive the same value.
    m_state.hSignature = m_state.bSignature;
    m_state.signatureMessage = token ? PosReply::text(*token, "signatureClearText") : QString();
    if (!Signed())
        return;
    WriteReplyCopy(QStringLiteral("parochos_response.txt"), indented(*object));
    m_dm.UpdateProviderResponseToDB(m_state.FProviderId, m_state.FUniqueRequestID, m_state.FTempUID,
                                    m_state.bSignature);
}

int TPOSProviderExchange::SignAndCallTerminal(TPOS& pos, const TTerminalPayment& payment, bool signedOk, int paroxosId)
{
    // The returned code is the failure already in the state, so SignAndPay sees a result other
    // than Approved and nothing is sent to the terminal.
    if (!signedOk) {
        NotSigned();
        return m_state.FTransmissionFailure;
    }
    try {
        HandSignatureToDriver(pos, paroxosId, m_state);
    } catch (const Error& e) {
        // The terminal is not asked; the caller cancels the signature.
        m_state.FTransmissionFailure = ProviderOutcome::InvalidSignature;
        m_state.FError = QStringLiteral("%1|").arg(ProviderOutcome::InvalidSignature);
        m_state.FErrorDescription = e.message();
        return m_state.FTransmissionFailure;
    }
    // The amounts to charge come from the payment and not from the signed message, whose net, VAT
    // and total were given to the driver separately. Everything must be set before DoPay, which
    // starts the payment at the terminal.
    pos.setAmount(PosAmount::fromDouble(payment.payAmount));
    pos.setTipAmount(PosAmount::fromDouble(payment.tipAmount));
    pos.setTransactionType(TerminalTransactionType(pos, payment));
    pos.setPaymentType(payment.paymentType);
    const int result = pos.DoPay();
    if (result != PosResult::Approved) {
        m_state.FTransmissionFailure = result;
        m_state.FErrorDescription = pos.ErrorDescription();
        // A terminal failure without a text still tells the user its code.
        if (m_state.FErrorDescription.isEmpty())
            m_state.FError = QStringLiteral("%1|").arg(result);
    }
    return result;
}

// The driver's provider number decides the form. Some take the signature message whole, others its
// fields one by one, and the drivers differ in which of the two signatures goes into Signature.
void TPOSProviderExchange::HandSignatureToDriver(TPOS& pos, int paroxosId, const TProviderPaymentState& state)
{
    const bool epsilon = paroxosId == Provider::Epsilon;
    const Layout split = epsilon ? Layout::C : Layout::A;
    switch (pos.ProviderID()) {
    case 4:
    case 7:
    case 9:
        // The message goes over unsplit, so a badly formed amount in it raises nothing here.
        pos.setUID(state.FTempUID);
        pos.setaadeProviderSignatureData(state.signatureMessage);
        pos.setSignature(state.bSignature);
        pos.setHSignature(state.hSignature);
        break;
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
        splitMessage(pos, state.signatureMessage, split);
        // These drivers get the hash signature in both places, unlike provider 8 below, which gets
        // bSignature and hSignature each in its own.
        pos.setSignature(state.hSignature);
        pos.setHSignature(state.hSignature);
        break;
    case 8:
        splitMessage(pos, state.signatureMessage, split);
        pos.setSignature(state.bSignature);
        pos.setHSignature(state.hSignature);
        break;
    case 10:
        // The middleware's message is split with the net amount in field 4 whichever e-invoicing
        // provider signed, so the layout chosen above is not used.
        splitMessage(pos, state.signatureMessage, Layout::B);
        pos.setSignature(state.bSignature);
        pos.setHSignature(state.hSignature);
        break;
    default:
        break;
    }
}

// ---- cancellation ------------------------------------------------------------------------------

bool TPOSProviderExchange::CancelSimSign(const QString& aServerUrl, const QString& aHSignature)
{
    m_state.FCancelErrorDescription.clear();
    const QString heading = QStringLiteral("hSignature: ") + aHSignature + QStringLiteral("\r\n");
    // Every unsuccessful way out after this point that returns false goes through here, so the
    // state and the error copy hold the same text, headed by the signature that stays uncancelled.
    const auto failed = [&](const QString& text) {
        m_state.FCancelErrorDescription = heading + text;
        WriteReplyCopy(QStringLiteral("cancelSimSign_error.txt"), m_state.FCancelErrorDescription.toUtf8());
        return false;
    };
    const QByteArray body = indented(Json{{"hSignature", aHSignature.toStdString()}});
    WriteProviderLogCopy(QStringLiteral("cancelSimSign_request.txt"), body);
    const std::optional<HttpResponse> reply =
        PostToProvider(RemoveTrailingChar(aServerUrl, QLatin1Char('/')) + QStringLiteral("/cancelSimSign"), body, {},
                       true, true);
    if (!reply)
        return failed(m_state.FCancelErrorDescription);
    // The status comes before the body, as in "503|Service unavailable".
    if (reply->status != 200)
        return failed(QStringLiteral("%1|").arg(reply->status) + reply->text());
    const std::optional<Json> object = PosReply::object(reply->body);
    const Json* response = object ? member(*object, "response") : nullptr;
    if (const Json* responses = response ? member(*response, "responses") : nullptr) {
        WriteReplyCopy(QStringLiteral("cancelSimSign_response.txt"), indented(*object));
        m_state.FCancelTransmissionFailure = 0;
        // One signature was sent, so only the first entry of the list is read. Success needs a
        // real boolean true: a missing flag, an empty list or the string "true" counts as a
        // failure and the whole reply is kept as the reason.
        const Json* first = responses->is_array() && !responses->empty() ? &responses->at(0) : nullptr;
        const Json* cancelled = first ? member(*first, "cancelled") : nullptr;
        if (cancelled && cancelled->is_boolean() && cancelled->get<bool>())
            return true;
        return failed(reply->text());
    }
    if (const Json* error = response ? member(*response, "paroxosError") : nullptr) {
        m_state.FCancelTransmissionFailure = 2;
        return failed(QStringLiteral("description: ") + PosReply::text(*error, "description") + QStringLiteral("\r\ndetails: ")
                      + PosReply::text(*error, "details"));
    }
    return failed(reply->text());
}

bool TPOSProviderExchange::CancelParochosPmnt(const QString& aSendURL, const QString& aExternalSystemId,
                                              const QString& aSignature)
{
    m_state.FCancelErrorDescription.clear();
    const auto failed = [&](const QString& text) {
        m_state.FCancelErrorDescription = text;
        WriteReplyCopy(QStringLiteral("parochos_cancelPmnt_error.txt"),
                       (QStringLiteral("externalSystemId: ") + aExternalSystemId + QStringLiteral("\r\nsignature: ")
                        + aSignature + QStringLiteral("\r\n") + text)
                           .toUtf8());
        return false;
    };
    const QByteArray body = indented(
        Json{{"externalSystemId", aExternalSystemId.toStdString()}, {"signature", aSignature.toStdString()}});
    WriteProviderLogCopy(QStringLiteral("parochos_cancelPmnt_req.txt"), body);
    const std::optional<HttpResponse> reply = PostToProvider(
        RemoveTrailingChar(aSendURL, QLatin1Char('/')) + QStringLiteral("/api/cancelPayment"), body, {}, true, true);
    if (!reply)
        return failed(m_state.FCancelErrorDescription);
    if (reply->status != 200)
        return failed(QStringLiteral("%1|").arg(reply->status) + reply->text());
    const std::optional<Json> object = PosReply::object(reply->body);
    const Json* status = object ? member(*object, "status") : nullptr;
    if (!status || !status->is_number_integer())
        return failed(reply->text());
    if (status->get<qint64>() == 1) {
        // The reply must repeat both the request id and the signature that were sent. An answer
        // about another payment is treated as a failure even though its status is 1.
        if (PosReply::text(*object, "externalSystemId") != aExternalSystemId || PosReply::text(*object, "signature") != aSignature)
            return failed(reply->text());
        m_state.FCancelTransmissionFailure = 0;
        WriteReplyCopy(QStringLiteral("parochos_cancelPmnt_resp.txt"), indented(*object));
        return true;
    }
    m_state.FCancelTransmissionFailure = 2;
    return failed(PosReply::text(*object, "errorCategory") + QLatin1Char('|') + PosReply::text(*object, "errorCode") + QLatin1Char('|')
                  + PosReply::text(*object, "errorMessage"));
}

void TPOSProviderExchange::CancelObtainedSignature()
{
    try {
        // Without an obtained signature nothing is sent and the cancellation text is left as it
        // was. Each provider is addressed by what it knows: the hash signature alone, or the
        // request id together with the signature.
        if (m_rec.ParoxosId == Provider::Own && Signed())
            CancelSimSign(ServerUrl(), m_state.hSignature);
        else if (m_rec.ParoxosId == Provider::Epsilon && !m_state.bSignature.isEmpty()
                 && !m_state.signatureMessage.isEmpty())
            CancelParochosPmnt(SendURL(), m_state.FUniqueRequestID, m_state.bSignature);
    } catch (const std::exception& e) {
        // A cancellation that could not even start (its copy, the session)
        // is one more failure to show beside the payment's.
        m_state.FCancelErrorDescription = QString::fromUtf8(e.what());
    }
}

bool TPOSProviderExchange::SignAndPay(TPOS& pos, const TSignRequest& request, const TTerminalPayment& payment)
{
    int result;
    if (m_rec.ParoxosId == Provider::Own)
        result = CreateSimSign(pos, request, payment);
    else if (m_rec.ParoxosId == Provider::Epsilon)
        result = CreateParochosSimSign(pos, request, payment);
    else
        return false;
    if (result == PosResult::Approved)
        return true;
    // Cancelling comes before the error is raised, so that the one message can tell both why the
    // payment failed and, on a second line, why its signature could not be withdrawn.
    CancelObtainedSignature();
    if (!m_state.FCancelErrorDescription.isEmpty())
        m_state.FErrorDescription += QStringLiteral("\r\n") + m_state.FCancelErrorDescription;
    throw Error(m_state.ErrorText());
}

} // namespace qv
