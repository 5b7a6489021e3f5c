#pragma once

#include "payments/ui/TfrNewPOSPayment.h"
#include "mail/ui/TfrSendEmail.h"
#include "purchases/Postings.h"
#include "tests/payments/CardPaymentFixture.h"
#include "tests/providers/ProgramHandOff.h"
#include "transmission/DocumentTransmission.h"

#include <QApplication>
#include <QLineEdit>
#include <memory>

namespace qv::test {

// The card payment window as the payments list opens it, driven as a user:
// series, customer and amount typed, "Καταχώρηση" pressed, the terminal
// picked in the terminal dialog; the provider signs and registers the
// receipt on the fake provider, the fake terminal service pays.
// Its cases are in POSPaymentWindowTest.cpp (which instantiates it),
// POSPaymentReceiptTest.cpp and POSPaymentCollectionsTest.cpp.
class POSPaymentWindow : public CardPaymentDbTest {
protected:
    // The MARK myData gave the invoice a collection settles (transmittedInvoiceOnCredit).
    qint64 settledMark = 0;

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
        dm->doc().headerForEdit().PaymentID = 7005;
        addLine(QStringLiteral("000004"), 10);
        save();
        ASSERT_TRUE(dm->printInvoice());
        // Sent as the editor sends it after the issue: to provider 1, whose answer gives the MARK.
        const std::unique_ptr<ProviderHandOff> handOff = ProgramHandOff(db());
        TDocumentTransmission(db(), *main, handOff.get()).SubmitInvoice(dm->doc().header().InvID);
        const DbRow issued = FirstRow(db().exec(QStringLiteral("SELECT PaymentID, MyData_invoiceMark FROM INVOICES WHERE InvID = ?"),
                                                {dm->doc().header().InvID}));
        ASSERT_EQ(issued.value("PaymentID").toInt(), 7005);
        ASSERT_FALSE(issued.isNull("MyData_invoiceMark")) << prompt.texts().join(QLatin1Char('|')).toStdString();
        settledMark = issued.value("MyData_invoiceMark").toLongLong();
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

} // namespace qv::test
