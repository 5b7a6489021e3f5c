#include "masterdata/CustomerEdit.h"
#include "masterdata/Customers.h"
#include "purchases/Bridge.h"
#include "purchases/Postings.h"

#include "shell/core/StandardQuestions.h"
#include "shell/db/StoredValues.h"
#include "tests/purchases/BridgeTestKit.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

// A counterparty's books keep it: a customer with only collections, a
// supplier with only payments, a supplier whose documents were downloaded
// into purchases (each with its ledger row) is refused by the list's delete
// and by its window's, the Greek text naming what holds it, and nothing of
// it or of its books goes; one without books is deleted by either.
class CounterpartyBooks : public qv::test::CompanyTest {
protected:
    // A counterparty saved as its window saves one.
    int counterparty(const QString& name, const QString& vatNum)
    {
        TCustNewDM dm(db(), TCustomerSettings{});
        dm.openCustomer(-1, vatNum);
        dm.record().CustName = name;
        dm.record().CustAcnID = 1101;
        dm.fieldChanged();
        EXPECT_TRUE(dm.save());
        return dm.record().CustID;
    }
    // A collection or a payment entered in its window.
    void post(int custId, AccountKind kind, double amount)
    {
        TNewCreditDM dm(db(), kind);
        dm.open(-1);
        dm.setCustomer(custId);
        dm.Amount = amount;
        dm.post();
    }
    // A document of the supplier downloaded from myDATA, made a purchase by the bridge.
    void download(const QString& vatNum, qint64 mark)
    {
        test::StoreDownloaded(db(), {.mark = mark, .vat = vatNum, .aa = QString::number(mark % 1000)});
        TMyDataBridgeService bridge(db());
        EXPECT_EQ(bridge.ProcessPendingInvoices(), 1);
    }
    int count(const char* table, int custId)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CustID = ?").arg(QLatin1String(table)), {custId})
            .toInt();
    }
    // What a refused delete must leave: the counterparty, its ledger rows, its purchases.
    QString kept(int custId)
    {
        return QStringLiteral("%1/%2/%3").arg(count("CUSTOMERS", custId)).arg(count("TAKINGS", custId)).arg(count("Purchases", custId));
    }
    // The list's delete and the window's, after "Διαγραφή εγγραφής ;" answered Yes.
    QString deleteFromList(int custId, const QString& name)
    {
        return qv::test::errorOf([&] { TCustomerService(db()).DeleteCustomerWithValidation(custId, name); });
    }
    QString deleteFromWindow(int custId)
    {
        TCustNewDM dm(db(), TCustomerSettings{});
        dm.openCustomer(custId);
        prompt.answer(PromptButton::Yes);
        return qv::test::errorOf([&] { EXPECT_TRUE(dm.remove()); });
    }

    qv::test::TestHome home;
    qv::test::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0))};
    qv::test::RecordingUserPrompt prompt;
};

TEST_P(CounterpartyBooks, ACounterpartyWithBooksIsNotDeleted)
{
    const QString ledger = TCustomerRepository::LedgerRows;
    struct Case {
        const char* name;
        const char* vatNum;
        std::function<void(int custId, const QString& vatNum)> books;
        QString holds;
        const char* kept; // counterparty/ledger rows/purchases
    } cases[] = {
        {"ΠΕΛΑΤΗΣ ΜΟΝΟ ΕΙΣΠΡΑΞΕΙΣ", "800000001",
         [this](int id, const QString&) {
             post(id, AccountKind::Customer, 50);
             post(id, AccountKind::Customer, 20);
         },
         ledger, "1/2/0"},
        {"ΠΡΟΜΗΘΕΥΤΗΣ ΜΟΝΟ ΠΛΗΡΩΜΕΣ", "800000002", [this](int id, const QString&) { post(id, AccountKind::Supplier, 80); },
         ledger, "1/1/0"},
        {"ΠΡΟΜΗΘΕΥΤΗΣ ΜΕ ΑΓΟΡΕΣ", "800000003",
         [this](int id, const QString& vat) {
             download(vat, 1001);
             download(vat, 1002);
             post(id, AccountKind::Supplier, 124);
         },
         ledger + QStringLiteral(" και ") + TCustomerRepository::PurchasesFrom, "1/3/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const int id = counterparty(name, QString::fromLatin1(c.vatNum));
        c.books(id, QString::fromLatin1(c.vatNum));
        const QString refusal = TCustomerRepository::HeldByBooks.arg(name, c.holds);
        prompt.clear();
        EXPECT_EQ(deleteFromList(id, name), refusal);
        EXPECT_EQ(kept(id), QLatin1String(c.kept));
        EXPECT_EQ(deleteFromWindow(id), refusal);
        EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});
        EXPECT_EQ(kept(id), QLatin1String(c.kept));
    }

    const int idle = counterparty(QStringLiteral("ΧΩΡΙΣ ΚΙΝΗΣΕΙΣ Α"), QStringLiteral("800000011"));
    EXPECT_EQ(deleteFromList(idle, QStringLiteral("ΧΩΡΙΣ ΚΙΝΗΣΕΙΣ Α")), QStringLiteral("(no error)"));
    EXPECT_EQ(kept(idle), QStringLiteral("0/0/0"));
    const int alsoIdle = counterparty(QStringLiteral("ΧΩΡΙΣ ΚΙΝΗΣΕΙΣ Β"), QStringLiteral("800000012"));
    EXPECT_EQ(deleteFromWindow(alsoIdle), QStringLiteral("(no error)"));
    EXPECT_EQ(kept(alsoIdle), QStringLiteral("0/0/0"));
}

QV_INSTANTIATE_ENGINES(CounterpartyBooks);

} // namespace
} // namespace qv::purchases
