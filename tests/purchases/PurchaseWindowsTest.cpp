#include "purchases/ui/PostingWindows.h"
#include "purchases/ui/ReceivedWindows.h"
#include "purchases/ReceivedDocs.h"

#include "mail/SendMailParams.h"
#include "mail/ui/TfrSendEmail.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/db/StoredValues.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/purchases/BridgeTestKit.h"
#include "shell/security/SecretBox.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/MailParser.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>

namespace qv::purchases {
namespace {

class PurchaseWindows : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        windows.emplace(home.path());
        testDb().makeMain();
        customer = addCustomer(QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ"), QStringLiteral("800000001"), QStringLiteral("alpha@example.test"));
        addCustomer(QStringLiteral("ΒΗΤΑ ΤΕΧΝΙΚΗ"), QStringLiteral("800000002"), QString());
        db().exec(QStringLiteral("UPDATE COMPANY SET NAME = 'ΔΟΚΙΜΗ Α.Ε.', AFM = '123456783'"));
    }
    void TearDown() override
    {
        SetModalDialogRunner(nullptr);
        TfrNewCredit::setPdfChooser(nullptr);
        TfrNewCredit::setMailRunner(nullptr);
        TfrCreditList::setSearchRunner(nullptr);
        TFrmMRequest::setFilterRunner(nullptr);
        windows.reset();
        CompanyTest::TearDown();
    }
    int addCustomer(const QString& name, const QString& vat, const QString& email)
    {
        return db().scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, Address, City, Email, LowVat) "
                                          "VALUES (?, ?, 'ΕΡΜΟΥ 10', 'ΑΘΗΝΑ', ?, 0) RETURNING CustID"),
                           {name, vat, email.isEmpty() ? QVariant() : QVariant(email)})
            .toInt();
    }
    // Types as a keyboard would; Greek letters travel as the text of their key.
    void typeInto(QWidget* w, const QString& text)
    {
        w->setFocus();
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(w, c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    TReceiptSettings receipt() const { return {QStringLiteral("CustmPayment"), QString()}; }

    qv::test::TestHome home;
    qv::test::RecordingUserPrompt prompt;
    qv::test::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0))};
    qv::test::RecordingReportOutput printer;
    std::optional<qv::test::MasterWindowsScope> windows;
    int customer = 0;
};

TEST_P(PurchaseWindows, ACollectionIsEnteredPrintedAndMailed)
{
    db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, IsInvoice, "
                             "TypeKind) VALUES (?, ?, 1, 300, 0, 'Τιμολόγιο', 1, 0)"),
              {customer, QDateTime(QDate(2025, 3, 1), QTime(0, 0))});
    TfrNewCredit w(db(), AccountKind::Customer, -1, receipt());
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Nέα Είσπραξη"));
    EXPECT_EQ(w.dateEdit()->date(), QDate(2025, 3, 5));

    // The amount takes digits, one separator and a leading minus only.
    typeInto(w.amountEdit(), QStringLiteral("1x0"));
    EXPECT_EQ(w.amountEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(prompt.texts().last(), TfrNewCredit::OnlyNumbers);
    typeInto(w.amountEdit(), QStringLiteral("0-"));
    EXPECT_EQ(w.amountEdit()->text(), QStringLiteral("100"));
    EXPECT_EQ(prompt.texts().last(), TfrNewCredit::MinusOnlyFirst.arg(QLatin1Char('-')));

    // No customer yet: refused, focus on the customer.
    prompt.clear();
    EXPECT_FALSE(w.aPostRecord());
    EXPECT_EQ(prompt.texts(), QStringList{TNewCreditDM::NoCustomer});

    // The customer through the search dialog.
    SetModalDialogRunner([&](QDialog& d) {
        if (auto* search = qobject_cast<TfrCreditCustSearch*>(&d)) {
            search->nameEdit()->setText(QStringLiteral("αλφα"));
            search->searchByName();
            return search->xSCreditCustID > 0 ? int(QDialog::Accepted) : int(QDialog::Rejected);
        }
        auto* picker = qobject_cast<TfrPickCounterparty*>(&d);
        EXPECT_EQ(picker->rowCount(), 1);
        picker->pick(0);
        return int(QDialog::Accepted);
    });
    w.aSearchCustm();
    EXPECT_EQ(w.customerBox()->currentData().toInt(), customer);
    EXPECT_EQ(w.prevBalanceLabel()->text(), QLocale().toString(300.0, 'f', 2));
    typeInto(w.reasonEdit(), QStringLiteral("Εξόφληση"));
    QTest::keyClick(w.reasonEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.notesEdit())) << "Enter moves to the next control";

    qv::test::SaveScreenshot(&w, QStringLiteral("postings-entry"));

    prompt.clear();
    prompt.answer(PromptButton::Yes); // "Να γίνει εκτύπωση;"
    ASSERT_TRUE(w.aPostRecord());
    EXPECT_EQ(prompt.texts(), QStringList{TNewCreditDM::AskPrint});
    EXPECT_EQ(w.prevBalanceLabel()->text(), QLocale().toString(300.0, 'f', 2));
    EXPECT_EQ(w.newBalanceLabel()->text(), QLocale().toString(200.0, 'f', 2));
    const DbRow stored = FirstRow(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE IsInvoice IS NULL")));
    EXPECT_DOUBLE_EQ(stored.number("TkngsCredit"), 100);
    EXPECT_EQ(stored.text("Remarks"), QStringLiteral("Εξόφληση"));
    EXPECT_EQ(stored.integer("TKTypeID"), 1000);

    // The printed receipt.
    ASSERT_EQ(printer.entries.size(), 1u);
    EXPECT_EQ(printer.text(0, QStringLiteral("ReceiptTitle")), QStringLiteral("ΑΠΟΔΕΙΞΗ ΕΙΣΠΡΑΞΗΣ"));
    EXPECT_EQ(printer.text(0, QStringLiteral("ReceiptAmount")), QStringLiteral("100,00"));
    EXPECT_EQ(printer.text(0, QStringLiteral("PrevBalance")), QStringLiteral("300,00"));
    EXPECT_EQ(printer.text(0, QStringLiteral("NewBalance")), QStringLiteral("200,00"));
    EXPECT_EQ(printer.text(0, QStringLiteral("ReceiptType")), QStringLiteral("Τύπος: Απόδειξη Είσπραξης"));

    // The PDF where the user chooses.
    const QString number = QString::number(stored.integer("TakingsNum"));
    QString proposed;
    TfrNewCredit::setPdfChooser([&](QWidget*, const QString& name) {
        proposed = name;
        return home.file(QStringLiteral("receipt.pdf"));
    });
    w.aPrintTakingToPdf();
    EXPECT_EQ(proposed, QStringLiteral("apodeixi_%1_05-03-2025.pdf").arg(number));
    EXPECT_TRUE(qv::test::PdfText(home.file(QStringLiteral("receipt.pdf"))).contains(QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ")));

    // The e-mail: the PDF in Pdf/apodeixeis, sent to the customer through the mail module.
    qv::test::FakeSmtpServer smtp({.user = QStringLiteral("office@example.test"), .password = QStringLiteral("secret")});
    TSendMailParams mail = TSendMailParams::defaults();
    mail.SenderName = QStringLiteral("Λογιστήριο");
    mail.SenderMail = QStringLiteral("office@example.test");
    mail.SMTPServer = QStringLiteral("127.0.0.1");
    mail.SMTPPort = smtp.port();
    mail.UseTLS = 3;
    mail.SMTPUsername = QStringLiteral("office@example.test");
    TSendMailParamsRepository(db()).save(mail, QStringLiteral("secret"));
    QString mailed;
    TfrNewCredit::setMailRunner([&](QDialog& d) {
        auto& send = static_cast<TfrSendEmail&>(d);
        mailed = send.pdfFile();
        send.SendClick();
    });
    w.aPrintTakingToEmail();
    EXPECT_EQ(mailed, home.file(QStringLiteral("Pdf/apodeixeis/apodeixi_%1_05-03-2025.pdf").arg(number)));
    ASSERT_EQ(smtp.messages().size(), 1) << prompt.texts().join(QLatin1Char('|')).toStdString();
    const qv::test::ParsedMail sent = qv::test::ParseMail(smtp.messages()[0].data);
    ASSERT_EQ(sent.attachments.size(), 1);
    EXPECT_EQ(sent.attachments[0].fileName, QStringLiteral("apodeixi_%1_05-03-2025.pdf").arg(number));
    EXPECT_TRUE(smtp.messages()[0].recipients.contains(QStringLiteral("alpha@example.test")));

    // The week's collections list shows it beside the others, with their sum.
    const int other = db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = '800000002'")).toInt();
    for (const auto& [custId, amount, reason] : {std::tuple{other, 45.5, "Έναντι λογαριασμού"}, std::tuple{customer, 20.0, "Εξόφληση"}}) {
        TNewCreditDM entry(db(), AccountKind::Customer);
        entry.open(-1);
        entry.setCustomer(custId);
        entry.Amount = amount;
        entry.row().Remarks = QString::fromUtf8(reason);
        entry.post();
    }
    TfrCreditList collections(db(), AccountKind::Customer, receipt());
    collections.show();
    EXPECT_EQ(collections.windowTitle(), QStringLiteral("Εισπράξεις Πελατών"));
    EXPECT_EQ(collections.list().rowCount(), 3) << "the document's row is no collection";
    EXPECT_TRUE(collections.totalLabel()->text().endsWith(QLocale().toString(165.5, 'f', 2)));
    qv::test::SaveScreenshot(&collections, QStringLiteral("postings-list"));
}

TEST_P(PurchaseWindows, ASupplierPaymentAndItsList)
{
    TfrCreditList list(db(), AccountKind::Supplier, receipt());
    list.show();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Πληρωμές Προμηθευτών"));
    EXPECT_EQ(list.list().rowCount(), 0);

    list.newRecord();
    auto* w = windows->lastEditor<TfrNewCredit>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Nέα Πλήρωμη"));
    w->customerBox()->setCurrentIndex(w->customerBox()->findData(customer));
    typeInto(w->amountEdit(), QStringLiteral("80"));
    prompt.answer(PromptButton::No); // no print
    ASSERT_TRUE(w->aPostRecord());
    const DbRow stored = FirstRow(db().exec(QStringLiteral("SELECT * FROM TAKINGS")));
    EXPECT_DOUBLE_EQ(stored.number("TkngsDebit"), 80);
    EXPECT_DOUBLE_EQ(stored.number("TkngsCredit"), 0);
    EXPECT_EQ(stored.integer("TypeKind"), 1);
    EXPECT_EQ(w->prevBalanceLabel()->text(), QLocale().toString(0.0, 'f', 2));

    // The list heard of it.
    EXPECT_EQ(list.list().rowCount(), 1);
    EXPECT_TRUE(list.totalLabel()->text().endsWith(QLocale().toString(80.0, 'f', 2)));

    // A search of last month finds nothing; this week's finds it again.
    TfrCreditList::setSearchRunner([](TfrCreditSearch& s) {
        s.periodBox()->setCurrentIndex(int(LedgerPeriod::LastMonth));
        return true;
    });
    list.searchRecords();
    EXPECT_EQ(list.list().rowCount(), 0);
    TfrCreditList::setSearchRunner([](TfrCreditSearch& s) {
        s.periodBox()->setCurrentIndex(int(LedgerPeriod::Today));
        EXPECT_FALSE(s.toEdit()->isVisible());
        return true;
    });
    list.searchRecords();
    ASSERT_EQ(list.list().rowCount(), 1);

    // Delete, after the question.
    list.selectRow(0);
    prompt.answer(PromptButton::Yes);
    list.deleteCurrent();
    EXPECT_EQ(list.list().rowCount(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS")).toInt(), 0);
}

TEST_P(PurchaseWindows, TheReceivedDocumentsListFiltersAndShowsDetails)
{
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET CustName = 'ΓΑΜΜΑ ΤΡΟΦΙΜΑ' WHERE CustID = ?"), {customer});
    const int other = db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = '800000002'")).toInt();
    test::StoreDownloaded(db(), {.mark = 400001000000101, .vat = QStringLiteral("800000001"), .aa = QStringLiteral("17"),
                                  .net = 100, .vatAmount = 24, .gross = 124});
    db().exec(QStringLiteral("INSERT INTO mdx_InvoiceDetail (InvoiceMark, LineNumber, ItemDescr, Quantity, NetValue, VatCategory, "
                             "VatAmount) VALUES (400001000000101, 1, NULL, 2, 60, 1, 14.4), (400001000000101, 2, 'Χαρτί', 1, 40, 1, 9.6)"));
    db().exec(QStringLiteral("INSERT INTO mdx_InvoicePayment (InvoiceMark, PaymentType, Amount) VALUES (400001000000101, 3, 124)"));
    const auto purchase = [&](const QString& mark, int custId, const QString& vat, double net, double vatAmount, int typeId) {
        db().exec(QStringLiteral("INSERT INTO Purchases (uid, Mark, Series, InvNum, CustID, issuer_vatNumber, PaymentID, "
                                 "MyData_invoiceTypeID, MyData_vatExemptionCategory, totalNetValue, totalVatAmount, "
                                 "totalWithheldAmount, totalGrossValue, InvDate) VALUES ('U', ?, 'A', '17', ?, ?, 2000, ?, 0, ?, ?, 0, ?, ?)"),
                  {mark, custId, vat, typeId, net, vatAmount, net + vatAmount, QDateTime(QDate(2025, 3, 4), QTime(0, 0))});
    };
    purchase(QStringLiteral("400001000000101"), customer, QStringLiteral("800000001"), 100, 24, 1);
    purchase(QStringLiteral("400001000000102"), other, QStringLiteral("800000002"), 50, 12, 2);
    // An expense document: its type has no row of the sales types, it shows the code the download kept.
    test::StoreDownloaded(db(), {.mark = 400001000000103, .vat = QStringLiteral("800000002"), .type = QStringLiteral("13.1"),
                                  .source = 2});
    purchase(QStringLiteral("400001000000103"), other, QStringLiteral("800000002"), 10, 2.4, 0);

    TFrmMRequest list(db());
    list.show();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Παραστατικά αγορών  My Data"));
    ASSERT_EQ(list.list().rowCount(), 3);
    QStringList types;
    for (int row = 0; row < 3; ++row)
        types << list.list().value(row, QStringLiteral("MyData_invoiceTypeName")).toString();
    EXPECT_TRUE(types.contains(QStringLiteral("13.1"))) << types.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("Τιμολόγιο Πώλησης")));
    EXPECT_TRUE(list.totalsLabel()->text().contains(QLocale().toString(160.0, 'f', 2))) << list.totalsLabel()->text().toStdString();
    EXPECT_EQ(list.downloadAction()->text(), QStringLiteral("Εισ/γή Mydata"));
    qv::test::SaveScreenshot(&list, QStringLiteral("received-documents"));

    TFrmMRequest::setFilterRunner([](TfrPurchasesFilter& f) {
        f.field(0)->setText(QStringLiteral("γαμμα"));
        return true;
    });
    list.searchRecords();
    ASSERT_EQ(list.list().rowCount(), 1);
    EXPECT_EQ(list.list().value(0, QStringLiteral("Mark")).toString(), QStringLiteral("400001000000101"));
    EXPECT_TRUE(list.totalsLabel()->text().contains(QLocale().toString(100.0, 'f', 2)));
    EXPECT_FALSE(list.totalsLabel()->text().contains(QLocale().toString(160.0, 'f', 2))) << "the sums follow the filter";

    list.selectRow(0);
    list.editCurrent();
    auto* detail = windows->lastEditor<TFrmMdataDetail>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->windowTitle(), QStringLiteral("Τιμολόγιο My Data  [Mark: 400001000000101]"));
    ASSERT_EQ(detail->linesGrid()->rowCount(), 2);
    EXPECT_EQ(detail->linesGrid()->item(0, 2)->text(), QStringLiteral("(Χωρίς περιγραφή myDATA)"));
    EXPECT_EQ(detail->linesGrid()->item(1, 2)->text(), QStringLiteral("Χαρτί"));
    EXPECT_EQ(detail->headerField(QStringLiteral("Προμηθευτής"))->text(), QStringLiteral("ΓΑΜΜΑ ΤΡΟΦΙΜΑ"));
    EXPECT_EQ(detail->headerField(QStringLiteral("Αύξων Αρ."))->text(), QStringLiteral("17"));
    EXPECT_EQ(detail->tabs()->tabText(2), QStringLiteral("Πληρωμές"));
    ASSERT_EQ(detail->detailGrid(0)->rowCount(), 1);
    EXPECT_EQ(detail->detailGrid(0)->horizontalHeaderItem(0)->text(), QStringLiteral("Τύπος"));
    qv::test::SaveScreenshot(detail, QStringLiteral("received-document-detail"));
}

TEST_P(PurchaseWindows, TheDownloadActionKeepsTheNewDocumentsAndSaysHowMany)
{
    qv::test::FakeMyDataDownload mydata{QStringLiteral("user"), QStringLiteral("key")};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry issuer;
    issuer.afm = QStringLiteral("094019245");
    issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α.Ε.");
    issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({issuer});
    constexpr qint64 firstMark = 400001000000201LL;
    mydata.setDocuments(firstMark, 2, 3);
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = 'user', MyData_SubscriptionKey = ?, MyData_IsProdUrl = 0"),
              {SealForStorage(QStringLiteral("key"))});

    TFrmMRequest list(db());
    list.show();

    // Without the registry's credentials nothing is asked.
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TDMMydReq::NoRegistryCredentials});
    EXPECT_EQ(mydata.pageRequests(), 0);

    db().exec(QStringLiteral("UPDATE COMPANY SET CHKAFMUSRNAME = 'reg', CHKAFMPASSWD = ?"), {SealForStorage(QStringLiteral("pass"))});
    prompt.clear();
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TFrmMRequest::Downloaded.arg(2)});
    EXPECT_EQ(mydata.pageRequests(), 1);
    EXPECT_EQ(gsis.lookups().size(), 1) << "the issuer was looked up once";
    ASSERT_EQ(list.list().rowCount(), 2) << "the list shows what was kept";
    EXPECT_EQ(list.list().value(0, QStringLiteral("CustName")).toString(), QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α.Ε."));
    EXPECT_DOUBLE_EQ(list.list().value(0, QStringLiteral("totalNetValue")).toDouble(), 300) << "the summary of three lines";

    // Asked again, myDATA has nothing newer.
    prompt.clear();
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TFrmMRequest::NoDocuments});
    EXPECT_EQ(list.list().rowCount(), 2);
}

QV_INSTANTIATE_ENGINES(PurchaseWindows);

} // namespace
} // namespace qv::purchases
