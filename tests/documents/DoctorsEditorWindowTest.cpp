// The doctors' editor driven as a user would, on both engines, against a fake myDATA.
#include "documents/ui/TfrNewInvDctr.h"

#include "documents/editor/ReceiptsList.h"
#include "documents/ui/TfrInvoicesDctr.h"
#include "shell/core/AppHome.h"

#include "documents/ui/EditorDialogs.h"
#include "documents/ui/TInvLinesModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/DoctorsFixture.h"
#include "tests/documents/FlowFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace qv::test {
namespace {

class DoctorsEditorWindow : public DoctorsDbTest {
protected:
    void SetUp() override
    {
        DoctorsDbTest::SetUp();
        if (IsSkipped())
            return;
        SetUpPrintingCompany(db());
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET PrinterNoSig = 'Laser', PrintCopiesNoSig = 1, PrintForm = 'A4P', "
                                 "DriverB = 0, PrintCustBalance = 0 WHERE IsClnt = 0"));
        mydata = ServeCompanyMyData(db());
        SetModalDialogRunner([this](QDialog& dialog) { return answerDialog(dialog); });
    }
    void TearDown() override
    {
        window.reset();
        SetModalDialogRunner(nullptr);
        mydata.reset();
        DoctorsDbTest::TearDown();
    }

    TfrNewInvDctr& open(TNewInvRequest request = {})
    {
        window = std::make_unique<TfrNewInvDctr>(TNewInvContext{db(), *main, nullptr, {}, {}}, request);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    int answerDialog(QDialog& dialog)
    {
        dialogs << dialog.metaObject()->className();
        if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
            EXPECT_EQ(search->rowCount(), 1);
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return TfrSearchInvCust::Chosen;
        }
        if (auto* taxes = qobject_cast<TfrTaxes*>(&dialog)) {
            EXPECT_EQ(taxes->descriptionEdit()->text(), QStringLiteral("Παρακράτηση φόρου"));
            taxes->percentEdit()->clear();
            TypeText(taxes->percentEdit(), withholding);
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }

    // Types into a cell of the lines grid and leaves it with Tab.
    void typeCell(int row, int column, const QString& text, bool leaveWithTab = true)
    {
        TypeInCell(window->linesGrid(), row, column, text, leaveWithTab);
    }

    RecordingReportOutput output;
    std::unique_ptr<FakeMyData> mydata;
    std::unique_ptr<TfrNewInvDctr> window;
    QStringList dialogs;
    QString withholding = QStringLiteral("20");
};

// A patient found by name starts the receipt with the medical services at
// quantity 1; the user prices it, adds the withholding, saves, issues it on
// the print question and the receipt goes to myDATA and the ledger.
TEST_P(DoctorsEditorWindow, AReceiptForAPatientWithWithholding)
{
    TfrNewInvDctr& w = open();
    EXPECT_EQ(w.windowTitle(), TfrNewInvDctr::NewCaption);
    EXPECT_EQ(w.seriesBox()->currentData().toInt(), kReceipt);

    w.nameEdit()->setFocus();
    TypeText(w.nameEdit(), QStringLiteral("Παπαδόπ*"));
    QTest::keyClick(w.nameEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("qv::TfrSearchInvCust")});
    EXPECT_EQ(w.nameEdit()->text(), QStringLiteral("Παπαδόπουλος Γιάννης"));
    EXPECT_EQ(w.addressBox()->text(), QStringLiteral("Οδός 1"));
    EXPECT_EQ(w.phoneBox()->text(), QStringLiteral("2310000001"));
    // The first line waits for its price.
    EXPECT_EQ(w.linesGrid()->currentIndex().column(), TInvLinesModel::Price);
    EXPECT_EQ(w.linesModel()->index(0, TInvLinesModel::MtrlDesc).data().toString(), QStringLiteral("ΙΑΤΡΙΚΕΣ ΥΠΗΡΕΣΙΕΣ"));
    typeCell(0, TInvLinesModel::Price, QStringLiteral("60"));
    w.linesGrid()->setCurrentIndex(w.linesModel()->index(1, TInvLinesModel::MtrlDesc)); // the line is posted
    QApplication::processEvents();
    EXPECT_EQ(w.Data().doc().lines().size(), 1);
    EXPECT_EQ(w.totalBox()->text(), QLocale().toString(60.0, 'f', 2));

    QTest::mouseClick(w.taxButton(), Qt::LeftButton);
    EXPECT_EQ(w.Data().doc().header().Tax, 20.0);
    EXPECT_EQ(w.taxBox()->text(), QStringLiteral("20"));
    EXPECT_EQ(w.totalBox()->text(), QLocale().toString(60.0, 'f', 2)); // the withholding is not in the total
    test::SaveScreenshot(&w, QStringLiteral("doctors-editor"));

    // Save (Yes) and print (Yes): issued, transmitted, printed.
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::Yes);
    w.postAction()->trigger();
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    const int invId = w.Data().doc().header().InvID;
    EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invId}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Tax FROM INVOICES WHERE InvID = ?"), {invId}).toDouble(), 20.0);
    EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΑΠΥ-1"));
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_EQ(takings(kPatient), (QStringList{QStringLiteral("60.00/0.00/Απόδειξη Παροχής Υπηρεσίων ΑΠΥ 1"),
                                              QStringLiteral("0.00/60.00/Από Απόδειξη Παροχής Υπηρεσίων ΑΠΥ 1")}));
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_EQ(mydata->invalidDocuments(), 0) << mydata->received().first().schemaErrors.toStdString();
    EXPECT_FALSE(w.markBox()->text().isEmpty());
    EXPECT_FALSE(w.tabs()->isTabVisible(2)); // no VAT analysis after the issue
    EXPECT_FALSE(w.postAction()->isEnabled());
}

// A typed percentage that is no number is refused and the receipt keeps none.
TEST_P(DoctorsEditorWindow, WithholdingThatIsNoNumber)
{
    TfrNewInvDctr& w = open();
    withholding = QStringLiteral("είκοσι");
    QTest::mouseClick(w.taxButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.texts(), QStringList{TfrExpences::NotANumber.arg(withholding)});
    EXPECT_FALSE(w.Data().doc().header().Tax.has_value());
}

// Opening a receipt whose patient has no VAT number fails: the window does not open.
TEST_P(DoctorsEditorWindow, APatientWithoutVatNumberCannotBeOpened)
{
    startReceipt();
    priceLine(10);
    save();
    const int invId = dm->doc().header().InvID;
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET VatNum = NULL WHERE CustID = ?"), {kPatient});
    EXPECT_FALSE(open(TNewInvRequest{tInvCmd::cmeditInvo, invId}).opened());
    EXPECT_EQ(prompt.texts(), QStringList{TDocumentCalculator::UnknownPatient});
}

// The list of receipts: the date window of today, and a refresh that keeps
// the selected receipt.
class DoctorsList : public DoctorsEditorWindow {
protected:
    void TearDown() override
    {
        list.reset();
        TfrInvoicesDctr::setEditorRunner(nullptr);
        DoctorsEditorWindow::TearDown();
    }
    int receiptOn(const QDate& day, double price)
    {
        startReceipt();
        dm->doc().setInvDate(QDateTime(day, QTime(0, 0)));
        priceLine(price);
        save();
        return dm->doc().header().InvID;
    }
    TfrInvoicesDctr& openList()
    {
        list = std::make_unique<TfrInvoicesDctr>(TNewInvContext{db(), *main, nullptr, {}, {}});
        list->show();
        QApplication::processEvents();
        return *list;
    }
    QList<int> listed()
    {
        QList<int> ids;
        MasterList& rows = list->list();
        for (int i = 0; i < rows.rowCount(); ++i)
            ids << rows.keyAt(i).value(0).toInt();
        return ids;
    }
    std::unique_ptr<TfrInvoicesDctr> list;
};

TEST_P(DoctorsList, DateWindowOfToday)
{
    struct Case {
        const char* name;
        int days;
        bool listed;
    } cases[] = {
        {"20 days back", -20, true}, {"21 days back", -21, false}, {"today", 0, true},
        {"10 days ahead", 10, true}, {"11 days ahead", 11, false},
    };
    QList<int> expected;
    QList<QPair<int, bool>> made;
    for (const Case& c : cases) {
        const int id = receiptOn(clock.now().date().addDays(c.days), 10);
        made << qMakePair(id, c.listed);
    }
    openList();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Αποδείξεις"));
    // None of the five is issued yet.
    EXPECT_EQ(list->notPrintedLabel()->text(), QStringLiteral("5 παραστατικά που δεν έχουν εκτυπωθεί το 2024"));
    EXPECT_EQ(list->notSentLabel()->text(), QStringLiteral("0 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));
    const QList<int> ids = listed();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ids.contains(made[i].first), made[i].second);
    }
    // Newest first.
    EXPECT_EQ(ids.first(), made[3].first);
}

TEST_P(DoctorsList, RefreshKeepsTheSelectedReceipt)
{
    QList<int> ids;
    for (int day = 0; day < 4; ++day)
        ids << receiptOn(clock.now().date().addDays(-day), 10 + day);
    openList();
    ASSERT_EQ(listed(), ids); // newest first: today, then one day back...
    list->selectRow(2);
    EXPECT_EQ(list->currentKey().value(0).toInt(), ids[2]);
    list->refreshAction()->trigger();
    EXPECT_EQ(list->currentKey().value(0).toInt(), ids[2]);
    // A receipt saved elsewhere and the documents-changed message: the row stays.
    const int newer = receiptOn(clock.now().date().addDays(1), 50);
    BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
    QApplication::processEvents();
    EXPECT_EQ(listed().first(), newer);
    EXPECT_EQ(list->currentKey().value(0).toInt(), ids[2]);
    // Deleting the selected receipt (not issued) after the question.
    prompt.answer(PromptButton::Yes);
    list->deleteAction()->trigger();
    EXPECT_FALSE(listed().contains(ids[2]));
}

// New from the list: the receipt is entered in the editor, issued and
// transmitted, and the list shows it with its myDATA state and MARK.
TEST_P(DoctorsList, AnIssuedReceiptIsListed)
{
    openList();
    EXPECT_TRUE(listed().isEmpty());
    TfrInvoicesDctr::setEditorRunner([this](TNewInvContext&, const TNewInvRequest& request, QWidget*) {
        EXPECT_EQ(request.cmd, tInvCmd::cmnewInvo);
        TfrNewInvDctr& w = open(request);
        w.nameEdit()->setFocus();
        TypeText(w.nameEdit(), QStringLiteral("Παπαδόπ*"));
        QTest::keyClick(w.nameEdit(), Qt::Key_Return);
        QApplication::processEvents();
        typeCell(0, TInvLinesModel::Price, QStringLiteral("45"));
        QTest::mouseClick(w.taxButton(), Qt::LeftButton);
        prompt.answer(PromptButton::Yes);
        prompt.answer(PromptButton::Yes);
        w.postAction()->trigger();
        w.close();
    });
    list->newAction()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(listed().size(), 1);
    MasterList& rows = list->list();
    EXPECT_EQ(rows.value(0, QStringLiteral("InvCode")).toString(), QStringLiteral("ΑΠΥ-1"));
    EXPECT_EQ(rows.value(0, QStringLiteral("CustName")).toString(), QStringLiteral("Παπαδόπουλος Γιάννης"));
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("ExportTotAmount")).toDouble(), 45);
    EXPECT_EQ(rows.value(0, QStringLiteral("sInfo1")).toString(), receipts::StateText(0));
    EXPECT_FALSE(rows.value(0, QStringLiteral("MyData_invoiceMark")).toString().isEmpty());
    test::SaveScreenshot(list.get(), QStringLiteral("doctors-receipts-list"));
}

} // namespace

QV_INSTANTIATE_ENGINES(DoctorsEditorWindow);
QV_INSTANTIATE_ENGINES(DoctorsList);

} // namespace qv::test
