/*
 * Exercises the provider session against a scripted HTTP peer, a settable clock and a temporary
 * home directory. The session tests log in, move the clock past an expiry and then compare the
 * requests the peer received, the tokens the session holds and the day's log files. The database
 * tests cover the step before that: reading the login settings of the company's provider and
 * opening its sealed secrets, and finally running a whole session from them. Logs are named and
 * stamped from the same clock, so expected lines must be built before the clock moves on.
 */
#include "providers/EpsilonConnection.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"
#include "tests/support/FakePeer.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace qv;
using test::FakePeer;
using test::FakeReply;
using test::FakeRequest;
using test::ScopedTimeZone;

namespace {

const QString LoginPath = QStringLiteral("/api/account/loginToSubscription");
const QString RefreshPath = QStringLiteral("/api/token/refresh");

// Qt reads ISO text without a zone as local time, so the date and time parts are taken out and put
// together again as UTC. The result is then the same instant whatever zone the test machine uses.
QDateTime utc(const char* isoWithoutZone)
{
    return QDateTime(QDateTime::fromString(QString::fromLatin1(isoWithoutZone), Qt::ISODate).date(),
                     QDateTime::fromString(QString::fromLatin1(isoWithoutZone), Qt::ISODate).time(), Qt::UTC);
}

// The refresh token is derived from the access token, so a test can tell which reply it came from:
// "jwt-2" brings "refresh-jwt-2". Without url1 the field is left out altogether rather than sent
// empty, which is how a refresh reply without a send address is made.
FakeReply tokenReply(const QString& jwt, const QString& access, const QString& refresh,
                     std::optional<QString> url1 = std::nullopt)
{
    nlohmann::ordered_json body{{"jwt", jwt.toStdString()},
                                {"jwtExpiration", access.toStdString()},
                                {"jwtRefreshToken", ("refresh-" + jwt).toStdString()},
                                {"jwtRefreshTokenExpiration", refresh.toStdString()}};
    if (url1)
        body["url1"] = url1->toStdString();
    return FakeReply::json(200, body);
}

// Reads the log of the clock's current date. A file that can't be opened gives the same empty
// string as an empty file, so an empty result also stands for "nothing was logged".
QString readLog(const QString& category)
{
    QFile f(DailyLogPath(category, Clock::current().now().date()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The log line WriteDailyLog makes of a message at the clock's time.
QString logLine(const QString& message)
{
    return Clock::current().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('\t') + message
           + QStringLiteral("\r\n");
}

// Each test gets its own home, clock and peer. The clock starts at 08:00 UTC, before the expiries
// the tests use, so a token from a first login is still valid until a test moves the clock.
class EpsilonSessionTest : public ::testing::Test {
protected:
    // The key and the password hold Greek letters, and the password a space, so that the request
    // body check also covers how such characters are encoded.
    EpsilonLoginSettings settings(const QString& loginUrl) const
    {
        EpsilonLoginSettings s;
        s.loginUrl = loginUrl;
        s.apiKey = QStringLiteral("key-α");
        s.loginName = QStringLiteral("user@example.gr");
        s.password = QStringLiteral("pά ss");
        return s;
    }
    EpsilonLoginSettings settings() const { return settings(peer.url()); }
    // Tests that loop over cases compare a whole log file with one expected record. Records of an
    // earlier case on the same fake date would break that comparison, so the log directory is
    // removed before each case.
    void clearLogs() const { QDir(home.file(QStringLiteral("log"))).removeRecursively(); }

    test::TestHome home;
    test::FakeClock clock{utc("2030-01-01T08:00:00")};
    FakePeer peer;
};

} // namespace

TEST_F(EpsilonSessionTest, LoginKeepsTokensExpiriesAndTheSendAddress)
{
    peer.on("POST", LoginPath,
            tokenReply(QStringLiteral("jwt-1"), QStringLiteral("2030-01-01T10:00:00Z"),
                       QStringLiteral("2030-01-01T12:00:00Z"), QStringLiteral("https://send.example.gr/")));
    // The extra slash checks that the login address is normalised: the path below must arrive
    // without a double slash, and ParoxosLoginUrl must give the address without it.
    TEpsilonJWT session(settings(peer.url() + QStringLiteral("/")));
    EXPECT_TRUE(session.JWT().isEmpty());
    EXPECT_TRUE(peer.requests().isEmpty()); // nothing is sent before it is asked

    EXPECT_EQ(session.GetJwtLogin(), QStringLiteral("Logged in"));
    EXPECT_EQ(session.JWT(), QStringLiteral("jwt-1"));
    EXPECT_EQ(session.JWTRefresh(), QStringLiteral("refresh-jwt-1"));
    EXPECT_EQ(session.JWTExpire(), utc("2030-01-01T10:00:00"));
    // QDateTime equality compares instants, so the line above would also pass for a UTC value. The
    // time spec needs its own check.
    EXPECT_EQ(session.JWTExpire().timeSpec(), Qt::LocalTime);
    // The refresh expiry is kept two minutes earlier than the server states, 12:00 becoming 11:58,
    // while the access expiry above is kept unchanged.
    EXPECT_EQ(session.JWTRefreshExpire(), utc("2030-01-01T11:58:00"));
    EXPECT_EQ(session.SendURL(), QStringLiteral("https://send.example.gr"));
    EXPECT_EQ(session.ParoxosLoginUrl(), peer.url());

    const FakeRequest r = peer.last();
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.target, LoginPath);
    EXPECT_EQ(r.body, QByteArray(R"({"subscriptionKey":"key-\u03b1","email":"user@example.gr","password":"p\u03ac ss"})"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/json"));
    EXPECT_FALSE(r.headers.contains("Authorization"));
    EXPECT_FALSE(r.headers.contains("X-Version"));
}

TEST_F(EpsilonSessionTest, SendAddressLosesOneTrailingSlash)
{
    // Just one slash may go: the address ending in "/v2//" keeps "/v2/", so trimming all trailing
    // slashes would fail the last case.
    const struct {
        const char* url1;
        const char* kept;
    } cases[] = {{"https://send.example.gr/", "https://send.example.gr"},
                 {"https://send.example.gr", "https://send.example.gr"},
                 {"https://send.example.gr/v2//", "https://send.example.gr/v2/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url1);
        peer.on("POST", LoginPath,
                tokenReply(QStringLiteral("jwt"), QStringLiteral("2030-01-01T10:00:00Z"),
                           QStringLiteral("2030-01-01T12:00:00Z"), QString::fromLatin1(c.url1)));
        TEpsilonJWT session(settings());
        ASSERT_EQ(session.GetJwtLogin(), QStringLiteral("Logged in"));
        EXPECT_EQ(session.SendURL(), QString::fromLatin1(c.kept));
    }
}

TEST_F(EpsilonSessionTest, FailedLoginsGiveTheirTextsAndAreLogged)
{
    // 401 and 403 have fixed texts. A status without one, here 500, gives an empty string, so an
    // empty answer from GetJwtLogin means failure and not success.
    const struct {
        int status;
        const char* reason;
        QString text;
    } cases[] = {{401, "Unauthorized", TEpsilonJWT::LoginWrongCredentials},
                 {403, "Forbidden", TEpsilonJWT::LoginWrongParameters},
                 {500, "Internal Server Error", QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        clearLogs();
        // The percent sign and the Greek word in the body must reach the log unchanged, which
        // would show up a body that was used as a format string or decoded wrongly.
        peer.on("POST", LoginPath, FakeReply::text(c.status, R"({"error":"λάθος 100%"})"));
        TEpsilonJWT session(settings());

        EXPECT_EQ(session.GetJwtLogin(), c.text);
        EXPECT_TRUE(session.JWT().isEmpty());
        // This has to be read before IsSessionValid is called below, because that call logs in
        // again and is refused again, which would add a second record to the same file.
        EXPECT_EQ(readLog(LogCategory::EpsilonLoginError),
                  logLine(QStringLiteral("HTTP ERROR: %1\r\nHTTP ERROR MESSAGE: %2\r\nERROR MESSAGE: "
                                         "{\"error\":\"λάθος 100%\"}")
                              .arg(c.status)
                              .arg(QLatin1String(c.reason))));

        // Through IsSessionValid the answer is kept and written to the connection log, even when empty.
        EXPECT_FALSE(session.IsSessionValid());
        EXPECT_EQ(session.LoginMessage(), c.text);
        // For status 500 the text is empty, yet a record is still expected: the timestamp, a tab
        // and the line end.
        EXPECT_EQ(readLog(LogCategory::EpsilonConnectError), logLine(c.text));
        // With no token held there is nothing to refresh, so a refused login must end the attempt.
        EXPECT_EQ(peer.count("POST", RefreshPath), 0);
    }
}

TEST_F(EpsilonSessionTest, FailedRefreshesGiveTheirTextsAndKeepTheTokens)
{
    // The statuses with a text differ from those of a login: 400 has one here, while 401, which
    // has a text at login, gives an empty string.
    const struct {
        int status;
        const char* reason;
        QString text;
    } cases[] = {{400, "Bad Request", TEpsilonJWT::RefreshWrongParameters},
                 {403, "Forbidden", TEpsilonJWT::RefreshWrongToken},
                 {401, "Unauthorized", QString()},
                 {502, "Bad Gateway", QString()}};
    peer.on("POST", LoginPath,
            tokenReply(QStringLiteral("jwt-1"), QStringLiteral("2030-01-01T10:00:00Z"),
                       QStringLiteral("2030-01-01T12:00:00Z"), QStringLiteral("https://send")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        clearLogs();
        peer.on("POST", RefreshPath, FakeReply::text(c.status, "refused"));
        // A fresh session per case, so the tokens checked below come from this case's login and
        // not from an earlier one.
        TEpsilonJWT session(settings());
        ASSERT_EQ(session.GetJwtLogin(), QStringLiteral("Logged in"));

        EXPECT_EQ(session.RefreshJwt(), c.text);
        EXPECT_EQ(peer.last().body, QByteArray(R"({"token":"jwt-1","refreshToken":"refresh-jwt-1"})"));
        EXPECT_FALSE(peer.last().headers.contains("Authorization"));
        EXPECT_EQ(session.JWT(), QStringLiteral("jwt-1"));
        EXPECT_EQ(session.JWTRefresh(), QStringLiteral("refresh-jwt-1"));
        EXPECT_EQ(session.JWTExpire(), utc("2030-01-01T10:00:00"));
        EXPECT_EQ(session.JWTRefreshExpire(), utc("2030-01-01T11:58:00"));
        // A refused refresh is recorded in the same log category as a refused login; the two are
        // not told apart by file at this level.
        EXPECT_EQ(readLog(LogCategory::EpsilonLoginError),
                  logLine(QStringLiteral("HTTP ERROR: %1\r\nHTTP ERROR MESSAGE: %2\r\nERROR MESSAGE: refused")
                              .arg(c.status)
                              .arg(QLatin1String(c.reason))));
    }
}

TEST_F(EpsilonSessionTest, RefreshReplacesTheTokensAndKeepsTheSendAddress)
{
    peer.on("POST", LoginPath,
            tokenReply(QStringLiteral("jwt-1"), QStringLiteral("2030-01-01T10:00:00Z"),
                       QStringLiteral("2030-01-01T12:00:00Z"), QStringLiteral("https://send/")));
    // The two expiries use different forms on purpose. The first has no zone and is taken as UTC;
    // the second, 15:00 at +02:00, is 13:00 UTC and becomes 12:58 after the two-minute margin. The
    // reply also carries another send address, which must be ignored.
    peer.on("POST", RefreshPath,
            tokenReply(QStringLiteral("jwt-2"), QStringLiteral("2030-01-01T11:00:00"),
                       QStringLiteral("2030-01-01T15:00:00+02:00"), QStringLiteral("https://elsewhere")));
    TEpsilonJWT session(settings());
    ASSERT_EQ(session.GetJwtLogin(), QStringLiteral("Logged in"));
    EXPECT_EQ(session.RefreshJwt(), QStringLiteral("Token refreshed"));
    EXPECT_EQ(peer.last().target, RefreshPath);
    EXPECT_EQ(session.JWT(), QStringLiteral("jwt-2"));
    EXPECT_EQ(session.JWTRefresh(), QStringLiteral("refresh-jwt-2"));
    EXPECT_EQ(session.JWTExpire(), utc("2030-01-01T11:00:00"));
    EXPECT_EQ(session.JWTRefreshExpire(), utc("2030-01-01T12:58:00"));
    EXPECT_EQ(session.SendURL(), QStringLiteral("https://send"));
}

TEST(EpsilonExpiry, EveryZoneFormGivesTheSameInstantAsLocalTime)
{
    // A zone away from UTC is needed for the text without a zone to prove anything. Read as Athens
    // time, 10:00 would be 08:00 UTC and fail; on a machine running in UTC the mistake would go
    // unnoticed.
    ScopedTimeZone athens("Europe/Athens");
    const QDateTime instant = utc("2030-01-01T10:00:00");
    for (const char* text : {"2030-01-01T10:00:00Z", "2030-01-01T10:00:00", "2030-01-01T12:00:00+02:00",
                             "2030-01-01T05:00:00-05:00", "2030-01-01T10:00:00.0000000Z"}) {
        SCOPED_TRACE(text);
        const QDateTime parsed = ParseEpsilonExpiry(QString::fromLatin1(text));
        EXPECT_EQ(parsed, instant);
        EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(parsed.time(), QTime(12, 0)); // Athens wall clock in winter
    }
    // Text that can't be read must raise, not return an invalid date, since the session decides by
    // comparing expiries with the clock.
    for (const char* text : {"", "tomorrow", "01/01/2030 10:00"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseEpsilonExpiry(QString::fromLatin1(text)), Error);
    }
}

TEST(EpsilonServiceBase, Port443IsAddedOnlyWhenTheAddressNamesNoPort)
{
    // The port goes between host and path, so "/auth" ends up behind ":443". An address without a
    // scheme is given https, and an empty address stays empty instead of turning into a bare
    // scheme and port.
    const struct {
        const char* loginUrl;
        const char* base;
    } cases[] = {{"https://login.example.gr", "https://login.example.gr:443"},
                 {"https://login.example.gr:8443", "https://login.example.gr:8443"},
                 {"https://login.example.gr/auth", "https://login.example.gr:443/auth"},
                 {"login.example.gr", "https://login.example.gr:443"},
                 {"https://127.0.0.1:5001", "https://127.0.0.1:5001"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(EpsilonServiceBase(QString::fromLatin1(c.loginUrl)), QString::fromLatin1(c.base)) << c.loginUrl;
}

// The decision of IsSessionValid, step by step, with the clock set.
TEST_F(EpsilonSessionTest, IsSessionValidDecidesBetweenLoginAndRefresh)
{
    // One row of the decision table: what the session holds, what time it is, how the server would
    // answer, and which calls may result. Logins and refreshes count only the requests made by the
    // IsSessionValid call under test.
    struct Case {
        const char* name;
        bool tokenHeld;            // an earlier login gave a token with these expiries
        const char* accessExpiry;  // UTC
        const char* refreshExpiry; // UTC, before the two-minute margin
        const char* now;           // UTC
        int loginStatus;           // answer to a new login
        int refreshStatus;
        bool valid;
        int logins;
        int refreshes;
    };
    // Both limits are exclusive: a time equal to the expiry still counts as valid. A refresh
    // expiry of 10:00 is kept as 09:58:00, so at 09:58:00 the session refreshes and at 09:58:01 it
    // logs in again. If that login is refused, a refresh is still tried when the access token has
    // expired. If the access token has not expired, as in the last row, no refresh follows and the
    // result is false although the token could still be used.
    const Case cases[] = {
        {"no token: exactly one login", false, "", "", "2030-01-01T08:00:00", 200, 200, true, 1, 0},
        {"no token, login refused", false, "", "", "2030-01-01T08:00:00", 401, 200, false, 1, 0},
        {"token valid", true, "2030-01-01T10:00:00", "2030-01-01T12:00:00", "2030-01-01T09:59:59", 200, 200, true, 0, 0},
        {"access expiry equals now", true, "2030-01-01T10:00:00", "2030-01-01T12:00:00", "2030-01-01T10:00:00", 200, 200, true, 0, 0},
        {"access expired: refresh", true, "2030-01-01T10:00:00", "2030-01-01T12:00:00", "2030-01-01T10:00:01", 200, 200, true, 0, 1},
        {"refresh refused", true, "2030-01-01T10:00:00", "2030-01-01T12:00:00", "2030-01-01T10:00:01", 200, 403, false, 0, 1},
        {"at the margin: no login yet", true, "2030-01-01T09:00:00", "2030-01-01T10:00:00", "2030-01-01T09:58:00", 200, 200, true, 0, 1},
        {"past the margin: new login", true, "2030-01-01T09:00:00", "2030-01-01T10:00:00", "2030-01-01T09:58:01", 200, 200, true, 1, 0},
        {"new login refused, refresh succeeds", true, "2030-01-01T09:00:00", "2030-01-01T10:00:00", "2030-01-01T09:58:01", 401, 200, true, 1, 1},
        {"new login refused, refresh refused", true, "2030-01-01T09:00:00", "2030-01-01T10:00:00", "2030-01-01T09:58:01", 500, 400, false, 1, 1},
        {"new login refused, token still valid", true, "2030-01-01T11:00:00", "2030-01-01T10:00:00", "2030-01-01T09:58:01", 403, 200, false, 1, 0},
    };
    // Later than every time in the table, so tokens from a new login or a refresh are not expired
    // when they arrive.
    const QString later = QStringLiteral("2030-01-02T00:00:00Z");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLogs();
        // The previous case left the clock at its own time, so it goes back to the start before
        // the setup login.
        clock.set(utc("2030-01-01T08:00:00"));
        // Replies are used in order. When a token is held, the setup login takes the first and a
        // login made by IsSessionValid takes the second; otherwise the only reply is for the login
        // under test.
        QList<FakeReply> logins;
        if (c.tokenHeld)
            logins << tokenReply(QStringLiteral("jwt-1"), QString::fromLatin1(c.accessExpiry) + QLatin1Char('Z'),
                                 QString::fromLatin1(c.refreshExpiry) + QLatin1Char('Z'), QStringLiteral("https://send"));
        logins << (c.loginStatus == 200 ? tokenReply(QStringLiteral("jwt-new"), later, later, QStringLiteral("https://send"))
                                        : FakeReply::text(c.loginStatus, "login refused"));
        peer.script("POST", LoginPath, logins);
        // A successful refresh reply is sent without url1 here and must be accepted, unlike a
        // login reply, for which a missing send address is an error.
        peer.on("POST", RefreshPath,
                c.refreshStatus == 200 ? tokenReply(QStringLiteral("jwt-refreshed"), later, later)
                                       : FakeReply::text(c.refreshStatus, "refresh refused"));

        TEpsilonJWT session(settings());
        if (c.tokenHeld) {
            ASSERT_EQ(session.GetJwtLogin(), QStringLiteral("Logged in"));
        }
        // Drops the setup login from the record, so that the counts below start at zero.
        peer.clearRequests();
        clock.set(utc(c.now));

        EXPECT_EQ(session.IsSessionValid(), c.valid);
        EXPECT_EQ(peer.count("POST", LoginPath), c.logins);
        EXPECT_EQ(peer.count("POST", RefreshPath), c.refreshes);
        // The token is empty only if none was held and the login failed. A held token survives a
        // refused login and a refused refresh.
        EXPECT_EQ(session.JWT().isEmpty(), !c.valid && !c.tokenHeld);
    }
}

TEST_F(EpsilonSessionTest, RefreshRefusedWith403KeepsTheOldTokensAndSaysWhy)
{
    peer.on("POST", LoginPath,
            tokenReply(QStringLiteral("jwt-1"), QStringLiteral("2030-01-01T10:00:00Z"),
                       QStringLiteral("2030-01-01T12:00:00Z"), QStringLiteral("https://send")));
    peer.on("POST", RefreshPath, FakeReply::text(403, "expired refresh token"));
    TEpsilonJWT session(settings());
    ASSERT_TRUE(session.IsSessionValid());
    // Past the access expiry of 10:00 but before 11:58, so the session chooses a refresh and not a
    // new login.
    clock.set(utc("2030-01-01T10:30:00"));

    EXPECT_FALSE(session.IsSessionValid());
    EXPECT_EQ(session.RefreshTokenMessage(),
              QStringLiteral("Το token ή το refresh token\r\nγια τον πάροχο σας είναι λάθος!"));
    EXPECT_EQ(session.JWT(), QStringLiteral("jwt-1"));
    EXPECT_EQ(session.JWTRefresh(), QStringLiteral("refresh-jwt-1"));
    EXPECT_EQ(session.JWTExpire(), utc("2030-01-01T10:00:00"));
    // IsSessionValid writes the refusal to a log of its own. The connection log stays empty, as
    // the login that opened the session succeeded.
    EXPECT_EQ(readLog(LogCategory::EpsilonRefreshError), logLine(session.RefreshTokenMessage()));
    EXPECT_TRUE(readLog(LogCategory::EpsilonConnectError).isEmpty());
}

// A 200 reply is checked in full before anything is stored. The last case shows why: its token is
// well formed and only the expiry is bad, yet the token must not be kept.
TEST_F(EpsilonSessionTest, AFaultySuccessReplyRaisesAndChangesNothing)
{
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"not JSON", "Logged in"},
        {"not an object", R"(["jwt"])"},
        {"no send address",
         R"({"jwt":"j","jwtExpiration":"2030-01-01T10:00:00Z","jwtRefreshToken":"r","jwtRefreshTokenExpiration":"2030-01-01T12:00:00Z"})"},
        {"token not text",
         R"({"jwt":5,"jwtExpiration":"2030-01-01T10:00:00Z","jwtRefreshToken":"r","jwtRefreshTokenExpiration":"2030-01-01T12:00:00Z","url1":"u"})"},
        {"expiry not a date",
         R"({"jwt":"j","jwtExpiration":"soon","jwtRefreshToken":"r","jwtRefreshTokenExpiration":"2030-01-01T12:00:00Z","url1":"u"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.on("POST", LoginPath, FakeReply::text(200, c.body, "application/json"));
        TEpsilonJWT session(settings());
        try {
            session.GetJwtLogin();
            // ADD_FAILURE lets the test go on, so the state checks after the try block and the
            // remaining cases still run.
            ADD_FAILURE() << "a faulty reply must raise";
        } catch (const HttpTransportError&) {
            ADD_FAILURE() << "not a transport failure";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Η "))) << e.message().toStdString();
        }
        EXPECT_TRUE(session.JWT().isEmpty());
        EXPECT_TRUE(session.JWTRefresh().isEmpty());
        EXPECT_TRUE(session.SendURL().isEmpty());
        EXPECT_FALSE(session.JWTExpire().isValid());
    }
}

TEST_F(EpsilonSessionTest, ATransportFailureRaisesTheClientsErrorAndKeepsTheSession)
{
    peer.on("POST", LoginPath,
            tokenReply(QStringLiteral("jwt-1"), QStringLiteral("2030-01-01T10:00:00Z"),
                       QStringLiteral("2030-01-01T12:00:00Z"), QStringLiteral("https://send")));
    EpsilonLoginSettings s = settings();
    // Sets the reply timeout explicitly, so a refresh that gets no answer can't hold the test up
    // for the default time.
    s.replyTimeoutMs = test::ClientGuardMs;
    TEpsilonJWT session(s);
    ASSERT_EQ(session.GetJwtLogin(), QStringLiteral("Logged in"));

    // The refresh is never answered: the connection closes once it is in.
    peer.on("POST", RefreshPath, FakeReply::hangUp());
    clock.set(utc("2030-01-01T10:00:01"));
    try {
        session.IsSessionValid();
        FAIL() << "the transport failure must reach the caller";
    } catch (const HttpTransportError& e) {
        // The peer had taken the request before it closed the connection, so the failure is one of
        // receiving, and the caller must be told that the server may have acted on the request.
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::Receive);
        EXPECT_TRUE(e.requestMayHaveArrived());
    }
    EXPECT_EQ(session.JWT(), QStringLiteral("jwt-1"));
    // The exception leaves IsSessionValid before a refresh message is stored, so this text is for
    // answers from the server and not for broken connections.
    EXPECT_TRUE(session.RefreshTokenMessage().isEmpty());

    // An empty login address also ends in the transport error, not in a returned text. This is
    // what a company without a usable provider meets, since its settings come back empty.
    TEpsilonJWT nowhere(settings(QString()));
    EXPECT_THROW(nowhere.GetJwtLogin(), HttpTransportError);
}

// ---- settings from the company database ------------------------------------

namespace {

// Runs each test on every engine the suite is instantiated for. The tables are created with the
// column types of the engine's dialect, and the home holds the key that seals the provider
// secrets.
class EpsilonSettingsTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        test::EngineTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one must stop by
        // itself before it uses the database.
        if (IsSkipped())
            return;
        const Dialect& d = db().dialect();
        db().execRaw(QStringLiteral("CREATE TABLE E_PROVIDERS (ProviderId INTEGER NOT NULL PRIMARY KEY, "
                                    "ProviderName %1, ProviderLoginUrl %2, ProviderSendUrl %2, ProviderLogin %3, "
                                    "ProviderPass %4, ProviderApiKey %4, ProviderIsActive INTEGER)")
                         .arg(d.textType(150), d.textType(200), d.textType(50), d.textType(200)));
        db().execRaw(QStringLiteral("CREATE TABLE COMPANY (COMPANY INTEGER NOT NULL PRIMARY KEY, AFM %1, NAME %2, "
                                    "ProviderId INTEGER, MyData_paroxosSubmit INTEGER)")
                         .arg(d.textType(15), d.textType(100)));
    }

    // Seals the password and the API key as the loader expects to find them. The flag is a
    // QVariant so that a row can hold NULL, which is different from 0.
    void addProvider(int id, const QVariant& active, const QString& loginUrl)
    {
        const SecretBox box = SecretBox::fromHome();
        db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderLoginUrl, ProviderLogin, "
                                 "ProviderPass, ProviderApiKey, ProviderIsActive) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {id, QStringLiteral("Πάροχος %1").arg(id), loginUrl, QStringLiteral("user@example.gr"),
                   box.seal(Password), box.seal(ApiKey), active});
    }

    void setCompanyProvider(const QVariant& providerId)
    {
        // Keeps the table at one company. Without the delete, a second call would break the
        // primary key, as the id is always 1.
        db().exec(QStringLiteral("DELETE FROM COMPANY"));
        db().exec(QStringLiteral("INSERT INTO COMPANY (COMPANY, AFM, NAME, ProviderId, MyData_paroxosSubmit) "
                                 "VALUES (1, '094019245', 'Εταιρεία', ?, 1)"),
                  {providerId});
    }

    const QString Password = QStringLiteral("Μυστικό-pass!1");
    const QString ApiKey = QStringLiteral("sub-key-7f3a9c");
    test::TestHome home;
};

} // namespace

// Four providers cover the ways a row can qualify or not: active but not number 2, active number
// 2, inactive, and with a NULL flag.
TEST_P(EpsilonSettingsTest, OnlyAnActiveProvider2GivesItsLoginSettings)
{
    addProvider(1, 1, QStringLiteral("https://one.example.gr"));
    addProvider(2, 1, QStringLiteral("https://two.example.gr/"));
    addProvider(3, 0, QStringLiteral("https://three.example.gr"));
    addProvider(4, QVariant(), QStringLiteral("https://four.example.gr"));

    setCompanyProvider(2);
    const EpsilonLoginSettings s = EpsilonLoginSettings::load(db());
    // The address is returned as stored, slash included; the session trims it later.
    EXPECT_EQ(s.loginUrl, QStringLiteral("https://two.example.gr/"));
    EXPECT_EQ(s.loginName, QStringLiteral("user@example.gr"));
    EXPECT_EQ(s.password, Password);
    EXPECT_EQ(s.apiKey, ApiKey);
    EXPECT_EQ(s.replyTimeoutMs, 300000);

    // The settings file takes precedence over the database address, and its timeout is in seconds:
    // 90 becomes 90000 ms, against the default of 300000.
    home.write(QStringLiteral("cSr.dat"),
               QStringLiteral("[Network]\nProviderTimeout=90\n[Endpoints]\nProvider2Login=https://staging.example.gr\n"));
    const EpsilonLoginSettings redirected = EpsilonLoginSettings::load(db());
    EXPECT_EQ(redirected.loginUrl, QStringLiteral("https://staging.example.gr"));
    EXPECT_EQ(redirected.replyTimeoutMs, 90000);

    // Provider 1, an inactive provider, an unset flag, no provider at all.
    for (const QVariant& provider : {QVariant(1), QVariant(3), QVariant(4), QVariant()}) {
        SCOPED_TRACE(provider.toString().toStdString());
        setCompanyProvider(provider);
        const EpsilonLoginSettings none = EpsilonLoginSettings::load(db());
        // The settings file written above is still in place, so this also shows that the
        // redirected address is applied only when provider 2 is the active choice.
        EXPECT_TRUE(none.loginUrl.isEmpty());
        EXPECT_TRUE(none.loginName.isEmpty());
        EXPECT_TRUE(none.password.isEmpty());
        EXPECT_TRUE(none.apiKey.isEmpty());
    }
    // Active provider 2 with its secrets sealed under another key.
    setCompanyProvider(2);
    QFile::remove(SecretBox::keyFilePath());
    // Secrets that can't be opened must raise. Empty settings would look the same as having no
    // provider.
    EXPECT_THROW(EpsilonLoginSettings::load(db()), Error);
}

TEST_P(EpsilonSettingsTest, SecretsFromTheDatabaseAreSentButNeverLogged)
{
    test::FakeClock clock(utc("2030-01-01T08:00:00"));
    FakePeer peer;
    addProvider(2, 1, peer.url() + QStringLiteral("/"));
    setCompanyProvider(2);
    // The session below is constructed without settings and reads them from the main database, so
    // this one must be made the main database first.
    testDb().makeMain();

    const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.secret-token");
    const QString refresh = QStringLiteral("refresh-secret-token");
    // The replies lead the three IsSessionValid calls below through a refused login, a successful
    // login and, at 09:30 after the 09:00 expiry, a refused refresh. Each refusal writes logs, so
    // the search for secrets has real records to look through.
    peer.script("POST", LoginPath,
                {FakeReply::text(401, "wrong credentials"),
                 FakeReply::json(200, {{"jwt", jwt.toStdString()},
                                       {"jwtExpiration", "2030-01-01T09:00:00Z"},
                                       {"jwtRefreshToken", refresh.toStdString()},
                                       {"jwtRefreshTokenExpiration", "2030-01-01T12:00:00Z"},
                                       {"url1", "https://send.example.gr/"}})});
    peer.on("POST", RefreshPath, FakeReply::text(403, "refresh refused"));

    TEpsilonJWT session;
    EXPECT_FALSE(session.IsSessionValid());
    EXPECT_TRUE(session.IsSessionValid());
    clock.set(utc("2030-01-01T09:30:00"));
    EXPECT_FALSE(session.IsSessionValid());

    // The first request is the refused login. It must already carry the opened secrets, not their
    // sealed form.
    const nlohmann::ordered_json sent = peer.requests().first().json();
    EXPECT_EQ(sent["subscriptionKey"], ApiKey.toStdString());
    EXPECT_EQ(sent["email"], "user@example.gr");
    EXPECT_EQ(sent["password"], Password.toStdString());
    EXPECT_EQ(session.SendURL(), QStringLiteral("https://send.example.gr"));

    // Stored sealed...
    const QString stored = db().scalar(QStringLiteral("SELECT ProviderPass FROM E_PROVIDERS WHERE ProviderId = ?"), {2}).toString();
    EXPECT_TRUE(SecretBox::isSealed(stored));
    EXPECT_FALSE(stored.contains(Password));
    // ...and in no log file, though all three logs were written.
    int logFiles = 0;
    QDirIterator files(home.file(QStringLiteral("log")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        ++logFiles;
        // The two tokens are searched for as well, because the refresh request carries both in its
        // body.
        for (const QString& secret : {Password, ApiKey, jwt, refresh})
            EXPECT_FALSE(text.contains(secret)) << f.fileName().toStdString();
    }
    // Guards the loop above, which would pass without checking anything if no log existed. The
    // refused login writes the login error and connection logs, and the refused refresh adds the
    // refresh log; all fall on one date, so there is one file each.
    EXPECT_EQ(logFiles, 3);
}

// Tests written with TEST_P run only through an instantiation, which supplies the engines as
// parameters.
QV_INSTANTIATE_ENGINES(EpsilonSettingsTest);
