/*
 * Tests the main data module's start for a company that submits through a provider, which includes
 * a login to that provider. The fixture stores provider 2 with a sealed password and key, points
 * its login address at a fake peer, makes the company use it and lets the providers' module
 * install its services. Each test then sets the peer's reply before it runs DataModuleCreate. A
 * refused login ends in a log file, an accepted one in a session, and the start succeeds either
 * way.
 */
#include "providers/ProvidersModule.h"
#include "shell/app/TDmMain.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"
#include "tests/support/FakePeer.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using namespace qv;
using test::FakeReply;

// The shared data module's start with provider 2 active, against a fake provider.
class StartupLoginTest : public test::CompanyTest {
protected:
    void SetUp() override
    {
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
        CompanyTest::SetUp();
        // Without a database the rest of the set-up has nothing to work on.
        if (IsSkipped())
            return;
        testDb().makeMain();
        // The login address ends in a slash. The tests expect the request at
        // /api/account/loginToSubscription, so the two must be joined without doubling it.
        db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderWebsite, ProviderStartDate, "
                                 "ProviderLoginUrl, ProviderLogin, ProviderPass, ProviderApiKey, ProviderSubmitType, "
                                 "ProviderIsActive) VALUES (2, 'Πάροχος 2', 'www.p2.example', ?, ?, 'user@example.gr', ?, ?, 0, 1)"),
                  {QDateTime(QDate(2025, 1, 1), QTime()), peer.url(QStringLiteral("/")),
                   SealForStorage(QStringLiteral("pass-Ω")), SealForStorage(QStringLiteral("sub-key"))});
        db().exec(QStringLiteral("UPDATE COMPANY SET ProviderId = 2, MyData_paroxosSubmit = 1"));
        ProvidersModule().installServices(services);
    }

    test::TestHome home;
    test::RecordingUserPrompt prompt;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    test::FakePeer peer;
    ProgramServices services;
};

TEST_P(StartupLoginTest, ARefusedLoginIsLoggedAndStartUpGoesOn)
{
    peer.on(QStringLiteral("POST"), QStringLiteral("/api/account/loginToSubscription"),
            FakeReply::json(401, {{"error", "bad credentials"}}));
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"), services.epsilonSessions);
    EXPECT_TRUE(dm.DataModuleCreate());
    ASSERT_EQ(peer.count(QStringLiteral("POST"), QStringLiteral("/api/account/loginToSubscription")), 1);
    // The password was stored sealed and must reach the provider opened, with its Greek letter
    // intact.
    EXPECT_EQ(peer.last().json()["password"], "pass-Ω");
    // The file name carries the day of the fixture's clock, 14 December 2026, as 20261214.
    EXPECT_TRUE(home.read(QStringLiteral("log/epsilon_connect_error_20261214.log"))
                    .contains(QStringLiteral("Το όνομα, ο κωδικός ή το secret key")));
    EXPECT_TRUE(prompt.shown().isEmpty());
    ASSERT_NE(dm.EpsilonConnection(), nullptr);
    // The request carried the password in plain text, so both logs are searched for it.
    for (const QString& log : {QStringLiteral("log/epsilon_connect_error_20261214.log"),
                               QStringLiteral("log/epsilon_login_error_20261214.log")})
        EXPECT_FALSE(home.read(log).contains(QStringLiteral("pass-Ω")));
}

TEST_P(StartupLoginTest, ASuccessfulLoginKeepsTheSession)
{
    peer.on(QStringLiteral("POST"), QStringLiteral("/api/account/loginToSubscription"),
            FakeReply::json(200, {{"jwt", "token-1"},
                                  {"jwtExpiration", "2026-12-14T12:00:00Z"},
                                  {"jwtRefreshToken", "refresh-1"},
                                  {"jwtRefreshTokenExpiration", "2026-12-15T12:00:00Z"},
                                  {"url1", "https://send.example/"}}));
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"), services.epsilonSessions);
    EXPECT_TRUE(dm.DataModuleCreate());
    ASSERT_NE(dm.EpsilonConnection(), nullptr);
    EXPECT_EQ(dm.EpsilonConnection()->JWT(), QStringLiteral("token-1"));
    // The reply gave this address with a closing slash; the session keeps it without one.
    EXPECT_EQ(dm.EpsilonConnection()->SendURL(), QStringLiteral("https://send.example"));
    EXPECT_TRUE(home.read(QStringLiteral("log/epsilon_connect_error_20261214.log")).isEmpty());
}

QV_INSTANTIATE_ENGINES(StartupLoginTest);
