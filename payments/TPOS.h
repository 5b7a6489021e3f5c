#pragma once

#include "payments/PosTokenCache.h"
#include "payments/TCustomPOS.h"
#include "shell/net/HttpClient.h"

#include <functional>
#include <memory>

namespace qv {

// The base of every usable driver: the provider's addresses and credentials,
// the HTTP client (TLS 1.2 or later, certificates always verified, "Accept:
// */*" and "Content-Type: application/json" on every request, a reply
// time-out of 240 s), the payment session and the ready flag, with what the
// HTTP drivers share: the login through the token cache, the exchange
// snapshots under log/, the wait for an outcome that is polled, and the
// conversion of the system's transaction types.
//
// A driver is made with MyCreate<Driver>(args), which logs it in (or pairs it)
// at once when the arguments allow it.
class TPOS : public TCustomPOS {
public:
    template <class Driver>
    static std::unique_ptr<Driver> MyCreate(const TPosDriverArgs& args)
    {
        auto driver = std::make_unique<Driver>(args);
        driver->Initialize();
        return driver;
    }

    std::optional<nlohmann::ordered_json> GetIntentList(const QString& aFilter) override;
    std::optional<nlohmann::ordered_json> GetTransactionsList(const QString& aFilter) override;

    // Logs in to the provider (or pairs with the terminal) and sets IsReady.
    virtual void Initialize();
    // The provider's terminals (a JSON array), or none.
    virtual std::optional<nlohmann::ordered_json> GetActiveTerminals();
    virtual QStringList GetActiveTerminalsList();
    virtual bool GetIsTerminalActive(const QString& aTerminalID);
    virtual void SetAPIKey(const QString& Value);
    virtual int CancelLastSession();
    virtual int DoPay();
    virtual int DoCancel(int aCancelType, const QString& aOriginalIdentifier);
    virtual int ProceedPreloadedPayment(const nlohmann::ordered_json& aJson, QString& aTransactionID);

    // The provider's code for one of the system's transaction types (0 sale,
    // 1 refund, 2 to 4 further types, 51 IRIS on a cooperative-bank terminal),
    // or PosResult::UnknownTransactionType when the provider does not take it.
    static int GetPOSTransactionType(int aProviderID, int aTransType);

    const QString& APIKey() const { return FAPIKey; }
    const QString& AadeProviderID() const { return FaadeProviderID; }
    const QString& TerminalURL() const { return FTerminalURL; }
    const QString& NspCode() const { return FNspCode; }
    const QString& SessionID() const { return FSessionID; }
    bool IsReady() const { return FIsReady; }
    const HttpResponse& Response() const { return FResponse; }
    void setAbortOperation(bool v) { FAbortOperation = v; }
    int PaymentType() const { return FPaymentType; }
    void setPaymentType(int v) { FPaymentType = v; }
    int ResponseTimeOut() const { return FResponseTimeOut; }
    void setResponseTimeOut(int ms) { FResponseTimeOut = ms; }
    std::optional<nlohmann::ordered_json> ActiveTerminals() { return GetActiveTerminals(); }
    QStringList ActiveTerminalsList() { return GetActiveTerminalsList(); }
    bool IsTerminalActive(const QString& aTerminalID) { return GetIsTerminalActive(aTerminalID); }

    // Snapshots of the last exchange (and of the terminals master's look at a
    // terminal) under AppPath's log/ folder, each replacing the file; the name
    // is made safe. A snapshot that cannot be written is noted in the daily
    // log and never fails the exchange.
    enum class SnapshotForm { Utf8, Utf8WithBom };
    void WriteSnapshot(const QString& fileName, const QByteArray& content, SnapshotForm form = SnapshotForm::Utf8);

    // JSON text as the terminals' exchanges are written and logged: indented
    // by four blanks, members in their order.
    static QString IndentedJson(const nlohmann::ordered_json& value);

protected:
    explicit TPOS(const TPosDriverArgs& args);

    // The token cache of the run (or the driver's own when none was given).
    PosTokenCache& tokenCache() { return *m_cache; }
    // The terminal's key can index the token cache: any id but a negative one.
    bool HasCacheKey() const { return FID >= 0; }

    // The login of the HTTP drivers through the token cache (nothing for a
    // terminal without a cache key). While the entry
    // of the terminal is valid its token is used; otherwise IsReady goes
    // false, sendLogin() asks the provider and, on status 200, readToken()
    // takes the token (raising for a missing member), which is kept for
    // lifetimeSecs (unless readToken set ExpiresAt itself, from a lifetime
    // the provider announced). The status line and any error go to the diagnostic list;
    // an error leaves the driver not ready. With sendErrorsEscape a failure to
    // reach the provider reaches the caller instead.
    void InitializeWithTokenCache(qint64 lifetimeSecs, const std::function<HttpResponse()>& sendLogin,
                                  const std::function<TPOSProviderData(const HttpResponse&)>& readToken,
                                  bool sendErrorsEscape = false);
    // Puts a token into the client's headers ("Authorization: Bearer ...").
    virtual void ApplyToken(const QString& accessToken);
    // The name on the login status line.
    virtual QString LoginLogName() const { return ClassName(); }

    // A request to the provider's address of that kind ("Base", "Auth") with
    // the driver's reply time-out; it carries credentials, so it never goes
    // in the clear to another computer.
    HttpRequest PrepareRequest(const QByteArray& method, const QString& url, const QByteArray& body,
                               QLatin1StringView address) const;
    // One exchange with the provider over the driver's client and its reply
    // time-out; the reply is kept as Response(). A login goes through
    // SendLogin, whose reply (it carries tokens) is never kept.
    HttpResponse Send(const QByteArray& method, const QString& url, const QByteArray& body = {});
    HttpResponse SendLogin(const QString& url, const nlohmann::ordered_json& body);
    // A login of another form (a form body, basic authentication), made
    // with PrepareRequest(..., "Auth").
    HttpResponse SendLogin(const HttpRequest& request);
    HttpClient& Client() { return FClient; }


    // Waits for an outcome that is polled: after firstDelayMs, done() is asked
    // every intervalMs until it answers true, AbortOperation is set, or more
    // than WaitIntervalInSeconds have passed since the wait began.
    enum class WaitEnd { Done, Aborted, TimedOut };
    WaitEnd WaitForOutcome(int firstDelayMs, int intervalMs, const std::function<bool()>& done);

    QString FBaseURL;
    QString FAuthURL;
    QString FRedeemURL;
    QString FUserName;
    QString FPass;
    QString FAPIKey;
    QString FCompanyID;
    QString FaadeProviderID;
    QString FTerminalURL;
    QString FNspCode;
    bool FIsReady = false;
    HttpResponse FResponse;
    bool FAbortOperation = false;
    int FPaymentType = 0;
    int FResponseTimeOut = 240000;

private:
    HttpClient FClient;
    std::unique_ptr<PosTokenCache> m_ownCache;
    PosTokenCache* m_cache;
};

// Approves at once without contacting anything; a terminal for trying the
// payment flow. It needs no login, so it is ready as soon as it is made.
class TVirtualPos : public TPOS {
public:
    explicit TVirtualPos(const TPosDriverArgs& args) : TPOS(args) {}
    QString ClassName() const override { return QStringLiteral("TVirtualPos"); }
    void Initialize() override { FIsReady = true; }
    int DoPay() override;
};

// Reading a provider's JSON reply: the text of a member whatever its JSON
// type (a string as it stands, a number or boolean as written), and whether
// an object holds a member.
QString PosJsonText(const nlohmann::ordered_json& value);
bool PosHas(const nlohmann::ordered_json& object, const char* member);
// The member as text; empty when it is missing.
QString PosOptionalText(const nlohmann::ordered_json& object, const char* member);
// The member as text; raises qv::Error naming the member when it is missing.
inline const QString PosReplyWithout = QStringLiteral("Η απάντηση δεν έχει το πεδίο \"%1\".");
QString PosRequiredText(const nlohmann::ordered_json& object, const char* member);
// The member as an integer (a number or a numeric text); raises when missing
// or not a number.
inline const QString PosReplyNotANumber = QStringLiteral("Το πεδίο \"%1\" της απάντησης δεν είναι αριθμός.");
qint64 PosRequiredInt(const nlohmann::ordered_json& object, const char* member);
// A whole number the provider wants as a JSON integer (the e-invoicing
// provider's id); raises qv::Error for any other text.
int PosWholeNumber(const QString& text);
// The reply body parsed as JSON; nothing when it is not JSON.
std::optional<nlohmann::ordered_json> PosParse(const QByteArray& body);

} // namespace qv
