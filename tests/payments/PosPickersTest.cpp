/*
 * These tests run the two pickers that link card receipts with documents: one offers the documents
 * a receipt settles, the other the prepayment receipts a document uses up. The fixture stores rows
 * that should be offered beside rows that each miss a condition, so a wrong filter shows up as an
 * extra or absent id. One test queries the document filter directly; the others drive the dialogs
 * through prepare, a click on search, a row selection and a click on choose. What the pickers hand
 * back are MARKs, while the grids are compared by record id.
 */
#include "masterdata/ui/LedgerPeriodRow.h"
#include "masterdata/ui/ModalDialogs.h"
#include "payments/PosCorrelationSearch.h"
#include "payments/ui/PosCorrelationPickers.h"
#include "shell/app/MyDataRec.h"
#include "shell/core/GreekFigures.h"
#include "tests/payments/PosFixture.h"
#include "tests/support/Screenshot.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

using namespace qv;

namespace {

// Documents and prepayment receipts of the wholesale customer (1) for the two
// pickers; the e-invoicing provider started on 1 February 2024, the clock
// stands on 10 May 2024.
class PosPickersTest : public test::PosDbTest {
protected:
    void SetUp() override
    {
        test::PosDbTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // inserts below would still run.
        if (IsSkipped())
            return;
        // These three and small are the rows the pickers may offer. The name retail refers to the
        // document, not its customer: document() writes the wholesale customer on every row, and
        // only set() changes that afterwards.
        invoice = document(7202, 50.00, QDate(2024, 5, 9), 500001);
        retail = document(7102, 49.99, QDate(2024, 5, 8), 500002);
        creditNote = document(7302, 30.00, QDate(2024, 5, 7), 500003);
        document(7202, 10.00, QDate(2024, 5, 9), 0);                           // not transmitted
        set(document(7202, 11.00, QDate(2024, 5, 9), 500005), "IsCancel", 1); // cancelled
        set(document(7202, 12.00, QDate(2024, 5, 9), 500006), "PaymentID", 1000); // paid in cash
        // 31 January lies inside the year the tests search, so only the provider's start on 1
        // February keeps this row out.
        document(7202, 13.00, QDate(2024, 1, 31), 500007);                     // before the provider's start
        set(document(7202, 14.00, QDate(2024, 5, 9), 500008), "CustID", kRetailCustomer);
        small = document(7202, 5.00, QDate(2024, 5, 10), 500009);

        // One receipt per provider, told apart only by which provider column is filled.
        viaProvider1 = prepayment(40.00, 600001, "Paroxos_userRequestID");
        viaProvider2 = prepayment(60.00, 600002, "EpsilonProcessId");
        // This prepayment has no MARK, and the collection below has a MARK and a process id but is
        // of the wrong kind. Neither may be offered as a prepayment.
        const int notSent = addPayment(kPrepayments, kWholesaleCustomer, 70.00, 3);
        db().exec(QStringLiteral("UPDATE POSPAYMENTS SET IsPrepayment = 1 WHERE POSPmntID = ?"), {notSent});
        const int collection = addPayment(kCollections, kWholesaleCustomer, 80.00, 4);
        sent(collection, 600004, "EpsilonProcessId");
    }

    // A transmitted document on credit of one line at 0% VAT (mark 0: not transmitted).
    int document(int seriesId, double amount, const QDate& date, qint64 mark)
    {
        // One number serves as InvID, InvNum and, since there is a single line, InvLineID. The
        // first document of a test gets 101.
        const int id = ++m_lastInvoice;
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, "
                                 "IsCancel) VALUES (?, ?, ?, ?, ?, 2000, 0, 0)"),
                  {id, seriesId, id, date, kWholesaleCustomer});
        db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, VatCat) "
                                 "VALUES (?, ?, 1, 1, ?, ?, 0)"),
                  {id, id, amount, amount});
        if (mark > 0)
            db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = ?, MyData_invoiceUid = ?, "
                                     "MyData_authenticationCode = 'AUTH' WHERE InvID = ?"),
                      {mark, QStringLiteral("UID-%1").arg(id), id});
        return id;
    }
    void set(int invId, const char* column, const QVariant& value)
    {
        // A column name cannot be a bound parameter, so it is put into the text while the value
        // stays bound. Pass only column names written in the tests.
        db().exec(QStringLiteral("UPDATE INVOICES SET %1 = ? WHERE InvID = ?").arg(QLatin1String(column)), {value, invId});
    }
    void sent(int id, qint64 mark, const char* providerColumn)
    {
        db().exec(QStringLiteral("UPDATE POSPAYMENTS SET MyData_invoiceMark = ?, MyData_invoiceUid = 'UID', "
                                 "POSTempUid = 'TMP', ExternalSystemId = 'REQ', %1 = 'P-1' WHERE POSPmntID = ?")
                      .arg(QLatin1String(providerColumn)),
                  {mark, id});
    }
    int prepayment(double amount, qint64 mark, const char* providerColumn)
    {
        // The receipt number is the MARK's last two digits, so 600001 becomes number 1 and 600002
        // number 2. MARKs that share those digits would share a number.
        const int id = addPayment(kPrepayments, kWholesaleCustomer, amount, int(mark % 100));
        db().exec(QStringLiteral("UPDATE POSPAYMENTS SET IsPrepayment = 1 WHERE POSPmntID = ?"), {id});
        sent(id, mark, providerColumn);
        return id;
    }

    template <class Picker>
    void prepare(Picker& picker, double amount)
    {
        // Sets everything a search depends on but does not search: the list stays empty until the
        // search button is clicked.
        picker.setCustID(kWholesaleCustomer);
        picker.setProviderStartDate(QDateTime(QDate(2024, 2, 1), QTime(13, 0)));
        picker.setPOSPaymentDate(clock.now());
        picker.setPayAmount(amount);
        picker.show();
        picker.periodRow()->choose(LedgerPeriod::ThisYear);
    }
    static QList<int> ids(TfrPosCorrelationPicker& picker, const QString& idField)
    {
        QList<int> result;
        for (int i = 0; i < picker.list().rowCount(); ++i)
            result << picker.list().value(i, idField).toInt();
        return result;
    }
    static void select(TfrPosCorrelationPicker& picker, const QList<int>& rows)
    {
        // Clearing first makes each call replace the earlier selection; the Select flag then adds
        // the rows one by one.
        picker.grid()->clearSelection();
        for (int row : rows)
            picker.grid()->selectionModel()->select(picker.grid()->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The button is found by its object name. findChild gives null for an unknown name, so
    // renaming the button breaks this helper.
    static void choose(TfrPosCorrelationPicker& picker) { picker.findChild<QPushButton*>(QStringLiteral("btnChoose"))->click(); }
    static QString number(double v) { return GreekFigure(v); } // as the boxes show it

    int m_lastInvoice = 100;
    int invoice = 0, retail = 0, creditNote = 0, small = 0, viaProvider1 = 0, viaProvider2 = 0;
    test::RecordingUserPrompt prompt;
};

} // namespace

// The documents a receipt settles: only transmitted documents on credit of the
// customer, of the period and not before the provider's start; a collection
// is offered sales, a refund credit notes; another type keeps the last kind.
TEST_P(PosPickersTest, DocumentsOfTheReceiptsKind)
{
    TSearchPOSCorrelatedDM search;
    TPosCorrelationQuery query{kWholesaleCustomer, QDateTime(QDate(2024, 2, 1), QTime(9, 0)),
                               LedgerPeriodRange(LedgerPeriod::ThisYear, clock.now().date())};
    // Builds a new list on each call and captures by reference, so later changes to InvoiceType or
    // to the query's period take effect at the next call.
    auto rows = [&] {
        MasterList list(db(), search.spec());
        list.setFilter(search.filter(query));
        list.open();
        QList<int> found;
        for (int i = 0; i < list.rowCount(); ++i)
            found << list.value(i, QStringLiteral("InvID")).toInt();
        return found;
    };
    // The cases share one search object and depend on their order: type 0 lists everything at
    // first, but only the credit note after type 26. Rows are expected in order of creation, not
    // of date, so small comes last though it is the newest.
    struct Case {
        const char* name;
        int type;
        QList<int> rows;
    } cases[] = {
        {"no type at first: every behaviour", 0, {invoice, retail, creditNote, small}},
        {"a collection", 25, {invoice, retail, small}},
        {"a refund", 26, {creditNote}},
        {"another type keeps the refund's kind", 0, {creditNote}},
    };
    for (const Case& c : cases) {
        search.InvoiceType = c.type;
        EXPECT_EQ(rows(), c.rows) << c.name;
    }
    // Yesterday is 9 May: retail is of the 8th and small of the 10th, which leaves invoice alone
    // among the sales.
    query.period = LedgerPeriodRange(LedgerPeriod::Yesterday, clock.now().date());
    search.InvoiceType = 25;
    EXPECT_EQ(rows(), QList<int>{invoice});
    // 0.125 is exact in binary, so the difference between 0.13 and 0.125 comes from the rounding
    // and not from the literal.
    EXPECT_DOUBLE_EQ(search.selectionSum({0.125}), 0.13); // each partial sum to the cent
    EXPECT_DOUBLE_EQ(TSearchInvPOSCorrelatedDM().selectionSum({0.125}), 0.125);
}

// A collection of 100.00: documents of 99.99 are refused and nothing is
// chosen; with one more document the picker closes with their MARKs.
TEST_P(PosPickersTest, AUserChoosesDocumentsForAReceipt)
{
    TfrSearchPOSCorrelated picker(db());
    picker.setInvoiceType(25);
    prepare(picker, 100.00);
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Επιλογή συσχετιζόμενων παραστατικών"));
    EXPECT_EQ(picker.amountBox()->text(), number(100));
    EXPECT_EQ(picker.list().rowCount(), 0); // nothing searched yet
    choose(picker);
    EXPECT_EQ(prompt.texts(), QStringList{TSearchPOSCorrelatedDM::NothingChosen});
    EXPECT_TRUE(picker.isVisible());

    picker.searchButton()->click();
    ASSERT_EQ(ids(picker, QStringLiteral("InvID")), (QList<int>{invoice, retail, small}));
    // 50.00 + 49.99 = 99.99, one cent below the receipt's 100.00, the closest sum that must still
    // be refused.
    select(picker, {0, 1});
    EXPECT_EQ(picker.sumBox()->text(), number(99.99));
    prompt.clear();
    choose(picker);
    EXPECT_EQ(prompt.texts(), QStringList{TSearchPOSCorrelatedDM::SumBelowAmount});
    EXPECT_TRUE(picker.isVisible());
    EXPECT_TRUE(picker.InvIdsList().isEmpty());

    // Adding small's 5.00 gives 104.99, so a sum above the amount is accepted. The rows are
    // selected out of order on purpose, to show that the MARKs do not follow the order of
    // selection.
    select(picker, {2, 0, 1});
    EXPECT_EQ(picker.sumBox()->text(), number(104.99));
    test::SaveScreenshot(&picker, QStringLiteral("pos-correlated-documents"));
    choose(picker);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.InvIdsList(), (QList<qint64>{500001, 500002, 500009})); // in grid order
}

// The prepayments a document uses up: only those of the company's provider
// (provider 2: with its process id); nothing found is said and the dialog
// stays; nothing chosen is said as information; a choice closes it.
TEST_P(PosPickersTest, AUserChoosesAPrepaymentForADocument)
{
    TfrSearchInvPOSCorrelated picker(db());
    picker.setParoxosId(Provider::Epsilon);
    // The amount is far above the 60.00 chosen later, so a check like the documents' picker makes
    // would stop the choice.
    prepare(picker, 150.00);
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Επιλογή συσχετιζόμενων προκαταβολών"));

    // Another customer has none.
    picker.setCustID(kRetailCustomer);
    // The customer is replaced after prepare(), which shows that the search reads it at the click
    // and the same dialog can be used again.
    picker.searchButton()->click();
    EXPECT_EQ(prompt.texts(), QStringList{TSearchInvPOSCorrelatedDM::NothingFound});
    EXPECT_TRUE(picker.isVisible());

    picker.setCustID(kWholesaleCustomer);
    prompt.clear();
    picker.searchButton()->click();
    EXPECT_TRUE(prompt.texts().isEmpty());
    // Of the four receipts stored, the first has no process id, the third no MARK and the fourth
    // is a collection.
    ASSERT_EQ(ids(picker, QStringLiteral("POSPmntID")), QList<int>{viaProvider2});
    choose(picker);
    EXPECT_EQ(prompt.texts(), QStringList{TSearchInvPOSCorrelatedDM::NothingChosen});
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Information);
    EXPECT_TRUE(picker.isVisible());

    select(picker, {0});
    EXPECT_EQ(picker.sumBox()->text(), number(60));
    test::SaveScreenshot(&picker, QStringLiteral("pos-correlated-prepayments"));
    choose(picker);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.PmntIdsList(), QList<qint64>{600002}); // no amount check

    // Provider 1 is offered its own receipt.
    TfrSearchInvPOSCorrelated first(db());
    first.setParoxosId(Provider::Own);
    prepare(first, 10.00);
    first.searchButton()->click();
    EXPECT_EQ(ids(first, QStringLiteral("POSPmntID")), QList<int>{viaProvider1});
}

// The card payment window's pick goes through the documents' picker, set up
// from what the window asks, and answers the MARKs chosen or nothing.
TEST_P(PosPickersTest, TheCardPaymentWindowPicksThroughThePicker)
{
    // Type 26 asks for a refund's documents, and 30.00 equals the credit note's amount, so the
    // choice below also shows that an exact sum is enough.
    const TPOSCorrelatedPick pick{QDateTime(QDate(2024, 2, 1), QTime(0, 0)), clock.now(), kWholesaleCustomer, 26, 1, 30.00, 0};
    bool accept = true;
    // The runner takes the place of the user at the dialog, and its return value is the dialog's
    // outcome. The cast to a reference throws if another kind of dialog is opened.
    SetModalDialogRunner([&](QDialog& d) {
        auto& picker = dynamic_cast<TfrSearchPOSCorrelated&>(d);
        EXPECT_EQ(picker.PayAmount(), 30.00);
        picker.periodRow()->choose(LedgerPeriod::ThisMonth);
        picker.searchButton()->click();
        EXPECT_EQ(ids(picker, QStringLiteral("InvID")), QList<int>{creditNote}); // a refund: the credit note
        // Leaves before selecting anything, so the second call is a plain cancel.
        if (!accept)
            return int(QDialog::Rejected);
        select(picker, {0});
        choose(picker);
        return picker.result();
    });
    const CorrelatedPicker picker = CorrelatedDocumentsPicker(db(), nullptr);
    EXPECT_EQ(picker(pick), QList<qint64>{500003});
    accept = false;
    // A cancelled pick answers nullopt, which the caller can tell from an empty list of MARKs.
    EXPECT_EQ(picker(pick), std::nullopt);
    // The runner refers to this test's local variables, so it has to be removed before they go out
    // of scope.
    SetModalDialogRunner(nullptr);
}

// The TEST_P bodies above run only through this instantiation.
QV_INSTANTIATE_ENGINES(PosPickersTest);
