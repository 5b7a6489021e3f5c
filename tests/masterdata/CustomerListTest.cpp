/*
 * Checks what the customer and supplier lists show, what their search finds, what deletion refuses
 * and how a ledger adds up, all from one small set of movements whose sums can be done by hand.
 * SetUp() writes four counterparties and seven movements, and rows() turns a filtered list into
 * "name=balance" texts that are compared whole. The kind of a movement decides which list and
 * which ledger it counts in, so one counterparty can have two separate balances. The last test
 * needs no database: it works out the date ranges the ledger offers from a given day.
 */
#include "masterdata/CustomerLedger.h"
#include "masterdata/Customers.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The list of counterparties with their balances, its search, and the ledger
// of one counterparty, on both engines.
class CustomerListTest : public test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        // The lists are compared whole and the customers counted, so any rows from the base setup
        // have to go first.
        db().exec(QStringLiteral("DELETE FROM CUSTOMERS"));
        alpha = add(QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ"), QStringLiteral("094019245"), QStringLiteral("Ερμού 5"));
        both = add(QStringLiteral("O'Neil & Σία"), QStringLiteral("090000045"), QStringLiteral("Οδός 100% Αγίου"));
        supplier = add(QStringLiteral("Προμηθευτής_Α"), QStringLiteral("800123456"), QStringLiteral("Λιμάνι"));
        idle = add(QStringLiteral("άλφα χωρίς κινήσεις"), QStringLiteral("000000000"), QString());
        // In kind 0 the debits are 145.45 and the credits 40.05, a balance of 105.40; the single
        // kind 1 row gives -999.99. The April row gives the May ledger something to carry, and the
        // two rows of 3 May have the same time, so only the order of writing puts one first.
        move(both, 0, QDate(2024, 4, 30), 100.10, 0);
        move(both, 0, QDate(2024, 5, 1), 0, 30.05);
        move(both, 0, QDate(2024, 5, 3), 45.35, 0, QStringLiteral("Τιμολόγιο 7"));
        move(both, 0, QDate(2024, 5, 3), 0, 10.00, QStringLiteral("Είσπραξη"));
        move(both, 1, QDate(2024, 5, 2), 0, 999.99);
        move(supplier, 1, QDate(2024, 5, 2), 0.10, 0.30);
        // Debit and credit cancel out, giving a real balance of 0.00, unlike idle, which has no
        // movements and so no balance at all.
        move(alpha, 0, QDate(2024, 5, 2), 20, 20);
    }

    int add(const QString& name, const QString& vatNum, const QString& address)
    {
        // An empty address is stored as NULL, so the address search also meets a row that has
        // none.
        return db().scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, Address, LowVat, PaymentID, "
                                          "MyData_branchCode, CustAcnID, CountryID) VALUES (?, ?, ?, 0, 1000, 0, 1101, 1000) "
                                          "RETURNING CustID"),
                           {name, vatNum, address.isEmpty() ? QVariant() : QVariant(address)})
            .toInt();
    }
    void move(int custId, int kind, QDate day, double debit, double credit, const QString& remarks = {})
    {
        db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, TypeKind) "
                                 "VALUES (?, ?, 1, ?, ?, ?, ?)"),
                  {custId, QDateTime(day, QTime(11, 0)), debit, credit, remarks, kind});
    }
    // Name and balance of every row, in name order.
    QStringList rows(CounterpartyKind kind, const SqlFilter& search = {})
    {
        TCustomerService service(db());
        MasterList list(db(), CustomersListSpec());
        // The filter carries both the kind and the search, and is set before open() so that the
        // first read already obeys it.
        list.setFilter(service.Filter(kind, search));
        list.open();
        list.sortBy(QStringLiteral("CustName"));
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i) {
            const QVariant balance = list.value(i, QStringLiteral("TotBalance"));
            // A null balance is written "-" to keep "no movements" apart from 0.00. Two fixed
            // decimals keep binary rounding noise out of the compared texts.
            out << list.value(i, QStringLiteral("CustName")).toString() + QLatin1Char('=')
                       + (balance.isNull() ? QStringLiteral("-") : QString::number(balance.toDouble(), 'f', 2));
        }
        return out;
    }
    QStringList search(const TCustomerSearch& s) { return rows(CounterpartyKind::Customer, CustomerSearchFilter(db(), s)); }

    int alpha = 0, both = 0, supplier = 0, idle = 0;
};

} // namespace

TEST_P(CustomerListTest, EachKindWithItsOwnBalance)
{
    // Compared in a fixed order: the engines' collations tie-break accents apart.
    auto sorted = [](QStringList l) {
        // Plain QString order compares code units and not by language, so both sides end up in the
        // same order whatever the engine returned.
        l.sort();
        return l;
    };
    // The customer with no movements is in both lists with "-". One with movements appears only
    // under their kind: the supplier is absent here and ΑΛΦΑ ΕΜΠΟΡΙΚΗ is absent below.
    EXPECT_EQ(sorted(rows(CounterpartyKind::Customer)),
              sorted({QStringLiteral("O'Neil & Σία=105.40"), QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ=0.00"),
                      QStringLiteral("άλφα χωρίς κινήσεις=-")}));
    EXPECT_EQ(sorted(rows(CounterpartyKind::Supplier)),
              sorted({QStringLiteral("O'Neil & Σία=-999.99"), QStringLiteral("άλφα χωρίς κινήσεις=-"),
                      QStringLiteral("Προμηθευτής_Α=-0.20")}));
}

TEST_P(CustomerListTest, SearchIsBoundAndLiteral)
{
    // Filled fields narrow each other: "α" fits several names, but only idle also has seven zeros
    // in a row in its number. HasBalance drops both the 0.00 and the "-" rows.
    struct Case {
        const char* name;
        TCustomerSearch search;
        QStringList expected;
    } cases[] = {
        {"nothing filled: the whole kind", {}, rows(CounterpartyKind::Customer)},
        {"a quote", {.CustName = QStringLiteral("O'Neil")}, {QStringLiteral("O'Neil & Σία=105.40")}},
        {"an injection attempt", {.CustName = QStringLiteral("' OR '1'='1")}, {}},
        {"Greek case and accents ignored", {.CustName = QStringLiteral("Αλφα")},
         {QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ=0.00"), QStringLiteral("άλφα χωρίς κινήσεις=-")}},
        {"so are the accents typed", {.CustName = QStringLiteral("άλφα ΧΩΡΊΣ")}, {QStringLiteral("άλφα χωρίς κινήσεις=-")}},
        {"a percent sign is a percent sign", {.Address = QStringLiteral("100%")}, {QStringLiteral("O'Neil & Σία=105.40")}},
        {"so is an underscore", {.CustName = QStringLiteral("_")}, {}},
        {"part of the VAT number", {.VatNum = QStringLiteral("4019")}, {QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ=0.00")}},
        {"fields together", {.CustName = QStringLiteral("α"), .VatNum = QStringLiteral("0000000")},
         {QStringLiteral("άλφα χωρίς κινήσεις=-")}},
        {"with a balance", {.HasBalance = true}, {QStringLiteral("O'Neil & Σία=105.40")}},
    };
    // Not sorted here, so the name order given by rows() is part of what is expected.
    for (const Case& c : cases)
        EXPECT_EQ(search(c.search), c.expected) << c.name;
    // The only name with an underscore belongs to a supplier, so the same search that found no
    // customer finds exactly one row here.
    EXPECT_EQ(rows(CounterpartyKind::Supplier, CustomerSearchFilter(db(), {.CustName = QStringLiteral("_")})),
              QStringList{QStringLiteral("Προμηθευτής_Α=-0.20")});
}

TEST_P(CustomerListTest, DeleteRefusesACounterpartyInDocuments)
{
    TCustomerService service(db());
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                             "VALUES (10, 7101, 5, ?, ?, 1000, 0)"),
              {QDate(2026, 3, 1), alpha});
    // This customer has a ledger movement as well as the invoice, and the refusal speaks of
    // documents, so that reason comes first.
    EXPECT_EQ(test::errorOf([&] { service.DeleteCustomerWithValidation(alpha, QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ")); }),
              QStringLiteral("Ο πελάτης ΑΛΦΑ ΕΜΠΟΡΙΚΗ υπάρχει σε παραστατικά.\r\nΔεν είναι δυνατή η διαγραφή."));
    EXPECT_EQ(service.repository().GetCustomerName(alpha), QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ"));
    // Its ledger keeps a counterparty that no document names: nothing of it goes.
    EXPECT_EQ(test::errorOf([&] { service.DeleteCustomerWithValidation(both, QStringLiteral("O'Neil & Σία")); }),
              TCustomerRepository::HeldByBooks.arg(QStringLiteral("O'Neil & Σία"), TCustomerRepository::LedgerRows));
    EXPECT_EQ(service.repository().GetCustomerName(both), QStringLiteral("O'Neil & Σία"));
    // Four movements as a customer and one as a supplier, all still there after the refusal.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TAKINGS WHERE CustID = ?"), {both}).toInt(), 5);
    service.DeleteCustomerWithValidation(idle, QStringLiteral("άλφα χωρίς κινήσεις"));
    // A customer that no longer exists gives an empty name, not an error.
    EXPECT_EQ(service.repository().GetCustomerName(idle), QString());
    service.DeleteCustomerWithValidation(-1, QString()); // an empty list deletes nothing
    // Four were added and only idle went; the call with -1 took nothing.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")).toInt(), 3);
}

TEST_P(CustomerListTest, LedgerRunningBalanceMatchesTheHandComputedColumn)
{
    // May carries 100.10, then 100.10 - 30.05 = 70.05, + 45.35 = 115.40, - 10.00 = 105.40. The
    // sums include what was carried: 100.10 + 45.35 = 145.45. A period with movements but nothing
    // before it still opens with a carried 0, while one without movements has no rows at all, even
    // with 105.40 standing before it.
    struct Case {
        const char* name;
        int kind;
        QDate from, to;
        QList<double> running; // carried balance first
        double debit, credit;
    } cases[] = {
        {"May", 0, {2024, 5, 1}, {2024, 5, 31}, {100.10, 70.05, 115.40, 105.40}, 145.45, 40.05},
        {"one day", 0, {2024, 5, 3}, {}, {70.05, 115.40, 105.40}, 145.45, 40.05},
        {"supplier side", 1, {2024, 5, 1}, {2024, 5, 31}, {0, -999.99}, 0, 999.99},
        {"nothing in the period, something before", 0, {2024, 6, 1}, {2024, 6, 30}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCustLedger ledger = ReadCustomerLedger(db(), both, c.kind, c.from, c.to);
        QList<double> running;
        for (const TCustLedgerRow& r : ledger.rows)
            running << r.LnTotBalance;
        // The lists compare doubles exactly, so a running balance must equal the written 70.05 and
        // not just come near it. The sums below allow a few units of rounding.
        EXPECT_EQ(running, c.running);
        EXPECT_DOUBLE_EQ(ledger.SumDebit, c.debit);
        EXPECT_DOUBLE_EQ(ledger.SumCredit, c.credit);
        // first() and last() need a row, and the June case has none. Where there are rows, the
        // first is the carried balance, which has a remark but no date.
        if (!ledger.rows.isEmpty()) {
            EXPECT_EQ(ledger.rows.first().Remarks, QStringLiteral("Από μεταφορά"));
            EXPECT_FALSE(ledger.rows.first().TakingsDate.isValid());
            EXPECT_DOUBLE_EQ(ledger.balance(), running.last());
        }
    }
    const TCustLedger may = ReadCustomerLedger(db(), both, 0, QDate(2024, 5, 1), QDate(2024, 5, 31));
    // Row 0 is the carried balance and row 1 the movement of 1 May, so the two of 3 May are rows 2
    // and 3.
    EXPECT_EQ(may.rows[2].TakingsDate, QDate(2024, 5, 3));
    EXPECT_EQ(may.rows[2].Remarks, QStringLiteral("Τιμολόγιο 7"));
    EXPECT_EQ(may.rows[3].Remarks, QStringLiteral("Είσπραξη")) << "same day: in the order written";
    // TkngsBalance is the row's own debit less credit, 0 - 10; LnTotBalance is the running one.
    EXPECT_DOUBLE_EQ(may.rows[3].TkngsBalance, -10.0);
}

QV_INSTANTIATE_ENGINES(CustomerListTest);

TEST(LedgerPeriods, ChoicesCountFromToday)
{
    // Weeks run from Monday to Sunday: from Wednesday the 15th this week is 13 to 19 May, and
    // Sunday the 19th still belongs to it. The other days are chosen for the edges: February of a
    // leap year, and 31 January, whose last month lies in the year before. Single days leave the
    // end date empty and hide the dates.
    const QDate wednesday(2024, 5, 15);
    struct Case {
        LedgerPeriod period;
        QDate today, from, to;
        bool shown, editable;
    } cases[] = {
        {LedgerPeriod::Today, wednesday, wednesday, {}, false, false},
        {LedgerPeriod::Yesterday, wednesday, {2024, 5, 14}, {}, false, false},
        {LedgerPeriod::ThisWeek, wednesday, {2024, 5, 13}, {2024, 5, 19}, true, false},
        {LedgerPeriod::ThisWeek, {2024, 5, 19}, {2024, 5, 13}, {2024, 5, 19}, true, false},
        {LedgerPeriod::LastWeek, wednesday, {2024, 5, 6}, {2024, 5, 12}, true, false},
        {LedgerPeriod::ThisMonth, {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}, true, false},
        {LedgerPeriod::LastMonth, {2024, 1, 31}, {2023, 12, 1}, {2023, 12, 31}, true, false},
        {LedgerPeriod::ThisYear, wednesday, {2024, 1, 1}, {2024, 12, 31}, true, false},
        {LedgerPeriod::LastYear, wednesday, {2023, 1, 1}, {2023, 12, 31}, true, false},
        {LedgerPeriod::Custom, wednesday, {}, {}, true, true},
    };
    for (const Case& c : cases) {
        const LedgerRange r = LedgerPeriodRange(c.period, c.today);
        // The period's number is used as an index, so the texts have to stand in the order of the
        // enum.
        SCOPED_TRACE(LedgerPeriodTexts()[int(c.period)].toStdString() + " " + c.today.toString().toStdString());
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
        EXPECT_EQ(r.datesShown, c.shown);
        EXPECT_EQ(r.datesEditable, c.editable);
    }
    // One text for each of the nine periods tried above; ThisWeek is tried twice.
    EXPECT_EQ(LedgerPeriodTexts().size(), 9);
}
