/*
 * Drives provider 2's batch window by its buttons against a fake provider, and checks what reaches
 * the provider, the database and the user. Each test opens the window through open(); the sending
 * tests first stage documents, fill the list with the search button and then press send or cancel.
 * Results are read from the fake's recorded requests, the stored document state, the prompts, the
 * wait indicator and the DataChangedBus broadcasts. The fake's answers must be queued, and the
 * signal spy created, before the press they belong to.
 */
#include "providers/QebJSONDMEpsilon.h"
#include "providers/ui/ProviderSubmitModel.h"
#include "providers/ui/ProviderSubmitWindow.h"
#include "providers/ui/ProviderWindowsModule.h"
#include "shell/core/DataChangedBus.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/providers/ProviderFixture.h"
#include "tests/providers/SubmitWindowDriver.h"
#include "tests/support/FakeProvider.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

using namespace qv;
using test::FakeProvider2;
using Answer = FakeProvider2::Answer;

namespace {

// The batch window of provider 2 over the program's session with a fake provider 2.
class EpsilonSubmitWindowTest : public test::Provider2DocumentsTest, protected test::SubmitWindowDriver<TfrParoxosEpsilonSubmit> {
protected:
    // A skip raised in the base SetUp() only returns from that function, so it has to be checked
    // here before going on.
    void SetUp() override
    {
        Provider2DocumentsTest::SetUp();
        if (IsSkipped())
            return;
        wait = std::make_unique<test::RecordingWaitIndicator>();
    }
    // The window goes first, because it was opened over the database and main module that the base
    // fixture takes down last. After a skipped SetUp() both pointers are empty and the resets do
    // nothing.
    void TearDown() override
    {
        window.reset();
        wait.reset();
        Provider2DocumentsTest::TearDown();
    }

    TfrParoxosEpsilonSubmit& open()
    {
        window = std::make_unique<TfrParoxosEpsilonSubmit>(nullptr, false, db(), *dmMain);
        // The cast is unchecked and relies on this window's Data() being a TQebJSONDMEpsilon. It
        // is needed to set the tests' own timeout before a button can start a request.
        auto& module = static_cast<TQebJSONDMEpsilon&>(window->Data());
        module.setHttpTimeoutMs(test::ClientGuardMs);
        return *window;
    }
    // The session runs out and cannot be renewed: the provider refuses the login again.
    void loseTheSession()
    {
        provider->refuseLogins();
        // Both times are put one second before the test clock's now. If the refresh were still
        // current, the session could be renewed without the login that has just been made to fail.
        session().setJWTExpire(clock->now().addSecs(-1));
        session().setJWTRefreshExpire(clock->now().addSecs(-1));
    }

    std::unique_ptr<test::RecordingWaitIndicator> wait;
};

TEST_P(EpsilonSubmitWindowTest, IsProvider1sWindowWithItsOwnNamesAndTexts)
{
    TfrParoxosEpsilonSubmit& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Αποστολή δεδομένων σε ΥΠΑΗΕΣ EPSILONDIGITAL"));
    EXPECT_EQ(w.size(), QSize(TfrProviderSubmitBase::ClientWidth, TfrProviderSubmitBase::ClientHeight));
    // No rule on delivery notes in its information line.
    EXPECT_EQ(child<QLabel>("lbInfo")->text(),
              QStringLiteral("Επιλέγουμε ημερομηνία και μετά πατάμε ευρετήριο. Στη συνέχια πατάμε διαβίβαση συνόψεων."));
    EXPECT_NE(child<QFrame>("plParoxosEpsilonFilter"), nullptr);
    EXPECT_NE(child<QFrame>("plParoxosEpsilonGrid"), nullptr);
    EXPECT_NE(child<QTableView>("dbgSendToParoxosEpsilon"), nullptr);
    EXPECT_TRUE(w.filterPanelShown());

    // The main window's entry opens it through the registry.
    WindowRegistry registry;
    // Hands the registration the fixture's own database and main module by reference, so they must
    // outlive it.
    struct Shared : SharedModules {
        Database& base;
        TDmMain& dm;
        Shared(Database& d, TDmMain& m) : base(d), dm(m) {}
        Database& database() override { return base; }
        TDmMain& dmMain() override { return dm; }
    };
    Shared shared(db(), *dmMain);
    ProviderWindowsModule().registerWindows(registry, shared);
    // Only the registration under this name is checked; the dialog is not created through the
    // registry here.
    EXPECT_TRUE(registry.hasDialog(QStringLiteral("TfrParoxosEpsilonSubmit")));
}

TEST_P(EpsilonSubmitWindowTest, SendAndCancelGoThroughTheSessionWithTheWaitSteps)
{
    addDomesticInvoice(301);
    addInvoiceWithFreight(302);
    stage(301);
    stage(302);
    TfrParoxosEpsilonSubmit& w = open();
    press("tlbSearch");
    ASSERT_EQ(listedIds(), (QList<int>{301, 302}));
    test::SaveScreenshot(&w, QStringLiteral("provider2-batch-window"));

    QSignalSpy broadcasts(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    provider->next(Answer::Signed, 2); // 301 in process for two status requests
    provider->next(Answer::Refused);   // 302 refused at once
    press("tlbSend");
    ASSERT_EQ(provider->sends().size(), 2);
    for (const test::FakeRequest& r : provider->sends())
        EXPECT_EQ(r.header("Authorization"), "Bearer " + provider->jwt().toUtf8());
    // Two requests find 301 still in process and a third brings its result, while 302 is refused
    // on sending and adds none: 2 + 1 + 0 = 3.
    EXPECT_EQ(provider->statusRequests().size(), 3);
    // One numbered step for each document, the refused one included, then the closing step.
    EXPECT_EQ(wait->shown(), (QStringList{TfrProviderSubmitBase::SendStep + "1", TfrProviderSubmitBase::SendStep + "2",
                                          TfrProviderSubmitBase::FinalStep}));
    EXPECT_FALSE(wait->visible());
    EXPECT_EQ(state(301), 0);
    EXPECT_EQ(document(301).value("mydata_invoicemark").toLongLong(), FakeProvider2::FirstMark);
    // The refusal is kept in the document's header as well as shown to the user, whereas the
    // successful document causes no prompt.
    EXPECT_TRUE(header(302).value("mydata_dhresponseerrors").toString().startsWith(QStringLiteral("errorCode: 00010001")));
    EXPECT_EQ(prompt->texts(), QStringList{FakeProvider2::RefusedMessage});
    // One broadcast covers the whole run, not one for each document.
    ASSERT_EQ(broadcasts.count(), 1);
    EXPECT_EQ(broadcasts.first().first().toInt(), Msg::WM_REFRESH_INVOICES);
    // The refused one stays listed with its message.
    EXPECT_EQ(listedIds(), QList<int>{302});

    // The cancellation of the transmitted one, listed again once it is due.
    markForCancellation(301);
    press("tlbSearch");
    press("tlbSearch");
    ASSERT_EQ(listedIds(), (QList<int>{301, 302}));
    press("tlbCancel");
    // 302 is listed too but not marked for cancellation, so a single request goes out.
    ASSERT_EQ(provider->cancellations().size(), 1);
    EXPECT_EQ(state(301), 4);
    // The spy has counted since before the send: one broadcast from that run and one from this.
    EXPECT_EQ(broadcasts.count(), 2);
}

// The session ran out and the login again is refused: nothing is sent, no
// wait panel and no broadcast; the message says why, with the login's text.
TEST_P(EpsilonSubmitWindowTest, ASessionThatCannotBeRenewedStopsTheRunBeforeAnythingIsShown)
{
    addDomesticInvoice(301);
    stage(301);
    open();
    press("tlbSearch");
    ASSERT_EQ(listedIds(), QList<int>{301});
    // The session is lost only after the search, so the list is filled and it is the run itself
    // that must stop.
    loseTheSession();
    QSignalSpy broadcasts(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    for (const char* action : {"tlbSend", "tlbCancel"}) {
        SCOPED_TRACE(action);
        // Cleared for each action, so that the count of one below belongs to this press alone.
        prompt->clear();
        press(action);
        ASSERT_EQ(prompt->texts().size(), 1);
        EXPECT_TRUE(prompt->texts().first().endsWith(TQebJSONDMEpsilon::NoSession + TEpsilonJWT::LoginWrongCredentials))
            << prompt->texts().first().toStdString();
    }
    EXPECT_TRUE(provider->sends().isEmpty());
    EXPECT_TRUE(provider->cancellations().isEmpty());
    EXPECT_TRUE(wait->shown().isEmpty());
    EXPECT_EQ(broadcasts.count(), 0);
    // The document keeps its state of 1, where a transmitted one goes to 0.
    EXPECT_EQ(state(301), 1);
}

TEST_P(EpsilonSubmitWindowTest, AValidSessionAndNothingListedStillTellsTheLists)
{
    open();
    press("tlbSearch");
    ASSERT_TRUE(listedIds().isEmpty());
    QSignalSpy broadcasts(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    press("tlbSend");
    EXPECT_TRUE(provider->sends().isEmpty());
    EXPECT_TRUE(wait->shown().isEmpty());
    // An empty run still broadcasts once, unlike a run stopped for want of a session, which
    // broadcasts nothing.
    EXPECT_EQ(broadcasts.count(), 1);
}

QV_INSTANTIATE_ENGINES(EpsilonSubmitWindowTest);

} // namespace
