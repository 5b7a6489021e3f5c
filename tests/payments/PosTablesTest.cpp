#include "shell/core/Errors.h"
#include "shell/db/Numbering.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "tests/payments/PosFixture.h"

#include <QMutex>
#include <QThread>
#include <algorithm>

using namespace qv;
using namespace qv::test;

class PosTables : public PosDbTest {};

// The providers the drivers know and the three receipt series come with the
// schema; a new provider row draws a key past the seeded ones.
TEST_P(PosTables, SeedsComeWithTheSchema)
{
    EXPECT_EQ(count(QStringLiteral("POSProviders")), 10);
    const DbRow mellon = FirstRow(db().exec(QStringLiteral("SELECT * FROM POSProviders WHERE POSProviderId = 1")));
    EXPECT_EQ(mellon.text("Name"), QStringLiteral("Mellon"));
    EXPECT_EQ(mellon.integer("ProviderType"), 2);
    EXPECT_TRUE(mellon.flag("NeedsAPIKey"));
    EXPECT_FALSE(mellon.flag("IsActive"));
    EXPECT_EQ(db().scalar(QStringLiteral("INSERT INTO POSProviders (Name) VALUES ('Νέος') RETURNING POSProviderId"))
                  .toInt(),
              11);

    struct Series {
        int id;
        int direction;
        int invoiceType;
        bool prepayment;
        int transactionType;
    } series[] = {{1, 1, 25, false, 0}, {2, -1, 26, false, 1}, {3, 1, 25, true, 0}};
    for (const Series& s : series) {
        SCOPED_TRACE(s.id);
        const DbRow row = FirstRow(db().exec(QStringLiteral("SELECT * FROM POSSeries WHERE POSSeriesID = ?"), {s.id}));
        ASSERT_TRUE(row.found());
        EXPECT_EQ(row.integer("POSSrValMv"), s.direction);
        EXPECT_EQ(row.integer("MyData_invoiceTypeID"), s.invoiceType);
        EXPECT_EQ(row.flag("IsPrepayment"), s.prepayment);
        EXPECT_EQ(row.integer("TransactionType"), s.transactionType);
        EXPECT_EQ(row.integer("POSSeriesNum"), 0);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MyData_invoiceTypeType FROM AADE_InvoiceTypes "
                                         "WHERE MyData_invoiceTypeID = 26"))
                  .toString(),
              QStringLiteral("8.5"));
}

// The view gives each receipt its customer, series and code; the code is
// NULL until the receipt has a number.
TEST_P(PosTables, TheViewCarriesCustomerSeriesAndCode)
{
    const int numbered = addPayment(1, kRetailCustomer, 12.5, 7);
    const int unnumbered = addPayment(2, kWholesaleCustomer, 3);
    const DbRow a = FirstRow(db().exec(QStringLiteral("SELECT * FROM V_CUST_POSPAYMENTS WHERE POSPmntID = ?"), {numbered}));
    EXPECT_EQ(a.text("POSPmntCode"), QStringLiteral("ΑΕΙ-7"));
    EXPECT_EQ(a.text("CustName"), QStringLiteral("Πελάτης Λιανικής"));
    EXPECT_EQ(a.text("POSSeriesName"), QStringLiteral("Απόδειξη Είσπραξης POS"));
    EXPECT_DOUBLE_EQ(a.number("POSPmntAmount"), 12.5);
    const DbRow b = FirstRow(db().exec(QStringLiteral("SELECT * FROM V_CUST_POSPAYMENTS WHERE POSPmntID = ?"), {unnumbered}));
    EXPECT_TRUE(b.isNull("POSPmntCode"));
    EXPECT_EQ(b.text("Address"), QStringLiteral("Τσιμισκή 1"));
}

// A receipt number is drawn from the receipt's series and counts on; a
// receipt that is not there gets none.
TEST_P(PosTables, NumbersCountOnPerSeries)
{
    const int a = addPayment(1, kRetailCustomer, 10);
    const int b = addPayment(1, kRetailCustomer, 20);
    const int refund = addPayment(2, kRetailCustomer, 5);
    EXPECT_EQ(NextPOSSeriesNum(db(), a), 1);
    EXPECT_EQ(NextPOSSeriesNum(db(), b), 2);
    EXPECT_EQ(NextPOSSeriesNum(db(), refund), 1);
    EXPECT_EQ(NextPOSSeriesNum(db(), 9999), 0);
    {
        // Inside a caller's transaction that is undone, the draw is undone too.
        Transaction outer(db());
        EXPECT_EQ(NextPOSSeriesNum(db(), a), 3);
    }
    EXPECT_EQ(NextPOSSeriesNum(db(), a), 3);
}

// Two workstations numbering receipts of one series at once never share a
// number, and none is skipped.
TEST_P(PosTables, TwoWorkstationsNeverShareANumber)
{
    constexpr int perWorkstation = 20;
    std::vector<int> numbers;
    QStringList errors;
    QMutex mutex;
    auto workstation = [&] {
        std::unique_ptr<Database> own = testDb().openAnother();
        for (int i = 0; i < perWorkstation; ++i) {
            try {
                Transaction tx(*own);
                const int id = own->scalar(QStringLiteral("INSERT INTO POSPAYMENTS (POSSeriesID, POSPmntDate, CustID, "
                                                          "POSPmntAmount) VALUES (1, ?, 2, 1) RETURNING POSPmntID"),
                                           {QDateTime(QDate(2024, 5, 10), QTime(10, 0))})
                                   .toInt();
                const int number = NextPOSSeriesNum(*own, id);
                own->exec(QStringLiteral("UPDATE POSPAYMENTS SET POSPmntNum = ? WHERE POSPmntID = ?"), {number, id});
                tx.commit();
                QMutexLocker lock(&mutex);
                numbers.push_back(number);
            } catch (const std::exception& e) {
                QMutexLocker lock(&mutex);
                errors << errorText(e);
            }
        }
        own->closeThreadConnection();
    };
    std::unique_ptr<QThread> first(QThread::create(workstation));
    std::unique_ptr<QThread> second(QThread::create(workstation));
    first->start();
    second->start();
    first->wait();
    second->wait();

    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(2 * perWorkstation);
    for (int i = 0; i < 2 * perWorkstation; ++i)
        expected[size_t(i)] = i + 1;
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT POSSeriesNum FROM POSSeries WHERE POSSeriesID = 1")).toInt(),
              2 * perWorkstation);
}

// The series keeps each number once: a second receipt with a number already
// given is refused.
TEST_P(PosTables, ANumberIsGivenOncePerSeries)
{
    addPayment(1, kRetailCustomer, 10, 4);
    addPayment(2, kRetailCustomer, 10, 4);
    EXPECT_THROW(addPayment(1, kWholesaleCustomer, 10, 4), DbError);
}

QV_INSTANTIATE_ENGINES(PosTables);
