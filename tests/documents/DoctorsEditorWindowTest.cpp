// The doctors' editor driven as a user would, on both engines, against a fake myDATA.
#include "documents/ui/TfrNewInvDctr.h"

#include "documents/ui/DocumentsModule.h"
#include "masterdata/ui/GridFooter.h"
#include "documents/ui/TfrInvoicesDctr.h"
#include "masterdata/ui/MasterListModel.h"
#include "mydata/InvoicesDocCheck.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataState.h"
#include "shell/core/AmountBounds.h"
#include "shell/core/AppHome.h"

#include "documents/ui/EditorDialogs.h"
#include "documents/ui/TInvLinesModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/StandardQuestions.h"
#include "shell/ui/DateEdit.h"
#include "tests/documents/DoctorsFixture.h"
#include "tests/documents/FlowFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"
#include "transmission/DocumentTransmission.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
        SetUpPrinting(db(), false);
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
    EXPECT_TRUE(w.Data().doc().lines().isEmpty()); // still being typed, and already in the total
    EXPECT_EQ(w.totalBox()->text(), GreekFigure(60.0));
    w.linesGrid()->setCurrentIndex(w.linesModel()->index(1, TInvLinesModel::MtrlDesc)); // the line is posted
    QApplication::processEvents();
    EXPECT_EQ(w.Data().doc().lines().size(), 1);
    EXPECT_EQ(w.totalBox()->text(), GreekFigure(60.0));

    QTest::mouseClick(w.taxButton(), Qt::LeftButton);
    EXPECT_EQ(w.Data().doc().header().Tax, 20.0);
    EXPECT_EQ(w.taxBox()->text(), QStringLiteral("20"));
    EXPECT_EQ(w.totalBox()->text(), GreekFigure(60.0)); // the withholding is not in the total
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

// A receipt that myDATA would refuse (its one service priced below nought) is
// not issued: the print's Yes is answered with the reasons, no number is
// drawn, nothing is booked or sent.
TEST_P(DoctorsEditorWindow, AReceiptMyDataWouldRefuseIsNotIssued)
{
    TfrNewInvDctr& w = open();
    w.nameEdit()->setFocus();
    TypeText(w.nameEdit(), QStringLiteral("Παπαδόπ*"));
    QTest::keyClick(w.nameEdit(), Qt::Key_Return);
    QApplication::processEvents();
    typeCell(0, TInvLinesModel::Price, QStringLiteral("-60"));
    w.linesGrid()->setCurrentIndex(w.linesModel()->index(1, TInvLinesModel::MtrlDesc)); // the line is posted
    QApplication::processEvents();
    ASSERT_EQ(w.Data().doc().lines().size(), 1);

    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::Yes);
    w.postAction()->trigger();
    const int invId = w.Data().doc().header().InvID;
    ASSERT_GT(invId, 0);
    ASSERT_EQ(prompt.texts().size(), 3) << prompt.texts().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    const QStringList refusal = prompt.texts().at(2).split(QStringLiteral("\r\n"));
    EXPECT_EQ(refusal.first() + QStringLiteral("\r\n"), TDocumentTransmission::NotIssuedRefused);
    EXPECT_TRUE(refusal.contains(QStringLiteral("Το πεδίο «Καθαρή αξία» (netValue) της γραμμής 1 του παραστατικού "
                                                "ΑΠΥ (υπό έκδοση) δεν είναι έγκυρο (τιμή «-60.00»· το ποσό δεν "
                                                "μπορεί να είναι αρνητικό).")))
        << prompt.texts().at(2).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invId}).toInt(), 0);
    EXPECT_TRUE(takings(kPatient).isEmpty());
    EXPECT_TRUE(mydata->received().isEmpty());
    EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΑΠΥ-0"));
}

// A services invoice (2.1) for a patient without a valid VAT number (the
// "000000000" a new patient gets, a wrong check digit) is not issued: its
// print's Yes is answered with the reason, naming the patient; no number, no
// ledger row, nothing sent. A receipt for the same patient is issued and sent.
TEST_P(DoctorsEditorWindow, AnInvoiceForAPatientWithoutAValidVatNumberIsNotIssued)
{
    TCustomerSettings doctors;
    doctors.ProgramType = 1;
    struct Patient {
        const char* what;
        QString name;
        QString vat; // typed in the patient's window
        QString stored;
    };
    const QList<Patient> patients{
        {"a new patient's", QStringLiteral("Γεωργίου Ελένη"), QString(), QStringLiteral("000000000")},
        {"a wrong check digit", QStringLiteral("Δημητρίου Κώστας"), QStringLiteral("094019246"),
         QStringLiteral("094019246")},
    };
    for (const Patient& p : patients) {
        SCOPED_TRACE(p.what);
        const int patient = SaveCustomer(
            db(), -1,
            [&](TCustomer& c) {
                c.CustName = p.name;
                if (!p.vat.isEmpty())
                    c.VatNum = p.vat;
            },
            doctors);
        ASSERT_EQ(value(QStringLiteral("SELECT VatNum FROM CUSTOMERS WHERE CustID = ?"), {patient}).toString(), p.stored);
        const auto enter = [&](int seriesId) {
            TfrNewInvDctr& w = open();
            const int index = w.seriesBox()->findData(seriesId);
            EXPECT_GE(index, 0);
            w.seriesBox()->setCurrentIndex(index);
            Q_EMIT w.seriesBox()->activated(index);
            QApplication::processEvents();
            w.nameEdit()->setFocus();
            TypeText(w.nameEdit(), p.name);
            QTest::keyClick(w.nameEdit(), Qt::Key_Return);
            QApplication::processEvents();
            typeCell(0, TInvLinesModel::Price, QStringLiteral("60"));
            w.linesGrid()->setCurrentIndex(w.linesModel()->index(1, TInvLinesModel::MtrlDesc)); // the line is posted
            QApplication::processEvents();
            EXPECT_EQ(w.Data().doc().lines().size(), 1);
            EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), patient);
            prompt.clear();
            prompt.answer(PromptButton::Yes);
            prompt.answer(PromptButton::Yes);
            w.postAction()->trigger();
            return w.Data().doc().header().InvID;
        };
        const qsizetype sent = mydata->received().size();
        const int invoice = enter(kServicesInvoice);
        ASSERT_GT(invoice, 0);
        ASSERT_EQ(prompt.texts().size(), 3) << prompt.texts().join(QStringLiteral("\n")).toStdString();
        const QStringList refusal = prompt.texts().at(2).split(QStringLiteral("\r\n"));
        EXPECT_EQ(refusal.first() + QStringLiteral("\r\n"), TDocumentTransmission::NotIssuedRefused);
        EXPECT_TRUE(refusal.contains(
            QStringLiteral("Το πεδίο «ΑΦΜ» (vatNumber) του λήπτη του παραστατικού ΤΠΥ (υπό έκδοση) δεν είναι έγκυρο "
                           "(τιμή «%1»· %2).")
                .arg(p.stored, mydata::CheckReasons::CounterpartWithoutVatNumber.arg(QStringLiteral("2.1"), p.name))))
            << prompt.texts().at(2).toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invoice}).toInt(), 0);
        EXPECT_TRUE(takings(patient).isEmpty());
        EXPECT_EQ(mydata->received().size(), sent);

        const int receipt = enter(kReceipt);
        EXPECT_GT(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {receipt}).toInt(), 0)
            << prompt.texts().join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(mydata->received().size(), sent + 1);
    }
}

// The doctors' lines take the same bounds as the general editor's: a price
// past what the program holds to the cent is refused at the field, the line
// keeping its price, and the receipt is saved with what was accepted.
TEST_P(DoctorsEditorWindow, APricePastWhatTheProgramHoldsIsRefusedAtTheField)
{
    TfrNewInvDctr& w = open();
    w.nameEdit()->setFocus();
    TypeText(w.nameEdit(), QStringLiteral("Παπαδόπ*"));
    QTest::keyClick(w.nameEdit(), Qt::Key_Return);
    QApplication::processEvents();
    typeCell(0, TInvLinesModel::Price, QStringLiteral("60"));
    prompt.clear();
    typeCell(0, TInvLinesModel::Price, QStringLiteral("12345678901234"));
    EXPECT_EQ(prompt.texts(), QStringList{TAmountBounds::PriceBeyond});
    EXPECT_EQ(w.linesModel()->index(0, TInvLinesModel::Price).data().toString(), TInvLinesModel::priceText(60, 3));
    EXPECT_EQ(w.totalBox()->text(), GreekFigure(60.0));
    prompt.clear();
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("99999999999999"));
    EXPECT_EQ(prompt.texts(), QStringList{TAmountBounds::QuantityBeyond});
    w.linesGrid()->setCurrentIndex(w.linesModel()->index(1, TInvLinesModel::MtrlDesc)); // the line is posted
    QApplication::processEvents();

    prompt.clear();
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::No);
    w.postAction()->trigger();
    const int invId = w.Data().doc().header().InvID;
    ASSERT_GT(invId, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Price FROM INVLINES WHERE InvID = ?"), {invId}).toDouble(), 60.0);
    EXPECT_EQ(value(QStringLiteral("SELECT Qty FROM INVLINES WHERE InvID = ?"), {invId}).toDouble(), 1.0);
    EXPECT_EQ(value(QStringLiteral("SELECT DocTotAmount FROM INVOICES WHERE InvID = ?"), {invId}).toDouble(), 60.0);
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

// The list of receipts, the general documents list under the doctors'
// edition: the date window of today, its search and footer sums, and a
// refresh that keeps the selected receipt.
class DoctorsList : public DoctorsEditorWindow {
protected:
    void TearDown() override
    {
        list.reset();
        TMasterListWindow::setModalRunner(nullptr);
        TfrInvoices::setSearchRunner(nullptr);
        DoctorsEditorWindow::TearDown();
    }
    // A saved receipt of the day; issued when asked.
    int receiptOn(const QDate& day, double price, int patient = kPatient, int series = kReceipt, bool issue = false)
    {
        startReceipt(patient, series);
        dm->doc().setInvDate(QDateTime(day, QTime(0, 0)));
        priceLine(price);
        save();
        if (issue) {
            EXPECT_TRUE(dm->printInvoice());
        }
        return dm->doc().header().InvID;
    }
    QDate daysFromToday(int days) const { return clock.now().date().addDays(days); }
    // The list over the receipt editor (editor: the one that opens; none: the requests are only noted).
    TfrInvoicesDctr& openList(DocumentEditorFactory editor = {})
    {
        if (!editor)
            editor = [this](const TNewInvRequest& request, QWidget*) -> QDialog* {
                requests << request;
                return nullptr;
            };
        list = std::make_unique<TfrInvoicesDctr>(
            TInvoicesContext{db(), *main, nullptr, std::move(editor), [](QWidget*) { return QString(); }, {}});
        list->resize(1100, 420);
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
    // The grid column that shows a field of the list.
    int columnOf(const QString& field) const
    {
        for (int column = 0; column < list->model().columnCount(); ++column)
            if (list->model().fieldOf(column) == field)
                return column;
        return -1;
    }
    // The footer under a column of the grid.
    QString footer(const QString& field) const { return list->footer()->text(columnOf(field)); }
    // An amount as the list shows it: "25,50".
    static QString amount(double value) { return QLocale(QLocale::Greek, QLocale::Greece).toString(value, 'f', 2); }

    std::unique_ptr<TfrInvoicesDctr> list;
    QList<TNewInvRequest> requests;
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
    QList<QPair<int, bool>> made;
    for (const Case& c : cases)
        made << qMakePair(receiptOn(daysFromToday(c.days), 10), c.listed);
    openList();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Αποδείξεις"));
    EXPECT_EQ(list->refreshAction()->text(), QStringLiteral("Λίστα αποδείξεων"));
    EXPECT_EQ(list->model().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Απόδειξη"));
    // None of the five is issued yet.
    EXPECT_EQ(list->notPrintedLabel()->text(), QStringLiteral("5 παραστατικά που δεν έχουν εκτυπωθεί το 2024"));
    EXPECT_EQ(list->notSentLabel()->text(), QStringLiteral("0 παραστατικά που δεν στάλθηκαν στο MyData το 2024"));
    const QList<int> ids = listed();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ids.contains(made[i].first), made[i].second);
    }
    // Newest first; the three listed sum to 30.00.
    EXPECT_EQ(ids.first(), made[3].first);
    EXPECT_EQ(footer(DocumentsListField::TotAmount), amount(30));
    // The grid's menu: copy, cancel and the recalculation; the general list's others are not offered.
    for (const char* name : {"aCopyInv", "aTransInv", "aInsToMyData"})
        EXPECT_TRUE(list->command(QLatin1String(name))->isVisible()) << name;
    for (const char* name : {"aTrasnfTo", "aCanceledFrom", "aTransformTo", "aInsAcmdnTaxInv", "aAddMarkToVehicle",
                             "aResendToEpsilonParoxos", "aAddTransFailure"}) {
        EXPECT_FALSE(list->command(QLatin1String(name))->isVisible()) << name;
        EXPECT_FALSE(list->command(QLatin1String(name))->isEnabled()) << name;
    }
}

// The search of the general list (Ctrl+F) over every date, its rows and the
// footer's sums of what it found; F5 brings back the date window.
TEST_P(DoctorsList, SearchAndFooterSums)
{
    // Issued in date order: ΑΠΥ-1 forty days back, ΑΠΥ-2 (staged for myDATA), ΑΠΥ-3 today;
    // a return of 5.00 not issued.
    const int old = receiptOn(daysFromToday(-40), 30, kPatient, kReceipt, true);
    const int staged = receiptOn(daysFromToday(-5), 20, kCreditPatient, kReceipt, true);
    const int today = receiptOn(daysFromToday(0), 10.5, kPatient, kReceipt, true);
    const int ret = receiptOn(daysFromToday(-2), 5, kCreditPatient, kReturn);
    InsertInvToMyData(db(), staged, false);

    openList();
    EXPECT_EQ(listed(), (QList<int>{today, ret, staged}));
    EXPECT_EQ(footer(DocumentsListField::TotAmount), amount(25.5)); // 10.50 − 5.00 + 20.00
    // The medical services carry no VAT.
    EXPECT_EQ(footer(DocumentsListField::NetAmount), amount(25.5));
    EXPECT_EQ(footer(DocumentsListField::VatAmount), amount(0));

    using Fill = std::function<void(TfrSearchInvoices&)>;
    const auto chooseSeries = [](TfrSearchInvoices& d, int seriesId) {
        for (int i = 0; i < d.series()->count(); ++i)
            if (d.series()->item(i)->data(Qt::UserRole).toInt() == seriesId)
                d.series()->item(i)->setCheckState(Qt::Checked);
    };
    struct Case {
        const char* name;
        Fill fill;
        QList<int> rows;
        double total;
    } cases[] = {
        {"a part of the patient's name, in small letters", [](TfrSearchInvoices& d) { TypeText(d.custName(), QStringLiteral("παπαδόπ")); },
         {today, old}, 40.5},
        {"a part of the VAT number", [](TfrSearchInvoices& d) { TypeText(d.vatNum(), QStringLiteral("98765")); },
         {ret, staged}, 15},
        {"a number", [](TfrSearchInvoices& d) { TypeText(d.invNum(), QStringLiteral("1")); }, {old}, 30},
        {"a date range",
         [this](TfrSearchInvoices& d) {
             d.dateFrom()->setDate(daysFromToday(-41));
             d.dateTo()->setDate(daysFromToday(-39));
         },
         {old}, 30},
        {"a series", [&](TfrSearchInvoices& d) { chooseSeries(d, kReturn); }, {ret}, -5},
        {"a myDATA state", [](TfrSearchInvoices& d) { d.state()->setCurrentIndex(d.state()->findData(1)); }, {staged}, 20},
        {"issued without a state",
         [](TfrSearchInvoices& d) { d.state()->setCurrentIndex(d.state()->findData(NoMyDataState)); }, {today, old}, 40.5},
        {"a name and a series together",
         [&](TfrSearchInvoices& d) {
             TypeText(d.custName(), QStringLiteral("Νικολάου"));
             chooseSeries(d, kReceipt);
         },
         {staged}, 20},
        {"nothing found", [](TfrSearchInvoices& d) { TypeText(d.custName(), QStringLiteral("Κανένας")); }, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrInvoices::setSearchRunner([&c](TfrSearchInvoices& dialog) {
            c.fill(dialog);
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        });
        QTest::keyClick(list->grid(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(listed(), c.rows);
        EXPECT_EQ(footer(DocumentsListField::TotAmount), c.rows.isEmpty() ? QString() : amount(c.total));
    }
    // A search cancelled changes nothing; F5 brings back the date window.
    TfrInvoices::setSearchRunner([](TfrSearchInvoices&) { return false; });
    list->searchAction()->trigger();
    EXPECT_TRUE(listed().isEmpty());
    QTest::keyClick(list->grid(), Qt::Key_F5);
    EXPECT_EQ(listed(), (QList<int>{today, ret, staged}));
    EXPECT_EQ(footer(DocumentsListField::TotAmount), amount(25.5));
    test::SaveScreenshot(list.get(), QStringLiteral("doctors-receipts-list"));
    // A title clicked twice sorts up then down; the sums stay.
    const int totalColumn = columnOf(DocumentsListField::TotAmount);
    list->titleClick(totalColumn);
    EXPECT_EQ(listed(), (QList<int>{ret, today, staged}));
    list->titleClick(totalColumn);
    EXPECT_EQ(listed(), (QList<int>{staged, today, ret}));
    EXPECT_EQ(footer(DocumentsListField::TotAmount), amount(25.5));
}

TEST_P(DoctorsList, RefreshKeepsTheSelectedReceipt)
{
    QList<int> ids;
    for (int day = 0; day < 4; ++day)
        ids << receiptOn(daysFromToday(-day), 10 + day);
    openList();
    ASSERT_EQ(listed(), ids); // newest first: today, then one day back...
    list->selectRow(2);
    EXPECT_EQ(list->currentKey().value(0).toInt(), ids[2]);
    list->refreshAction()->trigger();
    EXPECT_EQ(list->currentKey().value(0).toInt(), ids[2]);
    // A receipt saved elsewhere and the documents-changed message: the row stays.
    const int newer = receiptOn(daysFromToday(1), 50);
    BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
    QApplication::processEvents();
    EXPECT_EQ(listed().first(), newer);
    EXPECT_EQ(list->currentKey().value(0).toInt(), ids[2]);
    EXPECT_EQ(footer(DocumentsListField::TotAmount), amount(10 + 11 + 12 + 13 + 50));
    // Enter edits the selected receipt, the grid's menu copies and cancels it.
    QTest::keyClick(list->grid(), Qt::Key_Return);
    list->command(QStringLiteral("aCopyInv"))->trigger();
    list->command(QStringLiteral("aTransInv"))->trigger();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].cmd, tInvCmd::cmeditInvo);
    EXPECT_EQ(requests[1].cmd, tInvCmd::cmcopyInvo);
    EXPECT_EQ(requests[2].cmd, tInvCmd::cmcancelInvo);
    for (const TNewInvRequest& r : requests)
        EXPECT_EQ(r.invId, ids[2]);
    // A receipt that went through a provider is not cancelled, whatever the company's provider settings say now.
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_IsErp = 0, MyData_invoiceUid = 'U', MyData_invoiceMark = 'M', "
                             "MyData_authenticationCode = 'A' WHERE InvID = ?"),
              {ids[2]});
    prompt.clear();
    list->command(QStringLiteral("aTransInv"))->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TInvoicesDctrDM::ProviderNoCancel});
    EXPECT_EQ(requests.size(), 3);
    // Deleting the selected receipt (not issued) after the question.
    prompt.answer(PromptButton::Yes);
    list->deleteAction()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(listed().contains(ids[2]));
    EXPECT_EQ(footer(DocumentsListField::TotAmount), amount(10 + 11 + 13 + 50));
}

// New from the list: the receipt is entered in the editor, issued and
// transmitted, and the list shows it with its myDATA state and MARK.
TEST_P(DoctorsList, AnIssuedReceiptIsListed)
{
    openList([this](const TNewInvRequest& request, QWidget* parent) {
        requests << request;
        return MakeReceiptEditor(TNewInvContext{db(), *main, nullptr, {}, {}}, request, parent);
    });
    EXPECT_TRUE(listed().isEmpty());
    TMasterListWindow::setModalRunner([this](QDialog* dialog) {
        window.reset(qobject_cast<TfrNewInvDctr*>(dialog));
        ASSERT_NE(window, nullptr);
        TfrNewInvDctr& w = *window;
        w.show();
        QApplication::processEvents();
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
        window.reset();
    });
    list->newAction()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].cmd, tInvCmd::cmnewInvo);
    ASSERT_EQ(listed().size(), 1);
    MasterList& rows = list->list();
    EXPECT_EQ(rows.value(0, QStringLiteral("InvCode")).toString(), QStringLiteral("ΑΠΥ-1"));
    EXPECT_EQ(rows.value(0, QStringLiteral("CustName")).toString(), QStringLiteral("Παπαδόπουλος Γιάννης"));
    EXPECT_DOUBLE_EQ(rows.value(0, DocumentsListField::TotAmount).toDouble(), 45);
    const QModelIndex state = list->model().index(0, columnOf(DocumentsListField::State));
    EXPECT_EQ(state.data().toString(), QStringLiteral("0.Καμία (Πλήρης διαβίβαση)"));
    EXPECT_FALSE(rows.value(0, QStringLiteral("MyData_invoiceMark")).toString().isEmpty());
    EXPECT_EQ(footer(DocumentsListField::TotAmount), amount(45));
}

} // namespace

QV_INSTANTIATE_ENGINES(DoctorsEditorWindow);
QV_INSTANTIATE_ENGINES(DoctorsList);

} // namespace qv::test
