/*
 * Logs in to the banks' service and makes a payment with one POST. Setting the VAT number starts
 * the login; DoPay calls Initialize again, clears what an earlier payment left, builds and sends
 * the request, and lets ResultOfReply turn the reply into a result code and receipt fields. The
 * member names in api() tell ReadTokens where the tokens are. Initialize runs outside DoPay's try
 * block, so whatever it throws reaches the caller, while errors in the exchange become
 * ExchangeError.
 */
#include "payments/TCooperativeBanks.h"

#include "payments/PosDriverRegistry.h"

namespace qv {

using json = nlohmann::ordered_json;

namespace {
constexpr qint64 CooperativeTokenLifetimeSecs = 10 * 60;
// The service's transaction type of a purchase with a tip.
constexpr int PurchaseWithTip = 3;
} // namespace

const TMellonGroup::Api& TCooperativeBanks::api() const
{
    // Built on the first call and shared by all drivers of this class; the returned reference
    // stays good for the whole run.
    static const Api coop = [] {
        Api a;
        a.accessMember = QStringLiteral("access_token");
        a.refreshMember = QStringLiteral("refresh_token");
        a.terminalsPath = QStringLiteral("/api/getAllTerminals");
        a.terminalsMember = QStringLiteral("terminals");
        a.terminalIdMember = QStringLiteral("tid");
        return a;
    }();
    return coop;
}

void TCooperativeBanks::ApplyToken(const QString& accessToken)
{
    Client().setHeader("Authorization", accessToken.toUtf8());
}

void TCooperativeBanks::SetAFM(const QString& Value)
{
    FAFM = Value;
    Initialize();
}

void TCooperativeBanks::Initialize()
{
    // Without a VAT number the call does nothing and raises nothing, so it may come before SetAFM.
    if (FAFM.isEmpty())
        return;
    const Api& a = api();
    InitializeWithTokenCache(
        CooperativeTokenLifetimeSecs,
        [this] {
            return SendLogin(FAuthURL, json{{"username", FUserName.toStdString()},
                                            {"password", FPass.toStdString()},
                                            {"vatNumber", FAFM.toStdString()}});
        },
        [&a](const HttpResponse& reply) { return ReadTokens(reply, a); });
}

// ordered_json keeps members in the order they are set, so the order of these lines is the order
// in the request text.
json TCooperativeBanks::ProcessRequest() const
{
    const int providerId = PosWholeNumber(FaadeProviderID);
    const bool withTip = FTipAmount.units() > 0;
    json body;
    body["SessionID"] = FSessionID.toStdString();
    body["TID"] = FTerminalID.toStdString();
    body["TransType"] = withTip ? PurchaseWithTip : FTransactionType;
    // The two forms exclude each other. An amount of 20.00 with a tip of 2.00 sends TransType 3,
    // TipAmount 200 and PurchaseAmount 2000, without Amount; with no tip it sends the driver's own
    // type and Amount 2000.
    if (withTip) {
        body["TipAmount"] = FTipAmount.cents();
        body["PurchaseAmount"] = FAmount.cents();
    } else {
        body["Amount"] = FAmount.cents();
    }
    body["type"] = "sync";
    body["SignatureInput"] = FaadeProviderSignatureData.toStdString();
    body["Signature"] = FSignature.toStdString();
    body["ProviderID"] = providerId;
    body["status"] = "live";
    body["isNeedPrint"] = false;
    return body;
}

int TCooperativeBanks::DoPay()
{
    Initialize();
    // Must come before ProcessRequest and both reports, which read the session from this field.
    FSessionID = NewSessionID();
    // A driver used for a second payment must not hand back the first one's identifiers or reply
    // when the second fails.
    FTransactionID.clear();
    FUniqueIdentifierID.clear();
    FInitialTransactionID.clear();
    FResponse = HttpResponse();
    int result = PosResult::ExchangeError;
    try {
        // A request that cannot be built fails the payment like any other
        // error after the provider signed it, so the caller cancels the
        // signature.
        const QString request = IndentedJson(ProcessRequest());
        const QString url = FBaseURL + QStringLiteral("/api/process");
        ReportRequest(url, request, FHSignature);
        const HttpResponse reply = Send("POST", url, request.toUtf8());
        WriteSnapshot(QStringLiteral("CoopResponse.txt"), reply.body);
        result = ResultOfReply(reply);
        // The reply is parsed a second time only for the report, so this is skipped when nobody
        // listens.
        if (HasResponseHandler()) {
            if (const std::optional<json> body = PosParse(reply.body))
                ReportResponse(IndentedJson(*body), result);
            else
                ReportResponse(QStringLiteral("Not valid JSON: ") + reply.text(), result);
        }
    } catch (const std::exception& e) {
        result = PosResult::ExchangeError;
        FErrorDescription = errorText(e);
        ReportResponse(MessageWithLastReply(FErrorDescription), result);
    }
    return result;
}

int TCooperativeBanks::ResultOfReply(const HttpResponse& reply)
{
    // Returned when OutcomeObject yields no object; it stays ExchangeError unless that call sets
    // another code.
    int refused = PosResult::ExchangeError;
    const std::optional<json> body = OutcomeObject(reply, refused);
    if (!body)
        return refused;
    const json& r = *body;
    const int code = int(PosRequiredInt(r, "ResponseCode"));
    // Stored before the branch, so the caller finds the service's code after a refusal as well.
    // Only 0 approves; another code is returned unchanged as the payment's result.
    FExtraPOSData.Result = code;
    if (code != 0) {
        FErrorDescription = PosRequiredText(r, "ErrorMsg");
        return code;
    }
    // Approved whatever receipt details the reply lacks.
    FTransactionID = PosOptionalText(r, "transactionId");
    FExtraPOSData.AuthCode = PosOptionalText(r, "ApprovalCode");
    FExtraPOSData.BatchNumber = PosOptionalText(r, "BatchNumber");
    FExtraPOSData.CardNumber = PosOptionalText(r, "CardNo");
    // Text that is not a number becomes 0, so an odd type does not undo an approval.
    FExtraPOSData.CoopTransType = PosOptionalText(r, "TransType").toInt();
    FExtraPOSData.CoopTransName = PosOptionalText(r, "TransName");
    FExtraPOSData.CoopTransactionStatus = PosOptionalText(r, "transactionStatus");
    return PosResult::Approved;
}

// The name ties provider 9 to the class, so it must be the same in both calls; it is also what
// ClassName returns.
void RegisterCooperativeBankDrivers(PosDriverRegistry& registry)
{
    registry.registerClass<TEpirus>(QStringLiteral("TEpirus"));
    registry.mapProvider(9, QStringLiteral("TEpirus"));
}

} // namespace qv
