#pragma once

#include "documents/list/DocumentsList.h"
#include "documents/ui/DaToInvoiceWindows.h"
#include "documents/ui/EditorWidgets.h"
#include "documents/ui/TInvLinesModel.h"
#include "documents/ui/TfrInvoices.h"
#include "documents/ui/TfrNewInv.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "mydata/MyDataListingRow.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/DateEdit.h"
#include "tests/documents/CompanyDocumentsFixture.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/support/FakeMyData.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

namespace qv::test {

// A shop's first day on the company a new database starts with (the demo of
// tools/run): its seeded series, workstation and company as they come, with
// nothing set but the myDATA user and key, against a fake myDATA. This
// computer has a default printer and none named "DEMO".
// Its cases are in FirstDayWindowTest.cpp (which instantiates it),
// FirstDayPrintersTest.cpp and FirstDayDeliveryNotesTest.cpp.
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
    // The myDATA login entered, the customer of addCustomer() and this
    // workstation's start (the company's settings read once), then a delivery
    // note issued in the editor before "Ενημέρωση Στοιχείων Διακίνησης": its
    // series neither sends nor has a myDATA type. Its id.
    int noteIssuedBeforeTheUpdate()
    {
        enterMyDataLogin();
        addCustomer();
        main->GetMyDataRec();
        chooseTheFirstCustomerFound();
        return issuedDeliveryNote(QStringLiteral("2"));
    }
    // A delivery note issued as issuedDeliveryNote() issues one, which goes to
    // myDATA at once as a delivery note (9.3) and takes its MARK, nothing
    // said: its id.
    int noteSentAtOnce(const QString& qty)
    {
        prompt.clear();
        const int note = issuedDeliveryNote(qty);
        EXPECT_EQ(troubles(), QStringList());
        const QString mark = stored(note, "MyData_invoiceMark");
        EXPECT_FALSE(mark.isEmpty());
        EXPECT_TRUE(mydata->acceptedWithMark(mark.toLongLong()).has_value());
        EXPECT_EQ(lastSentType(), QStringLiteral("9.3"));
        return note;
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

} // namespace qv::test
