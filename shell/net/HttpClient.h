#pragma once

#include "shell/net/Http.h"

#include <QDateTime>
#include <optional>

namespace qv {

// How every outside call is made, from cSr.dat section [Network]:
//   ConnectTimeout   seconds to reach the peer (default 15)
//   Timeout          seconds for a whole exchange (default 120)
//   CAFile           a PEM file of further certificate authorities to trust
//                    besides the system's (a company's own proxy, a test CA)
// Certificate and host-name checks are always made; nothing here turns them off.
struct HttpSettings {
    int connectTimeoutMs = 15000;
    int totalTimeoutMs = 120000;
    QString extraCaFile;

    static HttpSettings load();
    // load() with the process-wide extra CA (tests) applied.
    static HttpSettings current();
    // A CA file trusted by every client made afterwards, in place of the
    // setting; an empty text goes back to the setting.
    static void setExtraCaFileOverride(const QString& path);
};

// The one HTTP(S) client of the program, over libcurl. Synchronous: send()
// returns when the reply is complete. Each call uses its own connection, so a
// client may be made per call or per thread; one object must not be used by
// two threads at once. TLS 1.2 or later, peer certificate and host name
// verified, no redirects followed, HTTP/1.1 (so the status line keeps its
// reason phrase).
class HttpClient {
public:
    HttpClient();
    explicit HttpClient(HttpSettings settings);

    const HttpSettings& settings() const { return m_settings; }

    // Headers sent with every request of this client; a request's own field
    // of the same name wins.
    void setHeader(const QByteArray& name, const QByteArray& value) { m_headers.set(name, value); }
    void removeHeader(const QByteArray& name) { m_headers.remove(name); }
    const HttpHeaders& headers() const { return m_headers; }

    // Any status is a reply; only a failed exchange raises HttpTransportError.
    // A malformed header or URL raises qv::Error before anything is sent.
    HttpResponse send(const HttpRequest& request) const;

    HttpResponse get(const QString& url) const;
    template <class Json>
    HttpResponse postJson(const QString& url, const Json& body, JsonChars chars = JsonChars::Utf8) const
    {
        return send(HttpRequest::json("POST", url, body, chars));
    }

private:
    HttpSettings m_settings;
    HttpHeaders m_headers;
};

// A login, key or token travels over TLS only: true for a request that carries
// one (HttpRequest::carriesCredential, basicAuth, an Authorization header) to a
// plain http:// address of another computer that cSr.dat [PlainHttp]
// <service>=1 does not allow. send() refuses such a request before connecting
// (HttpTransportError of kind InvalidAddress, never arrived).
bool SendsCredentialsInTheClear(const HttpRequest& request);

// The host and port of a URL for messages ("127.0.0.1:8443"): never the path,
// query or user part, which may carry what should not be shown.
QString HttpPeerName(const QString& url);

// The wait a Retry-After header asks for, in milliseconds: a whole number of
// seconds, or an HTTP date (IMF-fixdate, RFC 850 or asctime form, GMT) less
// now, 0 for one already past. Nothing for a missing or unreadable value.
// Unbounded: the caller sets the longest wait it accepts.
std::optional<qint64> RetryAfterMs(const QByteArray& headerValue, const QDateTime& now);

// The host is this machine (127.0.0.0/8, ::1, "[::1]" or "localhost").
bool IsLoopbackHost(const QString& host);

} // namespace qv
