#include "tests/support/FakeMyData.h"

#include "shell/net/ServiceEndpoints.h"
#include "tests/support/SchemaValidation.h"

#include <QCryptographicHash>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <optional>

namespace qv::test {

namespace {

constexpr int HeldBackMs = 600000;

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

int invoiceCount(const QByteArray& body)
{
    int count = 0;
    QXmlStreamReader xml(body);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("invoice"))
            ++count;
    return count;
}

QByteArray responseDoc(const QByteArray& responses)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ResponseDoc xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           + responses + "</ResponseDoc>";
}

QByteArray errorResponse(int index, const QString& status, const QList<std::pair<QString, int>>& errors)
{
    QByteArray out = "<response><index>" + QByteArray::number(index) + "</index><errors>";
    for (const auto& [message, code] : errors)
        out += "<error><message>" + escaped(message) + "</message><code>" + QByteArray::number(code) + "</code></error>";
    return out + "</errors><statusCode>" + status.toUtf8() + "</statusCode></response>";
}

FakeReply xmlReply(const QByteArray& body) { return FakeReply::text(200, body, "application/xml; charset=utf-8"); }

// The answers that carry no ResponseDoc, as the service's gateway gives them.
std::optional<FakeReply> statusReply(FakeMyData::Answer answer)
{
    switch (answer) {
    case FakeMyData::Answer::BadRequest:
        return FakeReply::text(400, "Bad request");
    case FakeMyData::Answer::Unauthorized:
        return FakeReply::text(401, QByteArray());
    case FakeMyData::Answer::TooManyRequests:
        return FakeReply::text(429, "Rate limit is exceeded.");
    case FakeMyData::Answer::ServerError:
        return FakeReply::text(500, "Internal server error");
    case FakeMyData::Answer::NeverAnswers:
        return FakeReply::text(200, QByteArray()).delayed(HeldBackMs);
    default:
        return std::nullopt;
    }
}

} // namespace

FakeMyData::FakeMyData(QString userId, QString subscriptionKey)
    : m_userId(std::move(userId)), m_subscriptionKey(std::move(subscriptionKey))
{
    for (const QString& prefix : {QString(), QStringLiteral("/myDATA")}) {
        m_peer.on(QStringLiteral("POST"), prefix + QStringLiteral("/SendInvoices"),
                  [this](const FakeRequest& r) { return sendInvoices(r); });
        m_peer.on(QStringLiteral("POST"), prefix + QStringLiteral("/CancelInvoice"),
                  [this](const FakeRequest& r) { return cancelInvoice(r); });
    }
}

FakeMyData::~FakeMyData() = default;

void FakeMyData::serve()
{
    m_peer.serve(ServiceKey::MyDataTest);
    m_peer.serve(ServiceKey::MyDataProduction, QStringLiteral("/myDATA"));
}

void FakeMyData::next(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_script.enqueue(answer);
}

void FakeMyData::setDefault(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_default = answer;
}

void FakeMyData::setCancelAnswer(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_cancelAnswer = answer;
}

QList<FakeMyData::Received> FakeMyData::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

int FakeMyData::invalidDocuments() const
{
    QMutexLocker lock(&m_mutex);
    int invalid = 0;
    for (const Received& r : m_received)
        invalid += r.schemaErrors.isEmpty() ? 0 : 1;
    return invalid;
}

int FakeMyData::cancellations() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancellations;
}

FakeMyData::Answer FakeMyData::take()
{
    QMutexLocker lock(&m_mutex);
    return m_script.isEmpty() ? m_default : m_script.dequeue();
}

bool FakeMyData::authorised(const FakeRequest& request) const
{
    return QString::fromUtf8(request.header("aade-user-id")) == m_userId
           && QString::fromUtf8(request.header("Ocp-Apim-Subscription-Key")) == m_subscriptionKey;
}

QByteArray FakeMyData::acceptedReply(int invoices, qint64 firstMark)
{
    QByteArray responses;
    for (int i = 1; i <= invoices; ++i) {
        const qint64 mark = firstMark + i - 1;
        const QByteArray uid =
            QCryptographicHash::hash(QByteArray::number(mark), QCryptographicHash::Sha1).toHex().toUpper();
        responses += "<response><index>" + QByteArray::number(i) + "</index><invoiceUid>" + uid
                     + "</invoiceUid><invoiceMark>" + QByteArray::number(mark)
                     + "</invoiceMark><qrUrl>https://mydataapidev.aade.gr/TimologioQR/QRInfo?q=" + uid
                     + "</qrUrl><authenticationCode>" + uid.left(32)
                     + "</authenticationCode><statusCode>Success</statusCode></response>";
    }
    return responseDoc(responses);
}

FakeReply FakeMyData::sendInvoices(const FakeRequest& request)
{
    if (!authorised(request))
        return FakeReply::text(401, QByteArray());
    const QString schemaErrors = ValidateInvoicesDoc(request.body);
    const Answer answer = take();
    qint64 firstMark = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_received.append({request.body, schemaErrors});
        firstMark = m_nextMark;
    }
    const int invoices = std::max(1, invoiceCount(request.body));
    if (!schemaErrors.isEmpty())
        return xmlReply(responseDoc(errorResponse(1, QStringLiteral("XMLSyntaxError"), {{schemaErrors.left(500), 101}})));

    switch (answer) {
    case Answer::Accept: {
        QMutexLocker lock(&m_mutex);
        m_nextMark += invoices;
        return xmlReply(acceptedReply(invoices, firstMark));
    }
    case Answer::Reject: {
        QByteArray responses;
        for (int i = 1; i <= invoices; ++i)
            responses += errorResponse(i, QStringLiteral("ValidationError"),
                                       {{QStringLiteral("Το ΑΦΜ του λήπτη δεν είναι έγκυρο"), 102},
                                        {QStringLiteral("Invalid 'quoted' <value> & more"), 203}});
        return xmlReply(responseDoc(responses));
    }
    case Answer::TechnicalError:
        return xmlReply(responseDoc(errorResponse(1, QStringLiteral("TechnicalError"),
                                                  {{QStringLiteral("Service temporarily unavailable"), 0}})));
    default:
        return *statusReply(answer);
    }
}

FakeReply FakeMyData::cancelInvoice(const FakeRequest& request)
{
    if (!authorised(request))
        return FakeReply::text(401, QByteArray());
    const QString mark = QUrlQuery(QUrl(QStringLiteral("http://x") + request.target)).queryItemValue(QStringLiteral("mark"));
    Answer answer;
    qint64 cancellationMark = 0;
    {
        QMutexLocker lock(&m_mutex);
        ++m_cancellations;
        answer = m_cancelAnswer;
        cancellationMark = m_nextMark++;
    }
    if (const auto status = statusReply(answer))
        return *status;
    if (answer != Answer::Accept || mark.isEmpty())
        return xmlReply(responseDoc(errorResponse(
            1, QStringLiteral("ValidationError"),
            {{QStringLiteral("Το παραστατικό με ΜΑΡΚ %1 δεν μπορεί να ακυρωθεί").arg(mark), 219}})));
    return xmlReply(responseDoc("<response><cancellationMark>" + QByteArray::number(cancellationMark)
                                + "</cancellationMark><statusCode>Success</statusCode></response>"));
}

} // namespace qv::test
