#pragma once

#include "shell/app/EpsilonSession.h"
#include "shell/net/Http.h"

#include <QDateTime>
#include <QString>

namespace qv {

class Database;

// What the provider-2 session needs to log in: the login address, the
// subscription key, the e-mail and the password of the company's provider,
// and how long a login or refresh may wait for its reply.
struct EpsilonLoginSettings {
    QString loginUrl;
    QString apiKey;
    QString loginName;
    QString password;
    int replyTimeoutMs = 300000;

    // The company row joined with its provider: the values are kept only when
    // that provider is active and is provider 2. The password and the key are
    // stored sealed and are opened with the home folder's key. The reply
    // time-out comes from cSr.dat [Network] ProviderTimeout (seconds).
    static EpsilonLoginSettings load(Database& db);
};

// The login session with e-invoicing provider 2, which authenticates every
// call with a JSON Web Token: logs in with the subscription key, e-mail and
// password, keeps the token, the refresh token, both expiry times and the
// send address the login returns, refreshes the token once it has expired
// and logs in again once the refresh token is about to expire. One per
// process, used on one thread at a time; nothing of it is stored.
class TEpsilonJWT : public EpsilonSession {
public:
    static inline const QString LoggedIn = QStringLiteral("Logged in");
    static inline const QString TokenRefreshed = QStringLiteral("Token refreshed");
    static inline const QString LoginWrongCredentials =
        QStringLiteral("Το όνομα, ο κωδικός ή το secret key\r\nγια τη σύνδεση με τον πάροχο σας είναι λάθος!");
    static inline const QString LoginWrongParameters =
        QStringLiteral("Υπάρχει λάθος στις παραμέτρους\r\nσύνδεσης με τον πάροχο σας!");
    static inline const QString RefreshWrongParameters =
        QStringLiteral("Υπάρχει λάθος στις παραμέτρους\r\nανανέωσης token με τον πάροχο σας!");
    static inline const QString RefreshWrongToken =
        QStringLiteral("Το token ή το refresh token\r\nγια τον πάροχο σας είναι λάθος!");

    // Reads the settings from the program's database; makes no network call.
    TEpsilonJWT();
    explicit TEpsilonJWT(EpsilonLoginSettings settings);
    ~TEpsilonJWT() override;
    TEpsilonJWT(const TEpsilonJWT&) = delete;
    TEpsilonJWT& operator=(const TEpsilonJWT&) = delete;

    // "Logged in", or the text for 401 and 403, or empty for any other status.
    // A failed exchange raises HttpTransportError; a success reply that is not
    // a JSON object with every member raises qv::Error. Either way the session
    // keeps what it held.
    QString GetJwtLogin() override;
    // "Token refreshed", or the text for 400 and 403, or empty; the send
    // address stays. Failures as for the login.
    QString RefreshJwt();
    // Makes sure a usable token is held; true when JWT may be used now.
    bool IsSessionValid() override;

    const QString& JWT() const override { return m_jwt; }
    void setJWT(const QString& value) { m_jwt = value; }
    const QDateTime& JWTExpire() const { return m_jwtExpire; }
    void setJWTExpire(const QDateTime& value) { m_jwtExpire = value; }
    const QString& JWTRefresh() const { return m_jwtRefresh; }
    void setJWTRefresh(const QString& value) { m_jwtRefresh = value; }
    // The time from which the session logs in again: two minutes before the
    // refresh token expires.
    const QDateTime& JWTRefreshExpire() const { return m_jwtRefreshExpire; }
    void setJWTRefreshExpire(const QDateTime& value) { m_jwtRefreshExpire = value; }
    const QString& SendURL() const override { return m_sendUrl; }
    void setSendURL(const QString& value) { m_sendUrl = value; }
    const QString& LoginMessage() const override { return m_loginMessage; }
    const QString& RefreshTokenMessage() const { return m_refreshTokenMessage; }
    const QString& ParoxosLoginUrl() const { return m_loginUrl; }

private:
    bool TryLogin();
    HttpResponse post(const QString& path, const nlohmann::ordered_json& body);

    QString m_jwt;
    QString m_jwtRefresh;
    QDateTime m_jwtExpire;
    QDateTime m_jwtRefreshExpire;
    QString m_sendUrl;
    QString m_loginUrl;
    QString m_apiKey;
    QString m_loginName;
    QString m_password;
    QString m_loginMessage;
    QString m_refreshTokenMessage;
    int m_replyTimeoutMs;
};

// The base address of the login and refresh calls: the login address with
// port 443 when it names no port, and https when it names no scheme.
QString EpsilonServiceBase(const QString& loginUrl);

// An expiry time of the provider (ISO 8601; with "Z" or an offset, or without
// a zone, which means UTC) as local time; raises qv::Error when it is not one.
QDateTime ParseEpsilonExpiry(const QString& text);

} // namespace qv
