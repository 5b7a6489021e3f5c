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
#include "shell/core/GreekFigures.h"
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
    const auto local = [](double v) { return GreekFigure(v); };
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

} // namespace

} // namespace qv::test
