#include "tests/payments/POSPaymentWindowFixture.h"

#include "payments/ui/TfrNewPOSPayment.h"

#include "mail/ui/TfrSendEmail.h"
#include "masterdata/CustomerLedger.h"
#include "purchases/PostingLists.h"
#include "purchases/ui/PostingWindows.h"
#include "payments/print/POSReceiptPrint.h"
#include "payments/PosReceiptDocument.h"
#include "payments/PosReceiptSender.h"
#include "printing/WorkstationPrinter.h"
#include "shell/core/AmountBounds.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/GreekFigures.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/masterdata/StreetsAsTyped.h"
#include "tests/payments/CardPaymentFixture.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/LongNames.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTableWidget>

namespace qv::test {
namespace {

// A prepayment of 50: the terminal dialog proposes the amount without
// letting it change, the provider signs 50, the terminal pays, the receipt
// is numbered, registered and booked, and the window locks; its receipt is
// printed, written as PDF and e-mailed; closing tells the payments list.
TEST_P(POSPaymentWindow, APrepaymentIsSignedPaidRegisteredAndPrinted)
{
    enter(kPrepayments, QStringLiteral("50"));
    TfrNewPOSPayment& w = *window;
    EXPECT_EQ(w.windowTitle(), TfrNewPOSPayment::NewCaption);
    EXPECT_FALSE(w.pickButton()->isVisible()); // a prepayment settles nothing
    EXPECT_TRUE(w.postAction()->isEnabled());
    EXPECT_EQ(w.transactionTypeBox()->currentText(), QStringLiteral("0 - Sale"));

    w.postAction()->trigger();
    QApplication::processEvents();

    EXPECT_EQ(dialogs, QStringList{QStringLiteral("qv::TfrPOSSelection")});
    EXPECT_EQ(proposed, QStringLiteral("50"));
    ASSERT_EQ(provider.signings().size(), 1);
    const nlohmann::json signing = provider.signings()[0].json();
    EXPECT_EQ(signing.at("paymentAmount").get<double>(), 50.0);
    EXPECT_EQ(signing.at("invoiceType"), "8.4");
    EXPECT_EQ(viva.starts().size(), 1);
    EXPECT_EQ(prompt.texts().last(), TPOSReceiptSender::Delivered);

    const int id = w.run().Payment().POSPmntID;
    const DbRow p = payment(id);
    EXPECT_EQ(p.integer("POSPmntNum"), 1);
    EXPECT_TRUE(p.flag("IsSimInvoice"));
    EXPECT_EQ(p.text("ExternalSystemId"), QString::fromStdString(signing.at("externalSystemId").get<std::string>()));
    EXPECT_EQ(p.text("POSTempUid"), QStringLiteral("TMP-1"));
    EXPECT_FALSE(p.isNull("MyData_invoiceMark"));
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = ?"), {id}), 1);
    EXPECT_EQ(count(QStringLiteral("PosTrans"), QStringLiteral("POSTempUID = 'TMP-1'")) > 0, true);
    EXPECT_EQ(providerCalls(QStringLiteral("/createSimSign")), 1);
    EXPECT_EQ(providerCalls(QStringLiteral("/sendSimInvoice")), 1);

    // Locked, numbered, nothing to post and nothing to resend.
    EXPECT_EQ(w.numberEdit()->text(), QStringLiteral("1"));
    EXPECT_FALSE(w.amountEdit()->isEnabled());
    EXPECT_FALSE(w.terminalButton()->isEnabled());
    EXPECT_FALSE(w.resendButton()->isVisible());
    EXPECT_FALSE(w.postAction()->isEnabled());
    EXPECT_EQ(w.newBalanceLabel()->text(), QLocale().toString(-50.0, 'f', QLocale::FloatingPointShortest));
    SaveScreenshot(&w, QStringLiteral("pos-payment-window"));
    prompt.clear();
    w.aSearchCustm();
    EXPECT_EQ(prompt.texts(), QStringList{TPOSPaymentRun::RecordLocked});

    // The receipt: printed, written as PDF, e-mailed from Pdf/apodeixeis.
    w.aPrintPOSPayment();
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_EQ(output.text(0, QStringLiteral("ReceiptNumber")), QStringLiteral("ΠΡΟ-1"));
    EXPECT_TRUE(output.text(0, QStringLiteral("Mark")).endsWith(p.text("MyData_invoiceMark")));
    EXPECT_EQ(output.text(0, QStringLiteral("ReceiptAmount")), QStringLiteral("50,00"));
    pdfPath = home.path() + QStringLiteral("/receipt.pdf");
    w.aPOSPaymentToPdf();
    EXPECT_EQ(proposedPdf, QStringLiteral("apodeixi_1_10-05-2024.pdf"));
    EXPECT_TRUE(QFileInfo::exists(pdfPath));
    // A name typed without the ending gets it.
    pdfPath = home.path() + QStringLiteral("/typed receipt");
    w.aPOSPaymentToPdf();
    EXPECT_TRUE(QFileInfo::exists(pdfPath + QStringLiteral(".pdf")));
    EXPECT_FALSE(QFileInfo::exists(pdfPath));
    w.aPOSPaymentToEmail();
    EXPECT_EQ(mailedPdf, home.path() + QStringLiteral("/Pdf/apodeixeis/apodeixi_1_10-05-2024.pdf"));
    EXPECT_TRUE(QFileInfo::exists(mailedPdf));

    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    w.close();
    EXPECT_TRUE(told.contains(QVariantList{Msg::WM_REFRESH_POSPAYMENTS}));
    EXPECT_EQ(count(QStringLiteral("POSPAYMENTS")), 1); // a paid payment stays
}

// The terminal declines after the provider signed: the signature is
// cancelled, the user sees the terminal's text, the payment stays posted and
// unpaid, the next "Καταχώρηση" goes to the same terminal without asking, and
// closing the window removes the unpaid payment.
TEST_P(POSPaymentWindow, ADeclinedPaymentIsCancelledAndTheUnpaidRowGoesWithTheWindow)
{
    viva.next({FakeViva::Start::Accept, 1, FakeViva::Outcome::Decline, QStringLiteral("Insufficient funds")});
    viva.next({FakeViva::Start::Accept, 1, FakeViva::Outcome::Decline, QStringLiteral("Insufficient funds")});
    enter(kPrepayments, QStringLiteral("20,5"));
    TfrNewPOSPayment& w = *window;
    w.postAction()->trigger();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Insufficient funds"));
    ASSERT_EQ(provider.signatureCancellations().size(), 1);
    const int id = w.run().Payment().POSPmntID;
    ASSERT_GT(id, 0);
    const DbRow p = payment(id);
    EXPECT_TRUE(p.isNull("POSPmntNum"));
    EXPECT_TRUE(p.isNull("ExternalSystemId"));
    EXPECT_DOUBLE_EQ(p.number("POSPmntAmount"), 20.5);
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = ?"), {id}), 0);

    // Posted and unchanged: nothing to post until the user changes something.
    EXPECT_FALSE(w.postAction()->isEnabled());
    w.remarksEdit()->setFocus();
    TypeText(w.remarksEdit(), QStringLiteral("δεύτερη προσπάθεια"));
    ASSERT_TRUE(w.postAction()->isEnabled());
    dialogs.clear();
    w.postAction()->trigger();
    EXPECT_TRUE(dialogs.isEmpty()); // the terminal stays chosen
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Insufficient funds")) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(provider.signatureCancellations().size(), 2);

    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    w.close();
    EXPECT_EQ(count(QStringLiteral("POSPAYMENTS"), QStringLiteral("POSPmntID = ?"), {id}), 0);
    EXPECT_EQ(told.count(QVariantList{Msg::WM_REFRESH_POSPAYMENTS}), 1);
}

// The amount takes digits and the decimal separator only; keys that type
// nothing (Ctrl+A, Esc) pass the check, so Esc closes the window.
TEST_P(POSPaymentWindow, TheAmountsCheckTakesTypedCharactersOnlyAndEscCloses)
{
    enter(kPrepayments, QStringLiteral("12"));
    TfrNewPOSPayment& w = *window;
    QApplication::setActiveWindow(&w);
    prompt.clear();
    QTest::keyClick(w.amountEdit(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.amountEdit()->selectedText(), QStringLiteral("12"));
    EXPECT_EQ(prompt.texts(), QStringList());
    QTest::keyClick(w.amountEdit(), Qt::Key_End);
    TypeText(w.amountEdit(), QStringLiteral("x"));
    QTest::keyClick(w.amountEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(prompt.texts(), (QStringList{TfrNewPOSPayment::OnlyNumbers, TfrNewPOSPayment::OnlyNumbers}));
    EXPECT_EQ(w.amountEdit()->text(), QStringLiteral("12"));
    prompt.clear();
    QTest::keyClick(w.amountEdit(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList());
    EXPECT_FALSE(w.isVisible()) << "Esc closes";
}

// The card payment's amount goes into a receipt as a document's does: typed
// past what the program holds to the cent it is refused at the digit that
// takes it there, and the payment keeps the amount it had.
TEST_P(POSPaymentWindow, AnAmountPastWhatTheProgramHoldsIsRefusedAsItIsTyped)
{
    enter(kPrepayments, QStringLiteral("99999999"));
    TfrNewPOSPayment& w = *window;
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.run().Payment().POSPmntAmount, 99999999.0);
    TypeText(w.amountEdit(), QStringLiteral("9"));
    QApplication::processEvents();
    EXPECT_EQ(w.run().Payment().POSPmntAmount, 999999999.0);
    TypeText(w.amountEdit(), QStringLiteral("9"));
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{TAmountBounds::AmountBeyond});
    EXPECT_EQ(w.run().Payment().POSPmntAmount, 999999999.0);
}

// A collection settles documents: without a pick it is refused before it is
// posted; the picker's choice fills the grid and its sum. A refund with a
// Viva terminal is refused before anything goes to the provider, and an IRIS
// refund for any terminal.
TEST_P(POSPaymentWindow, CollectionsNeedTheirDocumentsAndVivaRefundsAreRefused)
{
    transmittedInvoiceOnCredit();
    enter(kCollections, QStringLiteral("124"));
    TfrNewPOSPayment& w = *window;
    EXPECT_TRUE(w.pickButton()->isVisible());
    EXPECT_FALSE(w.pickButton()->isEnabled()); // no picker in this build
    w.postAction()->trigger();
    EXPECT_EQ(prompt.texts().last(), TPOSPaymentRun::NoCorrelated);
    EXPECT_EQ(count(QStringLiteral("POSPAYMENTS")), 0);

    TPOSCorrelatedPick asked;
    picker = [&](const TPOSCorrelatedPick& pick) {
        asked = pick;
        return std::optional<QList<qint64>>(QList<qint64>{settledMark});
    };
    // The refund series with the refund transaction type; then with a sale's, paid by IRIS.
    for (const auto& [transactionType, paymentType, refusal] :
         {std::tuple{1, 0, TCardTerminalStep::RefundsRefused}, std::tuple{0, 1, TCardTerminalStep::IrisRefunds}}) {
        db().exec(QStringLiteral("UPDATE POSSeries SET TransactionType = ? WHERE POSSeriesID = ?"),
                  {transactionType, kRefunds});
        enter(kRefunds, QStringLiteral("124"));
        TfrNewPOSPayment& r = *window;
        pick(r.paymentTypeBox(), paymentType);
        ASSERT_TRUE(r.pickButton()->isEnabled());
        r.aShowCorrelatedForm();
        EXPECT_EQ(asked.custId, customer);
        EXPECT_EQ(asked.invoiceType.value_or(0), 26);
        EXPECT_DOUBLE_EQ(asked.payAmount, 124);
        ASSERT_EQ(r.correlatedGrid()->rowCount(), 1);
        EXPECT_EQ(r.correlatedGrid()->item(0, 4)->text(), QString::number(settledMark));
        EXPECT_EQ(r.correlatedSum()->text(), QStringLiteral("Συν. ") + GreekFigure(124.0) + QStringLiteral(" €"));
        EXPECT_TRUE(r.postAction()->isEnabled());
        r.postAction()->trigger();
        EXPECT_EQ(prompt.texts().last(), refusal);
        prompt.answer(PromptButton::No);
        r.close();
    }
    EXPECT_TRUE(provider.signings().isEmpty());
    EXPECT_EQ(count(QStringLiteral("POSPAYMENTS")), 0);
    EXPECT_EQ(count(QStringLiteral("POSCorrelatedInvoices")), 0);
}

// A collection settling a document is paid and registered with that
// document's MARK. Numbered, its receipt stands at the provider with the
// documents it settles: the pick stays off, in this window and in one opened
// later, and the run refuses one, so the correlations stay as registered.
TEST_P(POSPaymentWindow, ANumberedCollectionKeepsTheDocumentsItWasRegisteredWith)
{
    transmittedInvoiceOnCredit();
    int picks = 0;
    picker = [&](const TPOSCorrelatedPick&) {
        ++picks;
        return std::optional<QList<qint64>>(QList<qint64>{settledMark});
    };
    enter(kCollections, QStringLiteral("124"));
    TfrNewPOSPayment& w = *window;
    ASSERT_TRUE(w.pickButton()->isEnabled());
    w.aShowCorrelatedForm();
    ASSERT_EQ(w.correlatedGrid()->rowCount(), 1);
    w.postAction()->trigger();
    const int id = w.run().Payment().POSPmntID;
    ASSERT_FALSE(payment(id).isNull("MyData_invoiceMark")) << prompt.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(provider.signings().size(), 1);

    const auto pickRefused = [&](TfrNewPOSPayment& shown) {
        EXPECT_EQ(shown.numberEdit()->text(), QStringLiteral("1"));
        EXPECT_TRUE(shown.pickButton()->isVisible());
        EXPECT_FALSE(shown.pickButton()->isEnabled());
        EXPECT_EQ(shown.pickButton()->toolTip(), TfrNewPOSPayment::NumberedReceiptPick);
        EXPECT_EQ(shown.correlatedGrid()->rowCount(), 1);
        try {
            shown.run().PickCorrelated(picker);
            ADD_FAILURE() << "a numbered receipt took a pick";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), TPOSPaymentRun::RecordLocked);
        }
    };
    pickRefused(w);
    pickRefused(open(id));
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(count(QStringLiteral("POSCorrelatedInvoices"), QStringLiteral("POSPmntID = ?"), {id}), 1);
}

// The provider's server fails on the receipt: the payment is paid and
// numbered but not registered nor booked, and the window offers the resend;
// a window opened on it later too. The resend registers and books it.
TEST_P(POSPaymentWindow, AReceiptTheProviderDidNotTakeIsSentAgain)
{
    provider.next(FakeProvider1::Answer::ServerError);
    enter(kPrepayments, QStringLiteral("30"));
    TfrNewPOSPayment& w = *window;
    w.postAction()->trigger();
    const int id = w.run().Payment().POSPmntID;
    DbRow p = payment(id);
    EXPECT_EQ(p.integer("POSPmntNum"), 1);
    EXPECT_TRUE(p.isNull("MyData_invoiceMark"));
    EXPECT_EQ(p.integer("TransmissionFailure"), 1);
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = ?"), {id}), 0);
    EXPECT_TRUE(w.resendButton()->isVisible());
    EXPECT_FALSE(w.terminalButton()->isEnabled());

    TfrNewPOSPayment& later = open(id);
    EXPECT_TRUE(later.resendButton()->isVisible());
    EXPECT_FALSE(later.postAction()->isEnabled());
    prompt.clear();
    later.btnReSendClick();
    EXPECT_EQ(prompt.texts(), QStringList{TPOSReceiptSender::Delivered});
    p = payment(id);
    EXPECT_FALSE(p.isNull("MyData_invoiceMark"));
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = ?"), {id}), 1);
    EXPECT_FALSE(later.resendButton()->isVisible());
    EXPECT_EQ(viva.starts().size(), 1); // the payment itself is not repeated
}

// The terminal is chosen while the amount reads 50 and the amount is typed
// again as 80; or a first try at 50 is declined and the amount typed again
// as 80 before the next "Καταχώρηση", which goes to the same terminal. Either
// way the provider signs 80, the terminal charges 80, and the receipt sent
// to the provider and the ledger carry 80.
TEST_P(POSPaymentWindow, TheCardIsChargedTheAmountTheReceiptAndTheLedgerCarry)
{
    const auto retype = [&](const QString& amount) {
        window->amountEdit()->setFocus();
        window->amountEdit()->selectAll();
        TypeText(window->amountEdit(), amount);
        QApplication::processEvents();
    };
    for (const bool declinedFirst : {false, true}) {
        SCOPED_TRACE(declinedFirst ? "declined first" : "terminal chosen first");
        const int signingsBefore = int(provider.signings().size());
        const int startsBefore = int(viva.starts().size());
        const int sendsBefore = int(provider.sends().size());
        enter(kPrepayments, QStringLiteral("50"));
        TfrNewPOSPayment& w = *window;
        if (declinedFirst) {
            viva.next({FakeViva::Start::Accept, 1, FakeViva::Outcome::Decline, QStringLiteral("Insufficient funds")});
            w.postAction()->trigger();
            QApplication::processEvents();
            ASSERT_EQ(prompt.texts().last(), QStringLiteral("Insufficient funds"));
        } else {
            w.terminalButton()->click();
            QApplication::processEvents();
        }
        ASSERT_EQ(proposed, QStringLiteral("50"));
        dialogs.clear();
        retype(QStringLiteral("80"));
        w.postAction()->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(dialogs.isEmpty()) << "the terminal stays chosen";
        EXPECT_EQ(prompt.texts().last(), TPOSReceiptSender::Delivered);

        const QList<FakeRequest> signings = provider.signings();
        ASSERT_EQ(signings.size(), signingsBefore + (declinedFirst ? 2 : 1));
        EXPECT_EQ(signings.last().json().at("paymentAmount").get<double>(), 80.0);
        const QList<FakeRequest> starts = viva.starts();
        ASSERT_EQ(starts.size(), startsBefore + (declinedFirst ? 2 : 1));
        EXPECT_EQ(starts.last().json().at("amount").get<int>(), 8000) << "cents charged at the terminal";
        ASSERT_EQ(provider.sends().size(), sendsBefore + 1);
        const nlohmann::json sent = provider.sends().last().json().at("invoice").at(0);
        EXPECT_EQ(sent.at("paymentMethods").at("paymentMethodDetails").at(0).at("amount").get<double>(), 80.0);
        EXPECT_EQ(sent.at("invoiceSummary").at("totalGrossValue").get<double>(), 80.0);
        const int id = w.run().Payment().POSPmntID;
        EXPECT_DOUBLE_EQ(payment(id).number("POSPmntAmount"), 80);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT TkngsCredit FROM TAKINGS WHERE POSPmntID = ?"), {id}).toDouble(), 80);
        w.close();
    }
}

// Without an active provider the window does not open. The provider is
// read as it stands when the window opens: once the server's workstation
// switches it on, this one opens the window without a restart.
TEST_P(POSPaymentWindow, NoWindowWithoutAProviderActiveWhenItOpens)
{
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderIsActive = 0"));
    try {
        TfrNewPOSPayment w(TPOSPaymentWindowContext{db(), *main, {}, {}, {}}, -1);
        ADD_FAILURE() << "the window opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), TPOSPaymentRun::NoProvider);
    }

    testDb().openAnother()->exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderIsActive = 1"));
    TfrNewPOSPayment w(TPOSPaymentWindowContext{db(), *main, {}, {}, {}}, -1);
    EXPECT_TRUE(w.run().IsNew());
}

} // namespace

// A customer's name of 80 characters, chosen in the window, reads from its
// start in the drop-down, and whole in its tip.
TEST_P(POSPaymentWindow, ALongNameReadsFromItsStartAndWholeInItsTip)
{
    SaveCustomer(db(), customer, [](TCustomer& c) { c.CustName = EightyCharacterName; });
    TfrNewPOSPayment& w = open();
    pick(w.customerBox(), customer);
    const QString shown = w.customerBox()->currentText();
    ASSERT_TRUE(shown.startsWith(EightyCharacterName));
    EXPECT_TRUE(ReadsFromItsStartAndWholeInItsTip({w.customerBox()}, shown));
}

QV_INSTANTIATE_ENGINES(POSPaymentWindow);

} // namespace qv::test
