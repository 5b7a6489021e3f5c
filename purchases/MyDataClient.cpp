/*
 * Sends requests to the myDATA REST service and hands the replies back as text, unparsed.
 * TMyDataAPI turns a call into an endpoint path with query items or an XML body; TMyHttpClient
 * puts the base address before it and passes it to Send, which adds the stored headers and holds
 * the attempts, the pauses, the stop checks and the raising of EHttpClientException. The
 * TMyDataAPI constructor copies address, limits and credentials from the configuration once, so a
 * later change of the configuration does not reach an existing object. A stop signal is optional
 * and is set separately through HttpClient().
 */
#include "purchases/MyDataClient.h"

#include "purchases/DownloadLogger.h"
#include "shell/core/Clock.h"
#include "shell/core/IniFiles.h"
#include "shell/core/StopSignal.h"
#include "shell/net/ServiceEndpoints.h"

#include <QStringDecoder>

namespace qv::purchases {

namespace {

// An invalid date gives an empty text, which Query() then leaves out. 5 March 2024 gives
// "05/03/2024", and Encode later turns its slashes into "%2F".
QString dayText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// The reply body as text: the declared character set, else UTF-8.
QString decodeBody(const HttpResponse& r)
{
    const QByteArray type = r.headers.value("Content-Type");
    // The search runs on a lower-case copy of the same length, so the position also fits the
    // original text.
    const qsizetype at = type.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = type.mid(at + 8).trimmed();
        // Parameters after the character set are cut off before the quotes go: charset="utf-8";
        // x=1 leaves utf-8.
        if (const qsizetype end = charset.indexOf(';'); end >= 0)
            charset.truncate(end);
        charset.replace('"', "");
        QStringDecoder decoder(charset.constData());
        // A character set that Qt cannot decode is no failure; the body is then read as UTF-8
        // below.
        if (decoder.isValid())
            return decoder.decode(r.body);
    }
    return QString::fromUtf8(r.body);
}

} // namespace

TMyHttpClient::TMyHttpClient() = default;

// Works on the bytes of the UTF-8 form, not on characters, so one Greek letter becomes two
// escapes: "α" gives "%CE%B1".
QString TMyHttpClient::Encode(const QString& text)
{
    static const QByteArray kept = "!$'()*-.@_";
    QString out;
    for (const char c : text.toUtf8()) {
        // Plain char may be signed; without the cast a byte above 127 could turn negative and
        // spoil both the range tests and the hexadecimal digits.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || kept.contains(c))
            out += QLatin1Char(c);
        else if (b == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// With no items the address ends at the endpoint, without a "?". Items must arrive unencoded,
// since an already encoded "%2F" would become "%252F".
QString TMyHttpClient::BuildUrl(const QString& endpoint, const QStringList* params) const
{
    QString url = BaseUrl + endpoint;
    if (!params || params->isEmpty())
        return url;
    QStringList items;
    for (const QString& item : *params) {
        // Only the first "=" separates, so a value may hold more of them: "nextRowKey=a=b" becomes
        // "nextRowKey=a%3Db". An item without "=" is sent as a name with an empty value.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        const QString value = eq < 0 ? QString() : item.mid(eq + 1);
        items << Encode(name) + QLatin1Char('=') + Encode(value);
    }
    return url + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

// Makes up to RetryCount attempts and leaves the loop by a return, a throw, or after the last
// failed attempt. With the defaults, a request that times out each time takes about 3 x 30000 ms
// plus two pauses of 1000 ms, 92 seconds in all. The body is null for a request without one.
QString TMyHttpClient::Send(const QByteArray& method, const QString& url, const QString* body)
{
    const int attempts = qMax(1, RetryCount);
    QString lastError;
    for (int n = 1; n <= attempts; ++n) {
        Logger().Debug(QStringLiteral("HTTP %1 %2 (attempt %3/%4)").arg(QString::fromLatin1(method), url).arg(n).arg(attempts));
        // Built anew for each attempt, so nothing is carried over from a failed one.
        HttpRequest request;
        request.method = method;
        request.url = url;
        request.service = Service;
        request.carriesCredential = CredentialsInHeaders;
        // Must come before the send, and stands outside the try block so that the refusal reaches
        // the caller at once instead of counting as a failed attempt.
        if (SendsCredentialsInTheClear(request))
            throw EHttpClientException(
                QStringLiteral("Refusing to send credentials over plain HTTP to %1").arg(HttpPeerName(url)), 0, QString());
        // Zero or a negative Timeout means the default of 30 seconds, not an endless wait.
        request.totalTimeoutMs = Timeout > 0 ? Timeout : 30000;
        request.acceptCompressed = true;
        for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it)
            request.headers.set(it.key().toUtf8(), it.value().toUtf8());
        if (body)
            request.body = body->toUtf8();
        if (m_stop) {
            StopSignal* stop = m_stop;
            // Returning false ends the transfer under way. The pointer is kept, not a copy, so the
            // signal must outlive the request.
            request.progress = [stop](qint64, qint64) { return !stop->stopRequested(); };
        }
        HttpResponse reply;
        try {
            // Only the exchange itself is inside the try block. The settings error has to be
            // caught before std::exception, or it would be retried like a transport failure.
            reply = m_http.send(request);
        } catch (const UnreadableSettingsError&) {
            throw; // no attempt can do better
        } catch (const std::exception& e) {
            lastError = errorLogText(e).replace(QStringLiteral("\r\n"), QStringLiteral(" ")); // the log's: libcurl's words too
            Logger().Warning(QStringLiteral("HTTP request failed (attempt %1/%2): %3").arg(n).arg(attempts).arg(lastError));
            // A request ended by the signal arrives here as an ordinary exception; without this
            // test it would be logged as a retry and go on to the pause.
            if (m_stop && m_stop->stopRequested())
                throw EHttpClientException(QStringLiteral("HTTP request stopped: %1").arg(lastError), 0, QString());
            // No pause follows the last attempt: three attempts have two pauses. A pause cut short
            // by the signal ends the request with status 0.
            if (n < attempts) {
                Logger().Debug(QStringLiteral("Retrying in %1 ms...").arg(RetryDelay));
                if (!Clock::current().pauseMs(RetryDelay, m_stop))
                    throw EHttpClientException(QStringLiteral("HTTP request stopped: %1").arg(lastError), 0, QString());
            }
            continue;
        }
        Logger().Debug(QStringLiteral("HTTP Response: %1").arg(reply.status));
        const QString text = decodeBody(reply);
        // Thrown outside the try block, so an HTTP error is not repeated. The decoded body and
        // Retry-After travel with the exception, which lets the caller read the service's
        // explanation and choose its own wait.
        if (reply.status >= 400)
            throw EHttpClientException(
                QStringLiteral("HTTP %1 failed: %2 %3").arg(QString::fromLatin1(method)).arg(reply.status).arg(reply.reason),
                reply.status, text, reply.headers.value("Retry-After"));
        Logger().Debug(QStringLiteral("Response length: %1 bytes").arg(text.size()));
        return text;
    }
    // Reached only when each attempt failed in transport; the message carries the error of the
    // last one.
    throw EHttpClientException(QStringLiteral("HTTP request failed after %1 attempts: %2").arg(attempts).arg(lastError), 0,
                               QString());
}

QString TMyHttpClient::Get(const QString& endpoint, const QStringList* params)
{
    const QString url = BuildUrl(endpoint, params);
    Logger().Info(QStringLiteral("Full URL: %1").arg(url));
    return Send("GET", url, nullptr);
}

QString TMyHttpClient::Post(const QString& endpoint, const QString& body, const QString& contentType)
{
    SetHeader(QStringLiteral("Content-Type"), contentType);
    // The address of the body is passed even when the text is empty, so Send sets an empty body,
    // while Get passes null and sets none.
    return Send("POST", BaseUrl + endpoint, &body);
}

// ---- the myDATA client --------------------------------------------------------------------

QStringList TRequestDocsParams::Query() const
{
    // The mark is sent even when it is 0; the other items appear only when they have a value.
    // Values are left unencoded here because BuildUrl encodes them.
    QStringList q{QStringLiteral("mark=%1").arg(Mark)};
    auto add = [&q](const char* name, const QString& value) {
        if (!value.isEmpty())
            q << QString::fromLatin1(name) + QLatin1Char('=') + value;
    };
    add("dateFrom", dayText(DateFrom));
    add("dateTo", dayText(DateTo));
    add("entityVatNumber", EntityVatNumber);
    add("counterVatNumber", CounterVatNumber);
    add("invType", InvType);
    // Zero stands for no upper limit and is left out.
    if (MaxMark > 0)
        q << QStringLiteral("maxMark=%1").arg(MaxMark);
    add("nextPartitionKey", NextPartitionKey);
    add("nextRowKey", NextRowKey);
    return q;
}

// RetryDelay is not taken from the configuration and keeps the client's default.
TMyDataAPI::TMyDataAPI(const TConfig& config)
{
    m_http.BaseUrl = config.BaseUrl();
    m_http.Timeout = config.Timeout;
    m_http.RetryCount = config.RetryCount;
    // Turns on the plain HTTP check in Send, needed because both headers set below are
    // credentials.
    m_http.CredentialsInHeaders = true;
    // Any environment other than envProduction is given the key of the test service.
    m_http.Service = config.Environment == envProduction ? ServiceKey::MyDataProduction : ServiceKey::MyDataTest;
    m_http.SetHeader(QStringLiteral("aade-user-id"), config.AadeUserId);
    m_http.SetHeader(QStringLiteral("ocp-apim-subscription-key"), config.SubscriptionKey);
}

// The endpoint name serves as both the log label and the path, so it must be spelled as the
// service expects. A failure passes through as an exception, without the closing log line.
QString TMyDataAPI::requestDocs(const char* endpoint, const TRequestDocsParams& p)
{
    const QString name = QString::fromLatin1(endpoint);
    Logger().Info(QStringLiteral("%1: mark=%2, dateFrom=%3, dateTo=%4, counterVat=%5, invType=%6")
                      .arg(name)
                      .arg(p.Mark)
                      .arg(dayText(p.DateFrom), dayText(p.DateTo), p.CounterVatNumber, p.InvType));
    const QStringList query = p.Query();
    const QString text = m_http.Get(QLatin1Char('/') + name, &query);
    Logger().Info(QStringLiteral("%1 completed, response size: %2 bytes").arg(name).arg(text.size()));
    return text;
}

QString TMyDataAPI::RequestDocs(const TRequestDocsParams& params) { return requestDocs("RequestDocs", params); }

QString TMyDataAPI::RequestTransmittedDocs(const TRequestDocsParams& params)
{
    return requestDocs("RequestTransmittedDocs", params);
}

QString TMyDataAPI::requestBooks(const char* name, const QDate& dateFrom, const QDate& dateTo,
                                 const QString& counterVatNumber, const QString& entityVatNumber,
                                 const QString& invType, const QString& nextPartitionKey, const QString& nextRowKey)
{
    Logger().Info(QStringLiteral("%1: %2 to %3").arg(QString::fromLatin1(name), dayText(dateFrom), dayText(dateTo)));
    // Unlike in Query(), both dates are sent in any case; an invalid one goes out as a name with
    // nothing after the "=".
    QStringList q{QStringLiteral("dateFrom=") + dayText(dateFrom), QStringLiteral("dateTo=") + dayText(dateTo)};
    auto add = [&q](const char* key, const QString& value) {
        if (!value.isEmpty())
            q << QString::fromLatin1(key) + QLatin1Char('=') + value;
    };
    add("counterVatNumber", counterVatNumber);
    add("entityVatNumber", entityVatNumber);
    add("invType", invType);
    add("nextPartitionKey", nextPartitionKey);
    add("nextRowKey", nextRowKey);
    return m_http.Get(QLatin1Char('/') + QString::fromLatin1(name), &q);
}

QString TMyDataAPI::RequestMyIncome(const QDate& dateFrom, const QDate& dateTo, const QString& counterVatNumber,
                                    const QString& entityVatNumber, const QString& invType,
                                    const QString& nextPartitionKey, const QString& nextRowKey)
{
    return requestBooks("RequestMyIncome", dateFrom, dateTo, counterVatNumber, entityVatNumber, invType,
                        nextPartitionKey, nextRowKey);
}

QString TMyDataAPI::RequestMyExpenses(const QDate& dateFrom, const QDate& dateTo, const QString& counterVatNumber,
                                      const QString& entityVatNumber, const QString& invType,
                                      const QString& nextPartitionKey, const QString& nextRowKey)
{
    return requestBooks("RequestMyExpenses", dateFrom, dateTo, counterVatNumber, entityVatNumber, invType,
                        nextPartitionKey, nextRowKey);
}

QString TMyDataAPI::CancelInvoice(qint64 mark, const QString& entityVatNumber)
{
    Logger().Info(QStringLiteral("CancelInvoice: mark=%1").arg(mark));
    // Post takes no query items, so the query is written into the endpoint by hand. The mark is a
    // number and needs no encoding, but the VAT number is a text and does.
    QString endpoint = QStringLiteral("/CancelInvoice?mark=%1").arg(mark);
    if (!entityVatNumber.isEmpty())
        endpoint += QStringLiteral("&entityVatNumber=") + TMyHttpClient::Encode(entityVatNumber);
    return m_http.Post(endpoint, QString(), QStringLiteral("application/xml"));
}

// The name is only for the log; the endpoint must bring its own leading "/", as BaseUrl is simply
// put before it.
QString TMyDataAPI::post(const char* name, const QString& endpoint, const QString& xml)
{
    Logger().Info(QStringLiteral("%1: body size=%2 bytes").arg(QString::fromLatin1(name)).arg(xml.size()));
    return m_http.Post(endpoint, xml, QStringLiteral("application/xml"));
}

QString TMyDataAPI::SendInvoices(const QString& xml) { return post("SendInvoices", QStringLiteral("/SendInvoices"), xml); }

QString TMyDataAPI::SendIncomeClassification(const QString& xml)
{
    return post("SendIncomeClassification", QStringLiteral("/SendIncomeClassification"), xml);
}

// Calls Post directly instead of post() so that the flag appears in the log line too.
QString TMyDataAPI::SendExpensesClassification(const QString& xml, bool postPerInvoice)
{
    Logger().Info(QStringLiteral("SendExpensesClassification: body size=%1 bytes, postPerInvoice=%2")
                      .arg(xml.size())
                      .arg(postPerInvoice ? QStringLiteral("True") : QStringLiteral("False")));
    // The query is added only for true; for false the service gets no parameter and applies its
    // own default.
    return m_http.Post(QStringLiteral("/SendExpensesClassification") + (postPerInvoice ? QStringLiteral("?postPerInvoice=true") : QString()),
                       xml, QStringLiteral("application/xml"));
}

QString TMyDataAPI::SendPaymentsMethod(const QString& xml)
{
    return post("SendPaymentsMethod", QStringLiteral("/SendPaymentsMethod"), xml);
}

// Asks for documents from mark 0 and discards the text: success means that no exception came back.
// Since Send raises for a status of 400 or above and for failed transport, both give false here.
// The usual attempts and pauses apply, so a dead connection takes a while to report.
bool TMyDataAPI::TestConnection()
{
    Logger().Info(QStringLiteral("Testing API connection to %1").arg(m_http.BaseUrl));
    try {
        RequestDocs(0);
        Logger().Info(QStringLiteral("API connection test successful"));
        return true;
    } catch (const std::exception& e) {
        Logger().Error(QStringLiteral("API connection test failed: %1").arg(errorText(e)));
        return false;
    }
}

} // namespace qv::purchases
