#pragma once

#include "tests/support/FakePeer.h"

#include <QMutex>
#include <QQueue>

#include <functional>
#include <memory>
#include <optional>

namespace qv::test {

// The tax authority's myDATA REST service played on 127.0.0.1: SendInvoices
// and CancelInvoice?mark=, on the test host's paths and on the production
// host's ("/myDATA/..."). It checks the user and subscription-key headers
// (401 otherwise), validates every InvoicesDoc against the published schemas
// (a document that fails is answered as the service does, with an
// XMLSyntaxError, and counted), and answers from a script:
//
//     test::FakeMyData mydata(QStringLiteral("user"), QStringLiteral("key"));
//     mydata.serve();                       // both myDATA hosts point here
//     mydata.next(FakeMyData::Answer::Reject);
//
// Accepted invoices get MARKs counting up from firstMark. Like the service, it
// knows every invoice it accepted by its UID (issuer, date, branch, type,
// series and number): the same invoice sent again is refused with error 228,
// whose message names the MARK and authentication code of the first time.
// It knows every cancellation it made too: a document cancelled again is
// refused with a message naming its MARK and the cancellation's MARK.
class FakeMyData {
public:
    enum class Answer {
        Accept,          // 200, every invoice Success with UID, MARK, QR URL, authentication code
        Reject,          // 200, every invoice ValidationError with two errors
        RejectAtLength,  // 200, every invoice ValidationError with one error, a long sentence (LongRefusal)
        TechnicalError,  // 200, every invoice TechnicalError
        BadRequest,      // 400
        Unauthorized,    // 401
        TooManyRequests, // 429
        ServerError,     // 500
        NeverAnswers,     // no reply: the connection closes once the request is in
        AcceptUnanswered, // accepted as Accept is, but the connection closes without the reply
        AcceptBroken      // accepted as Accept is, but the exchange breaks at once (an interim status, nothing after)
    };

    // An invoice the service keeps, and how many times it was posted.
    struct Accepted {
        QString uid;
        qint64 mark = 0;
        QString authenticationCode;
        int posts = 0;
    };

    struct Received {
        QByteArray body;
        QString schemaErrors; // empty when the document was valid
    };

    FakeMyData(QString userId, QString subscriptionKey);
    ~FakeMyData();

    // Points the production and the test myDATA addresses here.
    void serve();
    // The answer to the next calls, in turn; when the script is empty the
    // default answer (Accept unless changed) is given.
    void next(Answer answer);
    void setDefault(Answer answer);
    // The message of RejectAtLength's error (code 203): longer than a grid's column may grow.
    static inline const QString LongRefusal = QStringLiteral(
        "Το άθροισμα των καθαρών αξιών των γραμμών του παραστατικού δεν ισούται με τη συνολική καθαρή αξία της "
        "περίληψης (totalNetValue), ούτε το άθροισμα των ποσών ΦΠΑ των γραμμών με το συνολικό ποσό ΦΠΑ της "
        "περίληψης (totalVatAmount): διορθώστε τις γραμμές ή τα σύνολα και διαβιβάστε το παραστατικό ξανά.");

    // Accept, Reject, or one of the answers without a ResponseDoc.
    void setCancelAnswer(Answer answer);
    void setFirstMark(qint64 mark) { m_nextMark = mark; }
    // Every ResponseDoc given from now on also holds, after its responses, an
    // element of no meaning nested depth deep (0, the default: none).
    void setNestingAfterResponses(int depth);

    FakePeer& peer() { return m_peer; }
    QList<Received> received() const;
    int invalidDocuments() const;
    int cancellations() const;

    // In the order they were first accepted.
    QList<Accepted> accepted() const;
    std::optional<Accepted> acceptedWithMark(qint64 mark) const;
    // Called with the number of SendInvoices requests so far once a request
    // is in the service's books, before its reply goes out (a test may end
    // the sending process there).
    void setOnSendInvoices(std::function<void(int requests)> hook);
    // The same for CancelInvoice requests.
    void setOnCancelInvoice(std::function<void(int requests)> hook);
    // The reply to the next SendInvoices request is held by the gate (once
    // the request is in the service's books) until the test opens it; each
    // call holds one more reply, in turn.
    void holdNextReply(std::shared_ptr<FakeGate> gate);
    // A cancellation the service made: the MARK cancelled, the cancellation's
    // MARK, and how many times its cancellation was posted.
    struct Cancelled {
        QString mark;
        qint64 cancellationMark = 0;
        int posts = 0;
    };
    QList<Cancelled> cancelled() const;

private:
    FakeReply sendInvoices(const FakeRequest& request);
    // The reply, and the gate that holds it when the test asked for one.
    FakeReply answerInvoices(const FakeRequest& request, std::shared_ptr<FakeGate>& gate);
    // A ResponseDoc of these responses, with the nesting after them.
    FakeReply answerWith(const QByteArray& responses) const;
    FakeReply cancelInvoice(const FakeRequest& request);
    bool authorised(const FakeRequest& request) const;
    Answer take();

    QString m_userId;
    QString m_subscriptionKey;
    FakePeer m_peer{FakePeer::Options{FakePeer::Transport::Https, std::nullopt, FakePeer::TlsVersions::Modern, true}};
    mutable QMutex m_mutex;
    QQueue<Answer> m_script;
    QQueue<std::shared_ptr<FakeGate>> m_gates;
    Answer m_default = Answer::Accept;
    Answer m_cancelAnswer = Answer::Accept;
    qint64 m_nextMark = 400001000000001LL;
    QList<Received> m_received;
    QList<Accepted> m_accepted;
    std::function<void(int)> m_onSendInvoices;
    std::function<void(int)> m_onCancelInvoice;
    int m_cancellations = 0;
    int m_nesting = 0;
    QList<Cancelled> m_cancelled;
};

} // namespace qv::test
