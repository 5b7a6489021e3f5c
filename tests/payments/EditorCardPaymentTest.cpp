#include "documents/ui/TfrNewInv.h"

#include "documents/ui/TInvLinesModel.h"
#include "providers/ParoxosHandOff.h"
#include "shell/core/StandardQuestions.h"
#include "tests/payments/CardPaymentFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace qv::test {
namespace {

// The document editor of a company that transmits through provider 1, whose
// customer pays by card at a provider-4 terminal: the user saves, picks the
// terminal in the terminal dialog, the provider signs, the terminal pays and
// the document is issued, transmitted and printed.
class EditorCardPayment : public CardPaymentDbTest {
protected:
    void SetUp() override
    {
        CardPaymentDbTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 1 WHERE SeriesID = ?"), {kInvoice});
    }
    void TearDown() override
    {
        window.reset();
        CardPaymentDbTest::TearDown();
    }

    // The editor as the program opens it, with the card payment of the
    // program and the provider's hand-off.
    TfrNewInv& open()
    {
        handOff = std::make_unique<TParoxosHandOff>(db());
        window = std::make_unique<TfrNewInv>(ProgramEditorContext(db(), *main, handOff.get()), TNewInvRequest{});
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // An invoice of ten items of 10.00 at 24 % for the card-paying customer,
    // typed as a user types it.
    void enterInvoice(TfrNewInv& w)
    {
        const int index = w.seriesBox()->findData(kInvoice);
        w.seriesBox()->setCurrentIndex(index);
        Q_EMIT w.seriesBox()->activated(index);
        QApplication::processEvents();
        w.vatEdit()->setFocus();
        w.vatEdit()->selectAll();
        w.vatEdit()->del();
        TypeText(w.vatEdit(), QStringLiteral("090000045"));
        QTest::keyClick(w.vatEdit(), Qt::Key_Return);
        QApplication::processEvents();
        const int last = w.linesGrid()->model()->rowCount() - 1;
        TypeInCell(w.linesGrid(), last, TInvLinesModel::MtrlDesc, QStringLiteral("εμπορευμα 24*"), false);
        QApplication::processEvents();
        TypeInCell(w.linesGrid(), 0, TInvLinesModel::Qty, QStringLiteral("10"));
        w.linesGrid()->setCurrentIndex(w.linesGrid()->model()->index(0, 0));
        QApplication::processEvents();
    }

    int answerDialog(QDialog& dialog) override
    {
        if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return TfrSearchInvCust::Chosen;
        }
        if (auto* search = qobject_cast<TfrSearchInvMtrl*>(&dialog)) {
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return QDialog::Accepted;
        }
        return CardPaymentDbTest::answerDialog(dialog);
    }

    QVariant stored(const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM INVOICES WHERE InvID = ?").arg(QLatin1String(column)),
                     {window->Data().doc().header().InvID});
    }

    std::unique_ptr<TParoxosHandOff> handOff;
    std::unique_ptr<TfrNewInv> window;
};

// The user saves: the terminal dialog proposes the total, the provider signs
// 124.00, the terminal takes it with the tip, and the document is issued
// with the payment's ids, transmitted and printed; every exchange is logged.
TEST_P(EditorCardPayment, ACardPaymentIssuesTheDocumentWithThePaymentsIds)
{
    TfrNewInv& w = open();
    enterInvoice(w);
    prompt.answer(PromptButton::Yes); // "Καταχώριση αλλαγών ;"
    w.aPostNewInv();

    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave});
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvMtrl", "qv::TfrPOSSelection", "qv::TfrPrintInvWithPOSPmnt"}));
    EXPECT_EQ(proposed, QStringLiteral("124"));
    ASSERT_EQ(provider.signings().size(), 1);
    const nlohmann::json signing = provider.signings()[0].json();
    EXPECT_EQ(signing.at("paymentAmount").get<double>(), 124.0);
    EXPECT_EQ(signing.at("totalValue").get<double>(), 124.0);
    EXPECT_EQ(signing.at("terminalId"), FakeViva::TerminalId);
    EXPECT_EQ(viva.starts().size(), 1);
    EXPECT_TRUE(provider.signatureCancellations().isEmpty());

    // Issued with the payment's request id and the provider's temporary id.
    EXPECT_EQ(stored("InvNum").toInt(), 1);
    EXPECT_TRUE(stored("IsSimInvoice").toBool());
    const QString requestId = stored("ExternalSystemId").toString();
    EXPECT_TRUE(requestId.startsWith(QLatin1String("2024.05.10.10.20.30.400."))) << requestId.toStdString();
    EXPECT_EQ(QString::fromStdString(signing.at("externalSystemId").get<std::string>()), requestId);
    EXPECT_EQ(stored("POSTempUid").toString(), QStringLiteral("TMP-1"));
    EXPECT_EQ(stored("PaymentID").toInt(), kCardMethod);
    // Transmitted to the provider and printed once.
    EXPECT_EQ(provider.sends().size(), 1);
    EXPECT_FALSE(stored("MyData_invoiceMark").isNull());
    EXPECT_EQ(output.entries.size(), 1u);

    // The logs: the signing under the terminal's provider, the terminal's exchanges under the payment.
    const DbRow signed_ = FirstRow(db().exec(QStringLiteral(
        "SELECT ProviderId, UniqueRequestID, POSTempUid, Signature, ResponseStatus FROM ProviderTrans "
        "WHERE Url = ?"), {provider.url() + QStringLiteral("/createSimSign")}));
    ASSERT_TRUE(signed_.found());
    EXPECT_EQ(signed_.integer("ProviderId"), 4);
    EXPECT_EQ(signed_.text("UniqueRequestID"), requestId);
    EXPECT_EQ(signed_.text("POSTempUid"), QStringLiteral("TMP-1"));
    EXPECT_FALSE(signed_.text("Signature").isEmpty());
    EXPECT_EQ(signed_.text("ResponseStatus"), QStringLiteral("200"));
    EXPECT_GE(count(QStringLiteral("PosTrans"), QStringLiteral("POSTempUID = 'TMP-1' AND POSTerminalId = ?"),
                    {QLatin1String(FakeViva::TerminalId)}),
              1);
    EXPECT_EQ(count(QStringLiteral("PosTrans"), QStringLiteral("TransactionID = ?"),
                    {QLatin1String(FakeViva::TransactionId)}),
              1);
}

// The terminal declines after the provider signed: the signature is
// cancelled, the user sees the terminal's text, the document stays saved
// without number, and it cannot be printed until a payment completes.
TEST_P(EditorCardPayment, ADeclinedPaymentCancelsTheSignatureAndLeavesTheDocumentUnissued)
{
    viva.next({FakeViva::Start::Accept, 1, FakeViva::Outcome::Decline, QStringLiteral("Insufficient funds")});
    TfrNewInv& w = open();
    enterInvoice(w);
    prompt.answer(PromptButton::Yes);
    w.aPostNewInv();

    EXPECT_EQ(provider.signings().size(), 1);
    ASSERT_EQ(provider.signatureCancellations().size(), 1);
    EXPECT_EQ(provider.signatureCancellations()[0].json().at("hSignature"), "H-SIG-1");
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Insufficient funds"));
    EXPECT_EQ(stored("InvNum").toInt(), 0);
    EXPECT_FALSE(stored("IsSimInvoice").toBool());
    EXPECT_TRUE(stored("POSTempUid").isNull());
    EXPECT_TRUE(provider.sends().isEmpty());
    EXPECT_EQ(output.entries.size(), 0u);
    EXPECT_EQ(providerCalls(QStringLiteral("/cancelSimSign")), 1);

    // Printing the unpaid document is refused.
    w.aPrintInvoice();
    EXPECT_EQ(prompt.texts().last(), TNewInvFlow::PaymentNotCompleted);
    EXPECT_EQ(stored("InvNum").toInt(), 0);

    // A later save that pays goes to the same kind of terminal dialog and issues the document.
    dialogs.clear();
    w.Data().doc().headerForEdit().Remarks = QStringLiteral("δεύτερη προσπάθεια");
    w.Data().doc().postHeader();
    prompt.answer(PromptButton::Yes);
    w.aPostNewInv();
    EXPECT_TRUE(dialogs.contains(QStringLiteral("qv::TfrPOSSelection")));
    EXPECT_EQ(stored("InvNum").toInt(), 1);
    EXPECT_EQ(stored("POSTempUid").toString(), QStringLiteral("TMP-2"));
}

// The customer asked to pay by card but paid through IRIS at the terminal:
// the document is issued with the IRIS method.
TEST_P(EditorCardPayment, TheMethodFollowsWhatTheTerminalSaysWasUsed)
{
    viva.next({FakeViva::Start::Accept, 1, FakeViva::Outcome::ApproveIris, QString()});
    TfrNewInv& w = open();
    enterInvoice(w);
    prompt.answer(PromptButton::Yes);
    w.aPostNewInv();
    EXPECT_EQ(stored("InvNum").toInt(), 1);
    EXPECT_EQ(stored("PaymentID").toInt(), kIrisMethod);
    EXPECT_TRUE(stored("IsSimInvoice").toBool());
}

// The editor opened while the company's provider was off; the server's
// workstation switches it on before the user saves. The save goes by the
// provider as it stands then: the card is taken at the terminal through the
// provider, and the document goes to the provider with the payment's ids.
TEST_P(EditorCardPayment, AProviderSwitchedOnElsewhereAfterTheEditorOpenedTakesTheCardAtTheSave)
{
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderIsActive = 0"));
    main->ForgetMyDataRec();
    TfrNewInv& w = open();
    enterInvoice(w);
    testDb().openAnother()->exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderIsActive = 1"));

    prompt.answer(PromptButton::Yes); // "Καταχώριση αλλαγών ;"
    w.aPostNewInv();
    EXPECT_TRUE(dialogs.contains(QStringLiteral("qv::TfrPOSSelection"))) << dialogs.join(u' ').toStdString();
    EXPECT_EQ(provider.signings().size(), 1);
    EXPECT_EQ(stored("InvNum").toInt(), 1);
    EXPECT_TRUE(stored("IsSimInvoice").toBool());
    EXPECT_EQ(stored("POSTempUid").toString(), QStringLiteral("TMP-1"));
    EXPECT_EQ(provider.sends().size(), 1);
}

// The terminal dialog: what the user types is checked in the dialog's order,
// and an IRIS payment takes neither tip nor instalments.
TEST(TerminalDialog, ChecksWhatIsTypedInOrder)
{
    const QLocale c(QLocale::C);
    struct Case {
        std::optional<int> pos;
        QString amount, tip, instalments;
        QString error;
    } cases[] = {
        {std::nullopt, "50", "", "", TTerminalChoiceCheck::NoTerminal},
        {1, "  ", "", "", TTerminalChoiceCheck::EmptyAmount},
        {1, "abc", "", "", TTerminalChoiceCheck::NotANumber.arg("abc")},
        {1, "50", "", "x", TTerminalChoiceCheck::NotAWholeNumber.arg("x")},
        {1, "0", "", "", TTerminalChoiceCheck::ZeroAmount},
        {1, "50.01", "", "", TTerminalChoiceCheck::AboveInvoice},
        {1, "50", "", "", ""},
        {1, "20.5", "1.5", "3", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.amount.toStdString());
        try {
            const TTerminalChoice choice = TTerminalChoiceCheck::Read(t.pos, t.amount, t.tip, t.instalments, 50, c);
            EXPECT_TRUE(t.error.isEmpty());
            EXPECT_EQ(choice.posId, 1);
            EXPECT_DOUBLE_EQ(choice.payAmount, c.toDouble(t.amount));
            EXPECT_DOUBLE_EQ(choice.tipAmount, t.tip.isEmpty() ? 0 : c.toDouble(t.tip));
            EXPECT_EQ(choice.instalments, t.instalments.isEmpty() ? 0 : t.instalments.toInt());
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), t.error);
        }
    }
    EXPECT_EQ(TTerminalChoiceCheck::Proposed(50, c), QStringLiteral("50"));
    EXPECT_EQ(TTerminalChoiceCheck::Proposed(12.4, c), QStringLiteral("12.4"));
    EXPECT_EQ(TTerminalChoiceCheck::Proposed(12345678, c), QStringLiteral("12345678"));

    TfrPOSSelection iris({{3, QStringLiteral("Ταμείο")}}, TTerminalRequest{12.4, true, QStringLiteral("Επιλογή POS"), 1});
    EXPECT_TRUE(iris.tipEdit()->isReadOnly());
    EXPECT_TRUE(iris.instalmentsEdit()->isReadOnly());
    EXPECT_TRUE(iris.amountEdit()->isReadOnly());
    EXPECT_EQ(iris.payButton()->text(), QStringLiteral("Επιλογή POS"));
    EXPECT_EQ(iris.windowTitle(), TfrPOSSelection::Caption);
    EXPECT_EQ(iris.terminalBox()->currentIndex(), -1); // nothing chosen for the user
    RecordingUserPrompt prompt;
    iris.btnDoPayClick();
    EXPECT_EQ(prompt.texts(), QStringList{TTerminalChoiceCheck::NoTerminal});
    EXPECT_EQ(iris.result(), QDialog::Rejected);
    TfrPrintInvWithPOSPmnt choice;
    EXPECT_EQ(choice.printTo(), 0);
}

} // namespace

QV_INSTANTIATE_ENGINES(EditorCardPayment);

} // namespace qv::test
