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

} // namespace

} // namespace qv::test
