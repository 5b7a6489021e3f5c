/*
 * Runs sales and refunds on a payment terminal through the provider's HTTP service. DoPay logs in,
 * makes a session id and builds the request; RunSession posts it and, on status 200, AwaitOutcome
 * polls the session while it is pending. ResultOfOutcome turns the final reply into a result code
 * and leaves the transaction id, receipt details or error text in the driver's fields. The steps
 * share FSessionID, which names the session in the request, the polling and the deletion, and
 * FResponse, the last reply. For a preloaded payment, GetIntentList fetches the answer that
 * ProceedPreloadedPayment judges.
 */
#include "payments/TViva.h"

#include "payments/PosDriverRegistry.h"
#include "shell/core/Clock.h"

#include <QUrl>

namespace qv {

using json = nlohmann::ordered_json;

namespace {

// The provider's token is dropped this long before the provider would.
constexpr qint64 TokenMarginSecs = 600;
const QString MerchantReference = QStringLiteral("some-reference");
const QString Euro = QStringLiteral("978");

// Reserved characters are encoded, so an id such as a/b travels as a%2Fb and stays one segment.
// The encoded text is plain ASCII, which makes fromLatin1 exact.
QString PathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

// What differs between a sale and a refund while a session runs.
struct TViva::Session {
    // Empty for a refund until RefundRequest has chosen between its two addresses.
    QString startUrl;
    // Decides whether a pending session may count as accepted, whether receipt details are read,
    // and whether a 404 at the start is explained from its "detail".
    bool sale = true;
    QString requestSnapshot;
    QString replySnapshot;
};

QString TViva::SessionUrl(const QString& sessionId) const
{
    return FBaseURL + QStringLiteral("/sessions/") + PathSegment(sessionId);
}

// The lifetime is 0 because the reader below sets ExpiresAt itself. A failure to reach the
// provider is passed on, and as DoPay calls this outside RunSession's try block, it reaches the
// caller of DoPay instead of becoming ExchangeError.
void TViva::Initialize()
{
    InitializeWithTokenCache(
        0,
        [this] {
            HttpRequest login =
                PrepareRequest("POST", FAuthURL, "grant_type=client_credentials", QLatin1StringView("Auth"));
            // This body is form data, not the JSON that the login client announces by default.
            login.headers.set("Content-Type", "application/x-www-form-urlencoded");
            login.basicAuth = HttpBasicAuth{FUserName, FPass};
            return SendLogin(login);
        },
        [](const HttpResponse& reply) {
            const std::optional<json> body = PosParse(reply.body);
            if (!body)
                throw Error(PosText::NotJson);
            TPOSProviderData token;
            token.AccessToken = PosRequiredText(*body, "access_token");
            // PosRequiredText lets an empty or null access_token through, so readiness is decided
            // here.
            token.IsReady = !token.AccessToken.isEmpty();
            // With expires_in at 3600 the token is used for 3000 seconds. A token taken from the
            // cache thus has at least 600 seconds left, more than the default wait of 300. When
            // expires_in is below 600 the entry is already expired, and the next call logs in
            // again.
            token.ExpiresAt = Clock::current().now().addSecs(PosRequiredInt(*body, "expires_in") - TokenMarginSecs);
            return token;
        },
        /*sendErrorsEscape=*/true);
}

// A result that is present is an array, so callers can loop over it without checking; it may be
// empty.
std::optional<json> TViva::GetActiveTerminals()
{
    Initialize();
    const json search = {{"statusId", 1}, {"sourceCode", FCompanyID.toStdString()}};
    const HttpResponse reply = Send("POST", FBaseURL + QStringLiteral("/devices:search"), IndentedJson(search).toUtf8());
    if (reply.status != 200)
        return std::nullopt;
    std::optional<json> devices = PosParse(reply.body);
    if (!devices || !devices->is_array())
        return std::nullopt;
    return devices;
}

QStringList TViva::GetActiveTerminalsList()
{
    QStringList ids;
    // A device without terminalId adds an empty text, which keeps the list as long as the array.
    if (const std::optional<json> devices = GetActiveTerminals())
        for (const json& device : *devices)
            ids << PosOptionalText(device, "terminalId");
    return ids;
}

bool TViva::GetIsTerminalActive(const QString& aTerminalID)
{
    const std::optional<json> devices = GetActiveTerminals();
    if (!devices)
        return false;
    // The member is tested first, so an empty aTerminalID does not match a device that lacks it.
    // The comparison is case-sensitive.
    for (const json& device : *devices)
        if (PosHas(device, "terminalId") && PosJsonText(device.at("terminalId")) == aTerminalID)
            return true;
    return false;
}

// The status of the reply is not looked at, so Approved says only that the exchange took place; a
// send that raises is passed on. The reply replaces FResponse.
int TViva::CancelLastSession()
{
    Initialize();
    Send("DELETE", SessionUrl(FSessionID) + QStringLiteral("?cashRegisterId=") + PathSegment(FCashRegisterID));
    return PosResult::Approved;
}

// aFilter is a session id. Status 200 gives the provider's object and 202, still pending, an empty
// one; both get IntentListStatusCode, by which ProceedPreloadedPayment tells them apart. Other
// statuses, or a 200 without a JSON object, give nothing and skip ReportResponse.
std::optional<json> TViva::GetIntentList(const QString& aFilter)
{
    Initialize();
    const QString url = SessionUrl(aFilter);
    ReportRequest(url, QStringLiteral("GetIntentList"), FHSignature);
    const HttpResponse reply = Send("GET", url);
    json intent = json::object();
    if (reply.status == 200) {
        const std::optional<json> body = PosParse(reply.body);
        if (!body || !body->is_object())
            return std::nullopt;
        intent = *body;
    } else if (reply.status != 202) {
        return std::nullopt;
    }
    intent["IntentListStatusCode"] = reply.status;
    ReportResponse(IndentedJson(intent), reply.status);
    return intent;
}

// Returns 1 for a paid session and 2 otherwise, leaving aTransactionID untouched in the second
// case. The presence test comes first because PosRequiredInt raises on a missing member. "success"
// may be a JSON true or the text in any letter case.
int TViva::ProceedPreloadedPayment(const json& aJson, QString& aTransactionID)
{
    constexpr int NotPaid = 2;
    if (!PosHas(aJson, "IntentListStatusCode") || PosRequiredInt(aJson, "IntentListStatusCode") != 200
        || PosOptionalText(aJson, "success").compare(QLatin1String("true"), Qt::CaseInsensitive) != 0)
        return NotPaid;
    // A paid answer without a transactionId raises instead of returning 1.
    aTransactionID = PosRequiredText(aJson, "transactionId");
    return 1;
}

json TViva::SaleRequest() const
{
    json body;
    body["sessionId"] = FSessionID.toStdString();
    body["terminalId"] = FTerminalID.toStdString();
    body["cashRegisterId"] = FCashRegisterID.toStdString();
    body["aadeProviderId"] = FaadeProviderID.toStdString();
    // Amounts go out as whole cents, so 12.50 is sent as 1250.
    body["amount"] = FAmount.cents();
    body["tipAmount"] = FTipAmount.cents();
    body["maxInstalments"] = FInstalments;
    body["currencyCode"] = Euro.toStdString();
    body["merchantReference"] = MerchantReference.toStdString();
    // Payment types other than 0 and 1 leave paymentMethod out of the request.
    if (FPaymentType == 0)
        body["paymentMethod"] = "CardPresent";
    else if (FPaymentType == 1)
        body["paymentMethod"] = "IRIS";
    body["aadeProviderSignatureData"] = FaadeProviderSignatureData.toStdString();
    body["aadeProviderSignature"] = FSignature.toStdString();
    body["aadePreloaded"] = FPreLoaded;
    return body;
}

// Chooses the address along with the body and hands it back through url.
// FCorrelatedInitialTransactionID is sent as parentSessionId, so it has to hold the session id of
// the sale being refunded. When it is empty the refund refers to no sale, and aadePreloaded is
// left out as well.
json TViva::RefundRequest(QString& url) const
{
    json body;
    body["sessionId"] = FSessionID.toStdString();
    body["terminalId"] = FTerminalID.toStdString();
    body["cashRegisterId"] = RefundCashRegisterId.toStdString();
    body["aadeProviderId"] = FaadeProviderID.toStdString();
    body["aadeProviderSignatureData"] = FaadeProviderSignatureData.toStdString();
    body["aadeProviderSignature"] = FSignature.toStdString();
    body["amount"] = FAmount.cents();
    if (FCorrelatedInitialTransactionID.isEmpty()) {
        url = FBaseURL + QStringLiteral("/transactions:unreferenced-refund");
    } else {
        body["parentSessionId"] = FCorrelatedInitialTransactionID.toStdString();
        body["aadePreloaded"] = FPreLoaded;
        url = FBaseURL + QStringLiteral("/transactions:refund");
    }
    body["currencyCode"] = Euro.toStdString();
    body["merchantReference"] = MerchantReference.toStdString();
    return body;
}

int TViva::DoPay()
{
    Initialize();
    // Must precede the building of the body: both request builders copy FSessionID, and polling
    // and deletion use the same id.
    FSessionID = NewSessionID();
    if (FTransactionType == 1) {
        Session refund{QString(), false, QStringLiteral("vivapos_refrequest.txt"),
                       QStringLiteral("vivapos_refresponse.txt")};
        // Has to run before RunSession, as it also fills in refund.startUrl.
        const json body = RefundRequest(refund.startUrl);
        return RunSession(refund, body);
    }
    const Session sale{FBaseURL + QStringLiteral("/transactions:sale"), true, QStringLiteral("vivapos_request.txt"),
                       QStringLiteral("vivapos_response.txt")};
    return RunSession(sale, SaleRequest());
}

// A refused start returns its HTTP status as it is, for example 400, while a refusal during
// polling comes back negative, as -400. An exception inside becomes ExchangeError with its text in
// FErrorDescription.
int TViva::RunSession(const Session& session, const json& body)
{
    int result = PosResult::ExchangeError;
    try {
        const QString request = IndentedJson(body);
        ReportRequest(session.startUrl, request, FHSignature);
        // Written before the request goes out, so the snapshot is there even if Send raises.
        WriteSnapshot(session.requestSnapshot, request.toUtf8());
        const HttpResponse start = Send("POST", session.startUrl, request.toUtf8());
        if (start.status == 200) {
            result = AwaitOutcome(session);
        } else {
            result = start.status;
            if (!session.sale && start.status == 404)
                if (const std::optional<json> reply = PosParse(start.body); reply && PosHas(*reply, "detail"))
                    FErrorDescription = PosJsonText(reply->at("detail"));
        }
        if (HasResponseHandler()) {
            // The last reply: the outcome, the start's refusal, or the
            // deletion of a session that took too long.
            if (const std::optional<json> reply = PosParse(FResponse.body)) {
                const QString formatted = IndentedJson(*reply);
                WriteSnapshot(session.replySnapshot, formatted.toUtf8(), SnapshotForm::Utf8WithBom);
                ReportResponse(formatted, result);
            } else {
                ReportResponse(session.sale ? QStringLiteral("Not valid JSON: ") + FResponse.text()
                                            : QStringLiteral("Not valid JSON"),
                               result);
            }
        }
    } catch (const std::exception& e) {
        result = PosResult::ExchangeError;
        FErrorDescription = errorText(e);
        ReportResponse(FErrorDescription, result);
    }
    return result;
}

int TViva::AwaitOutcome(const Session& session)
{
    // Clears an abort left from an earlier payment, which would otherwise end this wait before its
    // first poll.
    FAbortOperation = false;
    const QString url = SessionUrl(FSessionID);
    const QDateTime start = Clock::current().now();
    HttpResponse poll;
    // A pre-loaded sale is accepted as soon as its session exists; a refund
    // always waits for the terminal.
    const bool acceptPending = session.sale && FPreLoaded;
    // Status 202 means the session is still pending. A sale answered 202, 202, 200 takes three
    // polls; a preloaded one ends at the first 202. The last reply stays in poll for the checks
    // below.
    const WaitEnd end = WaitForOutcome(PollIntervalMs, PollIntervalMs, [&] {
        poll = Send("GET", url);
        return poll.status != 202 || acceptPending;
    });
    if (end != WaitEnd::Done) {
        // If the deletion raises, RunSession returns ExchangeError in place of the two results
        // below.
        CancelLastSession();
        // The clock is read after the deletion, so an abort at 299 seconds and a deletion of 2
        // seconds make 301, which is over a limit of 300 and reported as out of time.
        const bool ranOut =
            end == WaitEnd::TimedOut || start.msecsTo(Clock::current().now()) > qint64(FWaitIntervalInSeconds) * 1000;
        FErrorDescription = ranOut ? PosText::NoOutcomeInTime : PosText::StoppedByOperator;
        return ranOut ? PosResult::NoOutcomeInTime : PosResult::StoppedByOperator;
    }
    if (poll.status == 200)
        return ResultOfOutcome(poll, session);
    if (poll.status == 202)
        return PosResult::Approved; // a pre-loaded sale, registered
    // The sign keeps a failed poll apart from a refused start and from the codes 1 to 4 of
    // ResultOfOutcome: 404 gives -404.
    return -poll.status;
}

// Refusals give 1 when the user cancelled, 2 when the terminal timed out, 3 for another message
// and 4 when the message is missing. A reply without "success" raises and ends as ExchangeError in
// RunSession.
int TViva::ResultOfOutcome(const HttpResponse& reply, const Session& session)
{
    const std::optional<json> body = PosParse(reply.body);
    if (!body || !body->is_object()) {
        FErrorDescription = PosText::NotJson;
        return PosResult::NotJson;
    }
    const json& outcome = *body;
    // Read before the steps that can raise, so a refused transaction keeps its id too.
    FTransactionID = PosOptionalText(outcome, "transactionId");
    const QString success = PosRequiredText(outcome, "success");
    if (success.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        if (session.sale)
            ReadReceipt(outcome);
        return PosResult::Approved;
    }
    try {
        FErrorDescription = PosRequiredText(outcome, "message");
    } catch (const Error& e) {
        FErrorDescription = errorText(e); // a refusal the terminal did not explain
        return 4;
    }
    // The provider's wording is matched exactly, letter case included; a text that differs at all
    // falls through to 3.
    if (FErrorDescription == QLatin1String("Transaction canceled by user"))
        return 1;
    if (FErrorDescription == QLatin1String("Terminal timed out"))
        return 2;
    return 3;
}

void TViva::ReadReceipt(const json& reply)
{
    // The payment is approved whatever receipt details the reply lacks.
    FExtraPOSData.AuthCode = PosOptionalText(reply, "authorizationId");
    FExtraPOSData.CardType = PosOptionalText(reply, "applicationLabel");
    FExtraPOSData.CardNumber = PosOptionalText(reply, "primaryAccountNumberMasked");
    FExtraPOSData.DateTime = PosOptionalText(reply, "transactionDateTime");
    FExtraPOSData.AmountSt = PosOptionalText(reply, "amount");
    FExtraPOSData.TipAmountSt = PosOptionalText(reply, "tipAmount");
    // A missing or non-numeric type id becomes 0, as toInt does not raise.
    FExtraPOSData.VivaTransactionTypeId = PosOptionalText(reply, "transactionTypeId").toInt();
    FExtraPOSData.VivaBankId = PosOptionalText(reply, "bankId");
}

void RegisterVivaDriver(PosDriverRegistry& registry)
{
    registry.registerClass<TViva>(QStringLiteral("TViva"));
    // Number 4 selects this driver's column in TPOS::GetPOSTransactionType, where types 0, 1 and 3
    // have codes; the two places must stay in step.
    registry.mapProvider(4, QStringLiteral("TViva"), PosArgument::APIKey | PosArgument::IdUrl);
}

} // namespace qv
