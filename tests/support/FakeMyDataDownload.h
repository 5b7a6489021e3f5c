#pragma once

#include "tests/support/FakePeer.h"

#include <QMutex>
#include <QQueue>
#include <functional>

namespace qv::test {

// The myDATA document download played on 127.0.0.1: RequestDocs and
// RequestTransmittedDocs (test and production paths) answer pages of
// generated documents after the asked mark, with a continuation token while
// more remain. It checks the user and subscription-key headers (401), and
// answers scripted faults in turn: 429 with a retry time, 500, malformed
// XML, or a ResponseDoc with an error.
//
//     test::FakeMyDataDownload mydata(QStringLiteral("user"), QStringLiteral("key"));
//     mydata.serve();
//     mydata.setDocuments(400001000000001, 2500); // three pages of 1,000
//     mydata.fail(FakeMyDataDownload::Fault::TooManyRequests);
class FakeMyDataDownload {
public:
    enum class Fault { TooManyRequests, ServerError, MalformedXml, ErrorResponse, HangUp };

    FakeMyDataDownload(QString userId, QString subscriptionKey);

    void serve();
    FakePeer& peer() { return m_peer; }

    // Documents with consecutive marks from firstMark; each has `lines` lines.
    void setDocuments(qint64 firstMark, int count, int lines = 1);
    void setPageSize(int size) { m_pageSize = size; }
    // The myDATA type of the document with a mark ("1.1" unless set).
    void setTypeOf(std::function<QString(qint64 mark)> typeOf) { m_typeOf = std::move(typeOf); }
    // The issuer of the document with a mark (094019245, "Προμηθευτής <mark>"
    // unless set); an empty name leaves the element out, as the service does
    // for a Greek issuer.
    struct Issuer {
        QString vatNumber;
        QString name;
        QString country = QStringLiteral("GR");
    };
    void setIssuerOf(std::function<Issuer(qint64 mark)> issuerOf) { m_issuerOf = std::move(issuerOf); }
    // The counterpart of the document with a mark (123456783 unless set); one
    // without a VAT number and a name leaves the element out.
    void setCounterpartOf(std::function<Issuer(qint64 mark)> counterpartOf) { m_counterpartOf = std::move(counterpartOf); }
    // The cancellation MARK a document carries as its cancelledByMark (0: none).
    void setCancelledByOf(std::function<qint64(qint64 mark)> cancelledByOf) { m_cancelledByOf = std::move(cancelledByOf); }
    // Cancellations (cancelled mark, cancellation mark) on the first page served.
    void setCancellations(QList<std::pair<qint64, qint64>> cancellations) { m_cancellations = std::move(cancellations); }
    // Lines without item code and description; the document's own copy at
    // its download address has them.
    void setLinesWithoutItems(bool without) { m_withoutItems = without; }
    // The next page requests answer these faults, one each (429 with
    // Retry-After 1; a hang-up closes the connection without an answer).
    void fail(Fault fault, int times = 1);
    // The next page requests answer 429 with this Retry-After (none when empty).
    void limit(const QByteArray& retryAfter, int times = 1);
    // Every n-th page request (0: none) answers 429 with this Retry-After.
    void limitEvery(int n, const QByteArray& retryAfter);

    // Page requests received (faults included).
    int pageRequests() const;
    QList<FakeRequest> pageRequestList() const;

    // The XML of a page of documents, as the service writes it.
    QByteArray page(qint64 afterMark, bool first) const;

private:
    FakeReply answer(const FakeRequest& request);
    void appendDocument(QByteArray& out, qint64 mark) const;

    QString m_userId;
    QString m_subscriptionKey;
    FakePeer m_peer{FakePeer::Options{FakePeer::Transport::Https, std::nullopt, FakePeer::TlsVersions::Modern, false}};
    mutable QMutex m_mutex;
    struct Scripted {
        Fault fault;
        QByteArray retryAfter;
    };
    QQueue<Scripted> m_faults;
    int m_limitEvery = 0;
    QByteArray m_limitEveryRetryAfter;
    int m_pageRequests = 0;
    qint64 m_firstMark = 400001000000001LL;
    int m_count = 0;
    int m_lines = 1;
    int m_pageSize = 1000;
    std::function<QString(qint64)> m_typeOf;
    std::function<Issuer(qint64)> m_issuerOf;
    std::function<Issuer(qint64)> m_counterpartOf;
    std::function<qint64(qint64)> m_cancelledByOf;
    QList<std::pair<qint64, qint64>> m_cancellations;
    bool m_withoutItems = false;
};

} // namespace qv::test
