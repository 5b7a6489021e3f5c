#pragma once

#include "payments/TPOS.h"

namespace qv {

class PosDriverRegistry;

// The cloud terminal API that several acquirers offer: a login with user name
// and password (the token kept 4 hours), the terminal's API key on every
// request, one start request whose reply is the transaction's final state, a
// void confirmed by polling the transaction list, listings of terminals,
// intents and transactions, and the redemption of a terminal's activation code
// for its API key. Its members and addresses are described by Api, so a
// provider that names them differently derives and changes only that.
class TMellonGroup : public TPOS {
public:
    explicit TMellonGroup(const TPosDriverArgs& args);

    std::optional<nlohmann::ordered_json> GetIntentList(const QString& aFilter) override;
    std::optional<nlohmann::ordered_json> GetTransactionsList(const QString& aFilter) override;
    void Initialize() override;
    std::optional<nlohmann::ordered_json> GetActiveTerminals() override;
    QStringList GetActiveTerminalsList() override;
    bool GetIsTerminalActive(const QString& aTerminalID) override;
    void SetAPIKey(const QString& Value) override;
    int DoPay() override;
    int DoCancel(int aCancelType, const QString& aOriginalIdentifier) override;
    int ProceedPreloadedPayment(const nlohmann::ordered_json& aJson, QString& aTransactionID) override;

    // Redeems a terminal's activation code: logs in at aAuthURL and posts the
    // code to aRedeemURL; the terminal's API key, or an empty text when the
    // provider refuses. aResponse receives the redemption's reply. Transport
    // errors reach the caller.
    static QString RetrieveAPIKey(const QString& aUserName, const QString& aPass, const QString& aAuthURL,
                                  const QString& aRedeemURL, const QString& aSerialKey, QString& aResponse);

    // The client's reply time-out while a pre-loaded payment is started
    // (10 s; tests shorten it).
    void setPreloadReplyTimeOut(int ms) { FPreloadReplyTimeOut = ms; }

    // The refusal texts of the start request's "Result" 2 to 7.
    static QString RefusalText(int providerResult);

protected:
    // How the family's API names its addresses and members.
    struct Api {
        QString accessMember = QStringLiteral("access");
        QString refreshMember = QStringLiteral("refresh");
        QString terminalsPath = QStringLiteral("/terminal/");
        QString terminalsMember = QStringLiteral("results");
        QString terminalIdMember = QStringLiteral("TerminalID");
        QString startPath = QStringLiteral("/terminal/%1/txninit/");
        QString replyIdMember = QStringLiteral("Id");
        // A pre-loaded payment: the terminal's "Timeout", and the reply's
        // "Status" that says it is registered (with "Result" 5).
        int preloadTerminalTimeoutSec = 10;
        int preloadRegisteredStatus = 2;
        bool sendsCustomerContact = true;
        bool sendsPaymentType = true;
        bool readsPaymentType = true;
        // Snapshot file names; empty: not written.
        QString requestSnapshot = QStringLiteral("mellongroup_request.txt");
        QString rawReplySnapshot = QStringLiteral("mellonRawResponse.txt");
        QString replySnapshot = QStringLiteral("mellonpos_response.txt");
    };
    virtual const Api& api() const;

    // The body of the start request.
    virtual nlohmann::ordered_json StartRequest();
    // Reads an approved reply's transaction members; the first one missing
    // ends the reading.
    virtual void ReadApproved(const nlohmann::ordered_json& reply);
    // The text reported when the exchange raised an error.
    virtual QString ErrorReport(const QString& message);
    // The error's message, a blank and the last reply's text.
    QString MessageWithLastReply(const QString& message) const;
    // The JSON object of a reply that carries the outcome; nothing, with the
    // result and its text set, for a refused request (its HTTP status and
    // body) or a reply that is not a JSON object.
    std::optional<nlohmann::ordered_json> OutcomeObject(const HttpResponse& reply, int& result);
    // The access and refresh tokens of a login's reply, under the API's
    // member names; ready when both are there.
    static TPOSProviderData ReadTokens(const HttpResponse& reply, const Api& a);

    // Reads a transaction's receipt members in order; false when one was
    // missing, which ends the reading.
    bool ReadTransactionMembers(const nlohmann::ordered_json& transaction);
    // The result of a start reply's "Result" (also of a void's outcome).
    int ResultOfOutcome(const nlohmann::ordered_json& reply);
    // The "ProviderData" members common to the family.
    nlohmann::ordered_json ProviderData() const;
    void ApplyToken(const QString& accessToken) override;
    // A pre-loaded payment whose request failed: is it registered at the
    // provider, waiting for the customer?
    bool PreloadRegistered();
    // Both listings: report the request, on status 200 the reply object.
    std::optional<nlohmann::ordered_json> Listing(const QString& url, const QString& name);
    static QString RetrieveAPIKeyWith(const QString& accessMember, int pauseMs, const QString& aUserName,
                                      const QString& aPass, const QString& aAuthURL, const QString& aRedeemURL,
                                      const QString& aSerialKey, QString& aResponse);

    int FPreloadReplyTimeOut = 10000;
    // Declared by the family, never filled: every new login uses the user
    // name and password.
    QString FRefreshToken;

private:
    int ResultOfStartReply(const HttpResponse& reply);
};

class TMellon : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TMellon"); }
};

class TNexi : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TNexi"); }
};

class TEuroNet : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TEuroNet"); }
};

class TMyPOS : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TMyPOS"); }
};

class TCardLink : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TCardLink"); }
};

// The group's API; it can also ask the terminal to send its pending
// transactions again.
class TePay : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TePay"); }
    QString DoResendAll(int& aStatusCode) override;
};

// The group's API with another start request: no customer contact, the
// provider data in another order with the amount, the e-invoicing provider's
// id as a number and the terminal id, no MARK; no snapshots, and the reply's
// payment type is not read.
class TNexiAlternative : public TMellonGroup {
public:
    using TMellonGroup::TMellonGroup;
    QString ClassName() const override { return QStringLiteral("TNexiAlternative"); }

protected:
    const Api& api() const override;
    nlohmann::ordered_json StartRequest() override;
};

// Registers the group's classes and the provider numbers that use them
// (1 TMellon; 2, 3, 5, 6 TePay; 8 TNexiAlternative).
void RegisterMellonGroupDrivers(PosDriverRegistry& registry);

} // namespace qv
