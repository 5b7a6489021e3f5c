// What the editor and the documents list say when the company's e-invoicing
// provider has nothing to send or to cancel, or cannot be reached at all,
// driven offscreen as a user would, with the program's hand-off to fake
// providers, on both engines.
#include "documents/ui/TfrInvoices.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataRecalc.h"
#include "providers/EpsilonConnection.h"
#include "providers/ProviderExchange.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/providers/ProgramHandOff.h"
#include "tests/support/FakeProvider.h"
#include "tests/support/FakeSmtpServer.h"

#include <QAction>

namespace qv::test {
namespace {

class ProviderMessagesWindow : public EditorWindowDbTest {
protected:
    void SetUp() override
    {
        EditorWindowDbTest::SetUp();
        if (IsSkipped())
            return;
        handOff = ProgramHandOff(db(), [this] { return program().EpsilonConnection(); });
    }
    void TearDown() override
    {
        window.reset();
        handOff.reset();
        started.reset();
        provider1.reset();
        provider2.reset();
        EditorWindowDbTest::TearDown();
    }
    TNewInvContext context() override { return TNewInvContext{db(), program(), handOff.get(), {}, {}, &registerClients}; }
    // The shared data module the windows are given: the one the program's start left, once started.
    TDmMain& program() { return started ? *started : *main; }

    // Provider 1 of the submit type as the company's provider, on a fake expecting the company's login.
    void useProvider1(int submitType)
    {
        useProvider(1, submitType);
        provider1 = std::make_unique<FakeProvider1>(QStringLiteral("user"), QStringLiteral("κωδικός"));
        db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSendUrl = ? WHERE ProviderId = 1"), {provider1->url()});
    }
    // Provider 2 of the submit type instead, the program logged in to a fake at its start.
    void useProvider2(int submitType = 0)
    {
        useProvider(2, submitType);
        provider2 = std::make_unique<FakeProvider2>();
        db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderLoginUrl = ? WHERE ProviderId = 2"), {provider2->url()});
        startProgram();
    }
    // The program's start on this workstation, which logs in to provider 2
    // (its session then sends where the login says).
    void startProgram()
    {
        window.reset();
        started = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("test"), [] { return std::make_unique<TEpsilonJWT>(); });
        ASSERT_TRUE(started->DataModuleCreate());
        started->vClntSrv = main->vClntSrv;
        started->vClntVlSer = main->vClntVlSer;
        ASSERT_NE(started->EpsilonConnection(), nullptr);
    }
    std::unique_ptr<TfrInvoices> listWindow()
    {
        auto w = std::make_unique<TfrInvoices>(TInvoicesContext{
            db(), program(), handOff.get(), [](const TNewInvRequest&, QWidget*) -> QDialog* { return nullptr; },
            [](QWidget*) { return QString(); }, {}});
        w->resize(1200, 500);
        w->show();
        QApplication::processEvents();
        return w;
    }
    void selectDocument(TfrInvoices& w, int invId)
    {
        for (int row = 0; row < w.list().rowCount(); ++row)
            if (w.list().value(row, QStringLiteral("InvID")).toInt() == invId) {
                w.selectRow(row);
                return;
            }
        FAIL() << "document " << invId << " not listed";
    }
    // A document of the series (a wholesale invoice unless told) entered and
    // issued in the editor (saved, printed); its id.
    int issueInEditor(int seriesId = kInvoice)
    {
        TfrNewInv& w = open();
        enterInvoice(w, seriesId, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::Yes); // print
        w.postAction()->trigger();
        QApplication::processEvents();
        return w.Data().doc().header().InvID;
    }
    // A command of the documents list given on the document's row.
    void listCommand(int invId, const QString& command)
    {
        std::unique_ptr<TfrInvoices> w = listWindow();
        selectDocument(*w, invId);
        w->command(command)->trigger();
        QApplication::processEvents();
    }
    qsizetype providerRequests() const
    {
        if (provider2)
            return provider2->sends().size() + provider2->cancellations().size() + provider2->statusRequests().size();
        return provider1->sends().size() + provider1->cancellations().size() + provider1->statusRequests().size();
    }

    std::unique_ptr<FakeProvider1> provider1;
    std::unique_ptr<FakeProvider2> provider2;
    std::unique_ptr<TDmMain> started; // the program's start logged in to provider 2
    std::unique_ptr<ProviderHandOff> handOff;
};

// The cancellation of an invoice the provider never took, issued in the
// editor: the provider has nothing of it to cancel, and says so; either provider.
TEST_P(ProviderMessagesWindow, TheEditorSaysThereIsNothingToCancelAtTheProvider)
{
    for (int providerId : {1, 2}) {
        SCOPED_TRACE(providerId);
        providerId == 1 ? useProvider1(0) : useProvider2();
        const int cancelled = issued(kInvoice, customer, {{QStringLiteral("000004"), 2}});
        InsertInvToMyData(db(), cancelled, false); // staged, never sent
        prompt.clear();
        TfrNewInv& w = open({tInvCmd::cmcancelInvo, cancelled});
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::Yes); // print
        w.postAction()->trigger();
        QApplication::processEvents();

        const int cancellation = w.Data().doc().header().InvID;
        EXPECT_EQ(stored(cancellation, "SeriesID"), QString::number(kInvoiceCancellation));
        EXPECT_NE(stored(cancellation, "InvNum"), QStringLiteral("0"));
        EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint,
                                               ProviderHandOff::NoCancelsToSubmit}));
        EXPECT_EQ(providerRequests(), 0);
    }
}

// The list's recalculation of a retail receipt while the provider takes the
// wholesale documents: the provider has nothing to send and says so before
// myDATA takes the receipt.
TEST_P(ProviderMessagesWindow, TheListsRecalculationSaysTheProviderHasNothingToSend)
{
    useProvider1(1);
    setSeries(kRetail, QStringLiteral("MyData_sendDoc = 1"));
    const int receipt = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    dm->MarkPrinted(); // its paper came out, as the editor marks it
    std::unique_ptr<TfrInvoices> w = listWindow();

    selectDocument(*w, receipt);
    prompt.answer(PromptButton::Ok);
    w->command(QStringLiteral("aInsToMyData"))->trigger();
    QApplication::processEvents();
    ASSERT_GE(prompt.texts().size(), 2);
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{MyDataRecalcTexts::Question, ProviderHandOff::NoRecordsToSubmit}));
    EXPECT_TRUE(provider1->sends().isEmpty());
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_FALSE(stored(receipt, "MyData_invoiceMark").isEmpty());
}

// The resend of a document no public-sector recipient rejected: provider 2
// has nothing to send again, and the list says so.
TEST_P(ProviderMessagesWindow, TheListsResendSaysTheProviderHasNothingToSend)
{
    useProvider2();
    const int invoice = issued(kInvoice, customer, {{QStringLiteral("000004"), 2}});
    dm->MarkPrinted(); // its paper came out, as the editor marks it
    std::unique_ptr<TfrInvoices> w = listWindow();

    selectDocument(*w, invoice);
    w->command(QStringLiteral("aResendToEpsilonParoxos"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{ProviderHandOff::NoRecordsToSubmit});
    EXPECT_TRUE(provider2->sends().isEmpty());
}

// Neither provider can be reached at all (nothing listens where the document
// goes): the editor's issue, the list's recalculation and provider 2's resend
// say there is no connection, nothing reaches the provider, and a send keeps
// its transmission-failure mark.
TEST_P(ProviderMessagesWindow, AProviderThatCannotBeReachedSaysThereIsNoConnection)
{
    const QString unreached = QStringLiteral("https://127.0.0.1:%1").arg(UnusedLocalPort());
    const QString noConnection = ProviderUnreachable::NoInternet;
    for (int providerId : {1, 2}) {
        SCOPED_TRACE(providerId);
        int signedBefore = 0; // a document provider 2 signed while it could be reached
        if (providerId == 1) {
            useProvider1(0);
            db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSendUrl = ? WHERE ProviderId = 1"), {unreached});
        } else {
            useProvider2();
            provider2->next(FakeProvider2::Answer::Signed);
            signedBefore = issueInEditor();
            ASSERT_EQ(provider2->sends().size(), 1);
            // The public-sector recipient's codes, as the user gives them: a resend is due.
            db().exec(QStringLiteral("UPDATE INVOICES SET AAITCode = 'AAIT-1', ADAMCode = 'ADAM-1' WHERE InvID = ?"),
                      {signedBefore});
            provider2->setSendAddress(unreached);
            startProgram();
        }
        const qsizetype requestsBefore = providerRequests();

        prompt.clear();
        const int invoice = issueInEditor();
        EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint, noConnection}));
        EXPECT_EQ(stored(invoice, "MyData_TransmissionFailure"), QStringLiteral("1"));

        prompt.clear();
        prompt.answer(PromptButton::Ok);
        listCommand(invoice, QStringLiteral("aInsToMyData"));
        EXPECT_EQ(prompt.texts(), (QStringList{MyDataRecalcTexts::Question, noConnection}));
        EXPECT_EQ(stored(invoice, "MyData_TransmissionFailure"), QStringLiteral("1"));

        if (signedBefore) {
            prompt.clear();
            listCommand(signedBefore, QStringLiteral("aResendToEpsilonParoxos"));
            EXPECT_EQ(prompt.texts(), QStringList{noConnection});
        }
        EXPECT_EQ(providerRequests(), requestsBefore);
        EXPECT_TRUE(mydata->received().isEmpty());
    }
}

// Provider 2 takes the retail documents (submit type 2) and myDATA the rest
// by itself: a retail document of kind 210 goes by the provider's road alone.
// Refused, still pending or out of reach there, neither the editor nor the
// list's recalculation sends it straight to myDATA, beside what the provider
// transmits later. One numbered by hand, which no provider run takes, goes
// to myDATA.
TEST_P(ProviderMessagesWindow, ARetailDocumentOfTheProvidersGroupGoesOnlyThroughTheProvider)
{
    useProvider2(2);
    setSeries(kRetail, QStringLiteral("SrSaleMv = 210, MyData_sendDoc = 1, InvSigned = 0"));
    const QString unreached = QStringLiteral("https://127.0.0.1:%1").arg(UnusedLocalPort());
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool reached; // the editor's send reached the provider
    };
    const Case cases[] = {
        {"refused",
         [&] {
             provider2->next(FakeProvider2::Answer::Refused);
             provider2->next(FakeProvider2::Answer::Refused);
         },
         true},
        {"still pending",
         [&] {
             provider2->next(FakeProvider2::Answer::NeverSigned);
             provider2->next(FakeProvider2::Answer::NeverSigned);
         },
         true},
        {"out of reach",
         [&] {
             provider2->setSendAddress(unreached);
             startProgram();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const qsizetype sendsBefore = provider2->sends().size();
        prompt.clear();
        const int receipt = issueInEditor(kRetail);
        ASSERT_NE(stored(receipt, "InvNum"), QStringLiteral("0"));
        EXPECT_EQ(provider2->sends().size() - sendsBefore, c.reached ? 1 : 0);
        EXPECT_TRUE(stored(receipt, "MyData_invoiceMark").isEmpty());

        prompt.clear();
        prompt.answer(PromptButton::Ok);
        listCommand(receipt, QStringLiteral("aInsToMyData"));
        EXPECT_TRUE(stored(receipt, "MyData_invoiceMark").isEmpty());
        EXPECT_TRUE(mydata->received().isEmpty());
    }

    setSeries(7101, QStringLiteral("SrSaleMv = 210, IsManual = 1, MyData_sendDoc = 1, InvSigned = 0"));
    const qsizetype sendsBefore = provider2->sends().size();
    startNew(7101, customer, QStringLiteral("090000045"));
    dm->doc().headerForEdit().InvNum = 31;
    addLine(QStringLiteral("000004"), 1);
    prompt.answer(PromptButton::Yes);
    TNewInvFlowView view;
    TNewInvFlow(*dm, *print, TTransmissionRoute{db(), program(), handOff.get()}, view).aPostNewInv();
    const int manual = dm->doc().header().InvID;
    EXPECT_EQ(mydata->received().size(), 1);
    EXPECT_FALSE(stored(manual, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(provider2->sends().size(), sendsBefore);
}

QV_INSTANTIATE_ENGINES(ProviderMessagesWindow);

} // namespace
} // namespace qv::test
