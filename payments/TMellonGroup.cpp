/*
 * Runs card payments and voids against a cloud terminal API over HTTP and turns the JSON replies
 * into result codes. A payment goes from StartRequest() through Send() to ResultOfStartReply() and
 * ResultOfOutcome(), which fill shared members such as FExtraPOSData, FTransactionID and
 * FErrorDescription on the way. Initialize() comes first in the payment, void and listing calls,
 * because their requests need the login's token. Derived classes change names through api() and
 * bodies through virtual methods, while the flow stays here. Key redemption is static and uses a
 * client of its own.
 */
#include "payments/TMellonGroup.h"

#include "payments/PosDriverRegistry.h"
#include "shell/core/Clock.h"

#include <QUrl>

namespace qv {

using json = nlohmann::ordered_json;

namespace {

constexpr qint64 MellonTokenLifetimeSecs = 4 * 3600;
// Sent to the provider in seconds: the "Timeout" of an ordinary payment and of a void, and the
// "PreloadExpiration" of a pre-loaded payment.
constexpr int TerminalTimeoutSec = 180;
// In milliseconds, so 3 minutes; it applies to the login and to the redemption separately.
constexpr int RedeemReplyTimeOutMs = 180000;
// DoCancel's answer when the provider's reply is not a void under way or done.
constexpr int VoidNotTaken = -1;

// A text member, or JSON null when it is empty.
json textOrNull(const QString& text) { return text.isEmpty() ? json(nullptr) : json(text.toStdString()); }

// Restores the client's reply time-out when a payment ends, whatever happened.
class KeptTimeOut {
public:
    // Copies the value at construction, so the guard must be created before the payment changes
    // the time-out.
    explicit KeptTimeOut(int& timeOut) : m_timeOut(timeOut), m_kept(timeOut) {}
    ~KeptTimeOut() { m_timeOut = m_kept; }

private:
    // A reference to the driver's own member, which must outlive the guard.
    int& m_timeOut;
    int m_kept;
};

} // namespace

TMellonGroup::TMellonGroup(const TPosDriverArgs& args) : TPOS(args) {}

const TMellonGroup::Api& TMellonGroup::api() const
{
    // The default member values of Api are the group's names, so nothing is set here. Being
    // static, the object outlasts the references handed out.
    static const Api group;
    return group;
}

QString TMellonGroup::RefusalText(int providerResult)
{
    switch (providerResult) {
    case 2:
        return QStringLiteral("2: DECLINED - The transaction has been completed and declined by the authorization system.");
    case 3:
        return QStringLiteral("3: CANCELLED - The transaction has been cancelled by the POS user before reaching completion.");
    case 4:
        return QStringLiteral("4: FAILED - The transaciton has failed to complete.");
    case 5:
        return QStringLiteral("5: UNKNOWN - The transaction result is unknown. Only possible if the device hasnt "
                              "responded with results.");
    case 6:
        return QStringLiteral("6: BUSY - The transaction has failed because the POS is currently unavailable for "
                              "transactions.  (either processing another transaction or under maintenance)");
    case 7:
        return QStringLiteral("7: MAX_TRANSACTIONS - The POS device has reached its transaction limit for the "
                              "specific batch.");
    default:
        // ResultOfOutcome() asks only for 2 to 7; another number gives an empty text.
        return {};
    }
}

void TMellonGroup::ApplyToken(const QString& accessToken)
{
    TPOS::ApplyToken(accessToken);
    // The key travels as a header beside the token, so it has to be set again whenever a token is
    // applied to the client.
    Client().setHeader("X-Api-Key", FAPIKey.toUtf8());
}

void TMellonGroup::Initialize()
{
    // Without an API key no login is attempted; SetAPIKey() calls back here once a key is known.
    if (FAPIKey.isEmpty())
        return;
    const Api& a = api();
    InitializeWithTokenCache(
        MellonTokenLifetimeSecs,
        [this] {
            // Pairs that start with a string make a JSON object in this initializer, not an array.
            return SendLogin(FAuthURL, json{{"username", FUserName.toStdString()}, {"password", FPass.toStdString()}});
        },
        [&a](const HttpResponse& reply) { return ReadTokens(reply, a); });
}

TPOSProviderData TMellonGroup::ReadTokens(const HttpResponse& reply, const Api& a)
{
    const std::optional<json> body = PosParse(reply.body);
    if (!body)
        throw Error(PosText::NotJson);
    TPOSProviderData token;
    token.AccessToken = PosRequiredText(*body, a.accessMember.toLatin1().constData());
    token.RefreshToken = PosRequiredText(*body, a.refreshMember.toLatin1().constData());
    token.IsReady = !token.AccessToken.isEmpty() && !token.RefreshToken.isEmpty();
    return token;
}

void TMellonGroup::SetAPIKey(const QString& Value)
{
    // Stored before the branch, because Initialize() returns at once while the key is empty. A
    // driver that is already ready keeps its login and only swaps the header.
    FAPIKey = Value;
    if (FIsReady)
        Client().setHeader("X-Api-Key", FAPIKey.toUtf8());
    else
        Initialize();
}

std::optional<json> TMellonGroup::GetActiveTerminals()
{
    Initialize();
    const HttpResponse reply = Send("GET", FBaseURL + api().terminalsPath);
    if (reply.status != 200)
        return std::nullopt;
    const std::optional<json> body = PosParse(reply.body);
    const std::string member = api().terminalsMember.toStdString();
    // The shape is checked before use, so callers can loop over the result as an array. Nothing
    // returned means the listing failed, while an empty array means there are no terminals.
    if (!body || !body->is_object() || !body->contains(member) || !body->at(member).is_array())
        return std::nullopt;
    return body->at(member);
}

QStringList TMellonGroup::GetActiveTerminalsList()
{
    QStringList lines;
    const std::optional<json> terminals = GetActiveTerminals();
    if (!terminals)
        return lines;
    // Each enabled terminal becomes one line, so Id 12 with TerminalID T5 gives "12|T5". IsEnabled
    // is compared as text without regard to case, and an entry lacking it is left out.
    for (const json& t : *terminals)
        if (PosHas(t, "IsEnabled") && PosJsonText(t.at("IsEnabled")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            lines << QStringLiteral("%1|%2").arg(PosOptionalText(t, "Id"), PosOptionalText(t, "TerminalID"));
    return lines;
}

bool TMellonGroup::GetIsTerminalActive(const QString& aTerminalID)
{
    const std::optional<json> terminals = GetActiveTerminals();
    // A failed listing gives the same answer as a terminal that is not listed, so false does not
    // prove that the terminal is absent.
    if (!terminals)
        return false;
    const std::string member = api().terminalIdMember.toStdString();
    for (const json& t : *terminals)
        if (t.is_object() && t.contains(member) && PosJsonText(t.at(member)) == aTerminalID)
            return true;
    return false;
}

std::optional<json> TMellonGroup::Listing(const QString& url, const QString& name)
{
    // Reported before sending, so the request is on record even when Send() raises an error. A GET
    // has no body, so the listing's name stands in its place.
    ReportRequest(url, name, QString());
    const HttpResponse reply = Send("GET", url);
    if (reply.status != 200)
        return std::nullopt;
    std::optional<json> body = PosParse(reply.body);
    if (!body || !body->is_object())
        return std::nullopt;
    ReportResponse(IndentedJson(*body), reply.status);
    return body;
}

std::optional<json> TMellonGroup::GetIntentList(const QString& aFilter)
{
    Initialize();
    // The filter here is just the value of CustomerReference, whereas GetTransactionsList() takes
    // a whole query such as "RRN=123". Both append it unescaped.
    const QString url = aFilter.isEmpty() ? FBaseURL + QStringLiteral("/transactionintent/")
                                          : FBaseURL + QStringLiteral("/transactionintent/?CustomerReference=") + aFilter;
    return Listing(url, QStringLiteral("GetIntentList"));
}

std::optional<json> TMellonGroup::GetTransactionsList(const QString& aFilter)
{
    Initialize();
    const QString url = aFilter.isEmpty() ? FBaseURL + QStringLiteral("/transaction/")
                                          : FBaseURL + QStringLiteral("/transaction/?") + aFilter;
    return Listing(url, QStringLiteral("GetTransactionsList"));
}

int TMellonGroup::ProceedPreloadedPayment(const json& aJson, QString&)
{
    // One entry with Status 3 and Result 1 is enough for the answer 1. Missing, empty or unmatched
    // results give 2, and the transaction id argument is left untouched.
    if (PosHas(aJson, "results") && aJson.at("results").is_array())
        for (const json& r : aJson.at("results"))
            if (PosHas(r, "Status") && PosHas(r, "Result") && PosRequiredInt(r, "Status") == 3
                && PosRequiredInt(r, "Result") == 1)
                return 1;
    return 2;
}

json TMellonGroup::ProviderData() const
{
    json data;
    data["ProviderId"] = FaadeProviderID.toStdString();
    data["Uid"] = FUID.toStdString();
    if (!FMark.isEmpty())
        data["Mark"] = FMark.toStdString();
    data["SignatureTimestamp"] = FSignatureTimestamp.toStdString();
    // Amounts go out as whole cents, so 12.40 is sent as 1240.
    data["NetAmount"] = FNetAmount.cents();
    data["VatAmount"] = FVatAmount.cents();
    data["TotalAmount"] = FTotalAmount.cents();
    data["Signature"] = FSignature.toStdString();
    return data;
}

// Builds the body from the driver's current fields, so these must be filled before DoPay() calls
// it. The ordered JSON type keeps the members in the order they are assigned.
json TMellonGroup::StartRequest()
{
    const Api& a = api();
    json body;
    body["TxnType"] = FTransactionType;
    // The earlier transaction is named only for type 1, and only when its id is known; otherwise
    // the member is absent rather than empty.
    if (FTransactionType == 1 && !FCorrelatedInitialTransactionID.isEmpty())
        body["InitialTransaction"] = FCorrelatedInitialTransactionID.toStdString();
    body["Amount"] = FAmount.cents();
    body["TipAmount"] = FTipAmount.cents();
    body["CurrencyCode"] = 978;
    body["CustomerReference"] = FSessionID.toStdString();
    if (FInstalments > 0)
        body["Instalments"] = FInstalments;
    // With the group's defaults a pre-loaded payment sends Timeout 10 and PreloadExpiration 180,
    // while an ordinary one sends Timeout 180 and no expiration.
    body["Timeout"] = FPreLoaded ? a.preloadTerminalTimeoutSec : TerminalTimeoutSec;
    if (FPreLoaded) {
        body["PreloadTransaction"] = true;
        body["PreloadExpiration"] = TerminalTimeoutSec;
    }
    if (a.sendsCustomerContact) {
        body["CustomerPhone"] = textOrNull(FCustomerPhone);
        body["CustomerEmail"] = textOrNull(FCustomerMail);
    }
    // A payment type other than 0 or 1 is left out of the request.
    if (a.sendsPaymentType && (FPaymentType == 0 || FPaymentType == 1))
        body["PaymentType"] = FPaymentType;
    body["ProviderData"] = ProviderData();
    return body;
}

bool TMellonGroup::ReadTransactionMembers(const json& transaction)
{
    // The order of this table matters, because reading stops at the first missing member. Without
    // "CardPAN", the fields from "Id" to "BatchNumber" are already overwritten, while the card
    // number and both amounts keep their former values.
    const std::pair<const char*, QString*> members[] = {
        {"Id", &FInitialTransactionID},
        {"Timestamp", &FExtraPOSData.DateTime},
        {"RRN", &FRRN},
        {"AuthCode", &FExtraPOSData.AuthCode},
        {"BatchNumber", &FExtraPOSData.BatchNumber},
        {"CardPAN", &FExtraPOSData.CardNumber},
        {"Amount", &FExtraPOSData.AmountSt},
        {"TipAmount", &FExtraPOSData.TipAmountSt},
    };
    for (const auto& [member, into] : members) {
        if (!PosHas(transaction, member))
            return false;
        *into = PosJsonText(transaction.at(member));
    }
    return true;
}

void TMellonGroup::ReadApproved(const json& reply)
{
    if (!PosHas(reply, "TransactionId"))
        return;
    FTransactionID = PosJsonText(reply.at("TransactionId"));
    if (!PosHas(reply, "Transaction"))
        return;
    const json& t = reply.at("Transaction");
    // The payment type is read only after all eight receipt members were found; if it is then
    // missing itself, it becomes 0.
    if (ReadTransactionMembers(t) && api().readsPaymentType)
        FExtraPOSData.MellonPaymentType = PosHas(t, "PaymentType") ? int(PosRequiredInt(t, "PaymentType")) : 0;
}

QString TMellonGroup::ErrorReport(const QString& message) { return message; }

QString TMellonGroup::MessageWithLastReply(const QString& message) const
{
    return message + QLatin1Char(' ') + FResponse.text();
}

int TMellonGroup::ResultOfOutcome(const json& reply)
{
    // Taken from the shared field and not from the reply, so callers must store Status and Result
    // before calling.
    const int providerResult = FExtraPOSData.Result;
    switch (providerResult) {
    case 1:
        ReadApproved(reply);
        return PosResult::Approved;
    case 5:
        // For a pre-loaded payment, Result 5 means success if the status is the registered one. No
        // transaction exists yet, so the reply's own id serves as the transaction id.
        if (FPreLoaded) {
            if (FExtraPOSData.Status != api().preloadRegisteredStatus)
                return PosResult::Unplaced;
            FTransactionID = PosRequiredText(reply, api().replyIdMember.toLatin1().constData());
            return PosResult::Approved;
        }
        // Reached only by ordinary payments, since both paths of the pre-loaded branch return.
        [[fallthrough]];
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
        FErrorDescription = RefusalText(providerResult);
        // The provider's numbers are shifted down by one: a decline, 2, is returned as 1, and 7 as
        // 6.
        return providerResult - 1;
    default:
        return PosResult::Unplaced;
    }
}

std::optional<json> TMellonGroup::OutcomeObject(const HttpResponse& reply, int& result)
{
    if (reply.status != 200) {
        FErrorDescription = reply.text();
        // The HTTP status itself becomes the result, so a 401 reply gives 401 with the reply's
        // text as the description.
        result = reply.status;
        return std::nullopt;
    }
    std::optional<json> body = PosParse(reply.body);
    if (!body || !body->is_object()) {
        FErrorDescription = PosText::NotJson;
        result = PosResult::NotJson;
        return std::nullopt;
    }
    return body;
}

int TMellonGroup::ResultOfStartReply(const HttpResponse& reply)
{
    // A starting value only: OutcomeObject() replaces it whenever it returns nothing.
    int refused = PosResult::ExchangeError;
    const std::optional<json> body = OutcomeObject(reply, refused);
    if (!body)
        return refused;
    FUniqueIdentifierID = PosRequiredText(*body, api().replyIdMember.toLatin1().constData());
    // Status and Result are stored first because ResultOfOutcome() reads them from here.
    FExtraPOSData.Status = int(PosRequiredInt(*body, "Status"));
    FExtraPOSData.Result = int(PosRequiredInt(*body, "Result"));
    return ResultOfOutcome(*body);
}

bool TMellonGroup::PreloadRegistered()
{
    // DoPay() calls this from inside its own error handler, so an error raised here must not leave
    // the method, or the payment would end without a result.
    try {
        // The session id was sent as CustomerReference, so it finds the intents of this payment.
        const std::optional<json> intents = GetIntentList(FSessionID);
        if (!intents || !PosHas(*intents, "results") || !intents->at("results").is_array())
            return false;
        for (const json& i : intents->at("results"))
            if (PosHas(i, "Status") && PosHas(i, "Result") && PosRequiredInt(i, "Status") == 2
                && PosRequiredInt(i, "Result") == 5)
                return true;
    } catch (const std::exception&) {
        // The check could not be made: the registration was not found.
    }
    return false;
}

// Builds the request, sends it and maps the reply to a result. Errors while building or exchanging
// are caught and become results, but Initialize() runs outside both try blocks, so an error it
// lets through reaches the caller.
int TMellonGroup::DoPay()
{
    Initialize();
    KeptTimeOut keep(FResponseTimeOut);
    // A new reference for each payment, which PreloadRegistered() later uses to look it up.
    FSessionID = NewSessionID();
    // Cleared so that a payment that fails early does not carry the ids of the previous one.
    FTransactionID.clear();
    FUniqueIdentifierID.clear();
    FInitialTransactionID.clear();
    const Api& a = api();
    // A request that cannot be built fails the payment with a result like any
    // other error after the provider signed it, so the caller cancels the
    // signature.
    QString request;
    try {
        request = IndentedJson(StartRequest());
    } catch (const std::exception& e) {
        FErrorDescription = errorText(e);
        ReportResponse(ErrorReport(FErrorDescription), PosResult::ExchangeError);
        return PosResult::ExchangeError;
    }
    const QString url = FBaseURL + a.startPath.arg(FTerminalURL);

    int result = PosResult::ExchangeError;
    try {
        // The shorter time-out stays in force for the PreloadRegistered() check too, as the guard
        // restores the old value only when the method returns.
        if (FPreLoaded)
            FResponseTimeOut = FPreloadReplyTimeOut;
        ReportRequest(url, request, FHSignature);
        if (!a.requestSnapshot.isEmpty())
            WriteSnapshot(a.requestSnapshot, request.toUtf8());
        const HttpResponse reply = Send("POST", url, request.toUtf8());
        // Written before the reply is interpreted, so the raw text is kept even if reading its
        // members raises an error.
        if (!a.rawReplySnapshot.isEmpty())
            WriteSnapshot(a.rawReplySnapshot, reply.body);
        result = ResultOfStartReply(reply);
        // Formatting, the reply snapshot and the report are skipped when nobody listens; the
        // result is already fixed at this point.
        if (HasResponseHandler()) {
            if (const std::optional<json> body = PosParse(reply.body)) {
                const QString formatted = IndentedJson(*body);
                if (!a.replySnapshot.isEmpty())
                    WriteSnapshot(a.replySnapshot, formatted.toUtf8(), SnapshotForm::Utf8WithBom);
                ReportResponse(formatted, result);
            } else {
                ReportResponse(QStringLiteral("Not valid JSON: ") + reply.text(), result);
            }
        }
    } catch (const std::exception& e) {
        const QString message = errorText(e);
        // An error such as a time-out does not show whether the provider took the request. The
        // intent list decides: if the pre-load is found there, the payment counts as approved,
        // though the error's text is still reported.
        if (FPreLoaded && PreloadRegistered()) {
            result = PosResult::Approved;
        } else {
            result = FPreLoaded ? PosResult::PreloadNotRegistered : PosResult::ExchangeError;
            FErrorDescription = message;
        }
        ReportResponse(ErrorReport(message), result);
    }
    return result;
}

// Asks for the void, then waits until the transaction list confirms it if the provider is still
// working on it. The raw reply is reported with its HTTP status first, and the final report with
// the mapped result follows.
int TMellonGroup::DoCancel(int aCancelType, const QString& aOriginalIdentifier)
{
    Initialize();
    int result = PosResult::ExchangeError;
    QString finalReport;
    try {
        json body;
        body["OriginalIdentifierType"] = aCancelType;
        body["OriginalIdentifier"] = aOriginalIdentifier.toStdString();
        body["Timeout"] = TerminalTimeoutSec;
        body["CustomerPhone"] = textOrNull(FCustomerPhone);
        body["CustomerEmail"] = textOrNull(FCustomerMail);
        const QString url = FBaseURL + QStringLiteral("/terminal/%1/txnvoid/").arg(FTerminalURL);
        const QString request = IndentedJson(body);
        ReportRequest(url, request, QString());
        const HttpResponse reply = Send("POST", url, request.toUtf8());
        ReportResponse(reply.text(), reply.status);

        const std::optional<json> parsed = PosParse(reply.body);
        if (reply.status != 200) {
            result = reply.status;
        } else if (!parsed || !parsed->is_object()) {
            FErrorDescription = PosText::NotJson;
            result = PosResult::NotJson;
        } else {
            const json& r = *parsed;
            FUniqueIdentifierID = PosOptionalText(r, "id");
            FTransactionID.clear();
            // Kept because the polling below searches the transaction list by this number.
            FRRN = PosHas(r, "Transaction") ? PosOptionalText(r.at("Transaction"), "RRN") : QString();
            FExtraPOSData.Status = int(PosRequiredInt(r, "Status"));
            FExtraPOSData.Result = int(PosRequiredInt(r, "Result"));
            if (FExtraPOSData.Result != 3) {
                // Not a void the provider took: no final report.
                FErrorDescription = QStringLiteral("ERROR - The cancel transaction has failed to complete.");
                // Leaves from inside the try block, past the final report at the end; only the raw
                // reply has been reported by then.
                return VoidNotTaken;
            }
            if (FExtraPOSData.Status == 1 || FExtraPOSData.Status == 2) {
                // The void goes on at the provider: confirmed once the
                // transaction shows approved and voided.
                const QString filter = QStringLiteral("RRN=") + QString::fromLatin1(QUrl::toPercentEncoding(FRRN));
                const WaitEnd end = WaitForOutcome(3000, 1000, [&] {
                    const std::optional<json> list = GetTransactionsList(filter);
                    // The list must hold exactly one transaction, so that the flags read below
                    // cannot belong to another one. A failed or malformed listing counts as not
                    // confirmed yet. The test for an empty array guards the at(0) that follows.
                    if (!list || !PosHas(*list, "count") || PosRequiredInt(*list, "count") != 1
                        || !PosHas(*list, "results") || !list->at("results").is_array()
                        || list->at("results").empty())
                        return false;
                    const json& t = list->at("results").at(0);
                    // Accepts the flag in either letter case, and a missing member counts as
                    // false.
                    auto isTrue = [&t](const char* m) {
                        return PosHas(t, m) && PosJsonText(t.at(m)).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                    };
                    return isTrue("Approved") && isTrue("Voided");
                });
                // The three endings are kept apart so the caller can tell a confirmed void from
                // one stopped by the operator or one whose outcome did not arrive in time.
                if (end == WaitEnd::Done) {
                    result = PosResult::Approved;
                } else if (end == WaitEnd::Aborted) {
                    result = PosResult::StoppedByOperator;
                    FErrorDescription = PosText::StoppedByOperator;
                } else {
                    result = PosResult::NoOutcomeInTime;
                    FErrorDescription = PosText::NoOutcomeInTime;
                }
            } else if (FExtraPOSData.Status == 3) {
                result = ResultOfOutcome(r);
            } else {
                result = PosResult::Unplaced;
            }
        }
        // A refused request may still carry JSON, in which case its formatted body is reported
        // with the HTTP status as the result.
        finalReport = parsed ? IndentedJson(*parsed) : QStringLiteral("Not valid JSON");
    } catch (const std::exception& e) {
        result = PosResult::ExchangeError;
        FErrorDescription = errorText(e);
        finalReport = FErrorDescription;
    }
    ReportResponse(finalReport, result);
    return result;
}

// Logs in, then exchanges the activation code for the key in a second request. It uses a local
// client, so no driver object is needed and no driver's headers are changed.
QString TMellonGroup::RetrieveAPIKeyWith(const QString& accessMember, int pauseMs, const QString& aUserName,
                                         const QString& aPass, const QString& aAuthURL, const QString& aRedeemURL,
                                         const QString& aSerialKey, QString& aResponse)
{
    HttpClient client;
    client.setHeader("Content-Type", "application/json");
    client.setHeader("Accept", "*/*");
    auto post = [&client](const QString& url, const json& body) {
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.body = TPOS::IndentedJson(body).toUtf8();
        request.totalTimeoutMs = RedeemReplyTimeOutMs;
        request.carriesCredential = true; // the login, then its token
        return client.send(request);
    };

    const HttpResponse login =
        post(aAuthURL, json{{"username", aUserName.toStdString()}, {"password", aPass.toStdString()}});
    const std::optional<json> tokens = login.status == 200 ? PosParse(login.body) : std::nullopt;
    // The redemption is not tried after a failed login, and aResponse keeps whatever the caller
    // had put in it.
    if (!tokens)
        return {};
    // Set between the two requests, so the login goes out without it and the redemption carries
    // the new token.
    client.setHeader("Authorization", "Bearer " + PosRequiredText(*tokens, accessMember.toLatin1().constData()).toUtf8());
    if (pauseMs > 0)
        Clock::current().sleepMs(pauseMs);

    const HttpResponse redeem = post(aRedeemURL, json{{"Type", "webecr"}, {"Code", aSerialKey.toStdString()}});
    // Filled before the status is judged, so the caller can show the provider's reply even when no
    // key is returned.
    aResponse = redeem.text();
    const std::optional<json> key = redeem.status == 200 ? PosParse(redeem.body) : std::nullopt;
    if (!key || !PosHas(*key, "Id"))
        return {};
    return PosJsonText(key->at("Id"));
}

QString TMellonGroup::RetrieveAPIKey(const QString& aUserName, const QString& aPass, const QString& aAuthURL,
                                     const QString& aRedeemURL, const QString& aSerialKey, QString& aResponse)
{
    return RetrieveAPIKeyWith(QStringLiteral("access"), 0, aUserName, aPass, aAuthURL, aRedeemURL, aSerialKey,
                              aResponse);
}

QString TePay::DoResendAll(int& aStatusCode)
{
    // Logs in when needed before the terminal is asked. The status and text are passed on
    // unjudged, so the caller must check aStatusCode before trusting the text.
    Initialize();
    const QString url = FBaseURL + QStringLiteral("/terminal/%1/getpending/").arg(FTerminalURL);
    ReportRequest(url, QStringLiteral("getpending"), QString());
    const HttpResponse reply = Send("POST", url);
    aStatusCode = reply.status;
    const QString text = reply.text();
    ReportResponse(text, reply.status);
    return text;
}

const TMellonGroup::Api& TNexiAlternative::api() const
{
    static const Api nexi = [] {
        Api a;
        a.sendsCustomerContact = false;
        a.readsPaymentType = false;
        // DoPay() skips a snapshot whose name is empty, so clearing the three names turns them
        // off.
        a.requestSnapshot.clear();
        a.rawReplySnapshot.clear();
        a.replySnapshot.clear();
        return a;
    }();
    return nexi;
}

json TNexiAlternative::StartRequest()
{
    // Converted while the request is being built, so an error raised by the conversion is caught
    // in DoPay() and becomes a result.
    const int providerId = PosWholeNumber(FaadeProviderID);
    json body = TMellonGroup::StartRequest();
    json data;
    data["Uid"] = FUID.toStdString();
    data["SignatureTimestamp"] = FSignatureTimestamp.toStdString();
    data["Amount"] = FAmount.cents();
    data["NetAmount"] = FNetAmount.cents();
    data["VatAmount"] = FVatAmount.cents();
    data["TotalAmount"] = FTotalAmount.cents();
    data["ProviderId"] = providerId;
    data["Signature"] = FSignature.toStdString();
    data["TID"] = FTerminalID.toStdString();
    // Replaces the whole object that the group's StartRequest() put there, so none of its members
    // remain, Mark included. The other members of the body stay as the group built them.
    body["ProviderData"] = data;
    return body;
}

// Makes the classes known by name, then ties provider numbers to those names. TNexi, TCardLink,
// TEuroNet and TMyPOS get a name here but no number.
void RegisterMellonGroupDrivers(PosDriverRegistry& registry)
{
    registry.registerClass<TMellon>(QStringLiteral("TMellon"));
    registry.registerClass<TePay>(QStringLiteral("TePay"));
    registry.registerClass<TNexi>(QStringLiteral("TNexi"));
    registry.registerClass<TCardLink>(QStringLiteral("TCardLink"));
    registry.registerClass<TEuroNet>(QStringLiteral("TEuroNet"));
    registry.registerClass<TMyPOS>(QStringLiteral("TMyPOS"));
    registry.registerClass<TNexiAlternative>(QStringLiteral("TNexiAlternative"));
    registry.mapProvider(1, QStringLiteral("TMellon"));
    for (int providerId : {2, 3, 5, 6})
        registry.mapProvider(providerId, QStringLiteral("TePay"));
    registry.mapProvider(8, QStringLiteral("TNexiAlternative"));
}

} // namespace qv
