/*
 * Carries out one blocking HTTP exchange over libcurl and returns an HttpResponse or throws.
 * send() merges and checks the headers, applies the plain-HTTP check, then sets up the calling
 * thread's reused easy handle. While libcurl runs, the callbacks collect the reply in one Received
 * on send()'s stack and note there why they stopped a transfer. A failed transfer becomes an
 * HttpTransportError that says whether the peer may have acted on the request. Settings are read
 * when a client is made, with a mutex-guarded, process-wide CA override applied last.
 */
#include "shell/net/HttpClient.h"

#include "shell/core/AppHome.h"
#include "shell/core/DailyLog.h"
#include "shell/core/IniFiles.h"
#include "shell/core/LogCategories.h"
#include "shell/net/CurlCall.h"
#include "shell/net/ReplyJson.h"
#include "shell/net/ServerFailureText.h"
#include "shell/net/TrustStore.h"

#include <QDir>
#include <QHostAddress>
#include <QLocale>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>
#include <curl/curl.h>
#include <algorithm>
#include <memory>

namespace qv {

// ---- headers, replies ------------------------------------------------------

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// A replaced field moves to the end: with fields A, B, setting A leaves B, A.
void HttpHeaders::set(const QByteArray& name, const QByteArray& value)
{
    remove(name);
    add(name, value);
}

void HttpHeaders::add(const QByteArray& name, const QByteArray& value) { m_fields.append({name, value}); }

void HttpHeaders::remove(const QByteArray& name)
{
    m_fields.removeIf([&](const Field& f) { return sameName(f.first, name); });
}

bool HttpHeaders::contains(const QByteArray& name) const { return count(name) > 0; }

// An empty result does not tell a missing field from one sent empty; contains() does.
QByteArray HttpHeaders::value(const QByteArray& name) const
{
    for (const Field& f : m_fields)
        if (sameName(f.first, name))
            return f.second;
    return {};
}

int HttpHeaders::count(const QByteArray& name) const
{
    int n = 0;
    for (const Field& f : m_fields)
        if (sameName(f.first, name))
            ++n;
    return n;
}

namespace {

// ParseReplyJson() reports bad input as a discarded value instead of throwing, so the check here
// turns it into the user's Error. An empty body (a 204 reply, say) and one nested deeper than
// MaxReplyJsonNesting end the same way.
template <class Json>
Json parseBody(const QByteArray& body)
{
    Json parsed = ParseReplyJson<Json>(body);
    if (parsed.is_discarded())
        throw Error(QStringLiteral("Η απάντηση του διακομιστή δεν είναι έγκυρο JSON."));
    return parsed;
}

} // namespace

nlohmann::json HttpResponse::json() const { return parseBody<nlohmann::json>(body); }

// ordered_json keeps object keys in the order the service sent them; json() sorts them by name.
nlohmann::ordered_json HttpResponse::orderedJson() const { return parseBody<nlohmann::ordered_json>(body); }

// ---- settings ---------------------------------------------------------------

namespace {

// Guards g_extraCaOverride, which any thread may read through current() while another sets it.
QMutex g_overrideMutex;
QString g_extraCaOverride;

// A missing, zero or negative entry gives the fallback, so the file cannot ask for an endless
// wait. An entry of 20 gives 20000.
int positiveSecondsAsMs(const IniFile& ini, const QString& key, int fallbackMs)
{
    const int seconds = ini.readInteger(QStringLiteral("Network"), key, 0);
    return seconds > 0 ? seconds * 1000 : fallbackMs;
}

} // namespace

HttpSettings HttpSettings::load()
{
    HttpSettings s;
    const IniFile ini(SettingsFile::Connection);
    // The fallback passed in is the member's own initial value, so the defaults stand in one
    // place, the struct.
    s.connectTimeoutMs = positiveSecondsAsMs(ini, QStringLiteral("ConnectTimeout"), s.connectTimeoutMs);
    s.totalTimeoutMs = positiveSecondsAsMs(ini, QStringLiteral("Timeout"), s.totalTimeoutMs);
    const QString ca = ini.readString(QStringLiteral("Network"), QStringLiteral("CAFile"), {}).trimmed();
    if (!ca.isEmpty())
        s.extraCaFile = QDir::isAbsolutePath(ca) ? ca : AppHome::filePath(ca);
    return s;
}

HttpSettings HttpSettings::current()
{
    // The file is read before the lock is taken, so the mutex is held only for the copy of the
    // override.
    HttpSettings s = load();
    QMutexLocker lock(&g_overrideMutex);
    if (!g_extraCaOverride.isEmpty())
        s.extraCaFile = g_extraCaOverride;
    return s;
}

// Clients already made keep the CA file they were constructed with.
void HttpSettings::setExtraCaFileOverride(const QString& path)
{
    QMutexLocker lock(&g_overrideMutex);
    g_extraCaOverride = path;
}

// ---- the exchange -----------------------------------------------------------

namespace {

// One easy handle per thread, reset before every call: the calls of a thread
// share its open connections, TLS sessions and parsed certificate store,
// while no option (credentials above all) outlives its own call.
CURL* threadHandle()
{
    // Constructed on a thread's first call and cleaned up when the thread ends. If
    // curl_easy_init() fails the pointer stays null, which send() reports as kind Other.
    thread_local std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    if (handle)
        curl_easy_reset(handle.get());
    return handle.get();
}

// Borrows the thread's handle but owns the header list. As a local of send() it tidies both up on
// every way out, exceptions included.
struct CurlHandle {
    CURL* h = threadHandle();
    curl_slist* headers = nullptr;
    ~CurlHandle()
    {
        // The handle outlives this call: it must keep no pointer into the
        // call's buffers (error text, headers, body, reply).
        if (h)
            curl_easy_reset(h);
        // Freed after the reset, because until then the handle still points at this list. A null
        // list is allowed.
        curl_slist_free_all(headers);
    }
};

// What the callbacks share with send(). The two flags are needed because libcurl reports a
// callback's refusal only as a general write or abort error, which does not say who ended the call
// or why.
struct Received {
    HttpResponse response;
    const HttpRequest* request = nullptr;
    bool cancelled = false;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Received*>(user);
    const size_t n = size * count;
    // With a sink nothing is stored in the body, so maxReplyBytes does not apply.
    if (r->request->bodySink) {
        if (!r->request->bodySink(data, qsizetype(n))) {
            r->cancelled = true;
            return 0;
        }
        return n;
    }
    const qint64 limit =
        r->request->maxReplyBytes > 0 ? r->request->maxReplyBytes : HttpRequest::DefaultMaxReplyBytes;
    // Tested before appending, so the stored body never exceeds the limit: with a limit of 100 and
    // 90 bytes held, a piece of 10 is taken and one of 11 ends the call. For a compressed reply
    // the bytes counted are the uncompressed ones, as libcurl decodes before calling here.
    if (r->response.body.size() + qint64(n) > limit) {
        // Taking less than was handed over makes libcurl end the call.
        r->tooLarge = true;
        return 0;
    }
    r->response.body.append(data, qsizetype(n));
    return n;
}

// Installed only when the request has a progress function, hence no test for an empty one. A
// non-zero return makes libcurl abort the transfer; the two unnamed arguments are the upload
// counters.
int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    auto* r = static_cast<Received*>(user);
    if (!r->request->progress(qint64(downloaded), qint64(downloadTotal))) {
        r->cancelled = true;
        return 1;
    }
    return 0;
}

// libcurl calls this once per header line, status lines and the closing blank line included.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Received*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new status line (after "100 Continue" or a proxy's answer) starts the reply afresh.
        r->response.headers = HttpHeaders();
        // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason is "Not Found".
        // "HTTP/1.1 200" has no second space and leaves it empty.
        const int first = line.indexOf(' ');
        const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        // Only the first colon divides name from value, so a value such as "10:30" stays whole.
        // Lines without a colon, or starting with one, are dropped.
        r->response.reason = second < 0 ? QString() : QString::fromLatin1(line.mid(second + 1)).trimmed();
    } else if (const int colon = line.indexOf(':'); colon > 0) {
        r->response.headers.add(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    // The full size is returned for ignored lines too; any other number would end the transfer.
    return size * count;
}

// Refuses spaces, control characters, non-ASCII bytes and the colon, which would end the name
// early. send() holds the method to the same rule.
bool validHeaderName(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == ':')
            return false;
    }
    return true;
}

// A line break would end the field and turn the rest of the value into further header lines; a NUL
// would cut the text short, as libcurl takes it as a C string.
bool validHeaderValue(const QByteArray& value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

QByteArray curlHeaderLine(const HttpHeaders::Field& f)
{
    // "Name;" is libcurl's way to send a field with an empty value.
    return f.second.isEmpty() ? f.first + ';' : f.first + ": " + f.second;
}

struct Failure {
    HttpTransportError::Kind kind;
    bool mayHaveArrived;
};

// requestSent is whether libcurl counted any request bytes as sent. Failures that come before the
// request (address, name, connection, TLS) give false regardless, and broken sends or replies give
// true regardless; the count decides only the rest.
Failure classify(CURLcode code, bool requestSent)
{
    using K = HttpTransportError::Kind;
    if (detail::IsTlsFailure(code))
        return {K::Tls, false};
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return {K::InvalidAddress, false};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {K::Resolve, false};
    case CURLE_COULDNT_CONNECT:
        return {K::Connect, false};
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
        return {K::Tls, false};
    // A time-out can strike at any stage: while still connecting it means nothing was sent, while
    // waiting for the reply the peer may already have acted.
    case CURLE_OPERATION_TIMEDOUT:
        return {K::Timeout, requestSent};
    case CURLE_SEND_ERROR:
        // Part of the request may have gone out before the connection broke.
        return {K::Send, true};
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
        return {K::Receive, true};
    default:
        return {K::Other, requestSent};
    }
}

// Only the texts particular to this client are here; the other kinds, Other included, take the
// wording shared with other server clients.
QString failureText(HttpTransportError::Kind kind, const QString& peer)
{
    using K = HttpTransportError::Kind;
    switch (kind) {
    case K::InvalidAddress:
        return QStringLiteral("Η διεύθυνση της υπηρεσίας δεν είναι έγκυρη.");
    case K::Send:
    case K::Receive:
        return QStringLiteral("Η επικοινωνία με τον διακομιστή %1 διακόπηκε.").arg(peer);
    case K::Cancelled:
        return QStringLiteral("Η επικοινωνία με τον διακομιστή %1 ακυρώθηκε.").arg(peer);
    default:
        return detail::ServerFailureText(kind, peer);
    }
}

// "HTTP POST: <the Greek text>" and libcurl's words on the next line, in the
// general daily log; a log that cannot be written does not hide the failure.
void logFailure(const QByteArray& method, const HttpTransportError& failure)
{
    try {
        WriteDailyLog(QStringLiteral("HTTP %1: ").arg(QString::fromLatin1(method)) + errorLogText(failure),
                      LogCategory::General);
    } catch (const std::exception&) {
    }
}

bool carriesCredential(const HttpRequest& request)
{
    return request.carriesCredential || request.basicAuth || request.headers.contains("Authorization");
}

void refuseCredentialsInTheClear(const HttpRequest& request)
{
    // The addresses, the CA file and the plain-HTTP permissions of a request
    // with a login come from cSr.dat: one that cannot be read would send the
    // login to the built-in addresses instead of the ones set there.
    if (carriesCredential(request))
        IniFile(SettingsFile::Connection).requireReadable();
    if (!SendsCredentialsInTheClear(request))
        return;
    // Thrown before the handle is touched, so the request certainly never left. The text shows
    // only host and port, not the rest of the address.
    throw HttpTransportError(HttpTransportError::Kind::InvalidAddress,
                             QStringLiteral("Η διεύθυνση %1 δεν είναι ασφαλής (http): τα στοιχεία σύνδεσης στέλνονται "
                                            "μόνο μέσω https.")
                                 .arg(HttpPeerName(request.url)),
                             false);
}

// The request's value wins, then the client's, then 1 ms. Zero must not get through, since libcurl
// does not read it as a short wait: for the total time it means no limit. A request value of 0
// with a client value of 15000 gives 15000.
int positiveOr(const std::optional<int>& value, int fallback)
{
    if (value && *value > 0)
        return *value;
    return fallback > 0 ? fallback : 1;
}

} // namespace

bool IsLoopbackHost(const QString& host)
{
    QString h = host.trimmed();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

std::optional<qint64> RetryAfterMs(const QByteArray& headerValue, const QDateTime& now)
{
    // simplified() also folds the double space that the asctime form puts before a one-digit day
    // ("Nov  6"), so that the single "d" in its pattern matches.
    const QString value = QString::fromLatin1(headerValue).simplified();
    if (value.isEmpty())
        return std::nullopt;
    if (std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); })) {
        // Beyond a year of seconds every value means "much later".
        constexpr qint64 Year = 366LL * 24 * 3600;
        // The length test keeps very long digit runs away from toLongLong(), which would return 0
        // on overflow. "120" gives 120000; "99999999" is cut to 31622400 seconds.
        return value.size() > 8 ? Year * 1000 : std::min(value.toLongLong(), Year) * 1000;
    }
    // The C locale reads the English day and month names whatever language the program runs in.
    const QLocale c = QLocale::c();
    QDateTime at = c.toDateTime(value, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!at.isValid())
        at = c.toDateTime(value, QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    if (!at.isValid()) {
        // RFC 850: a two-digit year, of this century; its weekday is not checked
        // against the century a parser would guess.
        at = c.toDateTime(value.mid(value.indexOf(QLatin1Char(',')) + 1).trimmed(),
                          QStringLiteral("dd-MMM-yy HH:mm:ss 'GMT'"));
        // A year 26 read as 1926 becomes 2026, while 94 read as 1994 stays.
        if (at.isValid() && at.date().year() < 1970)
            at = at.addYears(100);
    }
    if (!at.isValid())
        return std::nullopt;
    // GMT is only literal text in the patterns, so the result was taken as local time. This
    // relabels the same clock reading as UTC without shifting it.
    at.setTimeSpec(Qt::UTC);
    return std::max<qint64>(0, now.msecsTo(at));
}

bool SendsCredentialsInTheClear(const HttpRequest& request)
{
    if (!carriesCredential(request))
        return false;
    const QUrl url(request.url.trimmed());
    if (url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0 || IsLoopbackHost(url.host()))
        return false;
    // Without a service name there is no key under which permission could be given, so the answer
    // is true. A missing key reads as 0 and also refuses.
    return request.service.isEmpty()
           || IniFile(SettingsFile::Connection).readInteger(QStringLiteral("PlainHttp"), request.service, 0) != 1;
}

QString HttpPeerName(const QString& url)
{
    QString text = url.trimmed();
    // Without a scheme QUrl would take "server" in "server:8443" for the scheme and find no host.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl u(text);
    if (u.host().isEmpty())
        return {};
    // The scheme's usual port is filled in when the address names none: "example.org/a?k=1" gives
    // "example.org:443".
    const int port = u.port(u.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 ? 80 : 443);
    return QStringLiteral("%1:%2").arg(u.host()).arg(port);
}

// The settings are read once here; later changes to the file reach only clients made afterwards.
HttpClient::HttpClient() : m_settings(HttpSettings::current()) {}

HttpClient::HttpClient(HttpSettings settings) : m_settings(std::move(settings)) {}

HttpResponse HttpClient::get(const QString& url) const
{
    HttpRequest r;
    r.url = url;
    return send(r);
}

HttpResponse HttpClient::send(const HttpRequest& request) const
{
    detail::EnsureCurl();

    // Client-wide fields first, unless the request brings its own of that name.
    HttpHeaders fields;
    // The request's fields replace the client's by name, not one by one: if the client has one
    // Accept and the request two, just the request's two are sent.
    for (const auto& f : m_headers.fields())
        if (!request.headers.contains(f.first))
            fields.add(f.first, f.second);
    for (const auto& f : request.headers.fields())
        fields.add(f.first, f.second);
    // Run on the merged list, so client-wide fields are checked too. The message quotes only the
    // start of the name, as the value may be a token.
    for (const auto& f : fields.fields())
        if (!validHeaderName(f.first) || !validHeaderValue(f.second))
            throw Error(QStringLiteral("Μη έγκυρο πεδίο κεφαλίδας HTTP: %1").arg(QString::fromLatin1(f.first.left(60))));

    // Upper case is needed for the exact comparisons with HEAD, GET and POST further down.
    const QByteArray method = request.method.trimmed().toUpper();
    if (method.isEmpty() || !validHeaderName(method))
        throw Error(QStringLiteral("Μη έγκυρη μέθοδος HTTP."));
    const QByteArray url = request.url.trimmed().toUtf8();
    refuseCredentialsInTheClear(request);

    CurlHandle c;
    if (!c.h)
        throw HttpTransportError(HttpTransportError::Kind::Other,
                                 QStringLiteral("Αδυναμία προετοιμασίας της σύνδεσης HTTP."), false);

    // curl_slist_append() copies the text, so the temporary line may go at once.
    for (const auto& f : fields.fields())
        c.headers = curl_slist_append(c.headers, curlHeaderLine(f).constData());
    // No "Expect: 100-continue" round trip, and no form content type that the
    // caller did not ask for.
    if (!fields.contains("Expect"))
        c.headers = curl_slist_append(c.headers, "Expect:");
    // A colon with nothing after it makes libcurl leave out its own header, unlike the semicolon
    // of curlHeaderLine(), which sends the field empty.
    if (!fields.contains("Content-Type"))
        c.headers = curl_slist_append(c.headers, "Content-Type:");

    Received received;
    received.request = &request;
    CURL* h = c.h;
    detail::CurlCall call(h, url, "http,https");
    // An address without a scheme goes out over https, in step with HttpPeerName().
    curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A 3xx status comes back to the caller as an ordinary reply, its Location among the headers.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    call.setTimeouts(positiveOr(request.connectTimeoutMs, m_settings.connectTimeoutMs),
                     positiveOr(request.totalTimeoutMs, m_settings.totalTimeoutMs));
    call.setVerifiedTls(m_settings.extraCaFile);
    if (request.basicAuth) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        call.setLogin(request.basicAuth->user, request.basicAuth->password);
    }

    // NOBODY tells libcurl not to wait for a body, which a HEAD reply never has even when it
    // announces a length. A body set on the request is not sent.
    if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && request.body.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        // Only the verb is replaced here. A PUT with a body is run as a POST under another name; a
        // DELETE without one runs like a GET.
        if (method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
        if (method == "POST" || !request.body.isEmpty()) {
            // The explicit size lets the body contain NUL bytes and makes an empty POST announce
            // length 0. libcurl does not copy the body, so the request must stay unchanged until
            // perform() returns.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        }
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, c.headers);
    if (request.acceptCompressed)
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &received);
    if (request.progress) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &received);
        // libcurl keeps progress calls off by default; without this line onProgress would not run.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = call.perform();

    // Tested before the code, which is only a write error here and would be classified as Other.
    // The reply was already arriving, so the request counts as arrived.
    if (received.tooLarge)
        throw HttpTransportError(HttpTransportError::Kind::Receive,
                                 QStringLiteral("Η απάντηση του διακομιστή %1 ξεπερνά τα %2 bytes και δεν διαβάστηκε.")
                                     .arg(HttpPeerName(request.url))
                                     .arg(request.maxReplyBytes > 0 ? request.maxReplyBytes
                                                                    : HttpRequest::DefaultMaxReplyBytes),
                                 true);
    if (code != CURLE_OK) {
        long requestSize = 0;
        curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize);
        // A caller's cancellation is recognised by the flag, since the code alone would not show
        // it. It counts as possibly arrived once request bytes went out.
        const Failure f = received.cancelled ? Failure{HttpTransportError::Kind::Cancelled, requestSize > 0}
                                             : classify(code, requestSize > 0);
        // The user reads the Greek text; libcurl's words go to the log.
        const HttpTransportError failure(f.kind, failureText(f.kind, HttpPeerName(request.url)), f.mayHaveArrived,
                                         call.failureDetail(code));
        logFailure(method, failure);
        throw failure;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    received.response.status = int(status);
    // A member of a local variable is not moved on return by itself; std::move spares copying the
    // reply.
    return std::move(received.response);
}

} // namespace qv
