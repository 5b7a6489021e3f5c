#include "providers/ParoxosHandOff.h"
#include "shell/app/TDmMain.h"
#include "tests/providers/ProgramHandOff.h"
#include "tests/providers/ProviderFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeProvider.h"
#include "transmission/DocumentTransmission.h"

#include <gtest/gtest.h>

using namespace qv;
using test::FakeProvider1;
using test::FakeProvider2;

namespace {

constexpr int CancellationSeries = 9405; // ΑΤΙΠ, 160, neither sends nor has a type

// The road after issuing, as the program wires it: the providers' module
// offers the hand-off, and TDocumentTransmission routes issued documents there.
class ParoxosHandOffTest : public test::Provider1DocumentsTest {
protected:
    void SetUp() override
    {
        Provider1DocumentsTest::SetUp();
        if (IsSkipped())
            return;
        handOff = test::ProgramHandOff(db());
    }
    void TearDown() override
    {
        handOff.reset();
        Provider1DocumentsTest::TearDown();
    }

    void submitType(int type) { db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSubmitType = ?"), {type}); }
    void submit(int invId)
    {
        TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
        TDocumentTransmission(db(), dm, handOff.get()).SubmitInvoice(invId);
    }

    std::unique_ptr<ProviderHandOff> handOff;
    test::RecordingWaitIndicator wait;
};

TEST_P(ParoxosHandOffTest, AnIssuedDocumentGoesToProvider1WhileTheWaitPanelShows)
{
    addDomesticInvoice(301);
    submit(301);
    ASSERT_EQ(provider->sends().size(), 1);
    EXPECT_EQ(state(301), 0);
    EXPECT_EQ(wait.shown(), QStringList{TParoxosHandOff::SendingWait});
    EXPECT_FALSE(wait.visible());
    EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join(QLatin1Char('|')).toStdString();
}

// The provider takes only its group of documents, and no manually numbered series.
TEST_P(ParoxosHandOffTest, TheProviderTakesOnlyItsGroupAndNoManualSeries)
{
    submitType(2); // retail only: an invoice is not the provider's
    addDomesticInvoice(301);
    submit(301);
    EXPECT_TRUE(provider->sends().isEmpty());
    EXPECT_EQ(state(301), 1);
    // It took the road to myDATA, whose own panel it showed, not the provider's.
    EXPECT_EQ(wait.shown(), QStringList{TDocumentTransmission::SendingWait});

    submitType(0);
    db().exec(QStringLiteral("UPDATE SERIES SET IsManual = 1 WHERE SeriesID = ?"), {InvoiceSeries});
    submit(301);
    EXPECT_TRUE(provider->sends().isEmpty());

    db().exec(QStringLiteral("UPDATE SERIES SET IsManual = 0 WHERE SeriesID = ?"), {InvoiceSeries});
    submit(301);
    EXPECT_EQ(provider->sends().size(), 1);
}

// A listed document with nothing to send says so.
TEST_P(ParoxosHandOffTest, ADocumentWithNothingToSendSaysSo)
{
    addDomesticInvoice(301);
    submit(301);
    ASSERT_EQ(state(301), 0);
    prompt->clear();
    TProviderSubmission again;
    again.invId = 301;
    again.day = QDate(2024, 3, 10);
    handOff->SendToParoxos(myDataRec(), again);
    EXPECT_EQ(prompt->texts(), QStringList{TParoxosHandOff::NoRecordsToSubmit});
    EXPECT_EQ(provider->sends().size(), 1);
}

// A listing without the document: the editor says nothing of a document the
// provider does not take (the other group, a series numbered by hand), which
// goes its own way, and tells of one it takes (here: dated before the
// provider's start); the list's recalculation tells of any.
TEST_P(ParoxosHandOffTest, AnEmptyListingIsToldOfOnlyWhereTheProviderWasExpected)
{
    struct Case {
        const char* name;
        int submitType;
        bool manual;
        QDate providerStart;
        bool recalculated; // by the list, else issued in the editor
        bool told;
    };
    const QDate start(2024, 1, 1);
    const QDate afterTheDocument(2024, 4, 1);
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_autoSubmit = 0")); // the provider's part alone
    const Case cases[] = {
        {"editor: the other group", 2, false, start, false, false},
        {"editor: numbered by hand", 0, true, start, false, false},
        {"editor: before the provider's start", 0, false, afterTheDocument, false, true},
        {"list: the other group", 2, false, start, true, true},
        {"list: before the provider's start", 0, false, afterTheDocument, true, true},
    };
    int invId = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++invId;
        submitType(c.submitType);
        db().exec(QStringLiteral("UPDATE SERIES SET IsManual = ? WHERE SeriesID = ?"), {c.manual ? 1 : 0, InvoiceSeries});
        db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderStartDate = ?"), {QDateTime(c.providerStart, QTime())});
        addDomesticInvoice(invId);
        prompt->clear();
        TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
        TDocumentTransmission transmission(db(), dm, handOff.get());
        if (c.recalculated)
            transmission.ResubmitInvoice(invId);
        else
            transmission.SubmitInvoice(invId);
        EXPECT_EQ(prompt->texts(), c.told ? QStringList{ProviderHandOff::NoRecordsToSubmit} : QStringList{})
            << prompt->texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(provider->sends().isEmpty());
    }
}

// A cancellation not sent itself cancels the document it cancels at the provider.
TEST_P(ParoxosHandOffTest, ACancellationGoesAsTheCancelledDocumentsCancellation)
{
    addDomesticInvoice(301);
    submit(301);
    ASSERT_EQ(state(301), 0);

    addDocument(302, CancellationSeries, 302, QDate(2024, 3, 10), 1, 2001);
    set(302, "InvIDS", 301);
    submit(302);
    ASSERT_EQ(provider->cancellations().size(), 1);
    EXPECT_EQ(nlohmann::json::parse(provider->cancellations().first().body.toStdString())["mark"], provider->held().first().mark);
    EXPECT_EQ(state(301), 4);
}

QV_INSTANTIATE_ENGINES(ParoxosHandOffTest);

// Provider 2 as the company's provider: the hand-off sends through the program's session.
class EpsilonHandOffTest : public test::Provider2DocumentsTest {
protected:
    void SetUp() override
    {
        Provider2DocumentsTest::SetUp();
        if (IsSkipped())
            return;
        handOff = test::ProgramHandOff(db(), [this]() { return dmMain->EpsilonConnection(); });
    }
    void TearDown() override
    {
        handOff.reset();
        Provider2DocumentsTest::TearDown();
    }
    void submit(int invId) { TDocumentTransmission(db(), *dmMain, handOff.get()).SubmitInvoice(invId); }

    std::unique_ptr<ProviderHandOff> handOff;
    test::RecordingWaitIndicator wait;
};

TEST_P(EpsilonHandOffTest, AnIssuedDocumentGoesToProvider2ThroughTheProgramsSession)
{
    addDomesticInvoice(301);
    provider->next(FakeProvider2::Answer::Signed, 1);
    submit(301);
    ASSERT_EQ(provider->sends().size(), 1);
    EXPECT_EQ(provider->sends().first().header("Authorization"), "Bearer " + provider->jwt().toUtf8());
    EXPECT_EQ(provider->statusRequests().size(), 2);
    EXPECT_EQ(state(301), 0);
    EXPECT_EQ(document(301).value("mydata_invoicemark").toLongLong(), FakeProvider2::FirstMark);
    EXPECT_EQ(wait.shown(), QStringList{TParoxosHandOff::SendingWait});
    EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join(QLatin1Char('|')).toStdString();
}

// The hand-off checks the session itself, whoever calls it.
TEST_P(EpsilonHandOffTest, NothingGoesWithoutAValidSession)
{
    addDomesticInvoice(301);
    stage(301);
    provider->refuseLogins();
    session().setJWTExpire(clock->now().addSecs(-1));
    session().setJWTRefreshExpire(clock->now().addSecs(-1));
    TProviderSubmission submission;
    submission.invId = 301;
    submission.day = QDate(2024, 3, 10);
    EXPECT_EQ(test::errorOf([&] { handOff->SendToParoxos(myDataRec(), submission); }),
              ProviderHandOff::NoConnection + TEpsilonJWT::LoginWrongCredentials);
    // Without any session made at the start, the same refusal without a login text.
    auto none = TParoxosHandOff(db(), [] { return nullptr; });
    EXPECT_EQ(test::errorOf([&] { none.SendToParoxos(myDataRec(), submission); }), ProviderHandOff::NoConnection);
    EXPECT_TRUE(provider->sends().isEmpty());
    EXPECT_EQ(state(301), 1);
}

QV_INSTANTIATE_ENGINES(EpsilonHandOffTest);

} // namespace
