/*
 * Keeps a login session with the provider: it loads the company's credentials, trades them for an
 * access token and a refresh token, and renews these when their times run out. IsSessionValid() is
 * the entry that decides between using, refreshing and logging in again; GetJwtLogin() and
 * RefreshJwt() do the exchanges through the shared post(). A refused exchange comes back as a
 * message text, while transport faults and malformed replies are raised as errors. Tokens are
 * replaced only after a whole reply has been read.
 */
#include "providers/EpsilonConnection.h"

#include "providers/ProviderExchange.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"

#include <QUrl>

namespace qv {

namespace {

// load() keeps the credentials only when the company's provider has this id.
constexpr int EpsilonProviderId = 2;
// The session logs in again this long before the refresh token expires.
constexpr qint64 RefreshMarginMs = 120000;

// Removes one slash at most. The paths added later begin with their own, so "host/" plus "/api"
// would otherwise give "host//api".
QString withoutTrailingSlash(QString text)
{
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

nlohmann::ordered_json replyObject(const HttpResponse& response)
{
    nlohmann::ordered_json reply;
    try {
        reply = response.orderedJson();
    } catch (const Error&) {
        throw Error(QStringLiteral("Η απάντηση του παρόχου δεν είναι έγκυρη."));
    }
    // Valid JSON can still be an array or a bare value, which has no members to look up.
    if (!reply.is_object())
        throw Error(QStringLiteral("Η απάντηση του παρόχου δεν είναι έγκυρη."));
    return reply;
}

QString member(const nlohmann::ordered_json& reply, const char* name)
{
    const auto it = reply.find(name);
    // A missing member, a null and a number all end in the same error; an empty string is
    // accepted.
    if (it == reply.end() || !it->is_string())
        throw Error(QStringLiteral("Η απάντηση του παρόχου δεν περιέχει το στοιχείο \"%1\".").arg(QLatin1String(name)));
    return QString::fromStdString(it->get<std::string>());
}

// The four values a login and a refresh both bring.
struct TokenReply {
    QString jwt;
    QDateTime jwtExpire;
    QString jwtRefresh;
    QDateTime jwtRefreshExpire;
};

TokenReply readTokens(const nlohmann::ordered_json& reply)
{
    TokenReply t;
    t.jwt = member(reply, "jwt");
    t.jwtExpire = ParseEpsilonExpiry(member(reply, "jwtExpiration"));
    t.jwtRefresh = member(reply, "jwtRefreshToken");
    // Only the refresh token's time is moved forward: one that ends at 12:00:00 is kept as
    // 11:58:00. The access token keeps its real expiry.
    t.jwtRefreshExpire = ParseEpsilonExpiry(member(reply, "jwtRefreshTokenExpiration")).addMSecs(-RefreshMarginMs);
    return t;
}

// The status, its reason and the provider's own text; never the request.
void logFailedExchange(const HttpResponse& response)
{
    // The reason and the reply text are filled in by one arg() call, so a "%3" inside the reason
    // is not taken for a placeholder.
    WriteDailyLog(QStringLiteral("HTTP ERROR: %1\r\nHTTP ERROR MESSAGE: %2\r\nERROR MESSAGE: %3")
                      .arg(response.status)
                      .arg(response.reason, response.text()),
                  LogCategory::EpsilonLoginError);
}

} // namespace

EpsilonLoginSettings EpsilonLoginSettings::load(Database& db)
{
    EpsilonLoginSettings s;
    s.replyTimeoutMs = ProviderReplyTimeoutMs();

    const DbRow r = FirstRow(db.exec(QStringLiteral("SELECT p.ProviderLoginUrl, p.ProviderApiKey, p.ProviderLogin, "
                                                    "p.ProviderPass, p.ProviderIsActive, p.ProviderId "
                                                    "FROM COMPANY c LEFT JOIN E_PROVIDERS p ON c.ProviderId = p.ProviderId")
                                     + db.dialect().limit(1)));
    // The early returns leave address and credentials empty but the time-out already set. Because
    // of the LEFT JOIN, a company without a provider still yields a row and is turned away by the
    // next test.
    if (!r.found())
        return s;
    if (!r.flag("ProviderIsActive") || r.optInteger("ProviderId") != EpsilonProviderId)
        return s;
    s.loginUrl = ServiceEndpoints::url(ServiceKey::Provider2Login, r.text("ProviderLoginUrl"));
    s.apiKey = OpenStoredSecret(r.value("ProviderApiKey"));
    s.loginName = r.text("ProviderLogin");
    s.password = OpenStoredSecret(r.value("ProviderPass"));
    return s;
}

TEpsilonJWT::TEpsilonJWT() : TEpsilonJWT(EpsilonLoginSettings::load(Database::main())) {}

// A time-out of zero or less is replaced by the struct's default of 300000 ms, so a request is
// never sent with such a limit.
TEpsilonJWT::TEpsilonJWT(EpsilonLoginSettings settings)
    : m_loginUrl(std::move(settings.loginUrl)),
      m_apiKey(std::move(settings.apiKey)),
      m_loginName(std::move(settings.loginName)),
      m_password(std::move(settings.password)),
      m_replyTimeoutMs(settings.replyTimeoutMs > 0 ? settings.replyTimeoutMs : EpsilonLoginSettings().replyTimeoutMs)
{
    WipeSecret(settings.apiKey);
    WipeSecret(settings.password);
}

TEpsilonJWT::~TEpsilonJWT()
{
    WipeSecret(m_apiKey);
    WipeSecret(m_password);
    WipeSecret(m_jwt);
    WipeSecret(m_jwtRefresh);
}

HttpResponse TEpsilonJWT::post(const QString& path, const nlohmann::ordered_json& body)
{
    // The trimmed address is stored back, so ParoxosLoginUrl() shows it without the slash after
    // the first call.
    m_loginUrl = withoutTrailingSlash(m_loginUrl);
    const QString base = EpsilonServiceBase(m_loginUrl);
    if (base.isEmpty())
        throw HttpTransportError(HttpTransportError::Kind::InvalidAddress,
                                 QStringLiteral("Δεν έχει οριστεί η διεύθυνση σύνδεσης του παρόχου."), false);
    // Neither call carries Authorization or X-Version.
    HttpRequest request = HttpRequest::json("POST", base + path, body, JsonChars::AsciiEscaped);
    request.totalTimeoutMs = m_replyTimeoutMs;
    // The body carries the subscription key and the password, or the refresh token.
    request.service = ServiceKey::Provider2Login;
    request.carriesCredential = true;
    return HttpClient().send(request);
}

QString TEpsilonJWT::GetJwtLogin()
{
    nlohmann::ordered_json body;
    body["subscriptionKey"] = m_apiKey.toStdString();
    body["email"] = m_loginName.toStdString();
    body["password"] = m_password.toStdString();
    const HttpResponse response = post(QStringLiteral("/api/account/loginToSubscription"), body);

    // Every refusal is logged, but only 401 and 403 have a text of their own. A 500, for example,
    // returns an empty string, which TryLogin() counts as a failure because it differs from
    // LoggedIn.
    if (!response.isSuccess()) {
        logFailedExchange(response);
        if (response.status == 401)
            return LoginWrongCredentials;
        if (response.status == 403)
            return LoginWrongParameters;
        return {};
    }
    // Everything is read before anything is kept, so a faulty reply leaves
    // the session as it was.
    const nlohmann::ordered_json reply = replyObject(response);
    const TokenReply tokens = readTokens(reply);
    const QString sendUrl = withoutTrailingSlash(member(reply, "url1"));
    m_jwt = tokens.jwt;
    m_jwtExpire = tokens.jwtExpire;
    m_jwtRefresh = tokens.jwtRefresh;
    m_jwtRefreshExpire = tokens.jwtRefreshExpire;
    m_sendUrl = sendUrl;
    return LoggedIn;
}

// Sends the old access token together with the refresh token, and replaces both on success, since
// the reply brings a new pair. Reading the reply can raise an error, so it is finished before the
// first assignment.
QString TEpsilonJWT::RefreshJwt()
{
    nlohmann::ordered_json body;
    body["token"] = m_jwt.toStdString();
    body["refreshToken"] = m_jwtRefresh.toStdString();
    const HttpResponse response = post(QStringLiteral("/api/token/refresh"), body);

    if (!response.isSuccess()) {
        logFailedExchange(response);
        if (response.status == 400)
            return RefreshWrongParameters;
        if (response.status == 403)
            return RefreshWrongToken;
        return {};
    }
    const TokenReply tokens = readTokens(replyObject(response));
    m_jwt = tokens.jwt;
    m_jwtExpire = tokens.jwtExpire;
    m_jwtRefresh = tokens.jwtRefresh;
    m_jwtRefreshExpire = tokens.jwtRefreshExpire;
    return TokenRefreshed;
}

bool TEpsilonJWT::TryLogin()
{
    // When the exchange raises an error, this assignment does not happen and the previous message
    // remains.
    m_loginMessage = GetJwtLogin();
    if (m_loginMessage == LoggedIn)
        return true;
    WriteDailyLog(m_loginMessage, LogCategory::EpsilonConnectError);
    return false;
}

// Without a token it logs in. Otherwise it logs in again once the refresh token's shortened time
// has passed, then refreshes if the access token has expired. Say the refresh token ends at 12:00
// and is kept as 11:58: at 11:59 a login is tried, and if that is refused while the access token
// has expired, the old refresh token still gets its chance.
bool TEpsilonJWT::IsSessionValid()
{
    if (m_jwt.isEmpty())
        return TryLogin();

    bool result = true;
    if (Clock::current().now() > m_jwtRefreshExpire)
        result = TryLogin();
    // A failed login above still leaves the old tokens: the refresh below
    // decides when the access token has run out too.
    if (!(Clock::current().now() > m_jwtExpire))
        return result;

    m_refreshTokenMessage = RefreshJwt();
    if (m_refreshTokenMessage == TokenRefreshed)
        return true;
    WriteDailyLog(m_refreshTokenMessage, LogCategory::EpsilonRefreshError);
    return false;
}

QString EpsilonServiceBase(const QString& loginUrl)
{
    QString text = loginUrl.trimmed();
    if (text.isEmpty())
        return {};
    // Credentials never travel in the clear: an address without a scheme is https.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    QUrl url(text);
    // An address with its own port is kept as it is; one that does not parse or has no host is
    // also returned without a port.
    if (!url.isValid() || url.host().isEmpty() || url.port() != -1)
        return text;
    url.setPort(443);
    return url.toString();
}

QDateTime ParseEpsilonExpiry(const QString& text)
{
    QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        throw Error(QStringLiteral("Η ημερομηνία λήξης \"%1\" του παρόχου δεν είναι έγκυρη.").arg(text.left(40)));
    // Without a zone designator the provider means UTC.
    if (value.timeSpec() == Qt::LocalTime)
        value = QDateTime(value.date(), value.time(), Qt::UTC);
    // Text without a zone is first read by Qt as local time, so its clock reading is relabelled as
    // UTC before this conversion: "10:00" becomes 12:00 on a computer two hours ahead of UTC.
    return value.toLocalTime();
}

} // namespace qv
