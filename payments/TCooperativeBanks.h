#pragma once

#include "payments/TMellonGroup.h"

namespace qv {

// The terminals of the cooperative banks' payment service: a login with user
// name, password and the merchant's VAT number (the token kept ten minutes
// and sent as it is, without a scheme word), the merchant's terminals, and
// each payment processed in one request whose reply is the outcome. A tip
// turns any payment into the service's type 3 (purchase with tip). The
// group's other operations are inherited and unused with these terminals.
//
// The login needs the VAT number, which is unknown while the driver is made:
// setting AFM logs it in.
class TCooperativeBanks : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TCooperativeBanks"); }

    void SetAFM(const QString& Value) override;
    void Initialize() override;
    int DoPay() override;

protected:
    const Api& api() const override;
    void ApplyToken(const QString& accessToken) override;

private:
    nlohmann::ordered_json ProcessRequest() const;
    int ResultOfReply(const HttpResponse& reply);
};

// The cooperative bank of provider number 9.
class TEpirus : public TCooperativeBanks {
public:
    using TCooperativeBanks::TCooperativeBanks;
    QString ClassName() const override { return QStringLiteral("TEpirus"); }
};

// Registers TEpirus for provider number 9.
void RegisterCooperativeBankDrivers(PosDriverRegistry& registry);

} // namespace qv
