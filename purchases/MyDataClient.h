#pragma once

#include "purchases/DownloadConfig.h"
#include "shell/core/Errors.h"
#include "shell/net/HttpClient.h"

#include <QDate>
#include <QMap>
#include <QStringList>

namespace qv {
class StopSignal;
}

namespace qv::purchases {

// An HTTP status of 400 or above (StatusCode, ResponseBody, and the reply's
// Retry-After header as sent), or no reply at all after the attempts
// (StatusCode 0, empty body).
class EHttpClientException : public qv::Error {
public:
    EHttpClientException(const QString& message, int statusCode, QString responseBody, QByteArray retryAfter = {})
        : qv::Error(message), m_status(statusCode), m_body(std::move(responseBody)), m_retryAfter(std::move(retryAfter)) {}
    QString className() const override { return QStringLiteral("EHttpClientException"); }
    int StatusCode() const { return m_status; }
    const QString& ResponseBody() const { return m_body; }
    const QByteArray& RetryAfter() const { return m_retryAfter; }

private:
    int m_status;
    QString m_body;
    QByteArray m_retryAfter;
};

// The download module's small HTTP client: a base address, name=value query
// items, headers sent with every request, and attempts with a pause between
// them for transport failures only (an HTTP error status is reported at once
// for the caller to decide). At least one attempt is made, whatever
// RetryCount says. A stop signal ends a pause and a request under way.
class TMyHttpClient {
public:
    TMyHttpClient();

    QString BaseUrl;
    int Timeout = 30000;   // milliseconds for a whole exchange
    int RetryCount = 3;    // attempts of one request
    int RetryDelay = 1000; // milliseconds between two attempts
    // The headers carry the credentials: plain HTTP is refused but to this
    // computer or where cSr.dat [PlainHttp] allows it for the service.
    bool CredentialsInHeaders = false;
    QString Service; // a ServiceKey name

    void SetHeader(const QString& name, const QString& value) { m_headers.insert(name, value); }
    void ClearHeaders() { m_headers.clear(); }
    const QMap<QString, QString>& Headers() const { return m_headers; }
    void SetStopSignal(StopSignal* stop) { m_stop = stop; }

    // BaseUrl + endpoint, then "?" and the items joined by "&", each split at
    // its first "=" and both halves encoded.
    QString BuildUrl(const QString& endpoint, const QStringList* params = nullptr) const;
    QString Get(const QString& endpoint, const QStringList* params = nullptr);
    // The content type stays among the client's headers afterwards.
    QString Post(const QString& endpoint, const QString& body, const QString& contentType);

    // Names and values as the query carries them: letters, digits and
    // !$'()*-.@_ kept, a blank as "+", any other byte of the UTF-8 form "%XX".
    static QString Encode(const QString& text);

private:
    QString Send(const QByteArray& method, const QString& url, const QString* body);

    HttpClient m_http;
    QMap<QString, QString> m_headers;
    StopSignal* m_stop = nullptr;
};

// The paging and filter parameters of RequestDocs / RequestTransmittedDocs.
struct TRequestDocsParams {
    qint64 Mark = 0;
    QDate DateFrom;
    QDate DateTo;
    QString EntityVatNumber;
    QString CounterVatNumber;
    QString InvType;
    qint64 MaxMark = 0;
    QString NextPartitionKey;
    QString NextRowKey;

    void Clear() { *this = TRequestDocsParams{}; }
    static TRequestDocsParams Create(qint64 mark)
    {
        TRequestDocsParams p;
        p.Mark = mark;
        return p;
    }
    // The query items in the service's order, the empty ones left out.
    QStringList Query() const;
};

// The myDATA REST service as the download module calls it, with the user
// and subscription-key headers on every request. Replies come back as text.
class TMyDataAPI {
public:
    explicit TMyDataAPI(const TConfig& config);

    TMyHttpClient& HttpClient() { return m_http; }

    QString RequestDocs(const TRequestDocsParams& params);
    QString RequestDocs(qint64 mark) { return RequestDocs(TRequestDocsParams::Create(mark)); }
    QString RequestTransmittedDocs(const TRequestDocsParams& params);
    QString RequestTransmittedDocs(qint64 mark) { return RequestTransmittedDocs(TRequestDocsParams::Create(mark)); }
    QString RequestMyIncome(const QDate& dateFrom, const QDate& dateTo, const QString& counterVatNumber,
                            const QString& entityVatNumber, const QString& invType, const QString& nextPartitionKey,
                            const QString& nextRowKey);
    QString RequestMyExpenses(const QDate& dateFrom, const QDate& dateTo, const QString& counterVatNumber,
                              const QString& entityVatNumber, const QString& invType, const QString& nextPartitionKey,
                              const QString& nextRowKey);
    QString CancelInvoice(qint64 mark, const QString& entityVatNumber);
    QString SendInvoices(const QString& xml);
    QString SendIncomeClassification(const QString& xml);
    QString SendExpensesClassification(const QString& xml, bool postPerInvoice);
    QString SendPaymentsMethod(const QString& xml);
    bool TestConnection();

private:
    QString requestDocs(const char* endpoint, const TRequestDocsParams& params);
    QString requestBooks(const char* name, const QDate& dateFrom, const QDate& dateTo, const QString& counterVatNumber,
                         const QString& entityVatNumber, const QString& invType, const QString& nextPartitionKey,
                         const QString& nextRowKey);
    QString post(const char* name, const QString& endpoint, const QString& xml);

    TMyHttpClient m_http;
};

} // namespace qv::purchases
