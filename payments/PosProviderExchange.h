#pragma once

#include "payments/PosPaymentRecords.h"
#include "payments/TPOS.h"
#include "providers/ProviderJson.h"
#include "shell/app/MyDataRec.h"
#include "shell/net/Http.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace qv {

class EpsilonSession;
class TNewPOSPaymentDM;

// What the e-invoicing provider is asked to sign: the payment as the receipt
// (or the sales document) describes it.
struct TSignRequest {
    QDateTime issueDate;
    int branch = 0;          // the myDATA branch code of the issuer
    QString invoiceType;     // the myDATA type code ("8.4")
    QString series;
    QString invoiceAA = QStringLiteral("0"); // provider 2's number of the request; empty: the request id
    double netAmount = 0;
    double vatAmount = 0;
    double payAmount = 0;
};

// The signing request of a card-payment receipt: the amount confirmed at the
// terminal is the net value and the payment, without VAT.
TSignRequest ReceiptSignRequest(const TPOSPaymentView& view, double payAmount);

// What the terminal is asked to take once the payment is signed.
struct TTerminalPayment {
    double payAmount = 0;
    double tipAmount = 0;
    int transactionType = 0; // the system's generic type: 0 sale, 1 refund, ... 4 mail order
    int paymentType = 0;     // 0 card, 1 IRIS
};

// Where a payment's exchanges with the e-invoicing provider stand: the
// request id, the signature, the outcome code and the texts the user sees.
// One per payment window (or document editor), kept across its calls.
struct TProviderPaymentState {
    QString FUniqueRequestID;
    QString FUserRequest;
    QString FTempUID;
    QString bSignature;
    QString hSignature;
    QString signatureMessage;
    // 0 signed and paid (or delivered); the codes of ProviderOutcome, or the
    // terminal's result.
    int FTransmissionFailure = 0;
    QString FError;            // a prefix: the code and "|"
    QString FErrorDescription;
    int FCancelTransmissionFailure = 0;
    QString FCancelErrorDescription;
    // The receipt uid a send was answered with (provider 1's code 603).
    QString FInvSendUid;
    // The POS provider the exchanges are logged under.
    int FProviderId = 0;
    // The provider 2 process of the last receipt send.
    QString FProcessId;

    // What the user is shown for a failure: the prefix directly followed by the text.
    QString ErrorText() const { return FError + FErrorDescription; }
};

// The outcome codes a payment's provider steps leave in FTransmissionFailure.
namespace ProviderOutcome {
constexpr int Done = 0;
constexpr int NotDelivered = 1;        // a later resend is offered
constexpr int NotDeliveredProvider = 2; // the provider asked for a later retry
constexpr int AlreadyHeld = -5;        // the provider holds the receipt: fetch it
constexpr int ProviderError = -1019;
constexpr int InvalidSignature = -1026;
constexpr int NoReply = -65535;
} // namespace ProviderOutcome

// A new request id of a payment: the time to the millisecond
// ("yyyy.MM.dd.HH.mm.ss.zzz"), a point and a random number from 0 to 65535
// written with five digits.
QString NewUniqueRequestID();

// The one HTTP call of a card payment to the e-invoicing provider, and the
// provider's signing of the payment with its cancellation. Every call is
// logged in ProviderTrans (through the payment data module) under the POS
// provider of the state, and copied under the home's log/ folder.
//
// Provider 1 gets basic authentication from the first request on; provider
// 2 the header "X-Version: 3.0 " and the session's bearer token, and no
// request leaves without a usable session.
class TPOSProviderExchange {
public:
    TPOSProviderExchange(TNewPOSPaymentDM& dm, TMyDataRec rec, EpsilonSession* session, TProviderPaymentState& state);

    const TMyDataRec& MyDataRec() const { return m_rec; }
    TProviderPaymentState& State() { return m_state; }
    EpsilonSession* Session() const { return m_session; }
    // A call's limit (the providers' reply time-out unless set).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int TimeoutMs() const { return m_timeoutMs; }

    // Provider 1's address, without a trailing "/"; provider 2's is the session's.
    QString ServerUrl() const;
    QString SendURL() const;
    // Logs in or refreshes the provider-2 session as needed; false when it cannot be used.
    bool SessionUsable() const;

    // POSTs the body to the address. The request is logged first (logText
    // when given, else the body); with logResponse the reply completes the
    // row. A transport failure answers nothing and leaves NoReply with its
    // text in the state, unless keepError (a cancellation: the payment's
    // error stays, the failure goes to the cancellation's text).
    std::optional<HttpResponse> PostToProvider(const QString& url, const QByteArray& body, const QString& logText,
                                               bool logResponse, bool keepError = false);
    // A request of provider 2 (a status request): the version header, the
    // session's token (raising SessionFailed without a usable session).
    HttpRequest ProviderRequest(const QString& url, const QByteArray& body) const;

    // Provider 1 and provider 2 signing followed by the terminal payment;
    // 0 when signed and paid, else the failure code (see the state).
    int CreateSimSign(TPOS& pos, const TSignRequest& request, const TTerminalPayment& payment);
    int CreateParochosSimSign(TPOS& pos, const TSignRequest& request, const TTerminalPayment& payment);
    // The cancellations of a signature; true when the provider cancelled it.
    bool CancelSimSign(const QString& aServerUrl, const QString& aHSignature);
    bool CancelParochosPmnt(const QString& aSendURL, const QString& aExternalSystemId, const QString& aSignature);

    // The signing and the terminal payment of the company's provider; a
    // failure after a signature was obtained cancels it, and raises the
    // payment's error followed on a line of its own by the cancellation's
    // failure. True when paid; false for a provider that takes no payments.
    bool SignAndPay(TPOS& pos, const TSignRequest& request, const TTerminalPayment& payment);

    static inline const QString SessionFailed = QStringLiteral("Σφάλμα κατά τη διαδικασία\r\nσύνδεσης με τον πάροχο");
    static inline const QString InvalidSignature = QStringLiteral("Η υπογραφή του παρόχου δεν είναι έγκυρη!");
    static inline const QString MailOrderRefused =
        QStringLiteral("Ο τύπος συναλλαγής Mail order\r\nδεν υποστηρίζεται!");
    static inline const QString WrongTransactionType = QStringLiteral("Προσοχή!!! Λάθος τύπος συναλλαγής!");
    static inline const QString NoConnectionPrefix = QStringLiteral("No internet connection ");
    static inline const QString BadAmountField = QStringLiteral("Το ποσό «%1» της υπογραφής του παρόχου δεν είναι ακέραιος αριθμός.");
    static inline const QString BadProviderId = QStringLiteral("Ο κωδικός παρόχου «%1» του POS δεν είναι ακέραιος αριθμός.");

    // The signature message's fields as the driver takes them (its POS
    // provider and the e-invoicing provider decide the layout).
    static void HandSignatureToDriver(TPOS& pos, int paroxosId, const TProviderPaymentState& state);

private:
    Json SigningBody(const TPOS& pos, const TSignRequest& request, bool epsilon) const;
    int Sign(TPOS& pos, const TSignRequest& request, const TTerminalPayment& payment, int paroxosId);
    // What both signings do around the provider's reply.
    int SignAndCallTerminal(TPOS& pos, const TTerminalPayment& payment, bool signedOk, int paroxosId);
    // The refusals and the driver's transaction type, before anything is sent.
    int TerminalTransactionType(const TPOS& pos, const TTerminalPayment& payment) const;
    void ReadSimSignResponse(const std::optional<HttpResponse>& reply);
    void ReadRequestPaymentResponse(const std::optional<HttpResponse>& reply);
    bool Signed() const;
    void NotSigned();
    void CancelObtainedSignature();

    TNewPOSPaymentDM& m_dm;
    TMyDataRec m_rec;
    EpsilonSession* m_session;
    TProviderPaymentState& m_state;
    int m_timeoutMs;
};

// Reading a provider's reply of a card payment: the body as a JSON object
// (nothing when it is not one), a member (nothing when missing), a member's
// text whatever its JSON type (empty when missing or null), and a body laid
// out as the program keeps it.
namespace PosReply {
std::optional<nlohmann::ordered_json> object(const QByteArray& body);
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* name);
QString text(const nlohmann::ordered_json& value);
QString text(const nlohmann::ordered_json& object, const char* name);
QByteArray indented(const nlohmann::ordered_json& value);
} // namespace PosReply

// A copy of an exchange under the home's log/ folder, replacing the last one;
// raises qv::Error when it cannot be written.
void WriteProviderLogCopy(const QString& name, const QByteArray& content);
// A reply as the program keeps it: indented by four when it is a JSON
// object, else as received.
QString FormattedReply(const QByteArray& body);

} // namespace qv
