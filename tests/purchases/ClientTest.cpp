/*
 * Checks the myDATA client from the bottom up: how addresses and query items are built, then how
 * calls behave when the service answers, refuses or can't be reached. Tests that need answers
 * script a FakePeer and register it for the MyDataTest endpoint before calling TMyDataAPI, then
 * read back what the peer received. The fixture's config supplies the credentials, and its fake
 * clock shows which pauses the client made between attempts.
 */
#include "purchases/MyDataClient.h"

#include "tests/support/FakePeer.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"
#include "purchases/DownloadLogger.h"
#include "tests/purchases/DownloadTestSupport.h"
#include "shell/net/ServiceEndpoints.h"

#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

class Client : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuietDownloadLogger();
        config.AadeUserId = TestUserId;
        config.SubscriptionKey = TestSubscriptionKey;
    }
    qv::test::TestHome home;
    // Tests compare the pauses recorded here, so retry timing is checked exactly.
    qv::test::FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 0))};
    TConfig config;
};

TEST_F(Client, QueryItemsAreEncoded)
{
    TMyHttpClient http;
    http.BaseUrl = QStringLiteral("https://h");
    // Only the first "=" separates name from value, so "a=b=c" becomes a=b%3Dc, and "flag" without
    // one gets an empty value. A space turns into "+", and Greek letters are escaped as UTF-8
    // bytes.
    const QStringList items{QStringLiteral("dateFrom=01/02/2024"), QStringLiteral("a=b=c"), QStringLiteral("flag"),
                            QStringLiteral("q=Α β!$'()*-.@_~")};
    EXPECT_EQ(http.BuildUrl(QStringLiteral("/X"), &items),
              QStringLiteral("https://h/X?dateFrom=01%2F02%2F2024&a=b%3Dc&flag=&q=%CE%91+%CE%B2!$'()*-.@_%7E"));
    // With no base and no items, the address must come back unchanged, without a trailing "?".
    http.BaseUrl.clear();
    EXPECT_EQ(http.BuildUrl(QStringLiteral("https://full/url")), QStringLiteral("https://full/url"));
}

TEST_F(Client, RequestParametersInTheServicesOrder)
{
    // Unset dates, VAT number and keys add no item, while a mark of 0 is still sent.
    TRequestDocsParams p = TRequestDocsParams::Create(0);
    EXPECT_EQ(p.Query(), QStringList{QStringLiteral("mark=0")});
    p.Mark = 7;
    p.DateFrom = QDate(2024, 1, 1);
    // Day and month differ, so 03/02/2024 proves that the day comes first.
    p.DateTo = QDate(2024, 2, 3);
    p.CounterVatNumber = QStringLiteral("123");
    p.NextPartitionKey = QStringLiteral("pk");
    p.NextRowKey = QStringLiteral("rk");
    EXPECT_EQ(p.Query(), (QStringList{QStringLiteral("mark=7"), QStringLiteral("dateFrom=01/01/2024"),
                                      QStringLiteral("dateTo=03/02/2024"), QStringLiteral("counterVatNumber=123"),
                                      QStringLiteral("nextPartitionKey=pk"), QStringLiteral("nextRowKey=rk")}));
}

TEST_F(Client, AnErrorStatusIsReportedAtOnce)
{
    qv::test::FakePeer peer;
    peer.on(QStringLiteral("GET"), QStringLiteral("/RequestDocs"), qv::test::FakeReply::text(401, "wrong key"));
    peer.serve(ServiceKey::MyDataTest);
    TMyDataAPI api(config);
    try {
        api.RequestDocs(0);
        // Without this, a call that returned normally would pass, since the checks sit in the
        // catch block.
        FAIL() << "no error";
    } catch (const EHttpClientException& e) {
        EXPECT_EQ(e.StatusCode(), 401);
        EXPECT_EQ(e.ResponseBody(), "wrong key");
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("HTTP GET failed: 401")));
    }
    // One request and no recorded pause together show that a 401 isn't retried.
    EXPECT_EQ(peer.count(QStringLiteral("GET"), QStringLiteral("/RequestDocs")), 1);
    EXPECT_EQ(peer.last().target, "/RequestDocs?mark=0");
    EXPECT_EQ(peer.last().header("aade-user-id"), "user");
    EXPECT_EQ(peer.last().header("ocp-apim-subscription-key"), "key");
    EXPECT_TRUE(clock.pauses().isEmpty());
}

TEST_F(Client, AnUnreachableServiceGetsEveryAttempt)
{
    int port = 0;
    {
        // The inner block destroys the peer before the request is made, so only its port number
        // survives.
        qv::test::FakePeer gone; // a port nobody listens on any more
        port = gone.port();
    }
    TMyHttpClient http;
    http.BaseUrl = QStringLiteral("https://127.0.0.1:%1").arg(port);
    try {
        http.Get(QStringLiteral("/RequestDocs"));
        FAIL() << "no error";
    } catch (const EHttpClientException& e) {
        // Status 0 marks a failure in which no HTTP answer arrived.
        EXPECT_EQ(e.StatusCode(), 0);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("HTTP request failed after 3 attempts"))) << e.message().toStdString();
    }
    // Three attempts have two gaps, so nothing is waited after the last one.
    EXPECT_EQ(clock.pauses(), (QList<qint64>{1000, 1000}));
}

TEST_F(Client, ThePostContentTypeStaysForLaterRequests)
{
    qv::test::FakePeer peer;
    peer.on(QStringLiteral("POST"), QStringLiteral("/SendInvoices"), qv::test::FakeReply::text(200, "<ResponseDoc/>"));
    peer.on(QStringLiteral("GET"), QStringLiteral("/RequestDocs"), qv::test::FakeReply::text(200, "<RequestedDoc/>"));
    peer.on(QStringLiteral("POST"), QStringLiteral("/CancelInvoice"), qv::test::FakeReply::text(200, "<ResponseDoc/>"));
    peer.serve(ServiceKey::MyDataTest);
    TMyDataAPI api(config);
    EXPECT_EQ(api.SendInvoices(QStringLiteral("<InvoicesDoc>Ω</InvoicesDoc>")), "<ResponseDoc/>");
    EXPECT_EQ(peer.last().body, QStringLiteral("<InvoicesDoc>Ω</InvoicesDoc>").toUtf8());
    // This GET must follow the POST, whose content type it is expected to carry.
    api.RequestDocs(3);
    EXPECT_EQ(peer.last().header("Content-Type"), "application/xml");
    // The null second argument adds nothing to the query, which ends at mark=42.
    api.CancelInvoice(42, QString());
    EXPECT_EQ(peer.last().target, "/CancelInvoice?mark=42");
}

TEST_F(Client, CredentialsNeverTravelOverPlainHttpToAnotherHost)
{
    ScopedEndpoint plain(ServiceKey::MyDataTest, QStringLiteral("http://mydata.invalid"));
    TMyDataAPI api(config);
    try {
        api.RequestDocs(0);
        FAIL() << "no error";
    } catch (const EHttpClientException& e) {
        // The host can't resolve either, so the message text tells this refusal from a lookup
        // failure.
        EXPECT_TRUE(e.message().contains(QStringLiteral("plain HTTP")));
    }
    // Here the same refusal must come back as false, not as an exception.
    EXPECT_FALSE(api.TestConnection());
}

TEST_F(Client, TheEnvironmentChoosesTheBase)
{
    ScopedEndpoint test(ServiceKey::MyDataTest, QStringLiteral("https://test.invalid"));
    ScopedEndpoint production(ServiceKey::MyDataProduction, QStringLiteral("https://prod.invalid/myDATA"));
    EXPECT_EQ(config.BaseUrl(), "https://test.invalid");
    // The base is worked out on each call, so changing the environment afterwards still takes
    // effect.
    config.Environment = envProduction;
    EXPECT_EQ(config.BaseUrl(), "https://prod.invalid/myDATA");
}

} // namespace
} // namespace qv::purchases
