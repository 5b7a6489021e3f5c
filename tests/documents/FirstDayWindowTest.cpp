#include "documents/list/DeliveryNotes.h"
#include "documents/list/DocumentsList.h"
#include "documents/list/ListTransmission.h"
#include "documents/print/TPrintInvDM.h"
#include "documents/ui/DaToInvoiceWindows.h"
#include "documents/ui/EditorWidgets.h"
#include "documents/ui/TInvLinesModel.h"
#include "documents/ui/TfrInvoices.h"
#include "documents/ui/TfrNewInv.h"
#include "masterdata/Series.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "mydata/MyDataListingRow.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "printing/WorkstationPrinter.h"
#include "shell/app/DocumentKinds.h"
#include "shell/app/SchemaUpgrade.h"
#include "shell/core/StandardQuestions.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/DropDownFitting.h"
#include "tests/documents/CompanyDocumentsFixture.h"
#include "tests/documents/SecondWorkstation.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/support/FakeMyData.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace qv::test {
namespace {

// A shop's first day on the company a new database starts with (the demo of
// tools/run): its seeded series, workstation and company as they come, with
// nothing set but the myDATA user and key, against a fake myDATA. This
// computer has a default printer and none named "DEMO".
class FirstDay : public CompanyDocumentsTest {
protected:
    static constexpr int kInvoiceDeliveryNote = 7203; // the workstation's default series
    static constexpr int kRetailReceipt = 7102;
    static constexpr int kSaleInvoice = 7202;
    static constexpr int kDeliveryNote = 7201;
    static inline const QString User = QStringLiteral("shop-user");
    static inline const QString Key = QStringLiteral("shop-key-1");

    void SetUp() override
    {
        CompanyDocumentsTest::SetUp();
        if (IsSkipped())
            return;
        mydata = std::make_unique<FakeMyData>(User, Key);
        mydata->serve();
        output.missingPrinters << QStringLiteral("DEMO");
        SetModalDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    }
    void TearDown() override
    {
        window.reset();
        TfrDaToInvoice::setSearchRunner(nullptr);
        TMasterListWindow::setModalRunner(nullptr);
        SetModalDialogRunner(nullptr);
        mydata.reset();
        CompanyDocumentsTest::TearDown();
    }

    // What the user types in the company's "Κωδικοί Web Services".
    void enterMyDataLogin()
    {
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = ?, MyData_SubscriptionKey = ?"),
                  {User, SealForStorage(Key)});
    }
    // A customer as the registry lookup leaves it.
    int addCustomer()
    {
        db().exec(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, Address, Zip, City, LowVat, PaymentID, "
                                 "MyData_branchCode, CustAcnID, CountryID, DOYDATA) VALUES "
                                 "('ΔΟΜΙΚΑ ΥΛΙΚΑ ΒΟΡΕΙΟΥ Α.Ε.', '090000045', 'Εγνατίας 10', '54625', 'Θεσσαλονίκη', 0, "
                                 "1000, 0, 1101, 1000, 1101)"));
        return value(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = '090000045'")).toInt();
    }

    TfrNewInv& open(TNewInvRequest request = {})
    {
        window.reset();
        window = std::make_unique<TfrNewInv>(TNewInvContext{db(), *main, nullptr, {}, {}, nullptr}, request);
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
    void typeField(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        edit->del();
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // A line of a material typed by its code, with its quantity and, where
    // the item has none for the series (the seeded retail prices are 0), its price.
    void addLine(const QString& code, const QString& qty, const QString& price = {})
    {
        QTableView* grid = window->linesGrid();
        const int row = grid->model()->rowCount() - 1;
        TypeInCell(grid, row, TInvLinesModel::MtrlCode, code, true);
        TypeInCell(grid, row, TInvLinesModel::Qty, qty, true);
        if (!price.isEmpty())
            TypeInCell(grid, row, TInvLinesModel::Price, price, true);
        // Down to the empty row: leaving the line posts it.
        grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 0));
        QApplication::processEvents();
    }
    // Save, and say not to print yet.
    void saveWithoutPrinting(TfrNewInv& w)
    {
        prompt.answer(PromptButton::Yes);
        prompt.answer(PromptButton::No);
        w.postAction()->trigger();
        QApplication::processEvents();
    }
    // A retail receipt of two items typed in a new editor and saved, not printed yet: its id.
    int savedReceipt()
    {
        TfrNewInv& w = open();
        pick(w.seriesBox(), kRetailReceipt);
        addLine(QStringLiteral("000004"), QStringLiteral("2"), money(12.40));
        saveWithoutPrinting(w);
        return w.Data().doc().header().InvID;
    }
    QString stored(int invId, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM INVOICES WHERE InvID = ?").arg(QLatin1String(column)), {invId})
            .toString();
    }
    QStringList pdfFiles() const
    {
        return QDir(QDir(home.path()).filePath(QStringLiteral("Pdf"))).entryList(QDir::Files, QDir::Name);
    }
    QString pdfText(const QString& name) const
    {
        return PdfText(QDir(QDir(home.path()).filePath(QStringLiteral("Pdf"))).filePath(name));
    }
    // Every request went to myDATA's test environment (production is under /myDATA).
    bool onlyTestEnvironment() const
    {
        for (const auto& r : mydata->peer().requests())
            if (r.path.startsWith(QStringLiteral("/myDATA")))
                return false;
        return !mydata->peer().requests().isEmpty();
    }
    int notPrinted() { return ReadDocumentCounters(db(), 2024, QDateTime()).notPrinted; }
    // The warnings and errors shown so far.
    QStringList troubles() const
    {
        QStringList shown;
        for (const auto& s : prompt.shown())
            if (s.kind == PromptKind::Warning || s.kind == PromptKind::Error)
                shown << s.text;
        return shown;
    }
    int count(const QString& table) { return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }
    static QString money(double v) { return QLocale().toString(v, 'f', 2); }

    // The customer search of the editor and of the notes' search answers with its first row.
    static void chooseTheFirstCustomerFound()
    {
        SetModalDialogRunner([](QDialog& dialog) {
            if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
                search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
                return int(TfrSearchInvCust::Chosen);
            }
            return int(QDialog::Rejected);
        });
    }
    // A delivery note to the customer of addCustomer(), typed in a new editor,
    // saved and printed (which issues and transmits it): its id.
    int issuedDeliveryNote(const QString& qty)
    {
        TfrNewInv& w = open();
        pick(w.seriesBox(), kDeliveryNote);
        typeField(w.vatEdit(), QStringLiteral("090000045"));
        addLine(QStringLiteral("000002"), qty);
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::Yes); // print
        w.postAction()->trigger();
        QApplication::processEvents();
        return w.Data().doc().header().InvID;
    }
    // The notes' window, its editor a real one whose run the test gives.
    std::unique_ptr<TfrDaToInvoice> notesWindow()
    {
        auto editorOf = [this](const TNewInvRequest& r, QWidget* parent) -> QDialog* {
            return new TfrNewInv(TNewInvContext{db(), *main, nullptr, {}, {}, nullptr}, r, parent);
        };
        auto w = std::make_unique<TfrDaToInvoice>(
            TInvoicesContext{db(), *main, nullptr, editorOf, [](QWidget*) { return QString(); }, {}});
        w->resize(1100, 400);
        w->show();
        return w;
    }
    // "Αναζήτηση" of the notes of the customer of addCustomer() this month:
    // the codes listed, and what the user was told.
    std::pair<QStringList, QStringList> searchNotes(TfrDaToInvoice& w)
    {
        TfrDaToInvoice::setSearchRunner([](TfrSearchDaToInv& dialog) {
            TypeText(dialog.customer(), QStringLiteral("090000045"));
            dialog.btnSearchCustClick();
            dialog.dateFrom()->setDate(QDate(2024, 5, 1));
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        });
        prompt.clear();
        w.searchAction()->trigger();
        TfrDaToInvoice::setSearchRunner(nullptr);
        QStringList codes;
        for (int row = 0; row < w.list().rowCount(); ++row)
            codes << w.list().value(row, QStringLiteral("InvCode")).toString();
        return {codes, prompt.texts()};
    }
    int notSent() { return ReadDocumentCounters(db(), 2024, main->GetMyDataRec().MyDataStartDateDiak).notSent; }
    // The documents "Αποστολή στο MyData" lists.
    static QList<int> listedIds(const TfrMyDataSubmit& w)
    {
        QList<int> ids;
        for (const TMyDataListingRow& row : w.Data().rows())
            ids << row.MyData_DHInvID;
        return ids;
    }
    // "Διαβίβαση συνόψεων" of the window's listing, the one delivery note
    // listed: it goes to myDATA as a delivery note and takes its MARK.
    void sendTheNote(TfrMyDataSubmit& w, int note)
    {
        prompt.clear();
        w.tlbSendClick();
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.")});
        const QString mark = stored(note, "MyData_invoiceMark");
        ASSERT_FALSE(mark.isEmpty());
        EXPECT_TRUE(mydata->acceptedWithMark(mark.toLongLong()).has_value());
        EXPECT_EQ(lastSentType(), QStringLiteral("9.3"));
        EXPECT_EQ(mydata->invalidDocuments(), 0);
        EXPECT_EQ(notSent(), 0);
    }
    // The myDATA type of the last document sent, as it was sent.
    QString lastSentType() const
    {
        const QList<FakeMyData::Received> sent = mydata->received();
        if (sent.isEmpty())
            return {};
        const QRegularExpression type(QStringLiteral("invoiceType>([^<]*)<"));
        return type.match(QString::fromUtf8(sent.last().body)).captured(1);
    }

    RecordingReportOutput output;
    std::unique_ptr<FakeMyData> mydata;
    std::unique_ptr<TfrNewInv> window;
};

// The demo company, with only its myDATA user and key: a retail receipt to
// the retail customer the receipt proposes, saved as PDF and transmitted to
// the test environment, then an invoice to a customer, the same way.
TEST_P(FirstDay, AReceiptAndAnInvoiceAreIssuedSavedAsPdfAndTransmittedToTheTestEnvironment)
{
    enterMyDataLogin();
    const int customer = addCustomer();

    TfrNewInv& r = open();
    pick(r.seriesBox(), kRetailReceipt);
    // The retail series proposes the retail customer.
    EXPECT_EQ(r.nameEdit()->text(), QStringLiteral("Πελάτης Λιανικής"));
    addLine(QStringLiteral("000004"), QStringLiteral("2"), money(12.40));
    EXPECT_EQ(r.totalBox()->text(), money(24.80));
    saveWithoutPrinting(r);
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    r.pdfAction()->trigger();
    QApplication::processEvents();
    const int receipt = r.Data().doc().header().InvID;
    EXPECT_EQ(stored(receipt, "InvNum"), QStringLiteral("1"));
    const QString receiptMark = stored(receipt, "MyData_invoiceMark");
    ASSERT_FALSE(receiptMark.isEmpty());
    EXPECT_EQ(r.markBox()->text(), receiptMark);
    EXPECT_EQ(r.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_EQ(stored(receipt, "IsPrinted"), QStringLiteral("1"));
    // The workstation's two copies, one file each.
    ASSERT_EQ(pdfFiles().size(), 2);
    EXPECT_TRUE(pdfText(pdfFiles().first()).contains(receiptMark));
    // Nothing was refused or went wrong on the way: the questions, then what was sent.
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(troubles(), QStringList());

    prompt.clear();
    TfrNewInv& i = open();
    EXPECT_EQ(i.Data().doc().header().SeriesID, kInvoiceDeliveryNote);
    SetModalDialogRunner([](QDialog& dialog) {
        if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return int(TfrSearchInvCust::Chosen);
        }
        return int(QDialog::Rejected);
    });
    typeField(i.vatEdit(), QStringLiteral("090000045"));
    EXPECT_EQ(i.Data().doc().header().CustID, customer);
    addLine(QStringLiteral("000002"), QStringLiteral("3"));
    EXPECT_EQ(i.totalBox()->text(), money(31.80));
    saveWithoutPrinting(i);
    i.pdfAction()->trigger();
    QApplication::processEvents();
    const int invoice = i.Data().doc().header().InvID;
    const QString invoiceMark = stored(invoice, "MyData_invoiceMark");
    ASSERT_FALSE(invoiceMark.isEmpty());
    EXPECT_EQ(i.markBox()->text(), invoiceMark);
    const QStringList invoicePdfs = pdfFiles().filter(i.codeEdit()->text());
    ASSERT_EQ(invoicePdfs.size(), 2);
    const QString printedInvoice = pdfText(invoicePdfs.first());
    EXPECT_TRUE(printedInvoice.contains(invoiceMark));
    EXPECT_TRUE(printedInvoice.contains(QStringLiteral("ΓΡ. ΛΑΜΠΡΑΚΗ 150")));
    // A cash invoice to a customer without earlier sales leaves the balance at nothing.
    EXPECT_TRUE(printedInvoice.contains(QStringLiteral("Προηγούμενο υπόλοιπο: 0,00"))) << printedInvoice.toStdString();
    // No placeholder bank accounts or court on a new company's documents.
    EXPECT_FALSE(printedInvoice.contains(QStringLiteral("GR00"))) << printedInvoice.toStdString();
    if (const QString shots = qEnvironmentVariable("QV_SCREENSHOTS"); !shots.isEmpty())
        QFile::copy(QDir(QDir(home.path()).filePath(QStringLiteral("Pdf"))).filePath(invoicePdfs.first()),
                    QDir(shots).filePath(QStringLiteral("printed-invoice.pdf")));

    ASSERT_EQ(mydata->received().size(), 2);
    EXPECT_EQ(mydata->invalidDocuments(), 0) << mydata->received().first().schemaErrors.toStdString();
    EXPECT_TRUE(onlyTestEnvironment());
    EXPECT_EQ(notPrinted(), 0);

    // The documents list on a laptop's screen shows its first nine columns
    // whole; both MARKs are one click away in the titles' menu.
    TfrInvoices list(TInvoicesContext{db(), *main, nullptr, {}, [](QWidget*) { return QString(); }, {}});
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.resize(LaptopWindowInside);
    list.show();
    QApplication::processEvents();
    int markColumn = -1;
    for (int c = 0; c < list.model().columnCount(); ++c)
        if (list.model().fieldOf(c) == QStringLiteral("MyData_invoiceMark"))
            markColumn = c;
    ASSERT_GE(markColumn, DocumentsListDefaultColumns());
    for (int c = 0; c < list.model().columnCount(); ++c) {
        EXPECT_EQ(list.grid()->isColumnHidden(c), c >= DocumentsListDefaultColumns()) << c;
        if (!list.grid()->isColumnHidden(c))
            EXPECT_TRUE(ColumnReadsWhole(list.grid(), c)) << "column " << c << " is cut";
    }
    SaveLaptopScreenshot(&list, QStringLiteral("documents-list-laptop"));
    QMenu* menu = OpenTitlesMenu(list.grid()->horizontalHeader(), 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickMenuEntry(menu, QStringLiteral("Μ.Αρ.Κ.")));
    EXPECT_FALSE(list.grid()->isColumnHidden(markColumn));
    EXPECT_TRUE(ColumnReadsWhole(list.grid(), markColumn));
    QStringList listedMarks;
    for (int row = 0; row < list.model().rowCount(); ++row)
        listedMarks << list.model().index(row, markColumn).data().toString();
    EXPECT_EQ(listedMarks, (QStringList{invoiceMark, receiptMark}));
    list.close();
}

// Before the user and key are given nothing is posted: the document is
// issued, told why it was not sent, and goes once they are there.
TEST_P(FirstDay, WithoutTheMyDataLoginTheDocumentWaitsAndTheUserIsToldWhere)
{
    TfrNewInv& r = open();
    pick(r.seriesBox(), kRetailReceipt);
    addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
    saveWithoutPrinting(r);
    prompt.clear();
    r.pdfAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TMyDataSubmitDM::NoCredentials});
    EXPECT_TRUE(mydata->peer().requests().isEmpty());
    EXPECT_EQ(stored(r.Data().doc().header().InvID, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(r.myDataTab()->link()->text(), TfrNewInv::NotSent);
}

// The workstation names no printer: the first print goes to the system's
// default printer without a question, every copy; on a system without one,
// the system's print dialog comes up, again without a question.
TEST_P(FirstDay, TheFirstPrintGoesToTheSystemsDefaultPrinter)
{
    enterMyDataLogin();
    const int invId = savedReceipt();
    TfrNewInv& w = *window;

    prompt.clear();
    prompt.answer(PromptButton::Yes); // print
    w.printAction()->trigger();
    QApplication::processEvents();
    // The question to print and what was sent to myDATA, nothing about a printer.
    ASSERT_EQ(prompt.texts().size(), 2) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompt.texts()[0], StandardQuestions::ConfirmPrint);
    EXPECT_EQ(troubles(), QStringList());
    EXPECT_EQ(output.printerDialogs, 0);
    ASSERT_EQ(output.entries.size(), 2u); // the workstation's two copies
    for (const auto& printed : output.entries)
        EXPECT_EQ(printed.job.printer, output.systemDefault);
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_EQ(stored(invId, "IsPrinted"), QStringLiteral("1"));
    EXPECT_EQ(notPrinted(), 0);

    // Reprinted on a system without a default printer: its print dialog, both copies together.
    output.systemDefault.clear();
    output.entries.clear();
    prompt.clear();
    prompt.answer(PromptButton::Yes); // reprint
    w.printAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmReprint});
    EXPECT_EQ(output.printerDialogs, 1);
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].chosenPrinter);
    EXPECT_EQ(output.entries[0].report.pages.size(), 2u);
}

// A document whose transmission did not happen (no myDATA user and key yet)
// or failed (the service answered 500) is still to be sent: "Αποστολή στο
// MyData" lists it for its day and sends it from there.
TEST_P(FirstDay, AnIssuedDocumentThatWasNotSentIsListedAndSentFromTheSubmissionWindow)
{
    struct Case {
        const char* what;
        bool loginAtIssue;
    };
    for (const Case& c : {Case{"no myDATA user and key", false}, Case{"myDATA answered 500", true}}) {
        SCOPED_TRACE(c.what);
        if (c.loginAtIssue) {
            enterMyDataLogin();
            mydata->next(FakeMyData::Answer::ServerError);
        } else {
            db().execRaw(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = NULL, MyData_SubscriptionKey = NULL"));
        }
        TfrNewInv& r = open();
        pick(r.seriesBox(), kRetailReceipt);
        addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
        saveWithoutPrinting(r);
        r.pdfAction()->trigger();
        QApplication::processEvents();
        const int invId = r.Data().doc().header().InvID;
        ASSERT_GT(stored(invId, "InvNum").toInt(), 0) << "issued";
        ASSERT_TRUE(stored(invId, "MyData_invoiceMark").isEmpty());
        window.reset();

        enterMyDataLogin();
        TfrMyDataSubmit submit(nullptr, false, db(), *main);
        submit.SearchDocuments(); // "Σήμερα"
        QList<int> listed;
        for (const TMyDataListingRow& row : submit.Data().rows())
            listed << row.MyData_DHInvID;
        ASSERT_EQ(listed, QList<int>{invId});
        prompt.clear();
        submit.tlbSendClick();
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.")});
        const QString mark = stored(invId, "MyData_invoiceMark");
        ASSERT_FALSE(mark.isEmpty());
        ASSERT_TRUE(mydata->acceptedWithMark(mark.toLongLong()).has_value());
        EXPECT_EQ(mydata->acceptedWithMark(mark.toLongLong())->uid, stored(invId, "MyData_invoiceUid"));
        EXPECT_EQ(stored(invId, "MyData_IsErp"), QStringLiteral("1"));
        EXPECT_EQ(submit.Data().RecordCount(), 0) << "what was sent has left the listing";
    }
}

// A print to a printer this computer lacks (one set on another computer):
// the user may pick one of the system's printers; a print that never came out
// leaves the document not printed, while the MARK of its transmission shows at
// once.
TEST_P(FirstDay, APrintToAMissingPrinterOffersTheSystemsPrintersAndCountsOnlyWhatCameOut)
{
    enterMyDataLogin();
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET PrinterNoSig = 'DEMO'"));
    const int invId = savedReceipt();
    TfrNewInv& w = *window;

    // "Εκτύπωση": issued and transmitted; the printer is missing and the user declines.
    prompt.clear();
    prompt.answer(PromptButton::Yes); // print
    prompt.answer(PromptButton::Ok);  // what was sent to myDATA
    prompt.answer(PromptButton::No);  // no other printer
    w.printAction()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(prompt.texts().size(), 3);
    EXPECT_EQ(prompt.texts()[0], StandardQuestions::ConfirmPrint);
    EXPECT_EQ(prompt.texts()[2], TWorkstationPrinter::PrinterMissing.arg("DEMO"));
    EXPECT_EQ(troubles(), QStringList());
    EXPECT_EQ(output.printerDialogs, 0);
    EXPECT_TRUE(output.entries.empty());
    EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Όχι"));
    EXPECT_EQ(stored(invId, "IsPrinted"), QStringLiteral("0"));
    EXPECT_EQ(notPrinted(), 1);
    // What the transmission stored shows at once, each under its caption.
    const QString mark = stored(invId, "MyData_invoiceMark");
    ASSERT_FALSE(mark.isEmpty());
    w.tabs()->setCurrentIndex(w.tabs()->indexOf(w.myDataTab()));
    EXPECT_EQ(w.markBox()->text(), mark);
    EXPECT_EQ(w.myDataTab()->uidBox()->text(), stored(invId, "MyData_invoiceUid"));
    EXPECT_FALSE(w.myDataTab()->uidBox()->text().isEmpty());
    EXPECT_EQ(w.myDataTab()->authCodeBox()->text(), stored(invId, "MyData_authenticationCode"));
    EXPECT_NE(w.myDataTab()->link()->text(), TfrNewInv::NotSent);
    test::SaveScreenshot(&w, QStringLiteral("document-editor-transmitted"));

    // Printing again: the system's print dialog, cancelled, prints nothing.
    prompt.clear();
    output.choosePrinter = false;
    w.printAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{TNewInvFlow::PrintIssued, TWorkstationPrinter::PrinterMissing.arg("DEMO")}));
    EXPECT_EQ(output.printerDialogs, 1);
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Όχι"));
    EXPECT_EQ(notPrinted(), 1);

    // Then a printer picked: both copies go to it together, and it counts.
    prompt.clear();
    output.choosePrinter = true;
    w.printAction()->trigger();
    EXPECT_EQ(output.printerDialogs, 2);
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].chosenPrinter);
    EXPECT_EQ(output.entries[0].report.pages.size(), 2u); // PrintCopiesNoSig 2, one page each
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_EQ(stored(invId, "IsPrinted"), QStringLiteral("1"));
    EXPECT_EQ(notPrinted(), 0);
    // Printed once: the next print is a reprint.
    prompt.clear();
    prompt.answer(PromptButton::No);
    w.printAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmReprint});
    EXPECT_EQ(mydata->received().size(), 1); // transmitted once
}

// A series kept as fiscally signed on a workstation without its device is
// refused before anything is saved, with where to change either.
TEST_P(FirstDay, ASignedSeriesWithoutItsDeviceIsRefusedBeforeTheSave)
{
    db().exec(QStringLiteral("UPDATE SERIES SET InvSigned = 1 WHERE SeriesID = ?"), {kRetailReceipt});
    lookups->Refresh();
    TfrNewInv& w = open();
    pick(w.seriesBox(), kRetailReceipt);
    addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
    prompt.clear();
    w.postAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{TNewInvFlow::SignedSeriesWithoutDevice.arg(QStringLiteral("ΑΛΠ"))});
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);
    // The series can still be changed: the document is not saved.
    EXPECT_TRUE(w.seriesBox()->isVisible());

    // With the device's printer set, the same receipt goes on.
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET Printer = 'Sbox' WHERE IsClnt = 0"));
    lookups->Refresh();
    TfrNewInv& again = open();
    pick(again.seriesBox(), kRetailReceipt);
    addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
    saveWithoutPrinting(again);
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 1);
}


// A price typed on a document is read as the series chosen last reads it:
// net on an invoice series, with VAT on a retail one, whichever came first
// and whether the line was left before the series changed or is still being
// typed. The line, the totals and what is saved agree.
TEST_P(FirstDay, ThePricesVatModeFollowsTheSeriesChosenLast)
{
    enum class Typed { BeforeTheChangeAndLeft, BeforeTheChangeStillInTheLine, AfterTheChange };
    struct Case {
        const char* what;
        int first, last;
        Typed typed;
        double net, vat;
    };
    const double asNet[] = {100.00, 24.00};
    const double withVat[] = {80.65, 19.35}; // 100 with 24 % VAT
    const Case cases[] = {
        {"retail, then invoice; typed and left first", kRetailReceipt, kSaleInvoice, Typed::BeforeTheChangeAndLeft, asNet[0], asNet[1]},
        {"retail, then invoice; still in the line", kRetailReceipt, kSaleInvoice, Typed::BeforeTheChangeStillInTheLine, asNet[0], asNet[1]},
        {"retail, then invoice; typed after", kRetailReceipt, kSaleInvoice, Typed::AfterTheChange, asNet[0], asNet[1]},
        {"invoice, then retail; typed and left first", kSaleInvoice, kRetailReceipt, Typed::BeforeTheChangeAndLeft, withVat[0], withVat[1]},
        {"invoice, then retail; still in the line", kSaleInvoice, kRetailReceipt, Typed::BeforeTheChangeStillInTheLine, withVat[0], withVat[1]},
        {"invoice, then retail; typed after", kSaleInvoice, kRetailReceipt, Typed::AfterTheChange, withVat[0], withVat[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrNewInv& w = open();
        QTableView* grid = w.linesGrid();
        auto type = [&] {
            TypeInCell(grid, 0, TInvLinesModel::MtrlCode, QStringLiteral("000004"), true);
            TypeInCell(grid, 0, TInvLinesModel::Qty, QStringLiteral("1"), true);
            TypeInCell(grid, 0, TInvLinesModel::Price, money(100), true);
        };
        auto leave = [&] {
            grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 0));
            QApplication::processEvents();
        };
        pick(w.seriesBox(), c.first);
        if (c.typed != Typed::AfterTheChange)
            type();
        if (c.typed == Typed::BeforeTheChangeAndLeft)
            leave();
        pick(w.seriesBox(), c.last);
        if (c.typed == Typed::AfterTheChange)
            type();
        leave();
        EXPECT_EQ(grid->model()->index(0, TInvLinesModel::Amount).data().toString(), money(c.net));
        EXPECT_EQ(w.netBox()->text(), money(c.net));
        EXPECT_EQ(w.vatBox()->text(), money(c.vat));
        EXPECT_EQ(w.totalBox()->text(), money(c.net + c.vat));
        saveWithoutPrinting(w);
        const int invId = w.Data().doc().header().InvID;
        EXPECT_EQ(stored(invId, "SeriesID").toInt(), c.last);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(Amount) FROM INVLINES WHERE InvID = ?"), {invId}).toDouble(), c.net);
        EXPECT_DOUBLE_EQ(stored(invId, "DocVatAmount").toDouble(), c.vat);
    }
}

// A shop's delivery notes on the company as it comes: a note of the seeded
// series is issued but not sent (the series does not send), and the notes'
// search says so; "Ενημέρωση Στοιχείων Διακίνησης" says what it did and counts
// at once; the next note goes to myDATA as a delivery note (9.3), the first is
// sent from the documents list; both become one invoice, transmitted too.
TEST_P(FirstDay, ADeliveryNoteIsIssuedSentAndTurnedIntoAnInvoice)
{
    enterMyDataLogin();
    const int customer = addCustomer();
    main->GetMyDataRec(); // the program's start reads the company's settings once
    chooseTheFirstCustomerFound();

    const int first = issuedDeliveryNote(QStringLiteral("2"));
    EXPECT_EQ(stored(first, "InvNum"), QStringLiteral("1"));
    EXPECT_TRUE(stored(first, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(troubles(), QStringList());
    auto notes = notesWindow();
    {
        const auto [listed, told] = searchNotes(*notes);
        EXPECT_EQ(listed, QStringList());
        EXPECT_EQ(told, QStringList{DeliveryNotesTexts::NothingFound + QStringLiteral("\r\n\r\n")
                                    + DeliveryNotesTexts::LeftOutHeading + QStringLiteral("\r\n")
                                    + DeliveryNotesTexts::SeriesNotSending.arg(QStringLiteral("ΔΑΠ-1"),
                                                                               QStringLiteral("ΔΑΠ"))});
    }

    // "Εργαλεία" → "Σειρές" → "Ενημέρωση Στοιχείων Διακίνησης".
    {
        TfrSetSeriesDeliveryNote tool(db(), *main);
        ASSERT_TRUE(tool.updateButton()->isVisibleTo(&tool));
        prompt.clear();
        tool.updateButton()->click();
        EXPECT_EQ(prompt.texts(), QStringList{TSetSeriesDeliveryNote::Done + QStringLiteral(
                                                  "\r\nΣειρές διακίνησης: ΔΑΠ, ΤΔΑ, ΤΔΑΕΕ, ΤΔΑΤΧ."
                                                  "\r\nΔιαβιβάζονται στο myDATA ως 9.3 Δελτίο Αποστολής: ΔΑΠ."
                                                  "\r\nΗμερομηνία έναρξης διακίνησης: 10/05/2024.")});
        EXPECT_FALSE(tool.updateButton()->isVisibleTo(&tool));
    }

    prompt.clear();
    const int second = issuedDeliveryNote(QStringLiteral("3"));
    EXPECT_EQ(troubles(), QStringList());
    const QString secondMark = stored(second, "MyData_invoiceMark");
    ASSERT_FALSE(secondMark.isEmpty());
    EXPECT_TRUE(mydata->acceptedWithMark(secondMark.toLongLong()).has_value());
    EXPECT_EQ(lastSentType(), QStringLiteral("9.3"));
    {
        const auto [listed, told] = searchNotes(*notes);
        EXPECT_EQ(listed, QStringList{QStringLiteral("ΔΑΠ-2")});
        EXPECT_EQ(told, QStringList{DeliveryNotesTexts::LeftOutHeading + QStringLiteral("\r\n")
                                    + DeliveryNotesTexts::NotSentYet.arg(QStringLiteral("ΔΑΠ-1"))});
    }
    // The first one, from the documents list, where the search pointed.
    prompt.clear();
    prompt.answer(PromptButton::Ok);
    EXPECT_TRUE(TListTransmission(db(), *main, nullptr).RecalcMyData(ReadListedDocument(db(), first)));
    EXPECT_EQ(troubles(), QStringList{TListTransmission::RecalcQuestion}); // its question, nothing else
    ASSERT_FALSE(stored(first, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(notSent(), 0);

    // The notes become one invoice of "Τιμολόγιο Πώλησης", the target the series window adds.
    {
        TNewSeriesDM series(db());
        series.open(OpenMode::Edit, {kDeliveryNote});
        series.AddTrfToSeries(kSaleInvoice);
    }
    const auto [listed, told] = searchNotes(*notes);
    ASSERT_EQ(listed, (QStringList{QStringLiteral("ΔΑΠ-1"), QStringLiteral("ΔΑΠ-2")}));
    EXPECT_EQ(told, QStringList());
    SetModalDialogRunner([](QDialog& dialog) {
        if (auto* prepare = qobject_cast<TfrPrepareTrfDaToInvo*>(&dialog)) {
            prepare->targets()->setCurrentIndex(0);
            prepare->executeButton()->click();
            return int(QDialog::Rejected);
        }
        return int(QDialog::Rejected);
    });
    int invoice = 0;
    TMasterListWindow::setModalRunner([&](QDialog* d) {
        std::unique_ptr<QDialog> owned(d);
        auto* editor = dynamic_cast<TfrNewInv*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Data().doc().header().SeriesID, kSaleInvoice);
        ASSERT_EQ(editor->Data().doc().lines().size(), 1); // the notes' lines grouped
        EXPECT_EQ(editor->Data().doc().lines().first().Qty, 5);
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::Yes); // print
        editor->postAction()->trigger();
        invoice = editor->Data().doc().header().InvID;
    });
    prompt.clear();
    notes->selectAll();
    notes->aTransformDaTo();
    ASSERT_GT(invoice, 0);
    EXPECT_EQ(troubles(), QStringList());
    EXPECT_EQ(stored(invoice, "InvNum"), QStringLiteral("1"));
    const QString invoiceMark = stored(invoice, "MyData_invoiceMark");
    ASSERT_FALSE(invoiceMark.isEmpty());
    EXPECT_TRUE(mydata->acceptedWithMark(invoiceMark.toLongLong()).has_value());
    EXPECT_EQ(lastSentType(), QStringLiteral("1.1"));
    EXPECT_EQ(stored(first, "FullyTransfer"), QStringLiteral("1"));
    EXPECT_EQ(stored(second, "FullyTransfer"), QStringLiteral("1"));
    EXPECT_EQ(notes->list().rowCount(), 0);
    EXPECT_EQ(mydata->invalidDocuments(), 0);
    EXPECT_TRUE(onlyTestEnvironment());
    EXPECT_EQ(notSent(), 0);
    (void)customer;
}

// Two workstations on one company: desk A started before desk B ran
// "Ενημέρωση Στοιχείων Διακίνησης". Desk A's "Αποστολή στο MyData" searches
// the company as it stands then, not as desk A read it at its start: the
// delivery note issued before the update, of a series that now sends, is
// listed by the window's next search and by a window opened anew, and goes to
// myDATA as a delivery note, without desk A starting again.
TEST_P(FirstDay, TheNextSearchSeesTheGoodsMovementStartAnotherDeskSet)
{
    enterMyDataLogin();
    addCustomer();
    main->GetMyDataRec(); // desk A's start reads the company's settings once
    chooseTheFirstCustomerFound();
    const int note = issuedDeliveryNote(QStringLiteral("2"));
    ASSERT_TRUE(stored(note, "MyData_invoiceMark").isEmpty());
    window.reset();

    // Desk A's window, open before the update: its series does not send yet.
    TfrMyDataSubmit open(nullptr, false, db(), *main);
    open.SearchDocuments(); // "Σήμερα"
    EXPECT_EQ(listedIds(open), QList<int>());
    open.SearchDocuments(); // back to the filter

    // Desk B: "Εργαλεία" → "Σειρές" → "Ενημέρωση Στοιχείων Διακίνησης".
    {
        test::Workstation deskB(testDb().openAnother());
        TfrSetSeriesDeliveryNote tool(*deskB.db, deskB.dmMain());
        prompt.clear();
        tool.updateButton()->click();
        ASSERT_FALSE(prompt.texts().isEmpty());
        EXPECT_TRUE(prompt.texts().first().startsWith(TSetSeriesDeliveryNote::Done)) << prompt.texts().first().toStdString();
    }

    open.SearchDocuments();
    EXPECT_EQ(listedIds(open), QList<int>{note});
    TfrMyDataSubmit reopened(nullptr, false, db(), *main);
    reopened.SearchDocuments();
    EXPECT_EQ(listedIds(reopened), QList<int>{note});
    sendTheNote(reopened, note);
}

// A note issued while its series was sent to myDATA without a myDATA type
// (as the goods-movement update of earlier versions left the seeded series)
// could not be built: it stays issued and unsent. Once the series is mended
// (the upgrade gives it the delivery note's type) the submission window sends
// it and it can be invoiced.
TEST_P(FirstDay, ANoteStuckByItsSeriesIsSentOnceTheSeriesIsMended)
{
    enterMyDataLogin();
    addCustomer();
    db().exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1, MyData_sendDoc = 1 WHERE SrSaleMv IN (110, 210)"));
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = ?"), {QDateTime(QDate(2024, 5, 1), QTime(0, 0))});
    chooseTheFirstCustomerFound();

    const int note = issuedDeliveryNote(QStringLiteral("2"));
    EXPECT_EQ(stored(note, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(troubles(), QStringList{QStringLiteral("Exception\r\n") + TMyDataSubmitDM::MissingInvCode});
    EXPECT_TRUE(stored(note, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(notSent(), 1);
    window.reset();

    // The upgrade that mends the series, run as on a company of the version before it.
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(db().engine());
    const auto mending = std::find_if(shipped.begin(), shipped.end(), [](const TDbUpdateCommand& c) {
        return c.SQLCmd.contains(QStringLiteral("MyData_invoiceTypeType = '9.3'"));
    });
    ASSERT_NE(mending, shipped.end());
    db().exec(QStringLiteral("UPDATE DBVersion SET VersionId = ?"), {mending->DBVersion - 1});
    ASSERT_TRUE(TSchemaUpgrade(db()).applyCommands(shipped));
    EXPECT_EQ(value(QStringLiteral("SELECT MyData_invoiceTypeID FROM SERIES WHERE SeriesID = ?"), {kDeliveryNote}).toInt(),
              InvoiceTypeId::DeliveryNote);

    TfrMyDataSubmit submit(nullptr, false, db(), *main);
    submit.SearchDocuments(); // "Σήμερα"
    ASSERT_EQ(listedIds(submit), QList<int>{note});
    sendTheNote(submit, note);

    auto notes = notesWindow();
    EXPECT_EQ(searchNotes(*notes).first, QStringList{QStringLiteral("ΔΑΠ-1")});
}

// On a laptop's screen the whole editor shows, from its commands to its
// totals, without scrolling: the chosen series reads whole, also a series
// numbered by hand beside its number, and a drop-down's list opens as wide as
// its entries need, not as wide as the screen.
TEST_P(FirstDay, OnALaptopsScreenTheEditorShowsWholeWithItsSeriesAndItsLists)
{
    TDropDownFitting dropDowns; // as the program's application holds it
    constexpr int kServicesCreditNote = 7304; // "ΠΤΥ - Πιστωτικό Τιμολόγιο Παροχής Υπηρεσιών"
    constexpr int kServicesInvoice = 7204;    // "ΤΠΥ - Τιμολόγιο Παροχής Υπηρεσιών", here numbered by hand
    db().exec(QStringLiteral("UPDATE SERIES SET IsManual = 1 WHERE SeriesID = ?"), {kServicesInvoice});
    lookups->Refresh();
    TfrNewInv& w = open();
    w.resize(LaptopWindowInside);
    QApplication::processEvents();

    const auto readsWhole = [](QWidget* box, const QString& text) {
        return box->width() >= box->fontMetrics().horizontalAdvance(text) + 8;
    };
    const auto shownWhole = [&w](QWidget* control) {
        return control->isVisible() && control->visibleRegion().boundingRect() == control->rect()
               && QRect(QPoint(0, 0), w.size()).contains(QRect(control->mapTo(&w, QPoint(0, 0)), control->size()));
    };
    auto* scroll = w.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QComboBox* series = w.seriesBox();
    for (const int seriesId : {kServicesCreditNote, kServicesInvoice}) {
        pick(series, seriesId);
        SCOPED_TRACE(series->currentText().toStdString());
        EXPECT_TRUE(readsWhole(series->lineEdit(), series->currentText()));
        EXPECT_TRUE(readsWhole(w.typeBox(), w.typeBox()->currentText()));
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        for (QWidget* control : std::initializer_list<QWidget*>{series, w.dateEdit(), w.typeBox(), w.exemptionBox(),
                                                                w.printedLabel(), w.linesGrid(), w.taxButton(),
                                                                w.totalBox()})
            EXPECT_TRUE(shownWhole(control)) << control->metaObject()->className();
    }
    // The number of a series numbered by hand has room for its digits.
    ASSERT_TRUE(w.numberEdit()->isVisible());
    EXPECT_TRUE(shownWhole(w.numberEdit()));
    EXPECT_TRUE(readsWhole(w.numberEdit(), QStringLiteral("1234567890")));
    typeField(w.numberEdit(), QStringLiteral("1234567890"));
    EXPECT_EQ(w.Data().doc().header().InvNum, 1234567890);

    // The lists: every entry whole, and no wider than the widest one (with
    // the list's margins and scroll bar) where the box itself is narrower.
    for (QComboBox* box : {series, w.exemptionBox()}) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(list->window()->isVisible());
        int widest = 0;
        for (int i = 0; i < box->count(); ++i)
            widest = qMax(widest, list->fontMetrics().horizontalAdvance(box->itemText(i)));
        EXPECT_GE(list->viewport()->width(), widest);
        EXPECT_LE(list->window()->width(),
                  qMax(box->width(), widest + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 40));
        box->hidePopup();
        QApplication::processEvents();
    }
    SaveLaptopScreenshot(&w, QStringLiteral("document-editor-laptop"));
}

QV_INSTANTIATE_ENGINES(FirstDay);

} // namespace
} // namespace qv::test
