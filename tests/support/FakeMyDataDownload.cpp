/*
 * Answers document downloads with XML made up on the spot from a range of marks, so no document is
 * stored. The constructor routes four paths to answer(), which checks the two credential headers,
 * then the every-n-th limit, then the queue of scripted faults, and only then lets page() write
 * the marks after the asked one, with appendDocument() for each. Requests are handled on the
 * peer's threads while a test changes the script, so answer() and the setters defined here take
 * the same mutex. A client that goes by the service keys gets here only after serve().
 */
#include "tests/support/FakeMyDataDownload.h"

#include "shell/net/ServiceEndpoints.h"

#include <QUrlQuery>

namespace qv::test {

FakeMyDataDownload::FakeMyDataDownload(QString userId, QString subscriptionKey)
    : m_userId(std::move(userId)), m_subscriptionKey(std::move(subscriptionKey))
{
    // Two prefixes times two endpoints make four routes, all with the same handler: issued and
    // received documents are not told apart, so both endpoints give the same pages.
    for (const QString& prefix : {QString(), QStringLiteral("/myDATA")})
        for (const char* endpoint : {"/RequestDocs", "/RequestTransmittedDocs"})
            m_peer.on(QStringLiteral("GET"), prefix + QString::fromLatin1(endpoint),
                      [this](const FakeRequest& r) { return answer(r); });
}

void FakeMyDataDownload::serve()
{
    m_peer.serve(ServiceKey::MyDataTest);
    // The production address carries the prefix itself, so a client that appends "/RequestDocs"
    // arrives at the "/myDATA/RequestDocs" route; the test address uses the bare one.
    m_peer.serve(ServiceKey::MyDataProduction, QStringLiteral("/myDATA"));
}

void FakeMyDataDownload::setDocuments(qint64 firstMark, int count, int lines)
{
    // The three values change together under the lock, so a page is never built from a new first
    // mark and an old count. Queued faults and the request counter stay as they are.
    QMutexLocker lock(&m_mutex);
    m_firstMark = firstMark;
    m_count = count;
    m_lines = lines;
}

void FakeMyDataDownload::fail(Fault fault, int times)
{
    QMutexLocker lock(&m_mutex);
    // Faults join the end of the queue, after those already waiting. The "1" is read only for
    // TooManyRequests; the other faults ignore it.
    for (int i = 0; i < times; ++i)
        m_faults.enqueue({fault, "1"});
}

void FakeMyDataDownload::limit(const QByteArray& retryAfter, int times)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < times; ++i)
        m_faults.enqueue({Fault::TooManyRequests, retryAfter});
}

void FakeMyDataDownload::limitEvery(int n, const QByteArray& retryAfter)
{
    // The count runs over the requests since the object was made, not since this call: with n = 3
    // and two requests already in, the very next one is limited.
    QMutexLocker lock(&m_mutex);
    m_limitEvery = n;
    m_limitEveryRetryAfter = retryAfter;
}

QList<FakeRequest> FakeMyDataDownload::pageRequestList() const
{
    // Filtered from the peer's own record, which is written before the handler runs, so requests
    // refused with 401 are in the list too, though m_pageRequests does not count them. The path
    // ending keeps out requests such as "/doc/<mark>".
    QList<FakeRequest> pages;
    for (const FakeRequest& r : m_peer.requests())
        if (r.path.endsWith(QLatin1String("Docs")))
            pages << r;
    return pages;
}

int FakeMyDataDownload::pageRequests() const { return int(pageRequestList().size()); }

// Everything in a document follows from its mark and the settings, so the same mark gives the same
// XML on each request as long as the settings and callbacks do.
void FakeMyDataDownload::appendDocument(QByteArray& out, qint64 mark) const
{
    const QByteArray m = QByteArray::number(mark);
    const QByteArray type = (m_typeOf ? m_typeOf(mark) : QStringLiteral("1.1")).toUtf8();
    const Issuer issuer = m_issuerOf ? m_issuerOf(mark)
                                     : Issuer{QStringLiteral("094019245"), QStringLiteral("Προμηθευτής ") + QString::fromLatin1(m)};
    const Issuer counterpart = m_counterpartOf ? m_counterpartOf(mark) : Issuer{QStringLiteral("123456783"), QString()};
    const qint64 cancelledBy = m_cancelledByOf ? m_cancelledByOf(mark) : 0;
    // A party with neither VAT number nor name yields nothing at all; one with only a VAT number,
    // like the default counterpart, keeps its element and just lacks the name.
    const auto party = [](const char* element, const Issuer& p) -> QByteArray {
        if (p.vatNumber.isEmpty() && p.name.isEmpty())
            return {};
        return QByteArray("<") + element + "><vatNumber>" + p.vatNumber.toUtf8() + "</vatNumber><country>"
               + p.country.toUtf8() + "</country><branch>0</branch>"
               + (p.name.isEmpty() ? QByteArray() : "<name>" + p.name.toUtf8() + "</name>") + "</" + element + ">";
    };
    // The invoice number is the mark's last five digits without leading zeros: 400001000000001
    // gives 1. It repeats after 100,000 consecutive marks, while uid and mark stay distinct.
    out += "<invoice><uid>UID" + m + "</uid><mark>" + m + "</mark>"
           + (cancelledBy != 0 ? "<cancelledByMark>" + QByteArray::number(cancelledBy) + "</cancelledByMark>" : QByteArray())
           + party("issuer", issuer) + party("counterpart", counterpart) +
           "<paymentMethods><paymentMethodDetails><type>3</type><amount>124.00</amount></paymentMethodDetails></paymentMethods>"
           "<invoiceHeader><series>A</series><aa>" + QByteArray::number(mark % 100000) + "</aa>"
           "<issueDate>2024-03-15</issueDate><invoiceType>" + type + "</invoiceType><currency>EUR</currency></invoiceHeader>";
    // Each line is 100.00 net and 24.00 VAT, which the summary below relies on: two lines give
    // totals of 200.00, 48.00 and 248.00.
    for (int n = 1; n <= m_lines; ++n) {
        out += "<invoiceDetails><lineNumber>" + QByteArray::number(n) + "</lineNumber>";
        if (!m_withoutItems)
            out += "<itemCode>IT" + QByteArray::number(n) + "</itemCode><itemDescr>Είδος " + QByteArray::number(n) + "</itemDescr>";
        out += "<quantity>1</quantity><netValue>100.00</netValue><vatCategory>1</vatCategory><vatAmount>24.00</vatAmount>"
               "<expensesClassification><ecls:classificationType>E3_102_001</ecls:classificationType>"
               "<ecls:classificationCategory>category2_1</ecls:classificationCategory><ecls:amount>100.00</ecls:amount>"
               "</expensesClassification></invoiceDetails>";
    }
    // The summary adds up the lines.
    out += "<invoiceSummary><totalNetValue>" + QByteArray::number(100 * m_lines) + ".00</totalNetValue><totalVatAmount>"
           + QByteArray::number(24 * m_lines) + ".00</totalVatAmount>"
           "<totalWithheldAmount>0</totalWithheldAmount><totalFeesAmount>0</totalFeesAmount>"
           "<totalStampDutyAmount>0</totalStampDutyAmount><totalOtherTaxesAmount>0</totalOtherTaxesAmount>"
           "<totalDeductionsAmount>0</totalDeductionsAmount><totalGrossValue>"
           + QByteArray::number(124 * m_lines) + ".00</totalGrossValue></invoiceSummary>";
    // The address lies on this same peer, but no route for it is registered here: it answers 404
    // unless a test adds one through peer().
    if (m_withoutItems)
        out += "<downloadingInvoiceUrl>" + m_peer.url(QStringLiteral("/doc/") + QString::number(mark)).toUtf8()
               + "</downloadingInvoiceUrl>";
    out += "</invoice>";
}

QByteArray FakeMyDataDownload::page(qint64 afterMark, bool first) const
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RequestedDoc xmlns=\"http://www.aade.gr/myDATA/invoice/v1.0\" "
                     "xmlns:ecls=\"https://www.aade.gr/myDATA/expensesClassificaton/v1.0\">";
    // The range is inclusive at both ends. With first mark 400001000000001, 2,500 documents and
    // pages of 1,000, a query after mark 0 gives the marks ending 0001 to 1000, then 1001 to 2000,
    // then 2001 to 2500. With a count of 0, last falls before the first mark and the page is
    // empty.
    const qint64 last = m_firstMark + m_count - 1;
    const qint64 from = qMax(afterMark + 1, m_firstMark);
    const qint64 to = qMin(last, from + m_pageSize - 1);
    // The token names the last mark on this page; since afterMark is exclusive, the next page
    // starts right behind it. The final page has no token, which ends the client's loop.
    if (to < last && from <= last)
        out += "<continuationToken><nextPartitionKey>p1</nextPartitionKey><nextRowKey>" + QByteArray::number(to)
               + "</nextRowKey></continuationToken>";
    out += "<invoicesDoc>";
    for (qint64 mark = from; mark <= to; ++mark)
        appendDocument(out, mark);
    out += "</invoicesDoc>";
    // Left out of continuation pages, so one query over several pages reports each cancellation
    // once; a new query gets them again, whatever mark it asks for.
    if (first && !m_cancellations.isEmpty()) {
        out += "<cancelledInvoicesDoc>";
        for (const auto& [of, mark] : m_cancellations)
            out += "<cancelledInvoice><invoiceMark>" + QByteArray::number(of) + "</invoiceMark><cancellationMark>"
                   + QByteArray::number(mark) + "</cancellationMark><cancellationDate>2024-03-20</cancellationDate></cancelledInvoice>";
        out += "</cancelledInvoicesDoc>";
    }
    return out + "</RequestedDoc>";
}

FakeReply FakeMyDataDownload::answer(const FakeRequest& request)
{
    // Checked before anything is counted or dequeued, so a refused request uses up no scripted
    // fault.
    if (QString::fromUtf8(request.header("aade-user-id")) != m_userId
        || QString::fromUtf8(request.header("Ocp-Apim-Subscription-Key")) != m_subscriptionKey)
        return FakeReply::text(401, "Access denied due to invalid subscription key.");
    QMutexLocker lock(&m_mutex);
    const auto tooMany = [](const QByteArray& retryAfter) {
        FakeReply r = FakeReply::text(429, "Rate limit is exceeded. Try again in " + retryAfter + " seconds.");
        if (!retryAfter.isEmpty())
            r.headers.set("Retry-After", retryAfter);
        return r;
    };
    ++m_pageRequests;
    // The periodic limit comes before the script and leaves it untouched: a fault queued for this
    // request waits for the next one.
    if (m_limitEvery > 0 && m_pageRequests % m_limitEvery == 0)
        return tooMany(m_limitEveryRetryAfter);
    if (!m_faults.isEmpty()) {
        const Scripted next = m_faults.dequeue();
        switch (next.fault) {
        case Fault::TooManyRequests:
            return tooMany(next.retryAfter);
        case Fault::ServerError:
            return FakeReply::text(500, "Internal server error");
        // The status is 200 and the elements are never closed, so the failure shows only when the
        // client parses the body.
        case Fault::MalformedXml:
            return FakeReply::text(200, "<RequestedDoc><invoicesDoc><invoice>", "application/xml; charset=utf-8");
        case Fault::ErrorResponse:
            return FakeReply::text(200,
                                   "<ResponseDoc><response><index>1</index><statusCode>ValidationError</statusCode>"
                                   "<errors><error><message>Invalid mark</message><code>102</code></error></errors>"
                                   "</response></ResponseDoc>",
                                   "application/xml; charset=utf-8");
        case Fault::HangUp:
            return FakeReply::hangUp();
        }
    }
    // Without a question mark indexOf() gives -1 and the whole target is parsed as a query; it
    // then holds no mark, which reads as 0 and starts at the first document.
    const QUrlQuery query(request.target.mid(request.target.indexOf(QLatin1Char('?')) + 1));
    const QString rowKey = query.queryItemValue(QStringLiteral("nextRowKey"));
    const bool first = rowKey.isEmpty();
    // A continuation goes on after the row it names; a new query after the mark.
    const qint64 after = first ? query.queryItemValue(QStringLiteral("mark")).toLongLong() : rowKey.toLongLong();
    return FakeReply::text(200, page(after, first), "application/xml; charset=utf-8");
}

} // namespace qv::test
