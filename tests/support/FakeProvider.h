#pragma once

#include "tests/support/FakePeer.h"

#include <QDateTime>
#include <QMutex>
#include <QQueue>

#include <functional>
#include <memory>
#include <optional>

namespace qv::test {

// What every fake e-invoicing provider shares: a FakePeer on 127.0.0.1 whose
// routes first check the request's authentication (a refused one gets 401 and
// is counted) and then answer from the provider's own handler; the bodies it
// took, per path. A provider's fake derives from it, says how it
// authenticates and what it answers, and adds its own script.
class FakeProviderService {
public:
    using Authentication = std::function<bool(const FakeRequest&)>;
    using Handler = std::function<FakeReply(const FakeRequest&)>;

    explicit FakeProviderService(Authentication authentication, FakePeer::Options options = {});
    virtual ~FakeProviderService();

    // The provider's base address ("https://127.0.0.1:<port>").
    QString url() const { return m_peer.url(); }
    FakePeer& peer() { return m_peer; }

    // The requests of a path that passed the authentication check, in order.
    QList<FakeRequest> received(const QString& path) const;
    int refusedLogins() const;
    // The JSON objects a path answers with from now on carry, as their last
    // member "nested", arrays of no meaning nested depth deep (0: none).
    void setNestingInAnswers(const QString& path, int depth);
    // The answer to the next request of a path is held by the gate (once the
    // provider's handler has taken the request) until the test opens it.
    void holdNextReply(const QString& path, std::shared_ptr<FakeGate> gate);

protected:
    void route(const QString& method, const QString& path, Handler handler);
    mutable QMutex m_mutex;

private:
    FakePeer m_peer;
    Authentication m_authentication;
    QHash<QString, QList<FakeRequest>> m_received;
    QHash<QString, int> m_nesting;
    QHash<QString, QQueue<std::shared_ptr<FakeGate>>> m_gates;
    int m_refused = 0;
};

// Basic authentication as a fake checks it: "Basic " and base64 of "login:password".
bool HasBasicAuthentication(const FakeRequest& request, const QString& login, const QString& password);

// E-invoicing provider 1: /sendInvoice and /sendSimInvoice, /invoiceRequestInfo
// and /cancelDeliveryNote with basic authentication; for card payments also
// /createSimSign and /cancelSimSign, answered from scripts of their own
// (nextSigning, nextCancel; a signature and a cancellation when empty). Like the provider, it
// knows every document it took by its issuer, series and number: a document
// sent again is answered with code 603 and "UID:<uid>" in the details, and a
// status request names it by UID or by the request id it was given. Sends
// and cancellations are answered from a script (Accept when it is empty):
//
//     test::FakeProvider1 provider(QStringLiteral("user"), QStringLiteral("pass"));
//     provider.next(FakeProvider1::Answer::ProviderFailure);
//     setProviderUrl(provider.url());
class FakeProvider1 : public FakeProviderService {
public:
    enum class Answer {
        Accept,           // the document transmitted: UID, MARK, authentication code and URL
        MyDataErrors,     // myDATA refused it: two errors
        ProviderFailure,  // the provider could not reach myDATA (code 701); it keeps the document
        ProviderError,    // a provider error of another code (110)
        Unauthorized,     // 401, as for a wrong login
        NotFound,         // 404 with a body of the provider's own
        ServerError,      // 522
        NeverAnswers,     // no answer: the connection closes once the request is in (nothing taken)
        AcceptUnanswered, // taken as Accept is, but the connection closes without the answer
        Garbage,          // 200 with a body that is not JSON (nothing taken)
    };
    // The answers to a card payment's signing request.
    enum class SignAnswer {
        Sign,        // tempUid, both signatures and the message with the amounts in cents
        Refuse,      // paroxosError with a description and details
        NoMessage,   // both signatures, an empty signature message
        Garbage,     // 200 with a body that is not JSON
        ServerError, // 503
    };
    // The answers to the cancellation of a signature.
    enum class CancelAnswer {
        Cancel,       // responses[0].cancelled true
        NotCancelled, // responses[0].cancelled false
        Refuse,       // paroxosError
        ServerError,  // 522
    };

    // A document the provider holds.
    struct Held {
        QString series;
        QString aa;
        QString uid;
        qint64 mark = 0;
        QString userRequestId; // "{XXXXXXXX-...}", as the provider gives it
        int posts = 0;
        bool transmitted = true; // false while the provider could not reach myDATA
        qint64 cancellationMark = 0;
    };

    FakeProvider1(QString login, QString password, FakePeer::Options options = {});

    void next(Answer answer);
    void nextSigning(SignAnswer answer);
    void nextCancel(CancelAnswer answer);

    // The documents posted (send bodies, both paths), status requests and cancellations.
    QList<FakeRequest> sends() const;
    QList<FakeRequest> statusRequests() const { return received(QStringLiteral("/invoiceRequestInfo")); }
    QList<FakeRequest> cancellations() const { return received(QStringLiteral("/cancelDeliveryNote")); }
    QList<Held> held() const;
    QList<FakeRequest> signings() const { return received(QStringLiteral("/createSimSign")); }
    QList<FakeRequest> signatureCancellations() const { return received(QStringLiteral("/cancelSimSign")); }
    // The message of the n-th signature given (from 1): "<tempUid>;<mark>;<time>;<net>;<vat>;<total>;" in cents.
    static QString SignatureMessage(int n, qint64 netCents, qint64 vatCents, qint64 totalCents);

    static inline const QString ErrorDescription = QStringLiteral("Σφάλμα παρόχου: λάθος στοιχεία παραστατικού");
    static inline const QString FailureDescription = QStringLiteral("Αδυναμία σύνδεσης με το myDATA");
    static inline const QString SigningRefusal = QStringLiteral("Το τερματικό δεν είναι δηλωμένο");
    static inline const QString SigningRefusalDetails = QStringLiteral("terminalId");
    static inline const QString CancelRefusal = QStringLiteral("Η υπογραφή έχει ήδη χρησιμοποιηθεί");

private:
    FakeReply send(const FakeRequest& request);
    FakeReply status(const FakeRequest& request);
    FakeReply cancel(const FakeRequest& request);
    FakeReply sign(const FakeRequest& request);
    FakeReply cancelSignature(const FakeRequest& request);
    Answer take();
    FakeReply transmitted(const Held& held) const;

    QQueue<Answer> m_script;
    QQueue<SignAnswer> m_signScript;
    QQueue<CancelAnswer> m_cancelScript;
    int m_signatures = 0;
    QList<Held> m_held;
    qint64 m_nextMark = 400001000000001LL;
};

// E-invoicing provider 2: the session's login ("/api/account/loginToSubscription",
// answered with a token and this fake's own address as the send address) and
// "/api/send", "/api/get" and "/api/Cancel" with that bearer token. A document
// sent is answered from a script (Signed when it is empty); one taken "in
// process" gets a process id whose status requests answer "in process" so
// many times before the script's outcome:
//
//     test::FakeProvider2 provider;
//     provider.next(FakeProvider2::Answer::Signed, 2); // two pending polls, then signed
class FakeProvider2 : public FakeProviderService {
public:
    enum class Answer {
        Signed,        // status 1 with UID, MARK, authentication code and QR
        Refused,       // status 2, error code 00010001
        ProviderFault, // status 2, error code 00010032 (the provider could not reach myDATA)
        NeverSigned,   // in process for every status request
        Unauthorized,  // 401
        Forbidden,     // 403
        NeverAnswers,  // no answer: the connection closes once the request is in
        AlreadyInProcess, // taken in process, but the send is answered with status 2, code
                          // 00010011 and no process id; asked by external system id, it is signed
        Garbage,            // 200 with a body that is not JSON (nothing taken)
        RefusedWithoutCode, // status 2 with a message and no error code (nothing taken)
        ServerError,        // 500 (nothing taken)
    };
    // The answers to a card payment's signing request (/api/requestPayment).
    enum class SignAnswer {
        Sign,    // status 1: the temporary uid, the signature and its clear text with the amounts in cents
        Refuse,  // status 2 with category, code and message
        Garbage, // 200 with a body that is not JSON
    };
    // The answers to the cancellation of a card payment (/api/cancelPayment).
    enum class CancelAnswer {
        Cancel,       // status 1 naming the payment and the signature sent
        OtherPayment, // status 1 naming another payment
        Refuse,       // status 2
        ServerError,  // 500
    };

    FakeProvider2(QString jwt = QStringLiteral("jwt-epsilon"), FakePeer::Options options = {});

    // The next document's outcome, after pendingPolls status requests that say "in process"
    // (none: answered at once by the send).
    void next(Answer answer, int pendingPolls = -1);
    void nextSigning(SignAnswer answer);
    void nextCancel(CancelAnswer answer);
    // The token every call after the login must carry.
    const QString& jwt() const { return m_jwt; }
    // From now on the login is refused with 401 (the session cannot be renewed).
    void refuseLogins();
    // The expiry times the next logins give (far ahead unless set).
    void setTokenExpiry(const QDateTime& access, const QDateTime& refresh);
    // The send address the next logins give (this fake's own unless set).
    void setSendAddress(const QString& url);

    QList<FakeRequest> sends() const { return received(QStringLiteral("/api/send")); }
    QList<FakeRequest> statusRequests() const { return received(QStringLiteral("/api/get")); }
    QList<FakeRequest> cancellations() const { return received(QStringLiteral("/api/Cancel")); }
    // Card payments: the signing requests, their cancellations and the receipts sent.
    QList<FakeRequest> signings() const { return received(QStringLiteral("/api/requestPayment")); }
    QList<FakeRequest> paymentCancellations() const { return received(QStringLiteral("/api/cancelPayment")); }
    QList<FakeRequest> receipts() const { return received(QStringLiteral("/api/sendSync")); }
    // The process ids given, in order ("{...}" upper case, as stored by some clients).
    QStringList processIds() const;

    static inline const QString RefusedMessage = QStringLiteral("Λάθος ΑΦΜ λήπτη");
    static inline const QString InProcessMessage = QStringLiteral("Το παραστατικό βρίσκεται ήδη σε επεξεργασία");
    static inline const QString SigningRefusal = QStringLiteral("Το τερματικό δεν είναι ενεργό");
    static inline const QString CancelRefusal = QStringLiteral("Η πληρωμή δεν βρέθηκε");
    static constexpr qint64 FirstMark = 400002000000001LL;

private:
    struct Process {
        QString id;
        QString externalSystemId;
        Answer outcome;
        int pending;
        qint64 mark;
    };
    FakeReply login(const FakeRequest& request);
    FakeReply send(const FakeRequest& request);
    FakeReply status(const FakeRequest& request);
    FakeReply cancel(const FakeRequest& request);
    nlohmann::ordered_json outcome(const Process& p) const;
    FakeReply requestPayment(const FakeRequest& request);
    FakeReply cancelPayment(const FakeRequest& request);

    QString m_jwt;
    bool m_refuseLogins = false;
    QDateTime m_accessExpiry;
    QDateTime m_refreshExpiry;
    QString m_sendAddress;
    QQueue<std::pair<Answer, int>> m_script;
    QList<Process> m_processes;
    qint64 m_nextMark = FirstMark;
    QQueue<SignAnswer> m_signScript;
    QQueue<CancelAnswer> m_cancelScript;
    int m_signatures = 0;
};

} // namespace qv::test
