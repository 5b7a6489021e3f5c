#pragma once

#include "shell/core/Errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace qv {

// Header fields in the order they were given; names compare without regard to case.
class HttpHeaders {
public:
    using Field = std::pair<QByteArray, QByteArray>;

    // Replaces every field of that name with one field.
    void set(const QByteArray& name, const QByteArray& value);
    void add(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);
    bool contains(const QByteArray& name) const;
    // The first field of that name, or an empty value.
    QByteArray value(const QByteArray& name) const;
    int count(const QByteArray& name) const;
    const QList<Field>& fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }

private:
    QList<Field> m_fields;
};

struct HttpBasicAuth {
    QString user;
    QString password;
};

// JSON bodies: the services expect UTF-8; some want every character outside
// printable ASCII written as a \u sequence.
enum class JsonChars { Utf8, AsciiEscaped };

// JSON text of a value. nlohmann writes and reads numbers with "." whatever
// the C locale says, which is what every outside service expects.
template <class Json>
QByteArray JsonText(const Json& value, JsonChars chars = JsonChars::Utf8)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', chars == JsonChars::AsciiEscaped));
}

struct HttpRequest {
    // A reply body kept in HttpResponse::body above maxReplyBytes is not read:
    // the call fails as a broken exchange that may have reached the peer.
    static constexpr qint64 DefaultMaxReplyBytes = 64LL * 1024 * 1024;

    QByteArray method = "GET";
    QString url;
    HttpHeaders headers;
    QByteArray body;
    std::optional<HttpBasicAuth> basicAuth;
    // The outside service called (a ServiceKey name): the administrator allows
    // plain HTTP per service.
    QString service;
    // The request carries a login, key or token in a header or its body.
    // Such a request never goes over plain http:// unless the host is this
    // computer or cSr.dat [PlainHttp] <service>=1 allows it. basicAuth and an
    // Authorization header count as credentials by themselves.
    bool carriesCredential = false;
    qint64 maxReplyBytes = DefaultMaxReplyBytes;
    // Milliseconds; unset (or not above 0) takes the client's default. There
    // is no way to wait without limit.
    std::optional<int> connectTimeoutMs;
    std::optional<int> totalTimeoutMs;
    // A large reply (a download written to a file): the body is handed here
    // piece by piece instead of being kept in HttpResponse::body. Returning
    // false ends the exchange (HttpTransportError of kind Cancelled).
    std::function<bool(const char* data, qsizetype size)> bodySink;
    // Told the bytes of the body received so far and the announced length
    // (0 when unknown) as they arrive, on the calling thread. Returning false
    // ends the exchange as above.
    std::function<bool(qint64 received, qint64 total)> progress;
    // Asks for a compressed reply (gzip, deflate) and hands back the body
    // uncompressed.
    bool acceptCompressed = false;

    // A request with a JSON body and its content type.
    template <class Json>
    static HttpRequest json(const QByteArray& method, const QString& url, const Json& value,
                            JsonChars chars = JsonChars::Utf8)
    {
        HttpRequest r;
        r.method = method;
        r.url = url;
        r.body = JsonText(value, chars);
        r.headers.set("Content-Type", "application/json");
        return r;
    }
};

struct HttpResponse {
    int status = 0;
    QString reason;      // the status line's reason phrase ("Unauthorized")
    HttpHeaders headers;
    QByteArray body;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    QString text() const { return QString::fromUtf8(body); }
    // The body parsed as JSON; raises qv::Error when it is not JSON.
    nlohmann::json json() const;
    nlohmann::ordered_json orderedJson() const;
};

// The request never produced a reply: no route, refused, TLS refused, time-out,
// connection lost. requestMayHaveArrived() tells a caller whether the peer may
// have received (and acted on) the request, so that a transmission can be
// marked "not confirmed" instead of "not sent".
class HttpTransportError : public Error {
public:
    // Cancelled: the caller's body sink or progress function ended the exchange.
    enum class Kind { InvalidAddress, Resolve, Connect, Tls, Timeout, Send, Receive, Cancelled, Other };

    // message is the user's (Greek), detail the client library's own words.
    HttpTransportError(Kind kind, const QString& message, bool requestMayHaveArrived, QString detail = {})
        : Error(message, std::move(detail)), m_kind(kind), m_mayHaveArrived(requestMayHaveArrived) {}

    QString className() const override { return QStringLiteral("EHttpTransportError"); }
    Kind kind() const noexcept { return m_kind; }
    bool requestMayHaveArrived() const noexcept { return m_mayHaveArrived; }
    // The peer was never reached: its name did not resolve, there was no
    // route to it or it refused the connection. Nothing was sent.
    bool peerUnreached() const noexcept { return m_kind == Kind::Resolve || m_kind == Kind::Connect; }

private:
    Kind m_kind;
    bool m_mayHaveArrived;
};

} // namespace qv
