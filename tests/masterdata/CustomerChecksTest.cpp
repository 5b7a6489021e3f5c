/*
 * Drives the data modules behind the counterparty and branch windows against a test database and
 * reads the outcome back with plain SQL. The usual path is to open a record (-1 makes a new one),
 * write its fields directly, call fieldChanged() and then save, cancel or remove. A refused save
 * is judged by the field and message it gives, a successful one by the stored row and in places by
 * the signal on the shared DataChangedBus. SetUp() prepares two customers, one named by an invoice
 * and one not, and that difference decides which edits and deletions are refused.
 */
#include "masterdata/CustBranches.h"
#include "masterdata/CustomerEdit.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DataChangedBus.h"
#include "shell/db/StoredValues.h"
#include "tests/support/ErrorOf.h"
#include "tests/masterdata/MasterTestKit.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The checks and rules of a counterparty and of its branches, on both engines.
class CustomerChecksTest : public test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // A skip raised inside the base SetUp() leaves only that function, so it has to be asked
        // for here; otherwise the inserts would still run in a test already skipped.
        if (IsSkipped())
            return;
        known = addCustomer(QStringLiteral("ΑΛΦΑ Α.Ε."), QStringLiteral("094019245"));
        withDocuments = addCustomer(QStringLiteral("ΒΗΤΑ Ο.Ε."), QStringLiteral("090000045"));
        // This invoice is all that ties withDocuments to documents. The branch test later updates
        // it by its id, 10, to put a branch on it.
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                                 "VALUES (10, 7101, 5, ?, ?, 1000, 0)"),
                  {QDate(2026, 3, 1), withDocuments});
    }

    // Inserts with SQL, so the checks of TCustNewDM play no part, and returns the key the database
    // gave. Only name and VAT number vary; a column left out here, such as Address, keeps what the
    // table gives it.
    int addCustomer(const QString& name, const QString& vatNum)
    {
        return db().scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, LowVat, PaymentID, MyData_branchCode, "
                                          "CustAcnID, CountryID) VALUES (?, ?, 0, 1000, 0, 1101, 1000) RETURNING CustID"),
                           {name, vatNum})
            .toInt();
    }
    QVariant stored(int custId, const char* column)
    {
        // A column name can't be bound as a parameter, so it is put into the text, while the id is
        // bound. An id with no row gives a null value, which the deletion test uses to see that a
        // customer is gone.
        return db().scalar(QStringLiteral("SELECT %1 FROM CUSTOMERS WHERE CustID = ?").arg(QLatin1String(column)), {custId});
    }
    // A new counterparty with what the window requires filled in.
    static void complete(TCustomer& c)
    {
        // Country, payment and branch code already have their defaults from openCustomer(-1).
        // VatNum is left as it is, so a case about the number sets it after this call.
        c.CustName = QStringLiteral("Νέος");
        c.CustAcnID = 1101;
    }

    // Ids given by SetUp(), still 0 if the test is skipped. No invoice names known, so it can be
    // deleted and its VAT number can change.
    int known = 0;
    int withDocuments = 0;
    test::RecordingUserPrompt prompt;
};

} // namespace

TEST_P(CustomerChecksTest, NewCounterpartyDefaults)
{
    TCustNewDM normal(db(), TCustomerSettings{0, true, TMyDataRec{.IsParoxos = true}});
    normal.openCustomer(-1, QStringLiteral("800123456"));
    const TCustomer& c = normal.record();
    EXPECT_EQ(normal.state(), EditState::Insert);
    EXPECT_EQ(c.LowVat, 0);
    EXPECT_EQ(c.PaymentID, 1000);
    EXPECT_EQ(c.CountryID, 1000);
    EXPECT_EQ(c.MyData_branchCode, 0);
    EXPECT_EQ(c.Zip, QStringLiteral("0"));
    EXPECT_EQ(c.VatNum, QStringLiteral("800123456"));
    EXPECT_FALSE(c.CustAcnID.has_value());
    EXPECT_TRUE(c.MyData_paroxosSendEmail) << "follows the company's provider setting";

    // With 1 as the first setting, a record opened without a number shows "0", and category 1901
    // with exemption 7 are filled in, where the module above left the category empty for the user.
    TCustNewDM doctors(db(), TCustomerSettings{1, true});
    doctors.openCustomer(-1);
    EXPECT_EQ(doctors.record().VatNum, QStringLiteral("0"));
    EXPECT_EQ(doctors.record().CustAcnID, 1901);
    EXPECT_EQ(doctors.record().MyData_vatExemptionCategory, 7);
    EXPECT_FALSE(doctors.record().MyData_paroxosSendEmail);
}

// A new counterparty's "send by e-mail through the provider" follows the
// company's provider as it stands when the counterparty is made: the window
// (its settings taken when it opened, the company read at the program's
// start) stays open while another workstation switches the provider on, then
// off.
TEST_P(CustomerChecksTest, ANewCounterpartyFollowsTheProviderAsItStandsWhenItIsMade)
{
    TDmMain main(db(), 0, 0, QStringLiteral("demo"));
    ASSERT_FALSE(main.GetMyDataRec().IsParoxos); // read at the start
    // A copy taken while the provider is off, and unchanged through the loop. The pass for true
    // can succeed only if the new record gets its value from somewhere fresher than these
    // settings.
    const TCustomerSettings settings = TCustomerSettings::from(main); // the window opens
    // A second connection stands for the other workstation: the change reaches the module through
    // the database alone, not through main or settings.
    const std::unique_ptr<Database> other = testDb().openAnother();
    // Switching on and then off again shows that the second record doesn't keep what the first one
    // found.
    for (const bool provider : {true, false}) {
        other->exec(QStringLiteral("UPDATE COMPANY SET MyData_paroxosSubmit = ?"), {provider ? 1 : 0});
        TCustNewDM dm(db(), settings);
        dm.openCustomer(-1, QStringLiteral("800123456"));
        EXPECT_EQ(dm.record().MyData_paroxosSendEmail, provider);
    }
}

TEST_P(CustomerChecksTest, CounterpartyChecksInOrder)
{
    // An empty field and message mean that the row must be saved, and storedVatNum is then
    // compared with the column. A case that breaks two rules fixes their order: with neither name
    // nor country, the name is the one reported.
    struct Case {
        const char* name;
        bool checkAfmExists;
        int which; // -1 new, 0 the known customer, 1 the customer with documents
        std::function<void(TCustomer&)> fill;
        const char* field;
        QString message;
        QString storedVatNum; // when saved
    } cases[] = {
        {"no name", true, -1, [](TCustomer& c) { complete(c), c.CustName = QStringLiteral("  "); }, "CustName",
         TCustNewDM::NoName, {}},
        {"name before country", true, -1, [](TCustomer& c) { c.CountryID.reset(); }, "CustName", TCustNewDM::NoName, {}},
        {"empty VAT number", true, -1, [](TCustomer& c) { complete(c); }, "", {}, QStringLiteral("000000000")},
        {"VAT number 0", true, -1, [](TCustomer& c) { complete(c), c.VatNum = QStringLiteral("0"); }, "", {},
         QStringLiteral("000000000")},
        {"no VAT number twice", true, -1, [](TCustomer& c) { complete(c), c.VatNum = QStringLiteral("000000000"); }, "", {},
         QStringLiteral("000000000")},
        {"VAT number trimmed", true, -1, [](TCustomer& c) { complete(c), c.VatNum = QStringLiteral(" 800123456 "); }, "", {},
         QStringLiteral("800123456")},
        {"duplicate VAT number", true, -1, [](TCustomer& c) { complete(c), c.VatNum = QStringLiteral("094019245"); }, "VatNum",
         TCustNewDM::VatNumExists, {}},
        {"duplicate allowed by the workstation", false, -1,
         [](TCustomer& c) { complete(c), c.VatNum = QStringLiteral("094019245"); }, "", {}, QStringLiteral("094019245")},
        {"edited to a taken VAT number", true, 0, [](TCustomer& c) { c.VatNum = QStringLiteral(" 090000045"); }, "", {},
         QStringLiteral("090000045")},
        {"VAT number of a customer with documents", true, 1, [](TCustomer& c) { c.VatNum = QStringLiteral("800123456"); },
         "VatNum", TCustNewDM::VatNumInDocuments.arg(QStringLiteral("ΒΗΤΑ Ο.Ε.")), {}},
        {"other fields of a customer with documents", true, 1, [](TCustomer& c) { c.City = QStringLiteral("Βόλος"); }, "", {},
         QStringLiteral("090000045")},
        {"no country", true, -1, [](TCustomer& c) { complete(c), c.CountryID.reset(); }, "CountryID", TCustNewDM::NoCountry, {}},
        {"no myDATA branch", true, -1, [](TCustomer& c) { complete(c), c.MyData_branchCode.reset(); }, "MyData_branchCode",
         TCustNewDM::NoBranchCode, {}},
        {"no accounting category", true, -1, [](TCustomer& c) { c.CustName = QStringLiteral("Νέος"); }, "CustAcnID",
         TCustNewDM::NoAccountCategory, {}},
    };
    // The module is new for each case but the database is shared, so rows saved earlier stay and
    // the order of the table matters. 800123456, stored by the trimmed case, is later given to the
    // customer with documents, and the refusal names the documents, not the duplicate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustNewDM dm(db(), TCustomerSettings{0, c.checkAfmExists});
        // The duplicate check stops a new record, not this kind of edit: known takes 090000045,
        // the number of withDocuments, and is saved although checkAfmExists is true.
        dm.openCustomer(c.which < 0 ? -1 : c.which == 0 ? known : withDocuments);
        c.fill(dm.record());
        dm.fieldChanged();
        // Both parts come back empty when the save went through, so the same two comparisons serve
        // saved and refused cases.
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field));
        EXPECT_EQ(message, c.message);
        if (message.isEmpty())
            EXPECT_EQ(stored(dm.record().CustID, "VatNum").toString(), c.storedVatNum);
        else
            EXPECT_TRUE(dm.isEditing()) << "a refused row stays open for the correction";
    }
    // Three are the cases typed as nothing, "0" and nine zeros; the fourth comes neither from
    // SetUp() nor from the table, so it was there before. A refused case without a number that had
    // still been written would raise the count.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE VatNum = '000000000'")).toInt(), 4);
}

TEST_P(CustomerChecksTest, StoredFormsOfTheTexts)
{
    TCustNewDM dm(db(), TCustomerSettings{});
    dm.openCustomer(-1);
    // A reference into the module's record, used again after save() to read the CustID that the
    // insert gave.
    TCustomer& c = dm.record();
    complete(c);
    c.Zip = QStringLiteral("  ");
    c.RFPaymentCode = QStringLiteral("RF12 3456 7890");
    c.CustCode = QString();
    c.B2GPartyName = QString();
    dm.fieldChanged();
    ASSERT_TRUE(dm.save());
    // A blank Zip is stored as "0", the same value a new record starts with, while the other empty
    // texts become NULL. The payment code loses its inner spaces too, not just those at the ends.
    EXPECT_EQ(stored(c.CustID, "Zip").toString(), QStringLiteral("0"));
    EXPECT_EQ(stored(c.CustID, "RFPaymentCode").toString(), QStringLiteral("RF1234567890"));
    EXPECT_TRUE(stored(c.CustID, "CustCode").isNull());
    EXPECT_TRUE(stored(c.CustID, "B2GPartyName").isNull());
    EXPECT_TRUE(stored(c.CustID, "Address").isNull());

    c.RFPaymentCode = QStringLiteral(" RF 99 ");
    // No save follows here: the spaces are taken out of the record itself, so the user sees the
    // form that will be stored.
    dm.RFPaymentCodeLeft();
    EXPECT_EQ(c.RFPaymentCode, QStringLiteral("RF99")) << "also when the user leaves the field";
}

TEST_P(CustomerChecksTest, ExemptionFollowsTheAccountingCategory)
{
    TCustNewDM dm(db(), TCustomerSettings{});
    dm.openCustomer(-1);
    // The steps run on one record, so each starts from the exemption the last one left. 1101 has
    // to clear the 8 set by 1104, and 1103 has to bring 14 back. 1901 clears it as well under
    // these settings, so the 7 of the other set of defaults doesn't come from choosing the
    // category.
    const std::pair<int, std::optional<int>> steps[] = {{1103, 14}, {1104, 8}, {1101, std::nullopt}, {1103, 14}, {1901, std::nullopt}};
    for (const auto& [category, exemption] : steps) {
        dm.record().CustAcnID = category;
        dm.CustAcnIDChanged();
        EXPECT_EQ(dm.record().MyData_vatExemptionCategory, exemption) << category;
    }
}

TEST(CustomerVatNumberWarning, OnlyNineDigitsThatFailTheCheck)
{
    // 094019245 holds by the Greek check digit: its first eight digits weighted 256, 128 down to 2
    // add up to 1512, which leaves 5 when divided by 11, the last digit. Ending in 6 it fails.
    // Digits of another length, as 12345, are warned about too; an empty number, its zero forms
    // and texts that start with letters are not.
    const std::pair<const char*, bool> cases[] = {
        {"", false},          {"0", false},         {"000000000", false}, {"094019245", false},
        {"094019246", true},  {"12345", true},      {"EL094019245", false}, {"DE123456789", false},
        {"ΕΛ12", false},
    };
    for (const auto& [vatNum, warned] : cases)
        EXPECT_EQ(TCustNewDM::VatNumberLooksWrong(QString::fromUtf8(vatNum)), warned) << vatNum;
}

TEST_P(CustomerChecksTest, SaveTellsTheWindowsAndHandsTheCustomerBack)
{
    // The spy must exist before the save, since it records only signals sent while it is
    // connected. The bus is shared, so the exact count of one also shows that a save isn't
    // announced twice.
    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    TLastAddedCustomer handOff;
    // Pending marks that a window is waiting for the new customer; the module gets a pointer and
    // writes the result into this object, which has to outlive it.
    handOff.Pending = true;
    TCustNewDM dm(db(), TCustomerSettings{}, &handOff);
    dm.openCustomer(-1, QStringLiteral("800123456"));
    complete(dm.record());
    dm.fieldChanged();
    ASSERT_TRUE(dm.save());
    EXPECT_EQ(handOff.CustId, dm.record().CustID);
    // withDocuments was the last customer SetUp() inserted, so a larger id shows that a new row
    // was made.
    EXPECT_GT(handOff.CustId, withDocuments);
    EXPECT_EQ(handOff.VatNum, QStringLiteral("800123456"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().first().toInt(), Msg::WM_REFRESH_CUSTOMERS);

    TLastAddedCustomer left;
    left.Pending = true;
    TCustNewDM cancelled(db(), TCustomerSettings{}, &left);
    cancelled.openCustomer(-1);
    cancelled.record().CustName = QStringLiteral("x");
    cancelled.fieldChanged();
    // Cancelling has to end the wait as well: Pending is cleared and CustId is -1, so the waiting
    // side can't take an old id for a new customer.
    cancelled.cancel();
    EXPECT_FALSE(left.Pending);
    EXPECT_EQ(left.CustId, -1);
}

TEST_P(CustomerChecksTest, DeleteRefusesACounterpartyInDocuments)
{
    TCustNewDM dm(db(), TCustomerSettings{});
    dm.openCustomer(withDocuments);
    // The answer is laid down before remove() is called, because nobody is there to give it during
    // the test. Even a Yes must not delete a customer that an invoice names.
    prompt.answer(PromptButton::Yes);
    EXPECT_EQ(test::errorOf([&] { dm.remove(); }),
              QStringLiteral("Ο πέλάτης ΒΗΤΑ Ο.Ε. δεν μπορεί να διαγραφεί.\r\nΥπάρχουν καταχωρημένα παραστατικά."));
    EXPECT_FALSE(stored(withDocuments, "CustName").isNull());

    TCustNewDM other(db(), TCustomerSettings{});
    other.openCustomer(known);
    prompt.answer(PromptButton::Yes);
    EXPECT_TRUE(other.remove());
    // CustName was filled by SetUp(), so a null can only mean that the row is gone.
    EXPECT_TRUE(stored(known, "CustName").isNull());

    EXPECT_EQ(test::errorOf([&] { TCustNewDM(db(), TCustomerSettings{}).openCustomer(9999); }),
              QStringLiteral("Ο πελάτης 9999 δεν βρέθηκε."));
}

TEST_P(CustomerChecksTest, KindOfACounterpartyByItsMovements)
{
    TCustNewDM dm(db(), TCustomerSettings{});
    // Amounts and date are the same in each movement, so only the kind can change the answer.
    auto move = [&](int custId, int kind) {
        db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, TypeKind) "
                                 "VALUES (?, ?, 1, 10, 0, ?)"),
                  {custId, QDateTime(QDate(2026, 1, 2), QTime(9, 0)), kind});
    };
    // The answers build up: 0 with no movements, 1 with supplier movements alone, 3 once the
    // customer kind is there too.
    EXPECT_EQ(dm.IsCustSuplier(known), 0);
    move(known, 1);
    EXPECT_EQ(dm.IsCustSuplier(known), 1);
    move(known, 0);
    EXPECT_EQ(dm.IsCustSuplier(known), 3);
    // TypeKind is left out of the insert on purpose, as in a row written without a kind.
    db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit) VALUES (?, ?, 1, 5, 0)"),
              {withDocuments, QDateTime(QDate(2026, 1, 2), QTime(9, 0))});
    EXPECT_EQ(dm.IsCustSuplier(withDocuments), 0) << "a movement written without a kind is a customer's";
}

// ---- branches ----------------------------------------------------------------------

TEST_P(CustomerChecksTest, BranchChecksInOrder)
{
    // Each case fills one field more than the one before, so the check that answers moves on by
    // one and the table fixes their order. Branch code 0 counts as filled: with it the refusal
    // moves on to the address.
    struct Case {
        const char* name;
        std::function<void(TCustBranch&)> fill;
        const char* field;
        QString message;
    } cases[] = {
        {"nothing", [](TCustBranch&) {}, "CODE", TCustNewBranchDM::NoCode},
        {"no title", [](TCustBranch& b) { b.CODE = QStringLiteral("Υ1"); }, "TITLE", TCustNewBranchDM::NoTitle},
        {"no installation", [](TCustBranch& b) { b.CODE = QStringLiteral("Υ1"), b.TITLE = QStringLiteral("Αποθήκη"); },
         "MYDATA_BRANCHCODE", TCustNewBranchDM::NoBranchCode},
        {"no address",
         [](TCustBranch& b) { b.CODE = QStringLiteral("Υ1"), b.TITLE = QStringLiteral("Αποθήκη"), b.MYDATA_BRANCHCODE = 0; },
         "ADDRESS", TCustNewBranchDM::NoAddress},
        {"no zip",
         [](TCustBranch& b) {
             b.CODE = QStringLiteral("Υ1"), b.TITLE = QStringLiteral("Αποθήκη"), b.MYDATA_BRANCHCODE = 2,
             b.ADDRESS = QStringLiteral("Οδός");
         },
         "ZIP", TCustNewBranchDM::NoZip},
        {"no city",
         [](TCustBranch& b) {
             b.CODE = QStringLiteral("Υ1"), b.TITLE = QStringLiteral("Αποθήκη"), b.MYDATA_BRANCHCODE = 2,
             b.ADDRESS = QStringLiteral("Οδός"), b.ZIP = QStringLiteral("54623");
         },
         "CITY", TCustNewBranchDM::NoCity},
        {"complete",
         [](TCustBranch& b) {
             b.CODE = QStringLiteral("Υ1"), b.TITLE = QStringLiteral("Αποθήκη"), b.MYDATA_BRANCHCODE = 2,
             b.ADDRESS = QStringLiteral("Οδός"), b.ZIP = QStringLiteral("54623"), b.CITY = QStringLiteral("Θεσσαλονίκη");
         },
         "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustNewBranchDM dm(db(), known);
        dm.CustNewBranch(-1);
        EXPECT_TRUE(dm.record().ISACTIVE);
        c.fill(dm.record());
        dm.fieldChanged();
        const auto [field, message] = test::SaveRefusal(dm);
        EXPECT_EQ(field, QLatin1String(c.field));
        EXPECT_EQ(message, c.message);
    }
    // Only the last case gets through, so the customer has a single branch and the first row is
    // that one. The case never set a country, street number, phone or e-mail, which is what the
    // lines below look at.
    const DbRow saved = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTBRANCH WHERE CUSTID = ?"), {known}));
    ASSERT_TRUE(saved.found());
    EXPECT_EQ(saved.integer("CountryID"), 1000) << "Greece when left empty";
    EXPECT_TRUE(saved.isNull("STREETNUMBER"));
    EXPECT_TRUE(saved.isNull("PHONE1"));
    EXPECT_TRUE(saved.isNull("EMAIL"));
    EXPECT_TRUE(saved.flag("ISACTIVE"));
}

TEST_P(CustomerChecksTest, BranchesBelongToTheirCounterparty)
{
    const int branch = db().scalar(QStringLiteral("INSERT INTO CUSTBRANCH (CUSTID, CODE, TITLE, MYDATA_BRANCHCODE, ADDRESS, ZIP, "
                                                  "CITY, ISACTIVE) VALUES (?, 'Κ', 'Κεντρικό', 1, 'Α', '1', 'Β', 1) RETURNING CUSTBRANCHID"),
                                   {known})
                           .toInt();
    // The branch exists but belongs to known. Opened for another customer it is reported as not
    // found, so an id alone is not enough to reach it.
    EXPECT_EQ(test::errorOf([&] { TCustNewBranchDM(db(), withDocuments).CustNewBranch(branch); }),
              QStringLiteral("Το υποκατάστημα με id %1 δεν βρέθηκε.").arg(branch));

    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    TCustNewBranchDM dm(db(), known);
    dm.CustNewBranch(branch);
    // This branch can't be deleted, so it is taken out of use by clearing ISACTIVE, and that is
    // saved like any other edit.
    EXPECT_FALSE(dm.canDelete());
    dm.record().ISACTIVE = false;
    dm.fieldChanged();
    ASSERT_TRUE(dm.save());
    EXPECT_FALSE(dbv::toBool(db().scalar(QStringLiteral("SELECT ISACTIVE FROM CUSTBRANCH WHERE CUSTBRANCHID = ?"), {branch})));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().first().toInt(), Msg::WM_REFRESH_CUSTBRANCHES);

    EXPECT_FALSE(dm.CheckBranchInvoices(branch));
    // Invoice 10 names withDocuments while the branch is of known, so the answer turns on
    // CUSTBRANCHID and not on the customer of the invoice.
    db().exec(QStringLiteral("UPDATE INVOICES SET CUSTBRANCHID = ? WHERE InvID = 10"), {branch});
    EXPECT_TRUE(dm.CheckBranchInvoices(branch));
}

// The TEST_P bodies run once for each engine given here; the VAT number test is a plain TEST,
// needs no database and runs once.
QV_INSTANTIATE_ENGINES(CustomerChecksTest);
