#include "masterdata/CustomerLedger.h"
#include "printing/ReportExpression.h"
#include "purchases/Postings.h"
#include "shell/core/Rounding.h"
#include "tests/documents/PrintFixture.h"

#include <algorithm>
#include <map>
#include <random>

namespace qv::test {
namespace {

using purchases::AccountKind;
using purchases::TNewCreditDM;

// A counterparty's ledger as the program writes it: invoices issued at the
// time of their issue, cash ones with their payment beside them, collections
// and returns entered by hand at the start of the day they are dated (today
// or a day or two back), and supplier payments of the same counterparty in
// the other account, over a few days whose clock runs on.
class LedgerOrder : public PrintDbTest {
protected:
    struct Row {
        int takingsId = 0;
        QDate day;
        double change = 0; // debit less credit
    };
    // The customer's rows as the ledger runs: by day, then by entry.
    std::vector<Row> ledgerRows(int custId)
    {
        std::vector<Row> rows;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT TakingsId, TakingsDate, TkngsDebit, TkngsCredit "
                                                               "FROM TAKINGS WHERE CustID = ? AND TypeKind = 0"),
                                                {custId})))
            rows.push_back({r.integer("TakingsId"), r.dateTime("TakingsDate").date(),
                            r.number("TkngsDebit") - r.number("TkngsCredit")});
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return a.day != b.day ? a.day < b.day : a.takingsId < b.takingsId;
        });
        return rows;
    }
};

// Wherever a movement stands, the balance before it is that of the movements
// before it by day and then by entry: a hand entry's window shows it before
// its save (with the amount typed) as after it and when opened again; every
// invoice printed again shows it before its own rows; the customer's ledger
// runs its balance in the same order.
TEST_P(LedgerOrder, EveryPlaceShowsTheMovementsBeforeItByDayThenEntry)
{
    setParams(QStringLiteral("PrintCustBalance = 1"));
    const int custId = addCustomer(QStringLiteral("Πελάτης Καρτέλας"), QStringLiteral("090000045"));
    std::mt19937 draw(20240510);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(draw); };
    QDateTime now(QDate(2024, 5, 10), QTime(8, 0));
    std::vector<int> invoices;
    std::vector<int> handEntries;
    for (int step = 0; step < 28; ++step) {
        now = now.addSecs(60 * between(1, 300));
        clock.set(now);
        const int kind = between(0, 4);
        if (kind <= 1) {
            startNew(kInvoice, custId, QStringLiteral("090000045"));
            dm->doc().headerForEdit().PaymentID = kind == 0 ? 1000 : 2000; // cash: settled at once; on credit
            addLine(QStringLiteral("000004"), between(1, 5));
            save();
            ASSERT_TRUE(dm->printInvoice());
            invoices.push_back(dm->doc().header().InvID);
            continue;
        }
        const AccountKind account = kind == 4 ? AccountKind::Supplier : AccountKind::Customer;
        TNewCreditDM entry(db(), account);
        entry.open(-1);
        entry.row().TakingsDate = QDateTime(now.date().addDays(-between(0, 2)), QTime(0, 0));
        if (kind == 3)
            entry.row().TKTypeID = 1010; // a return: the collection turns negative
        entry.setCustomer(custId);
        entry.Amount = between(100, 9000) / 100.0;
        entry.computeBalances();
        const double shownBefore = entry.prevBalance;
        const double shownAfter = entry.newBalance;
        entry.post();
        EXPECT_DOUBLE_EQ(entry.prevBalance, shownBefore) << "step " << step;
        EXPECT_DOUBLE_EQ(entry.newBalance, shownAfter) << "step " << step;
        if (account == AccountKind::Customer)
            handEntries.push_back(entry.row().TakingsId);
    }
    ASSERT_GE(invoices.size(), 5u);
    ASSERT_GE(handEntries.size(), 5u);

    const std::vector<Row> rows = ledgerRows(custId);
    std::map<int, double> before;
    double running = 0;
    QList<double> runningBalances{0};
    for (const Row& r : rows) {
        before[r.takingsId] = running;
        running = RoundValue(running + r.change, -2);
        runningBalances << running;
    }

    clock.set(now.addDays(3));
    for (int id : handEntries) {
        TNewCreditDM again(db(), AccountKind::Customer);
        again.open(id);
        EXPECT_DOUBLE_EQ(again.prevBalance, before.at(id)) << id;
    }
    for (int invId : invoices) {
        const DbRow own = FirstRow(db().exec(QStringLiteral("SELECT MIN(TakingsId) AS FirstRow, "
                                                            "SUM(TkngsDebit - TkngsCredit) AS Change FROM TAKINGS "
                                                            "WHERE InvID = ?"),
                                             {invId}));
        const double prev = before.at(own.integer("FirstRow"));
        printDoc(invId, true);
        const size_t printed = output.entries.size() - 1;
        EXPECT_EQ(output.text(printed, QStringLiteral("GetBalancePrevBalance")),
                  QStringLiteral("Προηγούμενο υπόλοιπο: ") + ReportFormat{}.number(prev, 2))
            << invId;
        EXPECT_EQ(output.text(printed, QStringLiteral("GetBalanceTotBalance")),
                  QStringLiteral("Νέο υπόλοιπο: ") + ReportFormat{}.number(RoundValue(prev + own.number("Change"), -2), 2))
            << invId;
    }
    const TCustLedger ledger = ReadCustomerLedger(db(), custId, 0, rows.front().day, rows.back().day);
    QList<double> ledgerRunning;
    for (const TCustLedgerRow& r : ledger.rows)
        ledgerRunning << r.LnTotBalance;
    EXPECT_EQ(ledgerRunning, runningBalances);
}

} // namespace

QV_INSTANTIATE_ENGINES(LedgerOrder);

} // namespace qv::test
