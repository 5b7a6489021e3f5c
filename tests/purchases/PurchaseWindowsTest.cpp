#include "purchases/ui/PostingWindows.h"
#include "purchases/ui/ReceivedWindows.h"
#include "purchases/Bridge.h"
#include "purchases/InvoiceStore.h"
#include "purchases/MyDataClient.h"
#include "purchases/ReceivedDocs.h"
#include "purchases/Suppliers.h"
#include "purchases/SyncEngine.h"
#include "masterdata/XlsxSheet.h"
#include "masterdata/ui/ColumnFilter.h"
#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/MasterListModel.h"

#include "mail/SendMailParams.h"
#include "mail/ui/TfrSendEmail.h"
#include "masterdata/ui/ModalDialogs.h"
#include "printing/WorkstationPrinter.h"
#include "shell/app/AccountBalance.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/app/SchemaUpgrade.h"
#include "shell/app/TDmMain.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/StandardQuestions.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FileDialogs.h"
#include "shell/ui/ReceiptToolBar.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/masterdata/FilterMarks.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/purchases/BridgeTestKit.h"
#include "tests/purchases/DownloadTestSupport.h"
#include "tests/purchases/RefusedReversal.h"
#include "shell/security/SecretBox.h"
#include "tests/support/ErrorOf.h"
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
#include <QHeaderView>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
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
    // The grid column of a list's field.
    static int columnOf(TMasterListWindow& list, const QString& field)
    {
        for (int c = 0; c < list.model().columnCount(); ++c)
            if (list.model().fieldOf(c) == field)
                return c;
        return -1;
    }
    static QString money(double v) { return QLocale().toString(v, 'f', 2) + QStringLiteral(" €"); }
    // A hand entry of a kind, posted as the entry window posts it (the lists hear of it).
    void postEntry(AccountKind kind, int custId, double amount)
    {
        TNewCreditDM entry(db(), kind);
        entry.open(-1);
        entry.setCustomer(custId);
        entry.Amount = amount;
        entry.row().Remarks = QStringLiteral("Έναντι");
        entry.post();
    }
    // The list's rows of a counterparty, in list order.
    static QList<int> rowsOf(TfrCreditList& list, int custId)
    {
        QList<int> rows;
        for (int r = 0; r < list.list().rowCount(); ++r)
            if (list.list().value(r, QStringLiteral("CustID")).toInt() == custId)
                rows << r;
        return rows;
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
    // "Αναζήτηση Πελάτη" of an entry, shown, searching a name the one counterparty
    // found holds; seen is told of the dialog once it was picked.
    void searchCustomer(TfrNewCredit& w, const QString& name,
                        const std::function<void(TfrCreditCustSearch&)>& seen = {})
    {
        SetModalDialogRunner([&](QDialog& d) {
            if (auto* search = qobject_cast<TfrCreditCustSearch*>(&d)) {
                search->show();
                search->nameEdit()->setText(name);
                search->searchByName();
                if (seen)
                    seen(*search);
                return search->xSCreditCustID > 0 ? int(QDialog::Accepted) : int(QDialog::Rejected);
            }
            auto* picker = qobject_cast<TfrPickCounterparty*>(&d);
            EXPECT_EQ(picker->rowCount(), 1);
            picker->pick(0);
            return int(QDialog::Accepted);
        });
        w.aSearchCustm();
    }
    // The company's myDATA user and key (the fake download's) and registry login.
    void giveLogins()
    {
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = 'user', MyData_SubscriptionKey = ?, MyData_IsProdUrl = 0, "
                                 "CHKAFMUSRNAME = 'reg', CHKAFMPASSWD = ?"),
                  {SealForStorage(QStringLiteral("key")), SealForStorage(QStringLiteral("pass"))});
    }
    // A download as the background jobs run it, then a bridge run as they make it.
    void downloadAndBridge(TSyncMode mode)
    {
        download(mode);
        bridge(mode);
    }
    void download(TSyncMode mode)
    {
        QuietDownloadLogger();
        TConfig config;
        UseTestDownloadService(config, testDb().settings());
        TMyDataAPI api(config);
        TSyncEngine engine(config, api);
        engine.SkipSchemaSetup = true;
        const TSyncResult downloaded = engine.Sync(mode);
        ASSERT_TRUE(downloaded.Success) << downloaded.ErrorMessage.toStdString();
    }
    // Answers what the run could not finish.
    TBridgeTally bridge(TSyncMode mode)
    {
        bridgeLog.clear();
        std::unique_ptr<TBridgeRun> bridge = MyDataBridgeFactory()(db(), [this](const QString& line) { bridgeLog << line; });
        if (mode == smExpenseDocs)
            bridge->ProcessExpenseInvoices();
        else
            bridge->ProcessPendingInvoices();
        EXPECT_EQ(bridge->Tally().failed, 0) << bridgeLog.join(QLatin1Char('\n')).toStdString();
        return bridge->Tally();
    }
    int custByVat(const QString& vat)
    {
        return db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = ?"), {vat}).toInt();
    }
    // The list's row of a MARK; -1 when it has none.
    static int rowOfMark(TFrmMRequest& list, qint64 mark)
    {
        for (int r = 0; r < list.list().rowCount(); ++r)
            if (list.list().value(r, QStringLiteral("Mark")).toString() == QString::number(mark))
                return r;
        return -1;
    }

    qv::test::TestHome home;
    qv::test::RecordingUserPrompt prompt;
    qv::test::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0))};
    qv::test::RecordingReportOutput printer;
    std::optional<qv::test::MasterWindowsScope> windows;
    int customer = 0;
    QStringList bridgeLog;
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
    searchCustomer(w, QStringLiteral("αλφα"));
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
    // A name typed without ".pdf" gets the ending; one whose ending was added
    // here over a file of that name is written only when the user agrees.
    QString typed = home.file(QStringLiteral("receipt of march"));
    TfrNewCredit::setPdfChooser([&](QWidget*, const QString&) { return typed; });
    w.aPrintTakingToPdf();
    EXPECT_TRUE(QFileInfo::exists(typed + QStringLiteral(".pdf")));
    EXPECT_FALSE(QFileInfo::exists(typed));
    typed = home.file(QStringLiteral("receipt.v2"));
    WritePrivateFile(typed + QStringLiteral(".pdf"), QByteArray("kept"));
    prompt.clear();
    prompt.answer(PromptButton::No);
    w.aPrintTakingToPdf();
    EXPECT_EQ(prompt.texts(), QStringList{ReplaceFileQuestion.arg(typed + QStringLiteral(".pdf"))});
    QFile kept(typed + QStringLiteral(".pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    prompt.answer(PromptButton::Yes);
    w.aPrintTakingToPdf();
    EXPECT_TRUE(qv::test::PdfText(typed + QStringLiteral(".pdf")).contains(QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ")));
    prompt.clear();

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
    // The sum stands under the amount column, and nowhere else.
    const int amount = collections.amountColumn();
    ASSERT_GE(amount, 0);
    EXPECT_EQ(collections.model().headerData(amount, Qt::Horizontal).toString(), QStringLiteral("Ποσό"));
    EXPECT_EQ(collections.footer()->text(amount), QStringLiteral("165,50"));
    for (int c = 0; c < collections.model().columnCount(); ++c)
        if (c != amount) {
            EXPECT_TRUE(collections.footer()->text(c).isEmpty()) << c;
        }
    qv::test::SaveScreenshot(&collections, QStringLiteral("postings-list"));

    // On the second collection of a customer, a new collection elsewhere brings
    // the list back to that customer's first row.
    postEntry(AccountKind::Customer, other, 12);
    const QList<int> otherRows = rowsOf(collections, other);
    ASSERT_EQ(otherRows.size(), 2);
    collections.selectRow(otherRows[1]);
    postEntry(AccountKind::Customer, customer, 5);
    EXPECT_EQ(collections.list().rowCount(), 5);
    EXPECT_EQ(collections.list().currentRow(), rowsOf(collections, other).first());
    EXPECT_EQ(collections.grid()->currentIndex().row(), collections.list().currentRow());
}

// Where a receipt goes on paper, the workstation's printer as the entry
// window reads it: the one set; none set, the system's default printer, or the
// system's print dialog when it has none; one this computer lacks, the
// question first (Yes: the dialog, No: nothing). Documents choose alike.
TEST_P(PurchaseWindows, TheReceiptGoesToTheWorkstationsPrinter)
{
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    dm.SetUpWorkstationRow();
    printer.missingPrinters << QStringLiteral("Αποθήκη");
    TNewCreditDM entry(db(), AccountKind::Customer);
    entry.open(-1);
    entry.setCustomer(customer);
    entry.Amount = 40;
    entry.post();

    struct Case {
        const char* printer; // the workstation's; nullptr: none set
        bool systemDefault;  // the system has a default printer
        PromptButton answer; // to the question of a missing printer
        QString printedOn;   // empty: nothing went to a named printer
        bool dialog;         // the system's print dialog came up and printed
    };
    const QString systemDefault = printer.systemDefault;
    const Case cases[] = {
        {"Laser Λογιστηρίου", true, PromptButton::Yes, QStringLiteral("Laser Λογιστηρίου"), false},
        {nullptr, true, PromptButton::Yes, systemDefault, false},
        {"", true, PromptButton::Yes, systemDefault, false},
        {nullptr, false, PromptButton::Yes, QString(), true},
        {"Αποθήκη", true, PromptButton::Yes, QString(), true},
        {"Αποθήκη", true, PromptButton::No, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer ? c.printer : "(none)");
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET PrinterNoSig = ?"),
                  {c.printer ? QVariant(QString::fromUtf8(c.printer)) : QVariant()});
        printer.systemDefault = c.systemDefault ? systemDefault : QString();
        printer.entries.clear();
        printer.printerDialogs = 0;
        prompt.clear();
        prompt.answer(c.answer);

        TfrNewCredit w(db(), AccountKind::Customer, entry.row().TakingsId, TReceiptSettings::from(dm));
        w.show();
        w.printAction()->trigger();
        QApplication::processEvents();

        const bool missing = c.printer && printer.missingPrinters.contains(QString::fromUtf8(c.printer));
        EXPECT_EQ(prompt.texts(), missing ? QStringList{TWorkstationPrinter::PrinterMissing.arg(QString::fromUtf8(c.printer))}
                                          : QStringList());
        EXPECT_EQ(printer.printerDialogs, c.dialog ? 1 : 0);
        ASSERT_EQ(printer.entries.size(), c.printedOn.isEmpty() && !c.dialog ? 0u : 1u);
        if (printer.entries.empty())
            continue;
        EXPECT_EQ(printer.entries[0].job.printer, c.printedOn);
        EXPECT_EQ(printer.entries[0].chosenPrinter, c.dialog);
        EXPECT_EQ(printer.text(0, QStringLiteral("ReceiptAmount")), QStringLiteral("40,00"));
        EXPECT_EQ(printer.entries[0].job.documentName, entry.ProposedPdfName());
    }
}

// A saved collection keeps the number its receipt was printed with. Opened
// again only to print it, it closes without a question, by Esc or by the
// window's close; changed and saved, by "Καταχώρηση" or by "Ναι" to the
// question of Esc or of the close, it keeps its number, and only a new
// collection draws the next one from the counter.
TEST_P(PurchaseWindows, ASavedCollectionKeepsItsNumber)
{
    const auto counter = [this] {
        return db().scalar(QStringLiteral("SELECT SEQVAL FROM SQNS WHERE SEQID = ?"), {TNewCreditDM::NumberCounter}).toInt();
    };
    const auto stored = [this](int id) {
        return FirstRow(db().exec(QStringLiteral("SELECT TakingsNum, Remarks FROM TAKINGS WHERE TakingsId = ?"), {id}));
    };
    int id = 0;
    {
        TfrNewCredit w(db(), AccountKind::Customer, -1, receipt());
        w.show();
        w.customerBox()->setCurrentIndex(w.customerBox()->findData(customer));
        typeInto(w.amountEdit(), QStringLiteral("40"));
        prompt.answer(PromptButton::No); // "Να γίνει εκτύπωση;"
        ASSERT_TRUE(w.aPostRecord());
        id = w.data().row().TakingsId;
    }
    const int number = stored(id).integer("TakingsNum");
    postEntry(AccountKind::Customer, customer, 5); // the next number goes to another collection
    const int last = counter();
    ASSERT_EQ(last, number + 1);

    const auto print = [](TfrNewCredit& w) { w.printAction()->trigger(); };
    const auto escape = [](TfrNewCredit& w) { QTest::keyClick(&w, Qt::Key_Escape); };
    const auto close = [](TfrNewCredit& w) { w.close(); };
    const auto post = [](TfrNewCredit& w) { w.postAction()->trigger(); };
    const struct {
        const char* how;
        bool typed; // the reason changed
        std::vector<std::function<void(TfrNewCredit&)>> steps;
        std::vector<PromptButton> answers;
        QStringList asked;
        int printed;
    } cases[] = {
        {"printed, Esc", false, {print, escape}, {}, {}, 1},
        {"printed, closed", false, {print, close}, {}, {}, 1},
        {"saved as it was", false, {post}, {PromptButton::No}, {TNewCreditDM::AskPrint}, 0},
        {"changed, saved", true, {post}, {PromptButton::Yes}, {TNewCreditDM::AskPrint}, 1},
        {"changed, Esc, Ναι", true, {escape}, {PromptButton::Yes, PromptButton::No},
         {StandardQuestions::ConfirmSave, TNewCreditDM::AskPrint}, 0},
        {"changed, closed, Ναι", true, {close}, {PromptButton::Yes, PromptButton::No},
         {StandardQuestions::ConfirmSave, TNewCreditDM::AskPrint}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QString reason = c.typed ? QStringLiteral("Έναντι: ") + QString::fromUtf8(c.how) : stored(id).text("Remarks");
        TfrNewCredit w(db(), AccountKind::Customer, id, receipt());
        w.show();
        QApplication::setActiveWindow(&w);
        if (c.typed)
            w.reasonEdit()->setText(reason);
        prompt.clear();
        for (const PromptButton answer : c.answers)
            prompt.answer(answer);
        printer.entries.clear();
        for (const auto& step : c.steps)
            step(w);
        QApplication::processEvents();
        EXPECT_EQ(prompt.texts(), c.asked);
        EXPECT_FALSE(w.isVisible());
        ASSERT_EQ(int(printer.entries.size()), c.printed);
        if (c.printed) {
            EXPECT_EQ(printer.entries[0].job.documentName, QStringLiteral("apodeixi_%1_05-03-2025").arg(number));
        }
        EXPECT_EQ(stored(id).integer("TakingsNum"), number);
        EXPECT_EQ(stored(id).text("Remarks"), reason);
        EXPECT_EQ(counter(), last);
    }

    TNewCreditDM fresh(db(), AccountKind::Customer);
    fresh.open(-1);
    fresh.setCustomer(customer);
    fresh.Amount = 12;
    fresh.post();
    EXPECT_EQ(fresh.row().TakingsNum, last + 1);
}

// A collection of nothing is no receipt: the lists leave out a row of no
// amount, so an entry of 0,00 is refused before it draws a number, and the
// receipts the lists show follow each other.
TEST_P(PurchaseWindows, ACollectionOfNothingIsRefusedBeforeItDrawsANumber)
{
    const auto counter = [this] {
        return db().scalar(QStringLiteral("SELECT SEQVAL FROM SQNS WHERE SEQID = ?"), {TNewCreditDM::NumberCounter}).toInt();
    };
    const auto rows = [this] { return db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS")).toInt(); };
    TfrCreditList collections(db(), AccountKind::Customer, receipt());
    collections.show();
    const auto enter = [&](const QString& amount) {
        collections.newRecord();
        auto* w = windows->lastEditor<TfrNewCredit>();
        w->show();
        w->customerBox()->setCurrentIndex(w->customerBox()->findData(customer));
        typeInto(w->amountEdit(), amount);
        return w;
    };
    const auto save = [&](const QString& amount) {
        TfrNewCredit* w = enter(amount);
        prompt.answer(PromptButton::No); // "Να γίνει εκτύπωση;"
        EXPECT_TRUE(w->aPostRecord()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    };

    save(QStringLiteral("10"));
    const int first = counter();
    const QString point = QLocale().decimalPoint();
    for (const QString& nothing : {QStringLiteral("0"), QStringLiteral("0") + point + QStringLiteral("00"), QStringLiteral("-0"),
                                   QStringLiteral("0") + point + QStringLiteral("004")}) {
        SCOPED_TRACE(nothing.toStdString());
        TfrNewCredit* w = enter(nothing);
        prompt.clear();
        EXPECT_FALSE(w->aPostRecord());
        EXPECT_EQ(prompt.texts(), QStringList{TNewCreditDM::NoAmount});
        EXPECT_EQ(w->focusWidget(), static_cast<QWidget*>(w->amountEdit()));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(counter(), first) << "no number drawn";
        EXPECT_EQ(rows(), 1);
        prompt.answer(PromptButton::No); // "Καταχώριση αλλαγών ;"
        w->close();
        EXPECT_FALSE(w->isVisible());
    }
    // A supplier payment of nothing likewise.
    TNewCreditDM payment(db(), AccountKind::Supplier);
    payment.open(-1);
    payment.setCustomer(customer);
    payment.Amount = 0;
    EXPECT_EQ(qv::test::errorOf([&] { payment.post(); }), TNewCreditDM::NoAmount);
    EXPECT_EQ(counter(), first);

    save(QStringLiteral("20"));
    ASSERT_EQ(collections.list().rowCount(), 2);
    QList<int> numbers;
    for (int r = 0; r < collections.list().rowCount(); ++r)
        numbers << collections.list().value(r, QStringLiteral("TakingsNum")).toInt();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<int>{first, first + 1}));
}

// A saved collection opens with its amount read-only: its keys (Esc,
// Ctrl+A) never meet the amount's check, and Esc closes the window. In a new
// entry Ctrl+A selects the amount and Esc closes too; typed letters are
// still refused.
TEST_P(PurchaseWindows, TheAmountsCheckTakesTypedCharactersOnlyAndEscCloses)
{
    postEntry(AccountKind::Customer, customer, 40);
    TfrCreditList collections(db(), AccountKind::Customer, receipt());
    collections.show();
    ASSERT_EQ(collections.list().rowCount(), 1);
    const auto opened = [&](bool saved) {
        if (saved) {
            collections.selectRow(0);
            collections.editCurrent();
        } else {
            collections.newRecord();
        }
        TfrNewCredit* w = windows->lastEditor<TfrNewCredit>();
        w->show();
        QApplication::setActiveWindow(w);
        w->amountEdit()->setFocus();
        return w;
    };
    const auto press = [](TfrNewCredit* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(w->amountEdit(), key, modifiers);
        QApplication::processEvents();
    };

    TfrNewCredit* saved = opened(true);
    ASSERT_TRUE(saved->amountEdit()->isReadOnly());
    prompt.clear();
    press(saved, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(saved->amountEdit()->selectedText(), saved->amountEdit()->text());
    press(saved, Qt::Key_Escape);
    EXPECT_EQ(prompt.texts(), QStringList());
    EXPECT_FALSE(saved->isVisible()) << "Esc closes";

    // A new entry closed untouched asks nothing.
    TfrNewCredit* untouched = opened(false);
    press(untouched, Qt::Key_Escape);
    EXPECT_EQ(prompt.texts(), QStringList());
    EXPECT_FALSE(untouched->isVisible()) << "Esc closes";

    TfrNewCredit* fresh = opened(false);
    typeInto(fresh->amountEdit(), QStringLiteral("12"));
    press(fresh, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(fresh->amountEdit()->selectedText(), QStringLiteral("12"));
    EXPECT_EQ(prompt.texts(), QStringList());
    typeInto(fresh->amountEdit(), QStringLiteral("x"));
    EXPECT_EQ(prompt.texts(), QStringList{TfrNewCredit::OnlyNumbers});
    EXPECT_EQ(fresh->amountEdit()->text(), QStringLiteral("12"));
    prompt.clear();
    prompt.answer(PromptButton::No); // "Καταχώριση αλλαγών ;"
    press(fresh, Qt::Key_Escape);
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave}) << "what was typed is asked about";
    EXPECT_FALSE(fresh->isVisible()) << "Esc closes";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS")).toInt(), 1);
}

// A counterparty picked in "Αναζήτηση Πελάτη" reads from its start in the
// name box, and the whole of a long name is in the box's tooltip and in the
// entry's customer drop-down's.
TEST_P(PurchaseWindows, APickedLongNameReadsFromItsStartAndWholeInItsTooltip)
{
    const QString longName = QStringLiteral("ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ "
                                            "ΜΕ ΕΝΑ ΟΝΟΜΑ ΠΟΥ ΔΕΝ ΧΩΡΑΕΙ ΕΥΚΟΛΑ");
    const QString shown = longName + QStringLiteral(" (ΕΡΜΟΥ 10)");
    const int longOne = addCustomer(longName, QStringLiteral("800000051"), QString());
    TfrNewCredit w(db(), AccountKind::Customer, -1, receipt());
    w.show();
    w.customerBox()->setCurrentIndex(w.customerBox()->findData(customer));
    EXPECT_TRUE(w.customerBox()->toolTip().isEmpty()) << "a name that fits";

    QString nameTip;
    int nameCursorX = -1;
    int nameWidth = 0;
    searchCustomer(w, QStringLiteral("ΔΕΝ ΧΩΡΑΕΙ"), [&](TfrCreditCustSearch& search) {
        QLineEdit* name = search.nameEdit();
        name->grab();
        nameCursorX = name->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        nameWidth = name->width();
        nameTip = name->toolTip();
        EXPECT_EQ(name->text(), shown);
        EXPECT_LT(nameWidth, name->fontMetrics().horizontalAdvance(shown)) << "the name is cut";
    });
    EXPECT_LT(nameCursorX, nameWidth / 4) << "the picked name shows from its start";
    EXPECT_EQ(nameTip, shown);
    EXPECT_EQ(w.customerBox()->currentData().toInt(), longOne);
    EXPECT_EQ(w.customerBox()->toolTip(), shown);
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
    EXPECT_EQ(list.footer()->text(list.amountColumn()), QStringLiteral("80,00"));
    EXPECT_EQ(list.model().fieldOf(list.amountColumn()), QStringLiteral("TkngsDebit"));

    // A search of last month finds nothing; this week's finds it again.
    TfrCreditList::setSearchRunner([](TfrCreditSearch& s) {
        s.periodBox()->setCurrentIndex(int(LedgerPeriod::LastMonth));
        return true;
    });
    list.searchRecords();
    EXPECT_EQ(list.list().rowCount(), 0);
    EXPECT_TRUE(list.footer()->text(list.amountColumn()).isEmpty());
    TfrCreditList::setSearchRunner([](TfrCreditSearch& s) {
        s.periodBox()->setCurrentIndex(int(LedgerPeriod::Today));
        EXPECT_FALSE(s.toEdit()->isVisible());
        return true;
    });
    list.searchRecords();
    ASSERT_EQ(list.list().rowCount(), 1);

    // On the second payment of a supplier, a new payment elsewhere keeps the
    // search and brings the list back to that supplier's first row.
    const int other = db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = '800000002'")).toInt();
    postEntry(AccountKind::Supplier, other, 30);
    postEntry(AccountKind::Supplier, other, 40);
    ASSERT_EQ(rowsOf(list, other).size(), 2);
    list.selectRow(rowsOf(list, other)[1]);
    postEntry(AccountKind::Supplier, customer, 15);
    EXPECT_EQ(list.list().rowCount(), 4);
    EXPECT_EQ(list.list().currentRow(), rowsOf(list, other).first());
    db().exec(QStringLiteral("DELETE FROM TAKINGS WHERE CustID = ? OR TkngsDebit = 15"), {other});
    list.refresh();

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
    list.resize(1100, 500);
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Παραστατικά αγορών  My Data"));
    // The columns fit their values and their titles with the filter marks; the last one takes no spare room.
    const QHeaderView* titles = list.filterHeader();
    const auto* cells = static_cast<const QAbstractItemView*>(list.grid());
    for (int c = 0; c < titles->count(); ++c) {
        if (titles->isSectionHidden(c))
            continue;
        const int needed = std::max(titles->sectionSizeHint(c), cells->sizeHintForColumn(c));
        EXPECT_GE(titles->sectionSize(c), needed - 1) << "column " << c << " is cut";
        if (titles->visualIndex(c) == titles->count() - 1) {
            EXPECT_LE(titles->sectionSize(c), needed + 1) << "the last column " << c;
        }
    }
    ASSERT_EQ(list.list().rowCount(), 3);
    QStringList types;
    for (int row = 0; row < 3; ++row)
        types << list.list().value(row, QStringLiteral("MyData_invoiceTypeName")).toString();
    EXPECT_TRUE(types.contains(QStringLiteral("13.1"))) << types.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("Τιμολόγιο Πώλησης")));
    // The sums stand under their columns.
    const auto sumUnder = [&](const char* field) { return list.footer()->text(columnOf(list, QLatin1String(field))); };
    EXPECT_EQ(sumUnder("totalNetValue"), money(160));
    EXPECT_EQ(sumUnder("totalVatAmount"), money(38.4));
    EXPECT_EQ(sumUnder("totalGrossValue"), money(198.4));
    EXPECT_EQ(list.footer()->text(0), TFrmMRequest::SumsCaption);
    EXPECT_FALSE(list.filterPanel()->isVisible());
    EXPECT_EQ(list.downloadAction()->text(), QStringLiteral("Εισ/γή Mydata"));
    qv::test::SaveScreenshot(&list, QStringLiteral("received-documents"));

    // "Φίλτρο": the supplier's name; the sums follow; the panel says it and clears it.
    QStringList captions;
    TFrmMRequest::setFilterRunner([&captions](TfrPurchasesFilter& f) {
        for (const QLabel* label : f.findChildren<QLabel*>())
            captions << label->text();
        f.field(0)->setText(QStringLiteral("γαμμα"));
        return true;
    });
    list.searchRecords();
    // Its captions are Greek ("MARK" is the service's own word).
    EXPECT_TRUE(captions.contains(QStringLiteral("Αρ. MARK:"))) << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(captions.filter(QRegularExpression(QStringLiteral("\\b(?!MARK\\b)[A-Za-z]{2,}"))).isEmpty())
        << captions.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(list.list().rowCount(), 1);
    EXPECT_EQ(list.list().value(0, QStringLiteral("Mark")).toString(), QStringLiteral("400001000000101"));
    EXPECT_EQ(sumUnder("totalNetValue"), money(100)) << "the sums follow the filter";
    const int nameColumn = columnOf(list, QStringLiteral("CustName"));
    EXPECT_TRUE(list.filterHeader()->isFiltered(nameColumn));
    EXPECT_TRUE(list.filterPanel()->isVisible());
    EXPECT_EQ(list.filterPanel()->text(), QStringLiteral("Προμηθευτής: περιέχει «γαμμα»"));
    list.clearFilterButton()->click();
    EXPECT_EQ(list.list().rowCount(), 3);
    EXPECT_FALSE(list.filterPanel()->isVisible());
    EXPECT_FALSE(list.filterHeader()->isFiltered(nameColumn));

    // The title of a column offers its values: the other VAT number's rows alone.
    std::function<void(TColumnFilterDialog&)> answer;
    QStringList offered;
    SetModalDialogRunner([&](QDialog& d) {
        auto* filter = qobject_cast<TColumnFilterDialog*>(&d);
        if (!filter)
            return int(QDialog::Rejected);
        offered.clear();
        for (int i = 0; i < filter->valuesList()->count(); ++i)
            offered << filter->valuesList()->item(i)->text();
        answer(*filter);
        return int(QDialog::Accepted);
    });
    const int vatColumn = columnOf(list, QStringLiteral("issuer_vatNumber"));
    answer = [](TColumnFilterDialog& f) {
        EXPECT_EQ(f.textEdit(), nullptr) << "only the name takes a text";
        f.valuesList()->item(1)->setCheckState(Qt::Unchecked); // 800000001
    };
    qv::test::ClickFilterMark(list.filterHeader(), vatColumn);
    EXPECT_EQ(offered, (QStringList{TColumnFilterDialog::AllValues, "800000001", "800000002"}));
    ASSERT_EQ(list.list().rowCount(), 2);
    EXPECT_EQ(sumUnder("totalNetValue"), money(60));
    EXPECT_TRUE(list.filterHeader()->isFiltered(vatColumn));
    EXPECT_EQ(list.filterPanel()->text(), QStringLiteral("ΑΦΜ: 800000002"));

    // The name's button: a text, beside the values the other choice leaves.
    answer = [](TColumnFilterDialog& f) {
        ASSERT_NE(f.textEdit(), nullptr);
        f.textEdit()->setText(QStringLiteral("βητα"));
    };
    qv::test::ClickFilterMark(list.filterHeader(), nameColumn);
    EXPECT_EQ(offered, (QStringList{TColumnFilterDialog::AllValues, "ΒΗΤΑ ΤΕΧΝΙΚΗ"}));
    EXPECT_EQ(list.list().rowCount(), 2);
    EXPECT_EQ(list.currentFilter().CustName, QStringLiteral("βητα"));
    answer = [](TColumnFilterDialog& f) { f.textEdit()->setText(QStringLiteral("γαμμα")); };
    qv::test::ClickFilterMark(list.filterHeader(), nameColumn);
    EXPECT_EQ(list.list().rowCount(), 0);
    EXPECT_EQ(list.footer()->text(columnOf(list, QStringLiteral("totalNetValue"))), money(0));
    // A click on the title beside the mark still sorts.
    list.clearFilterButton()->click();
    const QRect title(list.filterHeader()->sectionViewportPosition(vatColumn) + 4, 2, 10, 10);
    QTest::mouseClick(list.filterHeader()->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(list.list().sortField(), QStringLiteral("issuer_vatNumber"));
    EXPECT_EQ(list.list().value(0, QStringLiteral("issuer_vatNumber")).toString(), QStringLiteral("800000001"));

    // The detail window of the first document.
    TFrmMRequest::setFilterRunner([](TfrPurchasesFilter& f) {
        f.field(2)->setText(QStringLiteral("0101"));
        return true;
    });
    list.searchRecords();
    list.selectRow(0);
    list.editCurrent();
    auto* detail = windows->lastEditor<TFrmMdataDetail>();
    ASSERT_NE(detail, nullptr);
    detail->show();
    EXPECT_EQ(detail->windowTitle(), QStringLiteral("Τιμολόγιο My Data  [Mark: 400001000000101]"));
    QAbstractItemModel* lines = detail->linesGrid()->model();
    ASSERT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(lines->index(0, 2).data().toString(), QStringLiteral("(Χωρίς περιγραφή myDATA)"));
    EXPECT_EQ(lines->index(1, 2).data().toString(), QStringLiteral("Χαρτί"));
    EXPECT_EQ(detail->linesFooter()->text(5), money(100));
    EXPECT_EQ(detail->linesFooter()->text(7), money(24));
    EXPECT_EQ(detail->headerField(QStringLiteral("Προμηθευτής"))->text(), QStringLiteral("ΓΑΜΜΑ ΤΡΟΦΙΜΑ"));
    EXPECT_EQ(detail->headerField(QStringLiteral("Αύξων Αρ."))->text(), QStringLiteral("17"));
    EXPECT_EQ(detail->tabs()->tabText(2), QStringLiteral("Πληρωμές"));
    ASSERT_EQ(detail->detailGrid(0)->rowCount(), 1);
    EXPECT_EQ(detail->detailGrid(0)->horizontalHeaderItem(0)->text(), QStringLiteral("Τύπος"));

    // "Φίλτρο" on the lines: the description's column, where the user stands.
    EXPECT_EQ(detail->filterAction()->text(), QStringLiteral("Φίλτρο"));
    EXPECT_EQ(detail->excelAction()->text(), QStringLiteral("Έξαγωγή Excel"));
    detail->linesGrid()->setCurrentIndex(lines->index(1, 2));
    answer = [](TColumnFilterDialog& f) { f.textEdit()->setText(QStringLiteral("χαρτ")); };
    detail->filterAction()->trigger();
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0], TColumnFilterDialog::AllValues);
    EXPECT_TRUE(offered.contains(QStringLiteral("(Χωρίς περιγραφή myDATA)")) && offered.contains(QStringLiteral("Χαρτί")));
    ASSERT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->index(0, 2).data().toString(), QStringLiteral("Χαρτί"));
    EXPECT_EQ(detail->linesFooter()->text(5), money(40));
    EXPECT_EQ(detail->linesFooter()->text(7), money(9.6));
    auto* linesHeader = qobject_cast<TFilterHeader*>(detail->linesGrid()->horizontalHeader());
    ASSERT_NE(linesHeader, nullptr);
    EXPECT_TRUE(linesHeader->isFiltered(2));
    qv::test::SaveScreenshot(detail, QStringLiteral("received-document-detail"));

    // "Έξαγωγή Excel": the lines as shown.
    windows->exportPath = home.file(QStringLiteral("lines"));
    detail->excelAction()->trigger();
    const QList<XlsxRow> sheet = XlsxSheet::readFirst(home.file(QStringLiteral("lines.xlsx")), 8);
    ASSERT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet[0].cell(2), QStringLiteral("Περιγραφή"));
    EXPECT_EQ(sheet[1].cell(2), QStringLiteral("Χαρτί"));
    EXPECT_EQ(sheet[1].cell(5).toDouble(), 40.0);

    // The title's mark of the filtered column: its filter cleared, every line again.
    answer = [](TColumnFilterDialog& f) { f.clearFilter(); };
    qv::test::ClickFilterMark(linesHeader, 2);
    EXPECT_EQ(lines->rowCount(), 2);
    EXPECT_FALSE(linesHeader->isFiltered(2));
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

// An issuer whose registry entry has no name is refused by the customer
// module with its own text and stored nowhere; its documents wait, and the
// next download, once the registry names it, makes the supplier (completed by
// the module: the postal code "0" of an entry without one) and the purchases.
TEST_P(PurchaseWindows, AnIssuerTheRegistryGivesNoNameIsRefusedAndItsDocumentsWait)
{
    qv::test::FakeMyDataDownload mydata{QStringLiteral("user"), QStringLiteral("key")};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry issuer;
    issuer.afm = QStringLiteral("094019245");
    issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({issuer});
    mydata.setDocuments(400001000000201LL, 2, 1);
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = 'user', MyData_SubscriptionKey = ?, MyData_IsProdUrl = 0, "
                             "CHKAFMUSRNAME = 'reg', CHKAFMPASSWD = ?"),
              {SealForStorage(QStringLiteral("key")), SealForStorage(QStringLiteral("pass"))});
    const auto suppliers = [&] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM CUSTOMERS WHERE VatNum = '094019245'")).toInt();
    };

    TFrmMRequest list(db());
    list.show();
    list.downloadAction()->trigger();
    ASSERT_GE(prompt.texts().size(), 2);
    EXPECT_EQ(prompt.texts()[1],
              TFrmMRequest::SuppliersNotCreated.arg(TDMMydReq::IssuerRefused.arg(QStringLiteral("094019245"), TCustNewDM::NoName)));
    EXPECT_TRUE(prompt.texts().last().startsWith(TFrmMRequest::LeftOutText.arg(QString()))) << prompt.texts().last().toStdString();
    EXPECT_EQ(suppliers(), 0) << "no nameless supplier";
    EXPECT_EQ(list.list().rowCount(), 0);

    issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Β.Ε.");
    gsis.registry({issuer});
    prompt.clear();
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TFrmMRequest::NoDocuments}) << "myDATA has nothing newer";
    EXPECT_EQ(suppliers(), 1);
    EXPECT_EQ(list.list().rowCount(), 2) << "the documents that waited are kept";
    const DbRow made = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE VatNum = '094019245'")));
    EXPECT_EQ(made.text("CustName"), QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Β.Ε."));
    EXPECT_EQ(made.text("Zip"), QStringLiteral("0"));
    EXPECT_EQ(made.integer("MyData_branchCode"), 0);
    EXPECT_EQ(made.integer("CustAcnID"), DomesticAccounts);
    EXPECT_TRUE(made.isNull("MyData_vatExemptionCategory"));
}

// The company's own expense documents (14.30 and the like) carry the company
// as issuer and their supplier as counterpart: each is booked to that
// supplier, made as any other new one (the registry's name for a Greek one,
// the document's for a foreign one), retail expenses to the generic retail
// supplier, and nothing to the company itself.
TEST_P(PurchaseWindows, TheCompanysOwnExpenseDocumentsAreBookedToTheirRealSuppliers)
{
    using Party = qv::test::FakeMyDataDownload::Issuer;
    const QString company = QStringLiteral("123456783");
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry delta;
    delta.afm = QStringLiteral("800123456");
    delta.onomasia = QStringLiteral("ΔΕΛΤΑ ΕΝΟΙΚΙΑΣΕΙΣ Α.Ε.");
    delta.activities = {{QStringLiteral("1"), QStringLiteral("ΕΝΟΙΚΙΑΣΗ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({delta});
    giveLogins();
    struct Doc {
        QString type;
        Party counterpart;
        QString supplier; // the list's name of the purchase's supplier; empty: no purchase
        QString vat;      // the purchase's VAT number
    };
    const QList<Doc> docs = {
        {"14.30", {"800123456", {}}, "ΔΕΛΤΑ ΕΝΟΙΚΙΑΣΕΙΣ Α.Ε.", "800123456"},
        {"14.30", {"800000002", {}}, "ΒΗΤΑ ΤΕΧΝΙΚΗ", "800000002"},
        {"14.30", {"800123456", {}}, "ΔΕΛΤΑ ΕΝΟΙΚΙΑΣΕΙΣ Α.Ε.", "800123456"},
        {"14.31", {"800123456", {}}, "ΔΕΛΤΑ ΕΝΟΙΚΙΑΣΕΙΣ Α.Ε.", "800123456"},
        {"14.1", {"DE123456789", "Muster GmbH", "DE"}, "Muster GmbH", "DE123456789"},
        {"13.1", {}, "ΓΕΝΙΚΑ ΕΞΟΔΑ ΛΙΑΝΙΚΗΣ", ""},
        {"16.1", {}, "", ""},              // nobody but the company on it
        {"14.30", {company, {}}, "", ""}, // the company on both sides
    };
    mydata.setDocuments(FirstMark, int(docs.size()));
    mydata.setTypeOf([&](qint64 mark) { return docs[int(mark - FirstMark)].type; });
    mydata.setIssuerOf([&](qint64) { return Party{company, {}}; });
    mydata.setCounterpartOf([&](qint64 mark) { return docs[int(mark - FirstMark)].counterpart; });

    downloadAndBridge(smExpenseDocs);

    EXPECT_EQ(custByVat(company), 0) << "the company is nobody's supplier";
    TFrmMRequest list(db());
    list.show();
    ASSERT_EQ(list.list().rowCount(), 6);
    for (int i = 0; i < int(docs.size()); ++i) {
        SCOPED_TRACE(i);
        const int row = rowOfMark(list, FirstMark + i);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT BridgeProcessed FROM mdx_Invoice WHERE Mark = ?"), {FirstMark + i}).toInt(), 1);
        if (docs[i].supplier.isEmpty()) {
            EXPECT_EQ(row, -1) << "no purchase";
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.list().value(row, QStringLiteral("CustName")).toString(), docs[i].supplier);
        EXPECT_EQ(list.list().value(row, QStringLiteral("issuer_vatNumber")).toString(), docs[i].vat);
    }
    // Two purchases and a credit note of 124 each, one purchase each.
    const int deltaId = custByVat(QStringLiteral("800123456"));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), deltaId, int(AccountKind::Supplier)), -124);
    EXPECT_DOUBLE_EQ(AccountBalance(db(), custByVat(QStringLiteral("800000002")), int(AccountKind::Supplier)), -124);
    EXPECT_DOUBLE_EQ(AccountBalance(db(), custByVat(QStringLiteral("DE123456789")), int(AccountKind::Supplier)), -124);
    const DbRow greek = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE CustID = ?"), {deltaId}));
    EXPECT_EQ(greek.integer("CountryID"), Greece);
    EXPECT_EQ(greek.integer("CustAcnID"), DomesticAccounts);
    const DbRow foreign = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE VatNum = 'DE123456789'")));
    EXPECT_EQ(foreign.integer("CountryID"),
              db().scalar(QStringLiteral("SELECT CountryID FROM COUNTRY WHERE CountryInterCode = 'DE'")).toInt());
    EXPECT_EQ(foreign.integer("CustAcnID"), EuAccounts);
    EXPECT_EQ(gsis.lookups().size(), 1) << "the registry named the new Greek supplier once";
}

// A document myDATA reports cancelled is not booked; one booked before its
// cancellation arrives is reversed by the run that brings the cancellation.
// Both are listed as cancelled, in no sum.
TEST_P(PurchaseWindows, ACancelledPurchaseIsNotBookedAndOneCancelledLaterIsReversed)
{
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    const qint64 cancelledAtOnce = FirstMark + 1;
    const qint64 cancelledLater = FirstMark + 2;
    mydata.setDocuments(FirstMark, 3);
    mydata.setIssuerOf([](qint64) { return qv::test::FakeMyDataDownload::Issuer{QStringLiteral("800000001"), {}}; });
    mydata.setCancelledByOf([&](qint64 mark) { return mark == cancelledAtOnce ? FirstMark + 1001 : 0; });
    const auto ledger = [&] {
        return AllRows(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE CustID = ? ORDER BY TakingsId"), {customer}));
    };

    downloadAndBridge(smRequestDocs);
    EXPECT_EQ(ledger().size(), 2u) << "the cancelled document has no ledger row";
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -248);

    // The next download brings a new document and the cancellation of one booked.
    mydata.setDocuments(FirstMark, 4);
    mydata.setCancellations({{cancelledLater, FirstMark + 1002}});
    downloadAndBridge(smRequestDocs);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 4u);
    const auto reversed = std::find_if(rows.begin(), rows.end(), [](const DbRow& r) { return r.number("TkngsCredit") < 0; });
    ASSERT_NE(reversed, rows.end());
    const DbRow& reversal = *reversed;
    EXPECT_DOUBLE_EQ(reversal.number("TkngsCredit"), -124);
    EXPECT_EQ(reversal.text("Remarks"), QStringLiteral("Ακύρωση αγοράς A %1").arg(cancelledLater % 100000));
    EXPECT_EQ(reversal.dateTime("TakingsDate").date(), QDate(2024, 3, 20)) << "the cancellation's day";
    EXPECT_EQ(reversal.integer("TypeKind"), int(AccountKind::Supplier));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -248) << "the first and the new one";
    EXPECT_TRUE(bridgeLog.contains(QStringLiteral("Mark %1 cancelled by %2 - Purchase InvID=%3 reversed")
                                       .arg(cancelledLater)
                                       .arg(FirstMark + 1002)
                                       .arg(db().scalar(QStringLiteral("SELECT InvID FROM Purchases WHERE Mark = ?"),
                                                        {QString::number(cancelledLater)})
                                                .toInt())))
        << bridgeLog.join(QLatin1Char('\n')).toStdString();

    // A further run reverses nothing twice.
    downloadAndBridge(smRequestDocs);
    EXPECT_EQ(ledger().size(), 4u);

    // The forecast counts the booked purchases alone.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT PNetAmoutn FROM V_Sales_Purchases WHERE aYear = 2024 AND aMonth = 3")).toDouble(),
                     200);

    TFrmMRequest list(db());
    list.resize(1100, 500);
    list.show();
    ASSERT_EQ(list.list().rowCount(), 4);
    const int cancelledColumn = columnOf(list, QStringLiteral("Cancelled"));
    ASSERT_GE(cancelledColumn, 0);
    EXPECT_EQ(list.model().headerData(cancelledColumn, Qt::Horizontal).toString(), QStringLiteral("Ακυρωμένο"));
    for (qint64 mark = FirstMark; mark < FirstMark + 4; ++mark) {
        SCOPED_TRACE(mark);
        const bool cancelled = mark == cancelledAtOnce || mark == cancelledLater;
        const int row = rowOfMark(list, mark);
        ASSERT_GE(row, 0);
        const QModelIndex cell = list.model().index(row, cancelledColumn);
        EXPECT_EQ(cell.data().toString(), cancelled ? QStringLiteral("Ναι") : QStringLiteral("Όχι"));
        EXPECT_EQ(cell.data(Qt::ForegroundRole).isValid(), cancelled) << "a cancelled one is drawn grey";
    }
    EXPECT_EQ(list.footer()->text(columnOf(list, QStringLiteral("totalGrossValue"))), money(248));
    EXPECT_EQ(list.footer()->text(columnOf(list, QStringLiteral("totalNetValue"))), money(200));
    qv::test::SaveScreenshot(&list, QStringLiteral("received-documents-cancelled"));

    // Its detail says so too.
    list.selectRow(rowOfMark(list, cancelledLater));
    list.editCurrent();
    auto* detail = windows->lastEditor<TFrmMdataDetail>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->headerField(QStringLiteral("Ακυρωμένο"))->text(), QStringLiteral("Ναι"));
}

// A document the download leaves out (its issuer not yet named) keeps what
// myDATA said of its cancellation, whether the cancellation came with the
// document or in a later reply while the document waited: once its supplier
// is made it is kept as cancelled, without a movement, although no later
// reply repeats the cancellation (myDATA answers only what is newer than the
// greatest MARK kept).
TEST_P(PurchaseWindows, ADocumentLeftOutKeepsItsCancellationUntilItIsBooked)
{
    using Party = qv::test::FakeMyDataDownload::Issuer;
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    struct Case {
        const char* what;
        QString issuer;
        bool withTheDocument; // else in the reply after it
    };
    const QList<Case> cases = {{"with the document", QStringLiteral("094019245"), true},
                               {"while the document waits", QStringLiteral("800123456"), false}};
    TFrmMRequest list(db());
    list.resize(1100, 500);
    list.show();
    qint64 mark = FirstMark;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 cancellation = mark + 5000;
        // An entry without a name: the customer module refuses it and the
        // document waits.
        qv::test::GsisEntry issuer;
        issuer.afm = c.issuer;
        issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
        gsis.registry({issuer});
        mydata.setDocuments(mark, 1);
        mydata.setIssuerOf([&](qint64) { return Party{c.issuer, {}}; });
        if (c.withTheDocument) {
            mydata.setCancelledByOf([&](qint64) { return cancellation; });
            mydata.setCancellations({{mark, cancellation}});
        }
        list.downloadAction()->trigger();
        const auto purchase = [&] {
            return FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases WHERE Mark = ?"), {QString::number(mark)}));
        };
        EXPECT_FALSE(purchase().found()) << "left out";
        // Later replies hold only what is newer than the document.
        mydata.setCancelledByOf({});
        mydata.setCancellations({});
        if (!c.withTheDocument) {
            mydata.setCancellations({{mark, cancellation}});
            list.downloadAction()->trigger();
            EXPECT_FALSE(purchase().found()) << "still left out";
            mydata.setCancellations({});
        }

        issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ %1").arg(c.issuer);
        gsis.registry({issuer});
        prompt.clear();
        list.downloadAction()->trigger();
        const DbRow booked = purchase();
        ASSERT_TRUE(booked.found()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(booked.longInteger("CancelledByMark"), cancellation);
        const int supplier = custByVat(c.issuer);
        ASSERT_GT(supplier, 0);
        EXPECT_EQ(booked.integer("CustID"), supplier);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS WHERE CustID = ?"), {supplier}).toInt(), 0)
            << "no movement";
        const int row = rowOfMark(list, mark);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.model().index(row, columnOf(list, QStringLiteral("Cancelled"))).data().toString(), QStringLiteral("Ναι"));
        ++mark;
    }
}

// A document the bridge leaves out (the registry does not answer for its new
// supplier) is kept as cancelled when it is booked, if the received
// documents' window heard of its cancellation meanwhile, before the next
// background download brings it; that download then changes nothing.
TEST_P(PurchaseWindows, ADocumentTheBridgeLeftOutIsKeptCancelledWhenTheWindowHeardOfItsCancellation)
{
    using Party = qv::test::FakeMyDataDownload::Issuer;
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    gsis.soapFault(QStringLiteral("Service down"));
    giveLogins();
    const QString vat = QStringLiteral("800123456");
    const qint64 cancellation = FirstMark + 5000;
    mydata.setDocuments(FirstMark, 1);
    mydata.setIssuerOf([&](qint64) { return Party{vat, {}}; });
    const auto purchase = [&] {
        return FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases WHERE Mark = ?"), {QString::number(FirstMark)}));
    };
    const auto movements = [&] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS")).toInt();
    };

    downloadAndBridge(smRequestDocs);
    EXPECT_FALSE(purchase().found()) << "waits for the registry";

    // The window's download hears of the cancellation; the registry still
    // down, the document waits there too.
    mydata.setCancellations({{FirstMark, cancellation}});
    TFrmMRequest list(db());
    list.show();
    list.downloadAction()->trigger();
    EXPECT_FALSE(purchase().found());
    mydata.setCancellations({});

    // The registry answers again (it does not know the number); the bridge
    // runs before the next download and makes the supplier as for any other
    // document.
    gsis.registry({});
    bridge(smRequestDocs);
    const DbRow kept = purchase();
    ASSERT_TRUE(kept.found()) << bridgeLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(kept.longInteger("CancelledByMark"), cancellation);
    EXPECT_EQ(movements(), 0) << "never booked";
    ASSERT_GT(custByVat(vat), 0);
    EXPECT_EQ(kept.integer("CustID"), custByVat(vat)) << "a purchase always has its supplier";

    // The next download brings the cancellation again: nothing to reverse.
    mydata.setCancellations({{FirstMark, cancellation}});
    downloadAndBridge(smRequestDocs);
    EXPECT_EQ(movements(), 0);
    EXPECT_EQ(purchase().longInteger("CancelledByMark"), cancellation);
}

// A cancelled document of an issuer the books do not know waits for its
// supplier as any other document does (the registry out of reach: counted
// among the documents waiting for it, with its Greek notice), and is kept as
// cancelled, without a movement, once its supplier exists: made by the bridge
// when the registry answers (here it does not know the number, so the
// supplier goes under its VAT number), or made by the user meanwhile. It is
// never a purchase without a supplier.
TEST_P(PurchaseWindows, ACancelledDocumentWaitsForItsSupplierAndIsKeptCancelledWithIt)
{
    using Party = qv::test::FakeMyDataDownload::Issuer;
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    struct Case {
        const char* what;
        TSyncMode mode;
        QString issuer;
        bool madeByTheUser; // else by the bridge once the registry answers
        QString supplierName;
    };
    const QList<Case> cases = {
        {"a received document, the supplier made by the bridge", smRequestDocs, QStringLiteral("800123456"), false,
         QStringLiteral("800123456")},
        {"an expense document, the supplier made by the user", smExpenseDocs, QStringLiteral("800654321"), true,
         QStringLiteral("ΕΨΙΛΟΝ ΤΡΟΦΙΜΑ Ο.Ε.")},
    };
    qint64 mark = FirstMark;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 cancellation = mark + 5000;
        mydata.setDocuments(mark, 1);
        if (c.mode == smExpenseDocs) { // the company's own expense document, its supplier the counterpart
            mydata.setTypeOf([](qint64) { return QStringLiteral("14.30"); });
            mydata.setIssuerOf([](qint64) { return Party{QStringLiteral("123456783"), {}}; });
            mydata.setCounterpartOf([&](qint64) { return Party{c.issuer, {}}; });
        } else {
            mydata.setIssuerOf([&](qint64) { return Party{c.issuer, {}}; });
        }
        mydata.setCancelledByOf([&](qint64) { return cancellation; });
        const auto purchase = [&] {
            return FirstRow(db().exec(QStringLiteral("SELECT * FROM Purchases WHERE Mark = ?"), {QString::number(mark)}));
        };
        const auto processed = [&] {
            return db().scalar(QStringLiteral("SELECT BridgeProcessed FROM mdx_Invoice WHERE Mark = ?"), {mark}).toInt();
        };

        // The registry out of reach: the document waits, and the notice says why.
        gsis.soapFault(QStringLiteral("Service down"));
        download(c.mode);
        const TBridgeTally waiting = bridge(c.mode);
        EXPECT_FALSE(purchase().found()) << "no purchase without its supplier";
        EXPECT_EQ(processed(), 0) << "it waits";
        EXPECT_EQ(waiting.waitingForRegistry, 1);
        EXPECT_TRUE(TBackgroundJobs::TroubleNotice(waiting).contains(QStringLiteral("Παραστατικά αγορών σε αναμονή")));
        EXPECT_EQ(custByVat(c.issuer), 0);

        if (c.madeByTheUser) {
            qv::test::SaveCustomer(db(), -1, [&](TCustomer& r) {
                qv::test::FillDomesticCustomer(r);
                r.CustName = c.supplierName;
                r.VatNum = c.issuer;
                r.Address = QStringLiteral("ΣΟΛΩΝΟΣ 4");
                r.City = QStringLiteral("ΑΘΗΝΑ");
                r.Zip = QStringLiteral("10672");
            });
        } else {
            gsis.registry({});
        }
        bridge(c.mode);
        const int supplier = custByVat(c.issuer);
        ASSERT_GT(supplier, 0);
        const DbRow kept = purchase();
        ASSERT_TRUE(kept.found()) << bridgeLog.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(kept.integer("CustID"), supplier);
        EXPECT_EQ(kept.longInteger("CancelledByMark"), cancellation);
        EXPECT_EQ(processed(), 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS WHERE CustID = ?"), {supplier}).toInt(), 0)
            << "no movement";

        TFrmMRequest list(db());
        list.show();
        const int row = rowOfMark(list, mark);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.list().value(row, QStringLiteral("CustName")).toString(), c.supplierName);
        EXPECT_EQ(list.model().index(row, columnOf(list, QStringLiteral("Cancelled"))).data().toString(), QStringLiteral("Ναι"));
        ++mark;
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM Purchases WHERE COALESCE(CustID, 0) <= 0")).toInt(), 0);
}

// A purchase reversed because its cancellation came later is dated by the
// cancellation's day where myDATA gives it, also when the document came again
// with its cancelledByMark beside the listed cancellation; a cancellation
// known from its document alone is dated by the day the run learns of it.
TEST_P(PurchaseWindows, AReversalIsDatedByItsCancellationElseByTheDayItIsLearned)
{
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    mydata.setDocuments(FirstMark, 2);
    mydata.setIssuerOf([](qint64) { return qv::test::FakeMyDataDownload::Issuer{QStringLiteral("800000001"), {}}; });
    downloadAndBridge(smRequestDocs);
    ASSERT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -248);

    // Both documents come again with their cancelledByMark (the download asked
    // from the start); myDATA lists the first one's cancellation with its day.
    {
        TDatabaseManager manager(testDb().settings());
        manager.Connect();
        TInvoiceDAO(manager).ResetSyncState(0);
    }
    mydata.setCancelledByOf([](qint64 mark) { return mark + 5000; });
    mydata.setCancellations({{FirstMark, FirstMark + 5000}});
    downloadAndBridge(smRequestDocs);

    struct Case {
        qint64 mark;
        QDate day;
    };
    for (const Case& c : {Case{FirstMark, QDate(2024, 3, 20)}, Case{FirstMark + 1, clock.now().date()}}) {
        SCOPED_TRACE(c.mark);
        const std::vector<DbRow> reversals =
            AllRows(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE Remarks = ?"),
                              {QStringLiteral("Ακύρωση αγοράς A %1").arg(c.mark % 100000)}));
        ASSERT_EQ(reversals.size(), 1u);
        EXPECT_EQ(reversals.front().dateTime("TakingsDate"), QDateTime(c.day, QTime(0, 0)));
        EXPECT_DOUBLE_EQ(reversals.front().number("TkngsCredit"), -124);
    }
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), 0);
}

// A cancellation myDATA names without its day (a document that comes again
// with its cancelledByMark, no cancellation listed) is kept under the day the
// program learned of it, which dates the reversal of a purchase booked
// before; the detail's "Ημ. Ακύρωσης" shows no day until myDATA gives its own,
// which then stands there while the reversal keeps its day. A row kept before
// the program told the days apart reads its day as myDATA's, as it was shown.
TEST_P(PurchaseWindows, ACancellationsDayIsShownOnlyAsMyDataGaveIt)
{
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    const qint64 cancellation = FirstMark + 5000;
    mydata.setDocuments(FirstMark, 1);
    mydata.setIssuerOf([](qint64) { return qv::test::FakeMyDataDownload::Issuer{QStringLiteral("800000001"), {}}; });
    downloadAndBridge(smRequestDocs);
    ASSERT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -124);
    const QDate learned = clock.now().date();
    const auto reversals = [&] {
        return AllRows(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE Remarks = ?"),
                                 {QStringLiteral("Ακύρωση αγοράς A %1").arg(FirstMark % 100000)}));
    };
    int tab = -1;
    for (int i = 0; i < int(DetailTabs().size()); ++i)
        if (DetailTabs()[i].caption == QStringLiteral("Ακύρωση"))
            tab = i;
    ASSERT_GE(tab, 0);
    // The detail's cancellation tab of the purchase: its titles and first row.
    TFrmMRequest list(db());
    list.show();
    const auto cancellationTab = [&] {
        list.selectRow(rowOfMark(list, FirstMark));
        list.editCurrent();
        auto* detail = windows->lastEditor<TFrmMdataDetail>();
        QStringList texts;
        if (!detail)
            return texts;
        const QTableWidget* grid = detail->detailGrid(tab);
        for (int c = 0; c < grid->columnCount(); ++c)
            texts << grid->horizontalHeaderItem(c)->text() + QStringLiteral(": ")
                         + (grid->rowCount() > 0 && grid->item(0, c) ? grid->item(0, c)->text() : QStringLiteral("-"));
        detail->close();
        return texts;
    };

    // The window's first download brings the booked document again, naming
    // its cancellation alone.
    mydata.setCancelledByOf([&](qint64) { return cancellation; });
    list.downloadAction()->trigger();
    std::vector<DbRow> reversed = reversals();
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed.front().dateTime("TakingsDate"), QDateTime(learned, QTime(0, 0))) << "the day it was learned";
    QStringList shown = cancellationTab();
    ASSERT_EQ(shown.size(), 3) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("MARK Ακύρωσης: %1").arg(cancellation));
    EXPECT_EQ(shown[1], QStringLiteral("Ημ. Ακύρωσης: ")) << "no day myDATA did not give";

    // A week later a reply lists the cancellation with myDATA's day.
    clock.sleepMs(7 * 24 * 3600 * 1000);
    mydata.setCancelledByOf({});
    mydata.setDocuments(FirstMark, 2);
    mydata.setCancellations({{FirstMark, cancellation}});
    list.downloadAction()->trigger();
    shown = cancellationTab();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Ημ. Ακύρωσης: 2024-03-20"))) << shown[1].toStdString();
    reversed = reversals();
    ASSERT_EQ(reversed.size(), 1u) << "reversed once";
    EXPECT_EQ(reversed.front().dateTime("TakingsDate"), QDateTime(learned, QTime(0, 0)));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -124) << "the second document alone";

    // A database from before: the upgrade tells the days apart, and the row
    // kept before reads its day as myDATA's.
    db().execRaw(QStringLiteral("ALTER TABLE mdx_CancelledInvoice DROP COLUMN DateSupplied"));
    db().exec(QStringLiteral("UPDATE DBVersion SET VersionId = 68"));
    ASSERT_TRUE(TSchemaUpgrade(db()).applyCommands(ShippedDbUpdates(engine())));
    EXPECT_TRUE(db().columnExists(QStringLiteral("mdx_CancelledInvoice"), QStringLiteral("DateSupplied")));
    shown = cancellationTab();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Ημ. Ακύρωσης: 2024-03-20"))) << shown[1].toStdString();
}

// A reversal the database refuses is told as a reversal that failed, not as a
// document that was not booked, once per run whichever of its calls met it,
// and is done by the next run: by the bridge, which tells it in its notice,
// and by the received documents' window, which books the rest of its reply and
// names the purchase, although the next reply no longer lists the
// cancellation.
TEST_P(PurchaseWindows, AReversalThatFailsIsToldAsAFailedReversalAndDoneByTheNextRun)
{
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    giveLogins();
    mydata.setIssuerOf([](qint64) { return qv::test::FakeMyDataDownload::Issuer{QStringLiteral("800000001"), {}}; });
    const auto cancelled = [&](qint64 mark) {
        return !db().scalar(QStringLiteral("SELECT CancelledByMark FROM Purchases WHERE Mark = ?"), {QString::number(mark)})
                    .isNull();
    };

    // The bridge.
    mydata.setDocuments(FirstMark, 1);
    downloadAndBridge(smRequestDocs);
    QStringList toasts;
    const TBackgroundJobsEnv env = test::BridgeJobsEnv(db(), testDb().settings(), toasts);
    TBackgroundJobs jobs(env);
    jobs.StartBridge();
    ASSERT_TRUE(jobs.bridgeStarted());
    mydata.setCancellations({{FirstMark, FirstMark + 5000}});
    download(smRequestDocs);
    {
        test::RefusedReversal refused(db());
        jobs.HandleBridgeTimer();
        jobs.waitForBridgeRun();
    }
    EXPECT_EQ(toasts, QStringList{QStringLiteral("%1|%2|2").arg(TBackgroundJobs::BridgeTitle,
                                                                 TBackgroundJobs::TroubleNotice({.reversalsFailed = 1}))});
    EXPECT_FALSE(TBackgroundJobs::TroubleNotice({.reversalsFailed = 1}).contains(QStringLiteral("δεν καταχωρήθηκαν")));
    EXPECT_FALSE(cancelled(FirstMark));
    toasts.clear();
    jobs.HandleBridgeTimer();
    jobs.waitForBridgeRun();
    jobs.Stop();
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cancelled(FirstMark));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), 0);
    mydata.setCancellations({});

    // The window: it books a document, then a reply brings a new one and the
    // first one's cancellation.
    TFrmMRequest list(db());
    list.show();
    mydata.setDocuments(FirstMark, 2);
    list.downloadAction()->trigger();
    mydata.setDocuments(FirstMark, 3);
    mydata.setCancellations({{FirstMark + 1, FirstMark + 5001}});
    prompt.clear();
    {
        test::RefusedReversal refused(db());
        list.downloadAction()->trigger();
    }
    EXPECT_EQ(prompt.texts(), (QStringList{TFrmMRequest::Downloaded.arg(1),
                                           TFrmMRequest::ReversalsFailedText.arg(QString::number(FirstMark + 1))}));
    EXPECT_FALSE(cancelled(FirstMark + 1));
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 1 FROM Purchases WHERE Mark = ?"), {QString::number(FirstMark + 2)}).isValid())
        << "the rest of the reply is booked";

    mydata.setCancellations({});
    prompt.clear();
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(),
              QStringList{TFrmMRequest::NoDocuments + QStringLiteral("\r\n") + TFrmMRequest::ReversedText.arg(1)});
    EXPECT_TRUE(cancelled(FirstMark + 1));
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, int(AccountKind::Supplier)), -124) << "the third one alone";
}

// What stops the download is said in Greek, once, and its own words (the
// exception's kind, the database's text) go to the daily log.
TEST_P(PurchaseWindows, TheDownloadsFailuresAreGreekWithTheirDetailsInTheLog)
{
    QuietDownloadLogger();
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry issuer;
    issuer.afm = QStringLiteral("094019245");
    issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α.Ε.");
    issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({issuer});
    mydata.setDocuments(FirstMark, 2);
    giveLogins();
    struct Case {
        const char* what;
        QStringList refusal; // the statements that make the database refuse
        QString told;
        QString logged;      // in the daily log, the database's own words
    };
    const QList<Case> cases = {
        // The accounting category a new supplier takes is gone (the books'
        // counterparties moved off it first).
        {"a supplier cannot be created",
         {QStringLiteral("UPDATE CUSTOMERS SET CustAcnID = 1103 WHERE CustAcnID = 1101"),
          QStringLiteral("DELETE FROM CUSTACNCATEGS WHERE CustAcnID = 1101")},
         TFrmMRequest::SuppliersNotCreated.arg(TDMMydReq::SupplierFailed), QStringLiteral("foreign key")},
        {"the received rows cannot be kept", {QStringLiteral("DROP TABLE MDataReqDocs")}, TFrmMRequest::DownloadFailed,
         QStringLiteral("MDataReqDocs")},
    };
    TFrmMRequest list(db());
    list.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& statement : c.refusal)
            db().execRaw(statement);
        prompt.clear();
        list.downloadAction()->trigger();
        ASSERT_EQ(prompt.texts(), QStringList{c.told});
        EXPECT_EQ(prompt.texts().first().count(QStringLiteral("Δεν ήταν δυνατή")), c.told.count(QStringLiteral("Δεν ήταν δυνατή")));
        EXPECT_TRUE(prompt.texts().first().contains(QRegularExpression(QStringLiteral("\\b(?!myDATA\\b)[A-Za-z]{2,}"))) == false)
            << prompt.texts().first().toStdString();
        QFile log(DailyLogPath(LogCategory::MyDataSync, clock.now().date()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("Received documents download: EDatabaseError: "))) << logged.toStdString();
        EXPECT_TRUE(logged.contains(c.logged, Qt::CaseInsensitive)) << logged.toStdString();
    }
    EXPECT_EQ(list.list().rowCount(), 0);
}

QV_INSTANTIATE_ENGINES(PurchaseWindows);

} // namespace
} // namespace qv::purchases
