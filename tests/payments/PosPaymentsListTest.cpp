#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/LedgerPeriodRow.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "payments/PosPaymentsList.h"
#include "payments/ui/PosPaymentWindows.h"
#include "shell/core/StandardQuestions.h"
#include "tests/masterdata/MasterWindowsTestKit.h"
#include "tests/payments/PosFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/LongNames.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

using namespace qv;

namespace {

// Receipts around the clock's week (Friday 10 May 2024; Monday 6 May to
// Sunday 12 May): the week's first and last instants, the next Monday, a
// prepayment of yesterday, one of April, and today's paid at the terminal but
// not transmitted.
class PosPaymentsListTest : public test::PosDbTest {
protected:
    void SetUp() override
    {
        test::PosDbTest::SetUp();
        if (IsSkipped())
            return;
        windows.emplace(home.path());
        monday = receipt(kCollections, kWholesaleCustomer, 12.40, at(6, 5, 0, 0, 0), 1);
        sunday = receipt(kRefunds, kRetailCustomer, 5.00, at(12, 5, 23, 59, 59), 1);
        nextMonday = receipt(kCollections, kRetailCustomer, 7.00, at(13, 5, 0, 0, 0), 2);
        yesterday = receipt(kPrepayments, kWholesaleCustomer, 100.00, at(9, 5, 15, 0, 0), 1);
        april = receipt(kCollections, kWholesaleCustomer, 3.00, at(1, 4, 9, 0, 0), 3);
        unsent = receipt(kCollections, kWholesaleCustomer, 1.00, at(10, 5, 9, 0, 0), 4);
        paidAtTerminal(unsent);
        transmitted(monday, 400001);
        transmitted(sunday, 400002);
    }
    void TearDown() override
    {
        windows.reset();
        SetModalDialogRunner(nullptr);
        TfrPOSPayments::setSearchRunner(nullptr);
        test::PosDbTest::TearDown();
    }

    static QDateTime at(int day, int month, int h, int m, int s) { return QDateTime(QDate(2024, month, day), QTime(h, m, s)); }
    int receipt(int series, int cust, double amount, const QDateTime& when, int number)
    {
        const int id = addPayment(series, cust, amount, number);
        db().exec(QStringLiteral("UPDATE POSPAYMENTS SET POSPmntDate = ? WHERE POSPmntID = ?"), {when, id});
        return id;
    }
    void paidAtTerminal(int id)
    {
        db().exec(QStringLiteral("UPDATE POSPAYMENTS SET ExternalSystemId = ?, POSTempUid = ?, IsSimInvoice = 1 "
                                 "WHERE POSPmntID = ?"),
                  {QStringLiteral("2024.05.10.09.00.00.000.00001"), QStringLiteral("TMP-%1").arg(id), id});
    }
    void transmitted(int id, qint64 mark)
    {
        paidAtTerminal(id);
        db().exec(QStringLiteral("UPDATE POSPAYMENTS SET MyData_invoiceMark = ?, MyData_invoiceUid = ? WHERE POSPmntID = ?"),
                  {mark, QStringLiteral("UID-%1").arg(id), id});
    }
    QList<int> idsOf(const SqlFilter& filter)
    {
        MasterList list(db(), PosPaymentsListSpec());
        list.setFilter(filter);
        list.open();
        QList<int> ids;
        for (int i = 0; i < list.rowCount(); ++i)
            ids << list.value(i, PosPaymentsField::Id).toInt();
        return ids;
    }
    static QList<int> idsOf(TfrPOSPayments& w)
    {
        QList<int> ids;
        for (int i = 0; i < w.list().rowCount(); ++i)
            ids << w.list().value(i, PosPaymentsField::Id).toInt();
        return ids;
    }

    int monday = 0, sunday = 0, nextMonday = 0, yesterday = 0, april = 0, unsent = 0;
    test::RecordingUserPrompt prompt;
    std::optional<test::MasterWindowsScope> windows;
};

} // namespace

// The search's conditions as a table: each filter and the receipts it lists,
// newest first and then by receipt.
TEST_P(PosPaymentsListTest, SearchFiltersAndTheirRows)
{
    const QDate today = clock.now().date();
    auto period = [&](LedgerPeriod p) { return LedgerPeriodRange(p, today); };
    auto search = [](LedgerRange range, int custId = -1, std::optional<int> seriesId = std::nullopt) {
        return TPosPaymentSearch{range, custId, seriesId};
    };
    struct Case {
        const char* name;
        TPosPaymentSearch search;
        QList<int> rows;
    } cases[] = {
        {"this week: Sunday 23:59:59 in, the next Monday out", search(period(LedgerPeriod::ThisWeek)),
         {sunday, unsent, yesterday, monday}},
        {"today", search(period(LedgerPeriod::Today)), {unsent}},
        {"yesterday", search(period(LedgerPeriod::Yesterday)), {yesterday}},
        {"dates of one's own, only the from-date: that one day", search({QDate(2024, 5, 9), QDate()}), {yesterday}},
        {"dates of one's own, from and to", search({QDate(2024, 4, 1), QDate(2024, 5, 9)}), {yesterday, monday, april}},
        {"last month", search(period(LedgerPeriod::LastMonth)), {april}},
        {"this week, a customer", search(period(LedgerPeriod::ThisWeek), kRetailCustomer), {sunday}},
        {"this week, a series", search(period(LedgerPeriod::ThisWeek), -1, kCollections), {unsent, monday}},
        {"this year, customer and series", search(period(LedgerPeriod::ThisYear), kWholesaleCustomer, kCollections),
         {unsent, monday, april}},
        {"no period: every receipt", search({}), {nextMonday, sunday, unsent, yesterday, monday, april}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(PosPaymentSearchFilter(c.search)), c.rows) << c.name;
    EXPECT_EQ(idsOf(PosPaymentsOfWeek(today)), (QList<int>{sunday, unsent, yesterday, monday}));
    // A customer's name is shown with the address, when it has one.
    MasterList list(db(), PosPaymentsListSpec());
    list.setFilter(PosPaymentSearchFilter(search({QDate(2024, 5, 6), QDate()})));
    list.open();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.value(0, PosPaymentsField::CustName).toString(), QStringLiteral("Πελάτης Χονδρικής (Τσιμισκή 1)"));
    EXPECT_DOUBLE_EQ(list.total(PosPaymentsField::Amount), 12.40);
    // Paid at the terminal, not transmitted: counted and flagged.
    EXPECT_EQ(PosUnsentCount(db(), today), 1);
    EXPECT_EQ(PosUnsentCount(db(), today.addDays(-1)), 0);
    EXPECT_EQ(ActivePosSeries(db()).value(0).text, QStringLiteral("1 - Απόδειξη Είσπραξης POS"));
}

// The deletion rule on the receipt as stored: a transmitted or a paid receipt
// stays with its correlations; one never paid goes with them.
TEST_P(PosPaymentsListTest, DeletionRule)
{
    const int neverPaid = receipt(kCollections, kWholesaleCustomer, 20, at(10, 5, 8, 0, 0), 5);
    const int markOnly = receipt(kCollections, kWholesaleCustomer, 21, at(10, 5, 8, 0, 0), 6);
    db().exec(QStringLiteral("UPDATE POSPAYMENTS SET MyData_invoiceMark = 77 WHERE POSPmntID = ?"), {markOnly});
    const int tempOnly = receipt(kCollections, kWholesaleCustomer, 22, at(10, 5, 8, 0, 0), 7);
    db().exec(QStringLiteral("UPDATE POSPAYMENTS SET POSTempUid = 'TMP' WHERE POSPmntID = ?"), {tempOnly});
    for (int id : {neverPaid, unsent, monday, tempOnly})
        for (qint64 mark : {900001, 900002})
            db().exec(QStringLiteral("INSERT INTO POSCorrelatedInvoices (POSPmntID, MARK) VALUES (?, ?)"), {id, mark});
    struct Case {
        const char* name;
        int id;
        QString refusal;
        bool deleted;
    } cases[] = {
        {"transmitted", monday, PosPaymentTexts::Transmitted, false},
        {"paid at the terminal, not transmitted", unsent, PosPaymentTexts::PaidNotTransmitted, false},
        {"a temporary uid alone: the statement keeps it, and its correlations", tempOnly,
         PosPaymentTexts::PaidNotTransmitted, false},
        {"never paid, with its correlations", neverPaid, {}, true},
        {"a MARK without uid", markOnly, {}, true},
    };
    for (const Case& c : cases) {
        const QString refusal = test::errorOf([&] { EXPECT_TRUE(DeletePOSPaymentWithValidation(db(), c.id)); });
        EXPECT_EQ(refusal, c.refusal.isEmpty() ? QStringLiteral("(no error)") : c.refusal) << c.name;
        EXPECT_EQ(count(QStringLiteral("POSPAYMENTS"), QStringLiteral("POSPmntID = %1").arg(c.id)), c.deleted ? 0 : 1)
            << c.name;
        const int correlations =
            count(QStringLiteral("POSCorrelatedInvoices"), QStringLiteral("POSPmntID = %1").arg(c.id));
        EXPECT_EQ(correlations, c.deleted || c.id == markOnly ? 0 : 2) << c.name;
    }
    EXPECT_FALSE(DeletePOSPaymentWithValidation(db(), neverPaid)); // gone already
    EXPECT_TRUE(CanDeletePOSPayment({0, {}, QStringLiteral("REQ"), {}}));
    EXPECT_FALSE(CanDeletePOSPayment({0, {}, QStringLiteral("REQ"), QStringLiteral("TMP")}));
}

// The list as a user works it: this week at first, the unsent receipt on red,
// the sum under "Αξία"; a search by customer (found by name) and series; F5
// back to every receipt on the same customer; the delete's refusal and a delete.
TEST_P(PosPaymentsListTest, AUserWorksTheList)
{
    TfrPOSPayments w(db());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(900, 360);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Εισπράξεις μέσω POS"));
    QStringList titles;
    for (int c = 0; c < w.model().columnCount(); ++c)
        titles << w.model().headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Ημερομηνία"), QStringLiteral("Αριθμός"), QStringLiteral("Σειρά"),
                                   QStringLiteral("Πελάτης"), QStringLiteral("Αξία"), QStringLiteral("M.A.R.K.")}));
    // No card-payment window in this build: no new or edit command.
    EXPECT_FALSE(w.newAction()->isVisible());
    EXPECT_TRUE(w.searchAction()->isVisible());
    EXPECT_EQ(w.searchAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(w.refreshAction()->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(idsOf(w), (QList<int>{sunday, unsent, yesterday, monday}));
    EXPECT_EQ(w.model().index(0, 0).data().toString(), QStringLiteral("12/05/2024 23:59:59"));
    EXPECT_EQ(w.model().index(3, 5).data().toString(), QStringLiteral("400001"));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(w.model().index(row, 3).data(Qt::BackgroundRole).isValid(), row == 1) << row;
    EXPECT_EQ(w.footer()->text(4), QStringLiteral("118,40"));
    QApplication::processEvents(); // the columns fitted once shown
    test::SaveScreenshot(&w, QStringLiteral("pos-payments-list"));

    // The search: the customer found by name, then a series.
    SetModalDialogRunner([](QDialog& d) {
        auto& picker = dynamic_cast<purchases::TfrPickCounterparty&>(d);
        EXPECT_EQ(picker.rowCount(), 1);
        picker.pick(0);
        return int(QDialog::Accepted);
    });
    TfrPOSPayments::setSearchRunner([](TfrPOSPaymentSearch& s) {
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Αναζήτηση Είσπραξης"));
        EXPECT_EQ(s.periodBox()->currentText(), QStringLiteral("Σήμερα"));
        EXPECT_EQ(s.seriesBox()->currentIndex(), -1);
        s.periodBox()->setCurrentIndex(int(LedgerPeriod::ThisYear));
        s.nameEdit()->setText(QStringLiteral("χονδρ"));
        s.searchByName();
        EXPECT_EQ(s.xSCreditCustID, 1);
        s.seriesBox()->setCurrentIndex(s.seriesBox()->findData(kCollections));
        return true;
    });
    w.searchAction()->trigger();
    EXPECT_EQ(idsOf(w), (QList<int>{unsent, monday, april}));
    EXPECT_EQ(w.footer()->text(4), QStringLiteral("16,40"));

    // An empty name is refused with its message.
    TfrPOSPayments::setSearchRunner([this](TfrPOSPaymentSearch& s) {
        prompt.clear();
        s.searchByName();
        EXPECT_EQ(prompt.texts(), QStringList{purchases::TfrCreditCustSearch::NoName});
        return false;
    });
    w.searchAction()->trigger();
    EXPECT_EQ(idsOf(w), (QList<int>{unsent, monday, april})); // a cancelled search changes nothing

    // F5: every receipt, back on the customer of the current row.
    w.selectRow(1); // monday's, the wholesale customer
    w.refreshAction()->trigger();
    EXPECT_EQ(idsOf(w), (QList<int>{nextMonday, sunday, unsent, yesterday, monday, april}));
    EXPECT_EQ(w.list().currentRow(), 2); // the customer's newest receipt

    // Delete: the unsent one is refused as information; a never paid one goes.
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    w.deleteAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete, PosPaymentTexts::PaidNotTransmitted}));
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Information);
    EXPECT_EQ(w.list().rowCount(), 6);
    w.selectRow(0);
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    w.deleteAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});
    EXPECT_EQ(idsOf(w), (QList<int>{sunday, unsent, yesterday, monday, april}));

    // The export writes the listed rows.
    windows->exportPath = home.path() + QStringLiteral("/pos.xlsx");
    w.excelAction()->trigger();
    EXPECT_TRUE(QFile::exists(windows->exportPath));
}

// The card-payment window (when the build has one) opens for a new receipt
// and for the current one.
TEST_P(PosPaymentsListTest, NewAndEditOpenTheCardPaymentWindow)
{
    QList<int> opened;
    TfrPOSPayments w(db(), [&opened](QWidget*, int id) { opened << id; });
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(w.newAction()->isVisible());
    EXPECT_EQ(w.newAction()->shortcut(), QKeySequence(Qt::Key_Insert));
    w.newAction()->trigger();
    w.selectRow(2);
    w.editAction()->trigger();
    EXPECT_EQ(opened, (QList<int>{-1, yesterday}));
}

// A customer's name of 80 characters reads from its start in the list, and
// whole in its tip; it takes the room the date, the series, the amount and the
// MARK leave, which stay in sight.
TEST_P(PosPaymentsListTest, ALongNameReadsFromItsStartAndTheAmountsStayInSight)
{
    test::SaveCustomer(db(), kWholesaleCustomer, [](TCustomer& c) { c.CustName = test::EightyCharacterName; });
    const QString shown = test::EightyCharacterName + QStringLiteral(" (")
                          + db().scalar(QStringLiteral("SELECT Address FROM CUSTOMERS WHERE CustID = ?"), {kWholesaleCustomer}).toString()
                          + QLatin1Char(')');
    TfrPOSPayments w(db());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(800, test::LaptopWindowInside.height()); // a work window beside the main window's side bar
    w.show();
    QApplication::processEvents();
    const int row = w.list().indexOf(ListKey{monday}).value_or(-1);
    EXPECT_TRUE(test::ReadsFromItsStartAndWholeInItsTip({w.grid(), row, 3}, shown));
    QHeaderView* header = w.grid()->horizontalHeader();
    for (const int column : {0, 1, 2, 4, 5}) {
        EXPECT_TRUE(test::ColumnReadsWhole(w.grid(), column)) << column;
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), w.grid()->viewport()->width()) << column;
    }
    test::SaveScreenshotWithCellTip(&w, w.grid(), row, 3, QStringLiteral("pos-payments-list-long-name"));
}

QV_INSTANTIATE_ENGINES(PosPaymentsListTest);
