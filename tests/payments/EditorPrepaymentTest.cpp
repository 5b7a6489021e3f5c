#include "documents/ui/TfrNewInv.h"

#include "documents/ui/TInvLinesModel.h"
#include "masterdata/ui/GridFooter.h"
#include "mydata/InvoicesDocBuilder.h"
#include "mydata/MyDataListingRow.h"
#include "payments/ui/PosCorrelationPickers.h"
#include "payments/ui/TfrNewPOSPayment.h"
#include "providers/EpsilonInvoiceBuilder.h"
#include "providers/ParoxosHandOff.h"
#include "providers/ProviderListing.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/StandardQuestions.h"
#include "tests/payments/CardPaymentFixture.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/SchemaValidation.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace qv::test {
namespace {


// A card prepayment taken at the fake terminal in the card payment window
// and registered with the fake provider 1, then used up in an invoice in the
// document editor: "Αναζήτηση Προκαταβολών POS" links it, the terminal takes
// what is left, and the invoice is issued and transmitted.
class EditorPrepayment : public CardPaymentDbTest {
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
        editor.reset();
        CardPaymentDbTest::TearDown();
    }

    // "Εισπράξεις μέσω POS": a prepayment of the customer, paid at the terminal.
    int takePrepayment(const QString& amount)
    {
        TfrNewPOSPayment window(TPOSPaymentWindowContext{db(), *main, {}, {}, {}}, -1);
        window.show();
        QApplication::processEvents();
        for (const auto& [box, key] : {std::pair{window.seriesBox(), kPrepayments}, std::pair{window.customerBox(), customer}}) {
            box->setCurrentIndex(box->findData(key));
            Q_EMIT box->activated(box->currentIndex());
        }
        window.amountEdit()->setFocus();
        TypeText(window.amountEdit(), amount);
        window.postAction()->trigger();
        QApplication::processEvents();
        const int id = window.run().Payment().POSPmntID;
        window.close();
        return id;
    }

    // The editor as the program opens it: card payments, prepayments and the provider's hand-off.
    TfrNewInv& openEditor(TNewInvRequest request = {})
    {
        handOff = std::make_unique<TParoxosHandOff>(db());
        editor.reset();
        editor = std::make_unique<TfrNewInv>(ProgramEditorContext(db(), *main, handOff.get()), request);
        editor->show();
        QApplication::processEvents();
        return *editor;
    }

    // Ten items of 10.00 at 24 % for the card-paying customer: 124.00.
    void enterInvoice(TfrNewInv& w)
    {
        const int index = w.seriesBox()->findData(kInvoice);
        w.seriesBox()->setCurrentIndex(index);
        Q_EMIT w.seriesBox()->activated(index);
        w.vatEdit()->setFocus();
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
        if (auto* picker = qobject_cast<TfrSearchInvPOSCorrelated*>(&dialog)) {
            // Today's prepayments of the customer, all of them chosen.
            pickerAmount = picker->amountBox()->text();
            QTest::mouseClick(picker->searchButton(), Qt::LeftButton);
            picker->grid()->selectAll();
            pickerSum = picker->sumBox()->text();
            picker->accept();
            return picker->result();
        }
        return CardPaymentDbTest::answerDialog(dialog);
    }

    QVariant stored(int invId, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM INVOICES WHERE InvID = ?").arg(QLatin1String(column)), {invId});
    }
    QString cellText(int row, int column) const { return editor->prepaymentsGrid()->item(row, column)->text(); }
    QString footer() const { return editor->prepaymentsFooter()->text(4); }

    std::unique_ptr<TParoxosHandOff> handOff;
    std::unique_ptr<TfrNewInv> editor;
    QString pickerAmount;
    QString pickerSum;
};

// The flow on each engine: a prepayment of 50.00 paid at the terminal is used
// up in an invoice of 124.00; the terminal takes the 74.00 left, the ledger
// credits 74.00, provider 1 receives a payment of 74.00 with the prepayment's
// MARK, and myDATA's and provider 2's documents built from the same staged
// rows say the same.
TEST_P(EditorPrepayment, APrepaymentPaidAtTheTerminalIsUsedUpInAnInvoice)
{
    const int paymentId = takePrepayment(QStringLiteral("50"));
    const QString mark =
        value(QStringLiteral("SELECT MyData_invoiceMark FROM POSPAYMENTS WHERE POSPmntID = ?"), {paymentId}).toString();
    ASSERT_FALSE(mark.isEmpty());
    ASSERT_EQ(provider.signings().size(), 1);
    dialogs.clear();
    prompt.clear();

    TfrNewInv& w = openEditor();
    enterInvoice(w);
    w.tabs()->setCurrentIndex(6); // "Προκαταβολές POS"
    ASSERT_EQ(w.tabs()->tabText(6), QStringLiteral("Προκαταβολές POS"));
    EXPECT_TRUE(w.searchPrepaymentsButton()->isEnabled());
    QTest::mouseClick(w.searchPrepaymentsButton(), Qt::LeftButton);
    QApplication::processEvents();

    // Saved without a question (number 0), the prepayment linked and listed
    // with its sum; the document counts as changed.
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(u'\n').toStdString();
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvMtrl", "qv::TfrSearchInvPOSCorrelated"}));
    EXPECT_EQ(pickerAmount, GreekFigure(124.0));
    EXPECT_EQ(pickerSum, GreekFigure(50.0));
    const int invId = w.Data().doc().header().InvID;
    ASSERT_GT(invId, 0);
    EXPECT_EQ(stored(invId, "InvNum").toInt(), 0);
    ASSERT_EQ(w.prepaymentsGrid()->rowCount(), 1);
    EXPECT_EQ(cellText(0, 0), QString::number(paymentId));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("ΠΡΟ-1"));
    EXPECT_EQ(cellText(0, 2), QStringLiteral("10/05/2024"));
    EXPECT_EQ(cellText(0, 3), mark);
    EXPECT_EQ(cellText(0, 4), GreekFigure(50.0));
    EXPECT_EQ(footer(), QStringLiteral("Συν. ") + GreekFigure(50.0) + QStringLiteral(" €"));
    EXPECT_TRUE(w.postAction()->isEnabled());
    EXPECT_EQ(count(QStringLiteral("InvCorrelatedInvoices"), QStringLiteral("InvID = ?"), {invId}), 1);

    // Taken off and chosen again through the grid's pop-up and the search.
    w.prepaymentsGrid()->setCurrentCell(0, 0);
    w.delPrepaymentAction()->trigger();
    EXPECT_EQ(w.prepaymentsGrid()->rowCount(), 0);
    EXPECT_EQ(footer(), QStringLiteral("Συν. ") + GreekFigure(0.0) + QStringLiteral(" €"));
    QTest::mouseClick(w.searchPrepaymentsButton(), Qt::LeftButton);
    ASSERT_EQ(w.prepaymentsGrid()->rowCount(), 1);
    SaveLaptopScreenshot(&w, QStringLiteral("document-editor-prepayment"));

    // "Καταχώρηση": the terminal is offered what is left and takes it.
    prompt.answer(PromptButton::Yes); // "Καταχώριση αλλαγών ;"
    w.aPostNewInv();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave});
    EXPECT_EQ(proposed, QStringLiteral("74"));
    ASSERT_EQ(provider.signings().size(), 2);
    const nlohmann::json signing = provider.signings()[1].json();
    EXPECT_EQ(signing.at("paymentAmount").get<double>(), 74.0);
    EXPECT_EQ(signing.at("totalValue").get<double>(), 124.0);
    EXPECT_EQ(stored(invId, "InvNum").toInt(), 1);
    EXPECT_TRUE(stored(invId, "IsSimInvoice").toBool());
    EXPECT_FALSE(stored(invId, "MyData_invoiceMark").isNull());

    // The ledger: the invoice's 124.00 less the 50.00 prepaid (booked with the prepayment).
    const QString code = QStringLiteral("ΤΙΠ 1");
    QStringList invoiceRows;
    for (const QString& row : takings(customer))
        if (row.contains(code))
            invoiceRows << row.section(u'/', 0, 1);
    EXPECT_EQ(invoiceRows, (QStringList{"124.00/0.00", "0.00/74.00"}));

    // Provider 1's document: the amount paid now and the prepayment's MARK.
    ASSERT_FALSE(provider.sends().isEmpty());
    const auto sent = provider.sends().last().json()["invoice"][0];
    EXPECT_EQ(sent["paymentMethods"]["paymentMethodDetails"][0]["type"], 7);
    EXPECT_EQ(sent["paymentMethods"]["paymentMethodDetails"][0]["amount"].get<double>(), 74.0);
    ASSERT_EQ(sent["invoiceHeader"]["multipleConnectedMarks"].size(), 1u) << sent["invoiceHeader"].dump();
    EXPECT_EQ(sent["invoiceHeader"]["multipleConnectedMarks"][0].get<qint64>(), mark.toLongLong());

    // myDATA's request from the same staged rows: the whole amount and the prepayment's MARK.
    const std::optional<TMyDataListingRow> listed = ReadMyDataListingRow(db(), invId);
    ASSERT_TRUE(listed);
    mydata::TXMLDocument request;
    mydata::TXMLInvoicesDoc root = mydata::GetInvoicesDoc(request);
    const mydata::TInvoiceBuildResult built = mydata::TInvoicesDocBuilder(db()).BuildForSend(root, *listed);
    EXPECT_TRUE(built.canSend()) << built.error().toStdString();
    const QString xml = QString::fromUtf8(request.xml());
    EXPECT_TRUE(xml.contains(QStringLiteral("<multipleConnectedMarks>%1</multipleConnectedMarks>").arg(mark)))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<amount>124.00</amount>"))) << xml.toStdString();
    EXPECT_TRUE(ValidateInvoicesDoc(mydata::FormatXMLData(request.xml())).isEmpty());

    // Provider 2's document: the amount paid now.
    TProviderSelection selection;
    selection.paroxosStartDate = QDate(2024, 1, 1);
    selection.fromDate = QDate(2024, 5, 10);
    selection.toDate = QDate(2024, 5, 11);
    const std::optional<TProviderDocumentRow> row = ReadProviderDocument(db(), selection, invId);
    ASSERT_TRUE(row);
    const auto epsilon = TEpsilonInvoiceBuilder(db()).Envelope(*row)["source"]["invoice"];
    EXPECT_EQ(epsilon["paymentMethods"][0]["amount"].get<double>(), 74.0) << epsilon["paymentMethods"].dump();

    // Issued: its prepayments are closed.
    EXPECT_FALSE(w.searchPrepaymentsButton()->isEnabled());
    EXPECT_FALSE(w.delPrepaymentAction()->isEnabled());
}

// The search needs a document of some value; a build without card payments
// leaves it closed.
TEST_P(EditorPrepayment, TheSearchNeedsADocumentOfValue)
{
    TfrNewInv& w = openEditor();
    QTest::mouseClick(w.searchPrepaymentsButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.texts(), QStringList{TNewInvFlow::PrepaymentsNoLines});
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);

    prompt.clear();
    enterInvoice(w);
    // The whole value given away as the document's discount.
    w.discPercEdit()->setFocus();
    TypeText(w.discPercEdit(), QStringLiteral("100"));
    QTest::keyClick(w.discPercEdit(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(w.Data().doc().totals().total, 0.0);
    prompt.clear();
    QTest::mouseClick(w.searchPrepaymentsButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.texts(), QStringList{TNewInvFlow::PrepaymentsNoValue});
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);

    TNewInvContext withoutCardPayments{db(), *main, nullptr, {}, {}, nullptr, nullptr};
    TfrNewInv plain(withoutCardPayments, TNewInvRequest{});
    EXPECT_FALSE(plain.searchPrepaymentsButton()->isEnabled());
}

} // namespace

QV_INSTANTIATE_ENGINES(EditorPrepayment);

} // namespace qv::test
