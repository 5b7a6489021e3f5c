/*
 * Adapts the shared payment, void and listing flow of TMellonGroup to provider number 10 by
 * overriding the hooks that flow calls. The inherited code asks api() for names and paths, hands
 * an approved reply to ReadApproved() and takes the text for a raised error from ErrorReport().
 * Registration ties the class name to the provider number.
 */
#include "payments/TEDPSMiddleware.h"

#include "payments/PosDriverRegistry.h"

namespace qv {

using json = nlohmann::ordered_json;

const TMellonGroup::Api& TEDPSMiddleware::api() const
{
    // Built once on first use and kept for the program's life, so callers may hold the returned
    // reference. Members not set here keep the group's defaults.
    static const Api middleware = [] {
        Api a;
        a.accessMember = QStringLiteral("Access");
        a.refreshMember = QStringLiteral("Refresh");
        a.terminalsPath = QStringLiteral("/terminal");
        a.terminalsMember = QStringLiteral("Results");
        a.terminalIdMember = QStringLiteral("TerminalId");
        a.startPath = QStringLiteral("/terminal/%1/txninit");
        a.replyIdMember = QStringLiteral("id");
        a.preloadTerminalTimeoutSec = 60;
        a.preloadRegisteredStatus = 1;
        a.sendsCustomerContact = false;
        a.sendsPaymentType = false;
        a.requestSnapshot = QStringLiteral("edpsmiddleware_request.txt");
        a.rawReplySnapshot = QStringLiteral("EDPSMiddleware.txt");
        a.replySnapshot = QStringLiteral("edpsmiddleware_response.txt");
        return a;
    }();
    return middleware;
}

std::optional<json> TEDPSMiddleware::GetIntentList(const QString& aFilter)
{
    Initialize();
    // The filter is appended unescaped after CustomerReference=, so the caller must pass text that
    // is fit for a URL.
    return Listing(FBaseURL + QStringLiteral("/transactionintent?IncludePreloaded=true&CustomerReference=") + aFilter,
                   QStringLiteral("GetIntentList"));
}

std::optional<json> TEDPSMiddleware::GetTransactionsList(const QString&)
{
    return TMellonGroup::GetTransactionsList(QString());
}

void TEDPSMiddleware::ReadApproved(const json& reply)
{
    const bool hasTransaction = PosHas(reply, "Transaction");
    const int paymentType = hasTransaction && PosHas(reply.at("Transaction"), "PaymentType")
                                ? int(PosRequiredInt(reply.at("Transaction"), "PaymentType"))
                                : 0;
    // Set before the TransactionId check, so a reply without that member still replaces the
    // payment type of an earlier payment; a missing PaymentType gives 0.
    FPaymentType = paymentType;
    FExtraPOSData.MellonPaymentType = paymentType;
    if (!PosHas(reply, "TransactionId"))
        return;
    FTransactionID = PosJsonText(reply.at("TransactionId"));
    if (hasTransaction)
        ReadTransactionMembers(reply.at("Transaction"));
}

QString TEDPSMiddleware::ErrorReport(const QString& message)
{
    return MessageWithLastReply(message);
}

QString TEDPSMiddleware::RetrieveAPIKey(const QString& aUserName, const QString& aPass, const QString& aAuthURL,
                                        const QString& aRedeemURL, const QString& aSerialKey, QString& aResponse)
{
    return RetrieveAPIKeyWith(QStringLiteral("Access"), 1000, aUserName, aPass, aAuthURL, aRedeemURL, aSerialKey,
                              aResponse);
}

void RegisterEdpsMiddlewareDriver(PosDriverRegistry& registry)
{
    registry.registerClass<TEDPSMiddleware>(QStringLiteral("TEDPSMiddleware"));
    registry.mapProvider(10, QStringLiteral("TEDPSMiddleware"));
}

} // namespace qv
