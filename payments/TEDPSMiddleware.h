#pragma once

#include "payments/TMellonGroup.h"

namespace qv {

// The terminals of provider number 10, reached through the provider's HTTP
// middleware. Its API follows the cloud terminal group's with its own member
// names and addresses, a pre-load "Timeout" of 60 s, no customer contact or
// payment type in the start request, an approved reply that also gives the
// payment type, and a void confirmed only when the provider's whole
// transaction list holds exactly that one transaction.
class TEDPSMiddleware : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TEDPSMiddleware"); }

    std::optional<nlohmann::ordered_json> GetIntentList(const QString& aFilter) override;
    // Asks for the whole list: the middleware takes no filter.
    std::optional<nlohmann::ordered_json> GetTransactionsList(const QString& aFilter) override;

    // As the group's, with the login's "Access" member and a pause of one
    // second before the redemption.
    static QString RetrieveAPIKey(const QString& aUserName, const QString& aPass, const QString& aAuthURL,
                                  const QString& aRedeemURL, const QString& aSerialKey, QString& aResponse);

protected:
    const Api& api() const override;
    void ReadApproved(const nlohmann::ordered_json& reply) override;
    // The error's message, a blank and the last reply's text.
    QString ErrorReport(const QString& message) override;
};

// Registers TEDPSMiddleware for provider number 10.
void RegisterEdpsMiddlewareDriver(PosDriverRegistry& registry);

} // namespace qv
