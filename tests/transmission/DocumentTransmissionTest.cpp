#include "transmission/DocumentTransmission.h"

#include "mydata/DocumentClaims.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataRecalc.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/security/SecretBox.h"
#include "tests/mydata/SubmitFixture.h"
#include "tests/support/ErrorOf.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace qv;
using test::SubmitTest;

namespace {

// The provider's side, as the provider library will write it: records what it
// was asked.
class RecordingHandOff : public ProviderHandOff {
public:
    void SendToParoxos(const TMyDataRec& rec, const TProviderSubmission& submission) override
    {
        providers << rec.ParoxosId;
        asked.push_back(submission);
    }
    QList<int> providers;
    std::vector<TProviderSubmission> asked;
};

constexpr int InvoiceSeries = 7202;      // ΤΙΠ, 130, sends, type 1.1
constexpr int RetailSeries = 7102;       // ΑΛΠ, 120, type 11.1
constexpr int CancellationSeries = 9405; // ΑΤΙΠ, 160, neither sends nor has a type

} // namespace

// Documents issued on 10 March 2024 (the company's myDATA start is 1 January,
// its goods-movement start 1 February), the fake myDATA, and the shared data
// module whose settings route them.
class DocumentTransmissionTest : public SubmitTest {
protected:
    void SetUp() override
    {
        SubmitTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 1 WHERE SeriesID = ?"), {RetailSeries});
    }

    // An issued document of one line of 10.00 at 24 %, not staged.
    void issue(int invId, int seriesId = InvoiceSeries, const QDate& date = QDate(2024, 3, 10))
    {
        addDocument(invId, seriesId, invId, date, 1, 2001);
        addLine(invId * 10, invId, 4, 1, 10.00, 10.00, 3);
        set(invId, "MyData_IsErp", -1);
    }
    void autoSubmit(bool on) { db().exec(QStringLiteral("UPDATE COMPANY SET MyData_autoSubmit = ?"), {on}); }
    void provider(int id, int submitType, bool active = true)
    {
        db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderWebsite, ProviderStartDate, "
                                 "ProviderLoginUrl, ProviderSendUrl, ProviderLogin, ProviderPass, ProviderApiKey, "
                                 "ProviderSubmitType, ProviderIsActive) VALUES (?, 'Πάροχος', 'www.p.example', ?, "
                                 "'https://login.example', 'https://send.example', 'user', ?, ?, ?, ?)"),
                  {id, QDateTime(QDate(2024, 1, 1), QTime()), SealForStorage(QStringLiteral("κωδικός")),
                   SealForStorage(QStringLiteral("key")), submitType, active});
        db().exec(QStringLiteral("UPDATE COMPANY SET ProviderId = ?, MyData_paroxosSubmit = 1"), {id});
    }
    // The transmission of one task, as the editor makes it.
    void submit(int invId)
    {
        TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
        TDocumentTransmission(db(), dm, &handOff).SubmitInvoice(invId);
    }
    void resubmit(int invId)
    {
        TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
        TDocumentTransmission(db(), dm, &handOff).ResubmitInvoice(invId);
    }
    QList<int> sentToMyData()
    {
        QList<int> sent;
        for (const auto& r : mydata->received()) {
            const int at = int(r.body.indexOf("<aa>")) + 4;
            sent << r.body.mid(at, r.body.indexOf("</aa>") - at).toInt();
        }
        return sent;
    }

    RecordingHandOff handOff;
};

TEST_P(DocumentTransmissionTest, WithoutProviderAnIssuedDocumentIsStagedAndSentToMyDataWhenAutoSubmitIsOn)
{
    autoSubmit(true);
    issue(101);
    submit(101);

    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_EQ(mydata->invalidDocuments(), 0) << mydata->received().first().schemaErrors.toStdString();
    EXPECT_EQ(state(101), 0);
    EXPECT_FALSE(header(101).value("mydata_dhmark").toString().isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("800123456 NewInvoice: 101")));
    EXPECT_TRUE(handOff.asked.empty());
}

TEST_P(DocumentTransmissionTest, WithoutAutoSubmitTheDocumentIsOnlyStaged)
{
    autoSubmit(false);
    issue(101);
    submit(101);
    EXPECT_GT(headerId(101), 0);
    EXPECT_EQ(state(101), 1);
    EXPECT_TRUE(mydata->received().isEmpty());
}

// Each step takes only its group: the provider filters its own (the hand-off
// is asked every time), myDATA by the listing's ParoxosInvType.
TEST_P(DocumentTransmissionTest, TheCompanysSettingsRouteEachDocument)
{
    struct Case {
        const char* name;
        int submitType;
        bool autoSubmit;
        int seriesId;
        QList<int> providerGroups;
        bool toMyData;
    };
    const Case cases[] = {
        {"type 0: every document to the provider", 0, true, InvoiceSeries, {0}, false},
        {"type 1: an invoice to the provider", 1, true, InvoiceSeries, {1}, false},
        {"type 1: a retail receipt to myDATA", 1, true, RetailSeries, {1}, true},
        {"type 1 without auto-submit", 1, false, RetailSeries, {1}, false},
        {"type 2: an invoice to myDATA", 2, true, InvoiceSeries, {2}, true},
        {"type 2: a retail receipt to the provider", 2, true, RetailSeries, {2}, false},
        {"another type: nowhere", 3, true, InvoiceSeries, {}, false},
    };
    int invId = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++invId;
        db().exec(QStringLiteral("DELETE FROM E_PROVIDERS"));
        provider(1, c.submitType);
        autoSubmit(c.autoSubmit);
        handOff.asked.clear();
        const qsizetype before = mydata->received().size();

        issue(invId, c.seriesId);
        submit(invId);

        QList<int> groups;
        for (const TProviderSubmission& s : handOff.asked) {
            EXPECT_EQ(s.invId, invId);
            EXPECT_EQ(s.day, QDate(2024, 3, 10));
            EXPECT_FALSE(s.cancellation);
            groups << s.group;
        }
        EXPECT_EQ(groups, c.providerGroups);
        EXPECT_EQ(mydata->received().size() - before, c.toMyData ? 1 : 0);
        EXPECT_EQ(state(invId), c.toMyData ? 0 : 1);
    }
}

TEST_P(DocumentTransmissionTest, DocumentsThatAreNotTransmittedAreLeftAlone)
{
    autoSubmit(true);
    const QString notPrinted = MyDataStaging::NotPrinted;

    // A series that does not send.
    issue(101);
    db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 0 WHERE SeriesID = ?"), {InvoiceSeries});
    submit(101);
    EXPECT_EQ(headerId(101), 0);
    db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 1 WHERE SeriesID = ?"), {InvoiceSeries});

    // A goods-movement type on a series that is not a goods-movement one.
    issue(102);
    const int deliveryType =
        db().scalar(QStringLiteral("SELECT MyData_invoiceTypeID FROM AADE_InvoiceTypes WHERE MyData_invoiceTypeType = '9.3'"))
            .toInt();
    set(102, "MyData_invoiceTypeID", deliveryType);
    submit(102);
    EXPECT_EQ(headerId(102), 0);

    // Not issued, or issued before myDATA: refused.
    issue(103);
    set(103, "InvNum", 0);
    EXPECT_EQ(test::errorOf([&] { submit(103); }), notPrinted);
    issue(104, InvoiceSeries, QDate(2023, 12, 31));
    EXPECT_EQ(test::errorOf([&] { submit(104); }), TDocumentTransmission::BeforeMyDataStart);

    // A goods-movement document before the goods-movement start: told, not staged.
    issue(105, 7201, QDate(2024, 1, 15));
    submit(105);
    EXPECT_EQ(prompt->texts(), QStringList{TDocumentTransmission::DeliveryStartDate});

    for (int invId : {101, 102, 103, 104, 105})
        EXPECT_EQ(headerId(invId), 0) << invId;
    EXPECT_TRUE(mydata->received().isEmpty());
}

// A cancellation whose own series neither sends nor has a myDATA type travels
// as the cancellation of the document it cancels.
TEST_P(DocumentTransmissionTest, ACancellationIsSentAsTheCancelledDocumentsCancellation)
{
    autoSubmit(true);
    issue(101);
    submit(101);
    ASSERT_EQ(state(101), 0);
    const QString mark = header(101).value("mydata_dhmark").toString();

    issue(102, CancellationSeries);
    set(102, "InvIDS", 101);
    submit(102);

    EXPECT_EQ(mydata->cancellations(), 1);
    EXPECT_EQ(mydata->peer().last().target, QStringLiteral("/CancelInvoice?mark=") + mark);
    EXPECT_FALSE(header(101).value("mydata_dhcanceledmark").toString().isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("800123456 NewInvoice: 101")));

    // The list's recalculation of the cancelled document keeps its staging;
    // myDATA lists it with nothing to send, and the list says so.
    prompt->clear();
    resubmit(101);
    EXPECT_EQ(prompt->texts(), QStringList{TDocumentTransmission::NoRecordsToSubmit});
    EXPECT_EQ(mydata->received().size(), 1);

    // Through a provider the same cancellation is a cancellation of the cancelled document.
    provider(1, 0);
    issue(103, CancellationSeries);
    set(103, "InvIDS", 101);
    submit(103);
    ASSERT_EQ(handOff.asked.size(), 1u);
    EXPECT_EQ(handOff.asked[0].invId, 101);
    EXPECT_TRUE(handOff.asked[0].cancellation);
}

// A special cancelling series (GSIS code 215) that sends, or has a myDATA
// type, or both: its document still has no staging of its own, so it travels
// as the cancellation of the document it cancels, to myDATA and through a
// provider alike.
TEST_P(DocumentTransmissionTest, ASpecialCancellingSeriesThatSendsOrHasATypeCancelsThroughTheCancelled)
{
    const int invoiceType =
        db().scalar(QStringLiteral("SELECT MyData_invoiceTypeID FROM AADE_InvoiceTypes WHERE MyData_invoiceTypeType = '1.1'"))
            .toInt();
    struct Case {
        const char* name;
        int sendDoc;
        QVariant typeId;
    };
    const std::vector<Case> cases{{"sends", 1, QVariant()}, {"has a type", 0, invoiceType}, {"both", 1, invoiceType}};
    // An issued invoice, put through `prepare`, and its special cancellation in
    // the case's series, issued and not yet transmitted.
    int invId = 100;
    const auto issuePair = [&](const Case& c, const std::function<void(int)>& prepare) {
        db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = ?, MyData_invoiceTypeID = ? WHERE SeriesID = ?"),
                  {c.sendDoc, c.typeId, CancellationSeries});
        const int cancelled = ++invId;
        issue(cancelled);
        prepare(cancelled);
        const int cancelling = ++invId;
        issue(cancelling, CancellationSeries);
        set(cancelling, "InvIDS", cancelled);
        return std::pair{cancelled, cancelling};
    };

    autoSubmit(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [cancelled, cancelling] = issuePair(c, [&](int id) { submit(id); });
        ASSERT_EQ(state(cancelled), 0);
        const QString mark = header(cancelled).value("mydata_dhmark").toString();
        const int before = mydata->cancellations();
        prompt->clear();
        submit(cancelling);

        EXPECT_EQ(headerId(cancelling), 0) << "no staging of its own";
        EXPECT_EQ(mydata->cancellations(), before + 1);
        EXPECT_EQ(mydata->peer().last().target, QStringLiteral("/CancelInvoice?mark=") + mark);
        EXPECT_EQ(state(cancelled), 4);
        EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 ακυρώσεις παραστατικών στο MyData.")});
    }

    // Through a provider: the cancellation of the cancelled document.
    autoSubmit(false);
    provider(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [cancelled, cancelling] = issuePair(c, [&](int id) { InsertInvToMyData(db(), id, true); });
        handOff.asked.clear();
        submit(cancelling);
        ASSERT_EQ(handOff.asked.size(), 1u);
        EXPECT_EQ(handOff.asked[0].invId, cancelled);
        EXPECT_TRUE(handOff.asked[0].cancellation);
    }
}

TEST_P(DocumentTransmissionTest, AProviderThatCannotBeReachedStopsTheTransmission)
{
    issue(101);
    // Provider 2 without a session made at start.
    provider(2, 0);
    EXPECT_EQ(test::errorOf([&] { submit(101); }), TDocumentTransmission::NoProviderConnection);
    EXPECT_TRUE(handOff.asked.empty());

    // Provider 1 in a build without the provider transmission.
    db().exec(QStringLiteral("DELETE FROM E_PROVIDERS"));
    provider(1, 0);
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    EXPECT_EQ(test::errorOf([&] { TDocumentTransmission(db(), dm).SubmitInvoice(101); }),
              TDocumentTransmission::NoProviderConnection);
    // The staging was rebuilt before: the document waits to be sent.
    EXPECT_EQ(state(101), 1);
}

TEST_P(DocumentTransmissionTest, TheListsRecalculationStagesAgainAndSends)
{
    autoSubmit(false);
    issue(101);
    submit(101);
    ASSERT_EQ(state(101), 1);
    // The document changed after it was staged; the recalculation stages it anew.
    db().exec(QStringLiteral("UPDATE INVLINES SET Price = 20, Amount = 20 WHERE InvID = 101"));
    autoSubmit(true);

    resubmit(101);
    ASSERT_EQ(sentToMyData(), QList<int>{101});
    EXPECT_EQ(state(101), 0);
    test::ExpectValue(header(101).value("mydata_dhtotalnetvalue"), 20.0, "net value");
    EXPECT_TRUE(logText().contains(QStringLiteral("800123456 ReCalc_Invoice: 101")));
}

TEST_P(DocumentTransmissionTest, TheListsRecalculationRefusesAnInactiveProviderAfterStaging)
{
    issue(101);
    provider(1, 0, false);
    EXPECT_EQ(test::errorOf([&] { resubmit(101); }), TDocumentTransmission::ProviderNotActive);
    EXPECT_EQ(state(101), 1);
    EXPECT_TRUE(handOff.asked.empty());

    set(101, "InvNum", 0);
    EXPECT_EQ(test::errorOf([&] { resubmit(101); }), MyDataStaging::NotPrinted);
}

// A send run is posting a document (its answer held at the fake myDATA)
// when the user asks to recalculate it, from the documents list or from the
// recalculation window: the staging it is posting is not deleted and rebuilt
// under it, the recalculation is refused with a message saying that the
// document is being sent, and the document is posted once.
TEST_P(DocumentTransmissionTest, ADocumentASendRunIsPostingIsNotRecalculatedUnderIt)
{
    autoSubmit(false);
    issue(101);
    submit(101);
    const int staged = headerId(101);
    autoSubmit(true);
    auto held = std::make_shared<test::FakeGate>();
    mydata->holdNextReply(held);
    std::thread run([&] {
        auto dm = module({101});
        dm->setPAutoSubmit(true);
        dm->aSendTo_myDATA();
        db().closeThreadConnection();
    });
    ASSERT_TRUE(held->waitForHeld());

    const QString beingSent = TDocumentClaims::BeingSent.arg(QStringLiteral("ΤΙΠ-101"), TDocumentClaims::ByThisComputer);
    EXPECT_EQ(test::errorOf([&] { resubmit(101); }), beingSent) << "the documents list's";
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    EXPECT_EQ(test::errorOf([&] { RecalcMyDataInvoices(db(), dm, {101}); }), beingSent) << "the window's";
    EXPECT_EQ(headerId(101), staged) << "the staging being posted stays";

    held->open();
    run.join();
    EXPECT_EQ(sentToMyData(), QList<int>{101});
    EXPECT_EQ(state(101), 0);
    EXPECT_EQ(mydata->accepted().size(), 1);
}

// A run is sending the cancellation of a document (its answer held at the
// fake myDATA) when the documents list's recalculation of the cancellation
// that travels through it is asked: its cancellation MARK is not cleared
// under the run, the recalculation says the document is being sent, and the
// cancellation goes once.
TEST_P(DocumentTransmissionTest, ACancellationBeingSentIsNotSetBackUnderItsRun)
{
    autoSubmit(true);
    issue(101);
    submit(101);
    ASSERT_EQ(state(101), 0);
    issue(102, CancellationSeries);
    set(102, "InvIDS", 101);
    InsertInvToMyData(db(), 102, true);
    ASSERT_EQ(state(101), 3);
    // The cancellation is in myDATA's books; its answer waits for the gate.
    auto held = std::make_shared<test::FakeGate>();
    mydata->setOnCancelInvoice([held](int) { held->pass([] { return false; }); });
    std::thread run([&] {
        auto dm = module({101});
        dm->setPAutoSubmit(true);
        dm->aCancel_myDATA();
        db().closeThreadConnection();
    });
    ASSERT_TRUE(held->waitForHeld());

    EXPECT_EQ(test::errorOf([&] { resubmit(102); }),
              TDocumentClaims::BeingSent.arg(QStringLiteral("ΤΙΠ-101"), TDocumentClaims::ByThisComputer));

    held->open();
    run.join();
    mydata->setOnCancelInvoice({});
    EXPECT_EQ(mydata->cancellations(), 1);
    EXPECT_EQ(state(101), 4);
    EXPECT_FALSE(header(101).value("mydata_dhcanceledmark").toString().isEmpty());
}

QV_INSTANTIATE_ENGINES(DocumentTransmissionTest);
