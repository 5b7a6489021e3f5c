/*
 * Sends requests through the ordinary HttpClient to a fake myDATA service and checks what comes
 * back. The fixture starts the fake before a test body runs; a test then scripts its answers,
 * posts, and compares the status, the reply body against the response schema and the fake's own
 * counters. Scripted answers are used up in order, so the calls to next() and the posts after them
 * must stay in step.
 */
#include "shell/net/HttpClient.h"
#include "shell/net/ServiceEndpoints.h"
#include "tests/mydata/XmlTestSupport.h"
#include "tests/support/FakeMyData.h"

#include <gtest/gtest.h>

using namespace qv;
using test::FakeMyData;

// The fake myDATA that later tests send to: its replies must be what the
// service sends (valid against the published reply schema).
class FakeMyDataTest : public ::testing::Test {
protected:
    // The member below is initialised before this body runs, so serve() works on a fake that
    // already knows its user and key.
    FakeMyDataTest() { mydata.serve(); }

    // The default user and the fixed key match the fake's; a test passes another user to be
    // refused with 401.
    HttpResponse post(const QString& path, const QByteArray& body, const QByteArray& user = "user-1")
    {
        HttpRequest request;
        request.method = "POST";
        request.url = ServiceEndpoints::url(ServiceKey::MyDataTest) + path;
        request.headers.set("aade-user-id", user);
        request.headers.set("Ocp-Apim-Subscription-Key", "key-1");
        request.body = body;
        return HttpClient().send(request);
    }

    FakeMyData mydata{QStringLiteral("user-1"), QStringLiteral("key-1")};
};

TEST_F(FakeMyDataTest, AcceptsAValidDocumentWithAValidReply)
{
    mydata.setFirstMark(400000000000123LL);
    const HttpResponse reply = post(QStringLiteral("/SendInvoices"), test::ReadMyDataTestFile(QStringLiteral("golden/retail_receipt.xml")));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(test::ValidateResponseDoc(reply.body), QString());
    EXPECT_TRUE(reply.body.contains("<invoiceMark>400000000000123</invoiceMark>"));
    EXPECT_EQ(mydata.invalidDocuments(), 0);
}

TEST_F(FakeMyDataTest, ScriptedAnswersAndRefusals)
{
    const QByteArray doc = test::ReadMyDataTestFile(QStringLiteral("golden/credit_note.xml"));
    // One answer is used per post: the first three give ValidationError, 429 and 500, and the
    // fourth is left to be judged by its user id.
    mydata.next(FakeMyData::Answer::Reject);
    mydata.next(FakeMyData::Answer::TooManyRequests);
    mydata.next(FakeMyData::Answer::ServerError);
    const HttpResponse rejected = post(QStringLiteral("/SendInvoices"), doc);
    EXPECT_EQ(test::ValidateResponseDoc(rejected.body), QString());
    EXPECT_TRUE(rejected.body.contains("<statusCode>ValidationError</statusCode>"));
    EXPECT_EQ(post(QStringLiteral("/SendInvoices"), doc).status, 429);
    EXPECT_EQ(post(QStringLiteral("/SendInvoices"), doc).status, 500);
    EXPECT_EQ(post(QStringLiteral("/SendInvoices"), doc, "someone-else").status, 401);

    const HttpResponse invalid = post(QStringLiteral("/SendInvoices"), "<InvoicesDoc xmlns=\"http://www.aade.gr/myDATA/invoice/v1.0\"/>");
    EXPECT_TRUE(invalid.body.contains("XMLSyntaxError"));
    EXPECT_EQ(test::ValidateResponseDoc(invalid.body), QString());
    // The earlier posts of the valid credit note, even the rejected one, do not count here.
    EXPECT_EQ(mydata.invalidDocuments(), 1);
}

TEST_F(FakeMyDataTest, CancellationReplies)
{
    const HttpResponse done = post(QStringLiteral("/CancelInvoice?mark=400000000000001"), QByteArray());
    EXPECT_TRUE(done.body.contains("<cancellationMark>"));
    EXPECT_EQ(test::ValidateResponseDoc(done.body), QString());
    mydata.setCancelAnswer(FakeMyData::Answer::Reject);
    const HttpResponse refused = post(QStringLiteral("/CancelInvoice?mark=400000000000001"), QByteArray());
    EXPECT_TRUE(refused.body.contains("400000000000001"));
    EXPECT_EQ(test::ValidateResponseDoc(refused.body), QString());
    // The refused cancellation is counted as well as the accepted one.
    EXPECT_EQ(mydata.cancellations(), 2);
}
