/*
 * Tests the set-up of an HttpClient for calls to a provider: JSON headers and a User-Agent that
 * carries the VAT number of the COMPANY row. ConfigureRestClient is given the client and no
 * database, so each test first makes its own database the main one. The outcome is read from the
 * client's headers and, in the first test, also from the request that a fake peer received.
 */
#include "providers/RestClientConfiguration.h"
#include "shell/core/Errors.h"
#include "shell/net/HttpClient.h"
#include "tests/support/FakePeer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class RestClientConfigurationTest : public test::EngineTest {
protected:
    void createCompany(const QVariant& afm)
    {
        // The text types come from the dialect, so that the same statement serves each engine the
        // suite runs on.
        db().execRaw(QStringLiteral("CREATE TABLE COMPANY (COMPANY INTEGER NOT NULL PRIMARY KEY, AFM %1, NAME %2)")
                         .arg(db().dialect().textType(15), db().dialect().textType(100)));
        db().exec(QStringLiteral("INSERT INTO COMPANY (COMPANY, AFM, NAME) VALUES (1, ?, 'Εταιρεία')"), {afm});
    }
    test::TestHome home;
};

} // namespace

TEST_P(RestClientConfigurationTest, SetsJsonHeadersAndTheCompanyInTheUserAgent)
{
    createCompany(QStringLiteral("094019245"));
    testDb().makeMain();
    test::FakePeer peer;
    peer.on("POST", "/createSimSign", test::FakeReply::json(200, {{"ok", true}}));

    HttpClient client;
    // Written in lower case on purpose: the set-up must replace this header and not add a second
    // one that differs in letter case.
    client.setHeader("user-agent", "something else");
    ConfigureRestClient(client);
    EXPECT_EQ(client.headers().value("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(client.headers().value("Accept"), QByteArray("*/*"));
    EXPECT_EQ(client.headers().count("User-Agent"), 1);
    EXPECT_EQ(client.headers().value("User-Agent"), QByteArray("Quorvantela (Vat: 094019245)"));

    // The AFM is read again on every call: one User-Agent, the latest AFM.
    db().exec(QStringLiteral("UPDATE COMPANY SET AFM = ?"), {QStringLiteral("800000001")});
    ConfigureRestClient(client);
    EXPECT_EQ(client.headers().count("User-Agent"), 1);

    HttpRequest request;
    request.method = "POST";
    request.url = peer.url("/createSimSign");
    request.body = R"({"amount":1.5})";
    ASSERT_EQ(client.send(request).status, 200);
    const test::FakeRequest seen = peer.last();
    EXPECT_EQ(seen.headers.count("User-Agent"), 1);
    EXPECT_EQ(seen.header("User-Agent"), QByteArray("Quorvantela (Vat: 800000001)"));
    EXPECT_EQ(seen.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(seen.header("Accept"), QByteArray("*/*"));
}

TEST_P(RestClientConfigurationTest, AnEmptyAfmLeavesTheBracketsEmpty)
{
    // A null QVariant is stored as SQL null, which must give empty brackets and not an error.
    createCompany(QVariant());
    testDb().makeMain();
    HttpClient client;
    ConfigureRestClient(client);
    EXPECT_EQ(client.headers().value("User-Agent"), QByteArray("Quorvantela (Vat: )"));
}

TEST_P(RestClientConfigurationTest, ADatabaseErrorLeavesTheClientUnchanged)
{
    testDb().makeMain(); // no COMPANY table
    HttpClient client;
    client.setHeader("Accept", "text/xml");
    EXPECT_THROW(ConfigureRestClient(client), DbError);
    // The header set above is still the single one, so the VAT number is read before the first
    // header is touched. A client is configured whole or not at all.
    EXPECT_EQ(client.headers().fields().size(), 1);
    EXPECT_EQ(client.headers().value("Accept"), QByteArray("text/xml"));
}

QV_INSTANTIATE_ENGINES(RestClientConfigurationTest);
