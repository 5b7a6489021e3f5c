// What the editor and the documents list say when the company's e-invoicing
// provider has nothing to send or to cancel, driven offscreen as a user
// would, with the program's hand-off to fake providers, on both engines.
#include "documents/ui/TfrInvoices.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataRecalc.h"
#include "providers/EpsilonConnection.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/providers/ProgramHandOff.h"
#include "tests/support/FakeProvider.h"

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
        handOff = ProgramHandOff(db(), [this] { return session.get(); });
    }
    void TearDown() override
    {
        handOff.reset();
        session.reset();
        provider1.reset();
        provider2.reset();
        EditorWindowDbTest::TearDown();
    }
    TNewInvContext context() override { return TNewInvContext{db(), *main, handOff.get(), {}, {}, &registerClients}; }

    // Provider 1 of the submit type as the company's provider, on a fake expecting the company's login.
    void useProvider1(int submitType)
    {
        useProvider(1, submitType);
        provider1 = std::make_unique<FakeProvider1>(QStringLiteral("user"), QStringLiteral("κωδικός"));
        db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSendUrl = ? WHERE ProviderId = 1"), {provider1->url()});
    }
    // Provider 2 instead, its session logged in to a fake.
    void useProvider2()
    {
        useProvider(2, 0);
        provider2 = std::make_unique<FakeProvider2>();
        session = std::make_unique<TEpsilonJWT>(EpsilonLoginSettings{provider2->url(), QStringLiteral("key"),
                                                                     QStringLiteral("user"), QStringLiteral("κωδικός"),
                                                                     ClientGuardMs});
    }
    std::unique_ptr<TfrInvoices> listWindow()
    {
        auto w = std::make_unique<TfrInvoices>(TInvoicesContext{
            db(), *main, handOff.get(), [](const TNewInvRequest&, QWidget*) -> QDialog* { return nullptr; },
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

    std::unique_ptr<FakeProvider1> provider1;
    std::unique_ptr<FakeProvider2> provider2;
    std::unique_ptr<TEpsilonJWT> session;
    std::unique_ptr<ProviderHandOff> handOff;
};

// The cancellation of an invoice the provider never took, issued in the
// editor: the provider has nothing of it to cancel, and says so.
TEST_P(ProviderMessagesWindow, TheEditorSaysThereIsNothingToCancelAtTheProvider)
{
    useProvider1(0);
    const int cancelled = issued(kInvoice, customer, {{QStringLiteral("000004"), 2}});
    InsertInvToMyData(db(), cancelled, false); // staged, never sent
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
    EXPECT_TRUE(provider1->cancellations().isEmpty());
}

// The list's recalculation of a retail receipt while the provider takes the
// wholesale documents: the provider has nothing to send and says so before
// myDATA takes the receipt.
TEST_P(ProviderMessagesWindow, TheListsRecalculationSaysTheProviderHasNothingToSend)
{
    useProvider1(1);
    setSeries(kRetail, QStringLiteral("MyData_sendDoc = 1"));
    const int receipt = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    db().exec(QStringLiteral("UPDATE INVOICES SET IsPrinted = 1 WHERE InvNum > 0"));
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
    db().exec(QStringLiteral("UPDATE INVOICES SET IsPrinted = 1 WHERE InvNum > 0"));
    std::unique_ptr<TfrInvoices> w = listWindow();

    selectDocument(*w, invoice);
    w->command(QStringLiteral("aResendToEpsilonParoxos"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{ProviderHandOff::NoRecordsToSubmit});
    EXPECT_TRUE(provider2->sends().isEmpty());
}

QV_INSTANTIATE_ENGINES(ProviderMessagesWindow);

} // namespace
} // namespace qv::test
