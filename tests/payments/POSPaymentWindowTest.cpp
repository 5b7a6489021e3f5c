#include "payments/ui/TfrNewPOSPayment.h"

#include "mail/ui/TfrSendEmail.h"
#include "masterdata/CustomerLedger.h"
#include "purchases/PostingLists.h"
#include "purchases/ui/PostingWindows.h"
#include "payments/print/POSReceiptPrint.h"
#include "payments/PosReceiptDocument.h"
#include "payments/PosReceiptSender.h"
#include "printing/WorkstationPrinter.h"
#include "shell/core/DataChangedBus.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/masterdata/StreetsAsTyped.h"
#include "tests/payments/CardPaymentFixture.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/support/ErrorOf.h"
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

constexpr qint64 kSettledMark = 400001000000777LL;

// The card payment window as the payments list opens it, driven as a user:
// series, customer and amount typed, "Καταχώρηση" pressed, the terminal
// picked in the terminal dialog; the provider signs and registers the
// receipt on the fake provider, the fake terminal service pays.
class POSPaymentWindow : public CardPaymentDbTest {
protected:
    void TearDown() override
    {
        window.reset();
        CardPaymentDbTest::TearDown();
    }

    TfrNewPOSPayment& open(int id = -1)
    {
        window.reset();
        TPOSPaymentWindowContext context{db(), *main, picker, {}, [this](QWidget*, const QString& proposed) {
                                             proposedPdf = proposed;
                                             return pdfPath;
                                         }};
        window = std::make_unique<TfrNewPOSPayment>(std::move(context), id);
        window->show();
        QApplication::processEvents();
        return *window;
    }
    void pick(QComboBox* box, int key)
    {
        const int index = box->findData(key);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
        QApplication::processEvents();
    }
    // A new payment of the series for the customer, its amount typed.
    void enter(int seriesId, const QString& amount)
    {
        TfrNewPOSPayment& w = open();
        pick(w.seriesBox(), seriesId);
        pick(w.customerBox(), customer);
        w.amountEdit()->setFocus();
        TypeText(w.amountEdit(), amount);
        QApplication::processEvents();
    }
    DbRow payment(int id) { return FirstRow(db().exec(QStringLiteral("SELECT * FROM POSPAYMENTS WHERE POSPmntID = ?"), {id})); }

    int answerDialog(QDialog& dialog) override
    {
        if (qobject_cast<TfrSendEmail*>(&dialog)) {
            mailedPdf = static_cast<TfrSendEmail&>(dialog).pdfFile();
            return QDialog::Rejected;
        }
        return CardPaymentDbTest::answerDialog(dialog);
    }

    // An invoice of the customer on credit, transmitted: what a collection settles.
    void transmittedInvoiceOnCredit()
    {
        db().exec(QStringLiteral("INSERT INTO PAYMENT (PaymentID, Name, MyData_paymentMethodType, isAutoPayment) "
                                 "VALUES (7005, 'Επί πιστώσει', 5, 0)"));
        startNew(kInvoice, customer, QStringLiteral("090000045"));
        addLine(QStringLiteral("000004"), 10);
        save();
        ASSERT_TRUE(dm->printInvoice());
        db().exec(QStringLiteral("UPDATE INVOICES SET PaymentID = 7005, MyData_invoiceMark = ?, MyData_invoiceUid = 'UID-1', "
                                 "MyData_authenticationCode = 'AUTH-1' WHERE InvID = ?"),
                  {QString::number(kSettledMark), dm->doc().header().InvID});
    }

    // A collection of the customer by each writer of the collections' rows: a
    // paid card prepayment of 50, a cash invoice (its payment row is a
    // collection of the document) and a hand entry of 7. Answers the card
    // payment (0 when it was not registered).
    int collectionsOfEveryWriter()
    {
        enter(kPrepayments, QStringLiteral("50"));
        window->postAction()->trigger();
        QApplication::processEvents();
        const int card = window->run().Payment().POSPmntID;
        EXPECT_FALSE(payment(card).isNull("MyData_invoiceMark")) << prompt.texts().join(QLatin1Char('|')).toStdString();
        window.reset();
        startNew(kInvoice, customer, QStringLiteral("090000045"));
        dm->doc().headerForEdit().PaymentID = 1000;
        addLine(QStringLiteral("000004"), 1);
        save();
        EXPECT_TRUE(dm->printInvoice());
        purchases::TNewCreditDM hand(db(), purchases::AccountKind::Customer);
        hand.open(-1);
        hand.setCustomer(customer);
        hand.Amount = 7;
        hand.post();
        return payment(card).isNull("MyData_invoiceMark") ? 0 : card;
    }

    CorrelatedPicker picker;
    QString pdfPath;
    QString proposedPdf;
    QString mailedPdf;
    std::unique_ptr<TfrNewPOSPayment> window;
};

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

// The receipt's "Εκτύπωση" goes to the workstation's printer as the window
// reads it when it opens: the one set; one this computer lacks after the
// question, through the system's print dialog; none set, the system's default.
TEST_P(POSPaymentWindow, TheReceiptGoesToTheWorkstationsPrinter)
{
    enter(kPrepayments, QStringLiteral("50"));
    window->postAction()->trigger();
    QApplication::processEvents();
    const int id = window->run().Payment().POSPmntID;
    ASSERT_FALSE(payment(id).isNull("MyData_invoiceMark"));
    // "Εκτύπωση", a question answered Yes.
    const auto printReceipt = [&] {
        prompt.clear();
        prompt.answer(PromptButton::Yes);
        output.entries.clear();
        window->findChild<QAction*>(QStringLiteral("aPrintPOSPayment"))->trigger();
        QApplication::processEvents();
    };

    printReceipt();
    EXPECT_EQ(prompt.texts(), QStringList());
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_EQ(output.entries[0].job.printer, QStringLiteral("Laser")); // the fixture's workstation
    EXPECT_EQ(output.entries[0].job.documentName, QStringLiteral("apodeixi_1_10-05-2024"));
    EXPECT_EQ(output.text(0, QStringLiteral("ReceiptAmount")), QStringLiteral("50,00"));

    setParams(QStringLiteral("PrinterNoSig = 'Αποθήκη'"));
    output.missingPrinters << QStringLiteral("Αποθήκη");
    open(id);
    printReceipt();
    EXPECT_EQ(prompt.texts(), QStringList{TWorkstationPrinter::PrinterMissing.arg(QStringLiteral("Αποθήκη"))});
    EXPECT_EQ(output.printerDialogs, 1);
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].chosenPrinter);

    setParams(QStringLiteral("PrinterNoSig = NULL"));
    open(id);
    printReceipt();
    EXPECT_EQ(prompt.texts(), QStringList());
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_EQ(output.entries[0].job.printer, output.systemDefault);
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
        return std::optional<QList<qint64>>(QList<qint64>{kSettledMark});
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
        EXPECT_EQ(r.correlatedGrid()->item(0, 4)->text(), QString::number(kSettledMark));
        EXPECT_EQ(r.correlatedSum()->text(), QStringLiteral("Συν. ") + QLocale().toString(124.0, 'f', 2) + QStringLiteral(" €"));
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
        return std::optional<QList<qint64>>(QList<qint64>{kSettledMark});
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

// A receipt printed again after a later payment shows the balances of its
// own place in the ledger, as its first print did; the customer's and the
// company's 150-character names and activities stay inside their boxes.
TEST_P(POSPaymentWindow, AReceiptKeepsItsOwnBalancesAndItsLongNamesInsideTheirBoxes)
{
    db().exec(QStringLiteral("UPDATE COMPANY SET NAME = ?, ACTIVITY = ?"), {kLongCompanyName, kLongCompanyActivity});
    SaveCustomer(db(), customer, [](TCustomer& c) {
        c.CustName = kLongCustomerName;
        c.JobType = kLongCustomerActivity;
    });
    const auto pay = [&](const QString& amount) {
        enter(kPrepayments, amount);
        window->postAction()->trigger();
        QApplication::processEvents();
        return window->run().Payment().POSPmntID;
    };
    const int first = pay(QStringLiteral("50"));
    const int second = pay(QStringLiteral("30"));
    const struct {
        int id;
        const char* prev;
        const char* next;
    } cases[] = {{second, "-50,00", "-80,00"}, {first, "0,00", "-50,00"}};
    for (const auto& c : cases) {
        TfrNewPOSPayment& w = open(c.id);
        output.entries.clear();
        w.aPrintPOSPayment();
        ASSERT_EQ(output.entries.size(), 1u);
        const PreparedReport& printed = output.entries[0].report;
        pdfPath = home.path() + QStringLiteral("/receipt.pdf");
        w.aPOSPaymentToPdf();
        const std::vector<PdfWord> words = PdfWords(pdfPath);
        EXPECT_EQ(PdfTextIn(words, 0, printed.itemsNamed(QStringLiteral("PrevBalance")).at(0)->rect),
                  QString::fromUtf8(c.prev));
        EXPECT_EQ(PdfTextIn(words, 0, printed.itemsNamed(QStringLiteral("NewBalance")).at(0)->rect),
                  QString::fromUtf8(c.next));
        EXPECT_EQ(TextsOutsideTheirBoxes(printed, pdfPath,
                                         {{QStringLiteral("ReceiptParty"), kLongCustomerName, {}},
                                          {QStringLiteral("ReceiptPartyJob"), kLongCustomerActivity, {}},
                                          {QStringLiteral("CompanyName"), kLongCompanyName, {}},
                                          {QStringLiteral("CompanyActivity"), kLongCompanyActivity, {}}}),
                  QStringList{});
        EXPECT_EQ(OverlappingTexts(printed), QStringList{});
    }
}

// The customer's street prints with its number after it, kept apart in its
// card, on the receipt of a card payment; the company's street too. Each
// prints its number once, also when the street was typed with it.
TEST_P(POSPaymentWindow, TheCustomersStreetPrintsWithItsNumberOnTheReceipt)
{
    for (const StreetsAsTyped& streets : kStreetsAsTyped) {
        SCOPED_TRACE(streets.customer);
        TypeStreets(db(), customer, streets);
        enter(kPrepayments, QStringLiteral("20"));
        window->postAction()->trigger();
        QApplication::processEvents();
        TfrNewPOSPayment& w = open(window->run().Payment().POSPmntID);
        output.entries.clear();
        w.aPrintPOSPayment();
        ASSERT_EQ(output.entries.size(), 1u);
        pdfPath = home.path() + QStringLiteral("/receipt.pdf");
        w.aPOSPaymentToPdf();
        const std::vector<PdfWord> words = PdfWords(pdfPath);
        EXPECT_EQ(PdfTextsHolding(output.entries[0].report, words, QStringLiteral("Λαγκαδά")), QStringList{kPrintedStreet});
        EXPECT_EQ(PdfTextsHolding(output.entries[0].report, words, QStringLiteral("Εγνατίας")), QStringList{kPrintedSeat});
    }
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

// A day's movements stand in the order they were entered, whatever time of
// the day each carries: an invoice on credit issued at 10:20, a card
// prepayment at 11:00 and a collection entered by hand at 12:00 (a hand entry
// is dated at the start of its day). The collection window's new balance
// follows the amount as it is typed. The invoice and both receipts, printed
// again after all three, show the balances of their first print, and the
// customer's ledger runs in the same order.
TEST_P(POSPaymentWindow, ADaysMovementsStandInTheOrderTheyWereEntered)
{
    setParams(QStringLiteral("PrintCustBalance = 1"));
    const auto lastBalances = [&](const QString& prev, const QString& next) {
        return output.text(output.entries.size() - 1, prev) + QLatin1Char('|') + output.text(output.entries.size() - 1, next);
    };
    const auto local = [](double v) { return QLocale().toString(v, 'f', 2); };
    const QString invoicePrinted = QStringLiteral("Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 124,00");
    const QString cardPrinted = QStringLiteral("124,00|74,00");
    const QString collectionPrinted = QStringLiteral("74,00|50,00");

    // 10:20, the invoice on credit: 10 × 10.00 at 24 %.
    startNew(kInvoice, customer, QStringLiteral("090000045"));
    dm->doc().headerForEdit().PaymentID = 2000;
    addLine(QStringLiteral("000004"), 10);
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int invId = dm->doc().header().InvID;
    printDoc(invId);
    EXPECT_EQ(lastBalances(QStringLiteral("GetBalancePrevBalance"), QStringLiteral("GetBalanceTotBalance")), invoicePrinted);

    // 11:00, a card prepayment of 50.
    clock.set(QDateTime(QDate(2024, 5, 10), QTime(11, 0)));
    enter(kPrepayments, QStringLiteral("50"));
    window->postAction()->trigger();
    QApplication::processEvents();
    const int card = window->run().Payment().POSPmntID;
    ASSERT_FALSE(payment(card).isNull("MyData_invoiceMark")) << prompt.texts().join(QLatin1Char('|')).toStdString();
    window->aPrintPOSPayment();
    EXPECT_EQ(lastBalances(QStringLiteral("PrevBalance"), QStringLiteral("NewBalance")), cardPrinted);
    window->close();

    // 12:00, a collection of 24 in the entry window, printed at its save.
    clock.set(QDateTime(QDate(2024, 5, 10), QTime(12, 0)));
    const purchases::TReceiptSettings receipt{QStringLiteral("CustmPayment"), QString()};
    auto credit = std::make_unique<purchases::TfrNewCredit>(db(), purchases::AccountKind::Customer, -1, receipt);
    credit->show();
    credit->customerBox()->setCurrentIndex(credit->customerBox()->findData(customer));
    EXPECT_EQ(credit->prevBalanceLabel()->text(), local(74));
    credit->amountEdit()->setFocus();
    TypeText(credit->amountEdit(), QStringLiteral("2"));
    EXPECT_EQ(credit->newBalanceLabel()->text(), local(72)) << "the new balance follows the typing";
    TypeText(credit->amountEdit(), QStringLiteral("4"));
    EXPECT_EQ(credit->newBalanceLabel()->text(), local(50));
    prompt.answer(PromptButton::Yes); // "Να γίνει εκτύπωση;"
    ASSERT_TRUE(credit->aPostRecord());
    EXPECT_EQ(credit->prevBalanceLabel()->text() + QLatin1Char('|') + credit->newBalanceLabel()->text(),
              local(74) + QLatin1Char('|') + local(50));
    EXPECT_EQ(lastBalances(QStringLiteral("PrevBalance"), QStringLiteral("NewBalance")), collectionPrinted);
    const int collection = value(QStringLiteral("SELECT TakingsId FROM TAKINGS WHERE CustID = ? AND IsInvoice IS NULL"),
                                 {customer})
                               .toInt();
    credit.reset();

    // Printed again, later.
    clock.set(QDateTime(QDate(2024, 5, 13), QTime(9, 0)));
    printDoc(invId, true);
    EXPECT_EQ(lastBalances(QStringLiteral("GetBalancePrevBalance"), QStringLiteral("GetBalanceTotBalance")), invoicePrinted);
    open(card).aPrintPOSPayment();
    EXPECT_EQ(lastBalances(QStringLiteral("PrevBalance"), QStringLiteral("NewBalance")), cardPrinted);
    window.reset();
    purchases::TfrNewCredit again(db(), purchases::AccountKind::Customer, collection, receipt);
    EXPECT_EQ(again.prevBalanceLabel()->text() + QLatin1Char('|') + again.newBalanceLabel()->text(),
              local(74) + QLatin1Char('|') + local(50));
    again.aPrintTaking();
    EXPECT_EQ(lastBalances(QStringLiteral("PrevBalance"), QStringLiteral("NewBalance")), collectionPrinted);

    // The customer's ledger: carried forward, then the day's three in turn.
    const TCustLedger ledger = ReadCustomerLedger(db(), customer, 0, QDate(2024, 5, 10), QDate(2024, 5, 10));
    QList<double> running;
    for (const TCustLedgerRow& row : ledger.rows)
        running << row.LnTotBalance;
    EXPECT_EQ(running, (QList<double>{0, 124, 74, 50}));
}

// "Διαγραφή" in the collections list deletes a hand entry only: a card
// payment's row says where it is undone, a document's says it belongs to
// the document; both stay.
TEST_P(POSPaymentWindow, TheCollectionsListRefusesToDeleteACardPaymentsRow)
{
    const int card = collectionsOfEveryWriter();
    ASSERT_GT(card, 0);

    purchases::TfrCreditList collections(db(), purchases::AccountKind::Customer,
                                         {QStringLiteral("CustmPayment"), QString()});
    collections.show();
    const auto rowOf = [&](const QString& condition) -> int {
        const int id = value(QStringLiteral("SELECT TakingsId FROM TAKINGS WHERE CustID = ? AND TkngsCredit <> 0 AND ")
                                 + condition,
                             {customer})
                           .toInt();
        for (int r = 0; r < collections.list().rowCount(); ++r)
            if (collections.list().value(r, QStringLiteral("TakingsId")).toInt() == id)
                return r;
        return -1;
    };
    const struct {
        const char* row;
        QString condition;
        QString told; // empty: deleted
    } cases[] = {
        {"card payment", QStringLiteral("POSPmntID IS NOT NULL"), purchases::FromCardPaymentNoDelete},
        {"document", QStringLiteral("IsInvoice = 1"), purchases::FromDocumentNoDelete},
        {"hand entry", QStringLiteral("IsInvoice IS NULL"), QString()},
    };
    ASSERT_EQ(collections.list().rowCount(), 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const int rows = collections.list().rowCount();
        const int row = rowOf(c.condition);
        ASSERT_GE(row, 0);
        collections.selectRow(row);
        prompt.clear();
        prompt.answer(PromptButton::Yes); // "Διαγραφή εγγραφής ;"
        collections.deleteAction()->trigger();
        QApplication::processEvents();
        const QStringList told = prompt.texts().mid(1);
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList() : QStringList{c.told});
        EXPECT_EQ(collections.list().rowCount(), c.told.isEmpty() ? rows - 1 : rows);
    }
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = ?"), {card}), 1);
}

// Opened from the collections list ("Επεξεργασία"), a card payment's row and
// a document's own row show read-only: the window says where each comes from
// (the card receipt prints from "Εισπράξεις μέσω POS"), offers neither
// "Καταχώρηση" nor a print, and closes without a question, so the row keeps
// its number, remark and date and the collections' counter its numbers. The
// module refuses their save and print with the same words; a hand entry beside
// them stays editable and prints.
TEST_P(POSPaymentWindow, ACardPaymentsRowAndADocumentsRowOpenReadOnlyFromTheCollections)
{
    ASSERT_GT(collectionsOfEveryWriter(), 0);
    QList<QPointer<QDialog>> editors;
    TMasterListWindow::setModalRunner([&](QDialog* d) { editors << d; });
    purchases::TfrCreditList collections(db(), purchases::AccountKind::Customer,
                                         {QStringLiteral("CustmPayment"), QString()});
    collections.show();
    const auto counter = [&] {
        return value(QStringLiteral("SELECT SEQVAL FROM SQNS WHERE SEQID = ?"), {purchases::TNewCreditDM::NumberCounter})
            .toInt();
    };
    // The row as stored: number, remark, notes, date and amount.
    const auto stored = [&](int id) {
        const QSqlRecord r = FirstRow(db().exec(QStringLiteral("SELECT TakingsNum, Remarks, Comments, TakingsDate, "
                                                               "TkngsCredit FROM TAKINGS WHERE TakingsId = ?"),
                                                {id}))
                                 .record();
        QVariantList values;
        for (int i = 0; i < r.count(); ++i)
            values << r.value(i);
        return values;
    };
    const struct {
        const char* row;
        QString condition;
        QString notice;    // empty: an editable hand entry
        QString notSaved;  // what the module says of a save
        QString notPrinted; // and of a print
    } cases[] = {
        {"card payment", QStringLiteral("POSPmntID IS NOT NULL"), purchases::TfrNewCredit::CardPaymentsRow,
         purchases::TNewCreditDM::CardPaymentNotSaved, purchases::TNewCreditDM::FromCardPayment},
        {"document", QStringLiteral("IsInvoice = 1"), purchases::TfrNewCredit::DocumentsRow,
         purchases::TNewCreditDM::DocumentNotSaved, purchases::TNewCreditDM::FromDocument},
        {"hand entry", QStringLiteral("IsInvoice IS NULL"), QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const int id = value(QStringLiteral("SELECT TakingsId FROM TAKINGS WHERE CustID = ? AND TkngsCredit <> 0 AND ")
                                 + c.condition,
                             {customer})
                           .toInt();
        int row = -1;
        for (int r = 0; r < collections.list().rowCount(); ++r)
            if (collections.list().value(r, QStringLiteral("TakingsId")).toInt() == id)
                row = r;
        ASSERT_GE(row, 0);
        const QVariantList before = stored(id);
        const int numbers = counter();
        collections.selectRow(row);
        collections.editAction()->trigger();
        ASSERT_EQ(editors.size(), 1);
        auto* w = qobject_cast<purchases::TfrNewCredit*>(editors.takeFirst().data());
        ASSERT_NE(w, nullptr);
        std::unique_ptr<purchases::TfrNewCredit> owned(w);
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
        const bool readOnly = !c.notice.isEmpty();
        EXPECT_EQ(w->readOnlyNotice()->isVisible(), readOnly);
        EXPECT_EQ(w->readOnlyNotice()->text(), readOnly ? c.notice : QString());
        for (QAction* a : {w->postAction(), w->printAction(), w->pdfAction(), w->emailAction()})
            EXPECT_EQ(a->isEnabled(), !readOnly) << a->text().toStdString();
        EXPECT_EQ(w->reasonEdit()->isReadOnly(), readOnly);
        EXPECT_EQ(w->notesEdit()->isReadOnly(), readOnly);
        if (c.notice == purchases::TfrNewCredit::CardPaymentsRow)
            SaveScreenshot(w, QStringLiteral("postings-entry-card-payment"));

        // The user tries what the window shows: Ctrl+S, the print, typing.
        output.entries.clear();
        prompt.clear();
        prompt.answer(PromptButton::No); // "Να γίνει εκτύπωση;" of a hand entry's save
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        w->printAction()->trigger();
        QTest::keyClicks(w->reasonEdit(), QStringLiteral("x"));
        QApplication::processEvents();
        if (readOnly) {
            EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(output.entries.empty());
            EXPECT_TRUE(w->isVisible());
            w->close();
            QApplication::processEvents();
            EXPECT_FALSE(w->isVisible());
            EXPECT_TRUE(prompt.texts().isEmpty()) << "closing asks nothing";
            EXPECT_EQ(stored(id), before);
            EXPECT_EQ(counter(), numbers);

            // The module refuses the same, as the row stands in the database.
            purchases::TNewCreditDM entry(db(), purchases::AccountKind::Customer);
            entry.open(id);
            EXPECT_TRUE(entry.readOnly());
            entry.row().Remarks = QStringLiteral("άλλη");
            EXPECT_EQ(errorOf([&] { entry.post(); }), c.notSaved);
            EXPECT_EQ(errorOf([&] { entry.checkPrintable(); }), c.notPrinted);
            EXPECT_EQ(stored(id), before);
            EXPECT_EQ(counter(), numbers);
        } else {
            EXPECT_EQ(prompt.texts(), QStringList{purchases::TNewCreditDM::AskPrint});
            EXPECT_FALSE(w->isVisible()) << "saved and closed";
            EXPECT_EQ(stored(id).value(0), before.value(0)) << "it keeps its number";
        }
    }
    TMasterListWindow::setModalRunner(nullptr);
}

// The receipt's refusals: an unsaved payment, and a saved one that was never paid.
TEST_P(POSPaymentWindow, OnlyAPaidPaymentHasAReceipt)
{
    enter(kPrepayments, QStringLiteral("10"));
    window->aPrintPOSPayment();
    EXPECT_EQ(prompt.texts().last(), TPOSReceiptPrint::NotSaved);
    const int id = db().scalar(QStringLiteral("INSERT INTO POSPAYMENTS (POSSeriesID, POSPmntDate, CustID, POSPmntAmount) "
                                              "VALUES (3, ?, ?, 10) RETURNING POSPmntID"),
                               {clock.now(), customer})
                       .toInt();
    TfrNewPOSPayment& w = open(id);
    EXPECT_EQ(w.windowTitle(), TfrNewPOSPayment::Caption);
    EXPECT_TRUE(w.postAction()->isEnabled()); // posted, never paid: "Καταχώρηση" pays it
    w.aPrintPOSPayment();
    EXPECT_EQ(prompt.texts().last(), ReceiptText::NoPosData);
    EXPECT_TRUE(output.entries.empty());
}

// Without an active provider the window does not open.
TEST_P(POSPaymentWindow, NoWindowWithoutAnActiveProvider)
{
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderIsActive = 0"));
    main->ForgetMyDataRec();
    TPOSPaymentWindowContext context{db(), *main, {}, {}, {}};
    try {
        TfrNewPOSPayment w(std::move(context), -1);
        ADD_FAILURE() << "the window opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), TPOSPaymentRun::NoProvider);
    }
}

} // namespace

QV_INSTANTIATE_ENGINES(POSPaymentWindow);

} // namespace qv::test
