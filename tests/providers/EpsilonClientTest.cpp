#include "providers/EpsilonConnection.h"
#include "providers/QebJSONDMEpsilon.h"
#include "tests/providers/ProviderFixture.h"
#include "tests/support/FakeProvider.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace qv;
using test::FakeProvider2;
using Answer = FakeProvider2::Answer;

namespace {

// Documents sent to a fake provider 2 through a session logged in to it.
class EpsilonClientTest : public test::ProviderDocumentsTest {
protected:
    void SetUp() override
    {
        ProviderDocumentsTest::SetUp();
        if (IsSkipped())
            return;
        provider = std::make_unique<FakeProvider2>();
        session = std::make_unique<TEpsilonJWT>(
            EpsilonLoginSettings{provider->url(), QStringLiteral("key"), QStringLiteral("user@example.gr"),
                                 QStringLiteral("pass"), 5000});
        addDomesticInvoice(301);
        set(301, "ExternalSystemId", QStringLiteral("EXT-301"));
        addInvoiceWithFreight(303);
        set(303, "ExternalSystemId", QStringLiteral("EXT-303"));
        stage(301);
        stage(303);
    }
    void TearDown() override
    {
        session.reset();
        provider.reset();
        ProviderDocumentsTest::TearDown();
    }

    std::unique_ptr<TQebJSONDMEpsilon> module()
    {
        auto m = std::make_unique<TQebJSONDMEpsilon>(db(), *session);
        m->setSelection(selection());
        m->setPolling({4000, 6, 12, 60000});
        m->setHttpTimeoutMs(2000);
        // The status requests go to the configured port of the send address.
        m->setPParoxosSrvPort(QUrl(provider->url()).port());
        m->Open();
        return m;
    }

    QVariantMap stagedHeader(int invId) { return header(invId); }

    std::unique_ptr<FakeProvider2> provider;
    std::unique_ptr<TEpsilonJWT> session;
};

TEST_P(EpsilonClientTest, EachOutcomeOfTheProviderIsStoredOnTheDocument)
{
    struct Case {
        const char* name;
        Answer answer;
        int pendingPolls;
        int statusRequests;
        bool transmitted;
        QString errorsStart; // the staged errors begin with this (empty: none)
    };
    const Case cases[] = {
        {"signed at once", Answer::Signed, -1, 0, true, {}},
        {"signed after two pending polls", Answer::Signed, 2, 3, true, {}},
        {"refused after a poll", Answer::Refused, 1, 2, false, QStringLiteral("errorCode: 00010001\r\n")},
        {"polling limit reached", Answer::NeverSigned, 0, 6, false, QStringLiteral("Ο πάροχος δεν ολοκλήρωσε")},
    };
    int invId = 310;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++invId;
        addDomesticInvoice(invId);
        set(invId, "ExternalSystemId", QStringLiteral("EXT-%1").arg(invId));
        stage(invId);
        const int before = provider->statusRequests().size();
        const qsizetype pausesBefore = clock->pauses().size();
        provider->next(c.answer, c.pendingPolls);
        auto m = module();
        m->setSelection([&] { auto s = selection(); s.invId = invId; return s; }());
        m->Open();
        m->aSendTo_Paroxos();

        EXPECT_EQ(provider->statusRequests().size() - before, c.statusRequests);
        EXPECT_EQ(clock->pauses().size() - pausesBefore, c.statusRequests); // the injected clock's pauses only
        const QVariantMap doc = document(invId);
        const QVariantMap h = stagedHeader(invId);
        if (c.transmitted) {
            EXPECT_EQ(state(invId), 0);
            EXPECT_TRUE(h.value("mydata_dhuid").toString().startsWith(QStringLiteral("UID-")));
            EXPECT_FALSE(doc.value("mydata_invoicemark").isNull());
            EXPECT_TRUE(h.value("mydata_dhauthenticationcode").toString().startsWith(QStringLiteral("AUTH-")));
            EXPECT_TRUE(doc.value("mydata_qrcodeurl").toString().startsWith(QStringLiteral("https://qr.example/")));
        } else {
            EXPECT_NE(state(invId), 0);
            EXPECT_TRUE(doc.value("mydata_invoicemark").isNull());
            EXPECT_TRUE(h.value("mydata_dhresponseerrors").toString().startsWith(c.errorsStart))
                << h.value("mydata_dhresponseerrors").toString().toStdString();
        }
        // The process id given was kept on the document before the first status request.
        if (c.pendingPolls >= 0)
            EXPECT_EQ(doc.value("epsilonprocessid").toString(), provider->processIds().last().mid(1, 36).toLower());
    }
}

TEST_P(EpsilonClientTest, EachDocumentIsPolledByItsOwnProcessId)
{
    provider->next(Answer::Signed, 1);
    provider->next(Answer::Signed, 1);
    module()->aSendTo_Paroxos();
    const QList<test::FakeRequest> polls = provider->statusRequests();
    ASSERT_EQ(polls.size(), 4);
    const QStringList ids = provider->processIds();
    EXPECT_EQ(QString::fromStdString(polls[0].json().at("processId")), ids[0].mid(1, 36).toLower());
    EXPECT_EQ(QString::fromStdString(polls[3].json().at("processId")), ids[1].mid(1, 36).toLower());
    EXPECT_NE(document(301).value("mydata_invoicemark"), document(303).value("mydata_invoicemark"));
    // Every call after the login carries the token, the send and the cancellation the version.
    for (const test::FakeRequest& r : provider->sends())
        EXPECT_EQ(r.header("X-Version"), "3.0");
    EXPECT_TRUE(polls[0].header("X-Version").isEmpty());
}

TEST_P(EpsilonClientTest, ADocumentLeftInProcessIsAskedForNotSentAgain)
{
    provider->next(Answer::Signed, 10);
    auto m = module();
    m->aSendTo_Paroxos();
    const int sends = provider->sends().size();
    EXPECT_EQ(document(301).value("mydata_invoicemark").toString(), QString());
    m->Open();
    m->aSendTo_Paroxos();
    EXPECT_EQ(provider->sends().size(), sends); // 301 was asked for, not posted again
    EXPECT_FALSE(document(301).value("mydata_invoicemark").isNull());
}

TEST_P(EpsilonClientTest, NoRequestLeavesWithoutAValidSession)
{
    provider->refuseLogins();
    module()->aSendTo_Paroxos();
    EXPECT_TRUE(provider->sends().isEmpty());
    ASSERT_FALSE(prompt->texts().isEmpty());
    EXPECT_TRUE(prompt->texts().last().contains(TQebJSONDMEpsilon::NoSession.trimmed()));
}

TEST_P(EpsilonClientTest, ASessionRefusedDuringARunStopsItAndMarksTheDocument)
{
    provider->next(Answer::Unauthorized);
    module()->aSendTo_Paroxos();
    EXPECT_EQ(provider->sends().size(), 1); // the run ends at the first refusal
    EXPECT_EQ(document(301).value("mydata_transmissionfailure").toInt(), 1);
    EXPECT_TRUE(prompt->texts().last().contains(QStringLiteral("Το token για τη σύνδεση με τον πάροχο")));
}

TEST_P(EpsilonClientTest, ATransmittedDocumentIsCancelled)
{
    module()->aSendTo_Paroxos();
    markForCancellation(301);
    module()->aCancelTo_Paroxos();
    ASSERT_EQ(provider->cancellations().size(), 1);
    const qint64 mark = header(301).value("mydata_dhmark").toLongLong();
    EXPECT_EQ(provider->cancellations()[0].json().at("mark"), mark);
    EXPECT_EQ(header(301).value("mydata_dhcanceledmark").toLongLong(), mark + 1000);
    EXPECT_EQ(state(301), 4);
}

QV_INSTANTIATE_ENGINES(EpsilonClientTest);

} // namespace
