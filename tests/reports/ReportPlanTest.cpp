// Every report of the main window, run for a month, reads that month's
// documents, lines, ledger rows and purchases through the indexes: a plan that
// reads the whole of INVOICES, INVLINES, EXPENSESANAL, TAKINGS or Purchases
// adds up every document of the company for each run, and grows slower with
// every document issued. SQLite's plan is read from its program; PostgreSQL
// picks a plan by the size of its tables, so there the check is that no read
// of those tables is left to a sequential scan once sequential scans are
// priced out: every one of them has an index that serves it; and that with
// hash and merge joins left to the planner it still reads the month's
// documents first and their lines and charges through the documents' key
// (at a million documents it would rather hash-join the month with the
// whole of INVLINES than look up each document's lines).
#include "reports/ForecastReport.h"
#include "reports/ItemMovesReport.h"
#include "reports/ItemSalesReports.h"
#include "reports/PartyAnalysisReports.h"
#include "reports/SalesReports.h"
#include "reports/StatementReport.h"
#include "tests/support/QueryPlan.h"
#include "tests/support/TestDatabase.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::reports;

class ReportPlan : public test::CompanyTest {};

TEST_P(ReportPlan, EveryReportOfAMonthReadsThatMonthThroughTheIndexes)
{
    // One issued document of May 2024 with a line: the sales reports refuse a period without sales.
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, "
                           "DocNetAmount, DocVatAmount, DocTotAmount) VALUES (1, 7202, 1, ?, 1, 1000, 0, 10, 2.4, 12.4)"),
            {QDateTime(QDate(2024, 5, 2), QTime(9, 0))});
    db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, MtrlDesc, Qty, Price, Amount, VatCat, MtrType) "
                           "VALUES (1, 1, 4, 'ΕΜΠΟΡΕΥΜΑ', 1, 10, 10, 3, 0)"));
    if (engine() == Engine::PostgreSQL) {
        // PostgreSQL plans by the tables' sizes: four and a half years of
        // documents (20,000, a line and a ledger row each, a charge on every
        // tenth), so that a month is a small part of them.
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, "
                                 "DocNetAmount, DocVatAmount, DocTotAmount) SELECT 100 + k, 7202, 100 + k, "
                                 "TIMESTAMP '2020-01-01' + k * INTERVAL '2 hours', 1 + k % 2, 1000, 0, 10, 2.4, 12.4 "
                                 "FROM generate_series(1, 20000) k"));
        db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, MtrlDesc, Qty, Price, Amount, VatCat, MtrType) "
                                 "SELECT 100 + k, 100 + k, 3 + k % 2, 'ΕΜΠΟΡΕΥΜΑ', 1, 10, 10, 3, 0 FROM generate_series(1, 20000) k"));
        db().exec(QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpVatVal, ExpType) "
                                 "SELECT 1, 100 + k, 2, 1.5, NULL, 1 FROM generate_series(10, 20000, 10) k"));
        db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, "
                                 "TypeKind, IsInvoice) SELECT CustID, InvDate, InvNum, DocTotAmount, 0, 'Τιμολόγιο', 0, 1 "
                                 "FROM INVOICES"));
        db().execRaw(QStringLiteral("ANALYZE"));
    }

    struct Case {
        const char* name;
        std::function<ReportDefinition()> definition;
        std::function<void(ReportSelection&)> choose;
    };
    const Case cases[] = {
        {"sales per customer", SalesPerCustomer, [](ReportSelection&) {}},
        {"sales per customer of one customer and series", SalesPerCustomer,
         [](ReportSelection& s) { s.custId = 1; s.seriesIds = {7202, 7102}; }},
        {"sales per customer, VAT analysis", SalesPerCustomerVatAnalysis, [](ReportSelection&) {}},
        {"sales per item", SalesPerItem, [](ReportSelection& s) { s.mtrlType = 1; }},
        {"item sales analysis", ItemSalesAnalysis, [](ReportSelection& s) { s.mtrlType = 0; }},
        {"item movements", ItemMovements, [](ReportSelection& s) { s.mtrlType = 0; s.mtrlId = 4; }},
        {"items per customer", [] { return ItemsPerCustomer(false); }, [](ReportSelection& s) { s.custId = 1; }},
        {"items per customer, grouped", [] { return ItemsPerCustomer(true); }, [](ReportSelection& s) { s.custId = 1; }},
        {"customers per item", [] { return CustomersPerItem(false); }, [](ReportSelection& s) { s.mtrlId = 4; }},
        {"customers per item, grouped", [] { return CustomersPerItem(true); }, [](ReportSelection& s) { s.mtrlId = 4; }},
        {"account statement", AccountStatement, [](ReportSelection& s) { s.custId = 1; }},
        {"VAT and profit forecast", SalesPurchasesForecast,
         [](ReportSelection& s) { s.year = 2024; s.monthFrom = 5; s.monthTo = 5; }},
    };
    const QStringList bigTables = {QStringLiteral("INVOICES"), QStringLiteral("INVLINES"), QStringLiteral("EXPENSESANAL"),
                                   QStringLiteral("TAKINGS"), QStringLiteral("Purchases")};
    // A search of the documents by their number alone ("InvNum>?") walks every numbered document.
    const QRegularExpression everyNumber(QStringLiteral(R"(\(InvNum>\?\))"));
    for (const Case& c : cases) {
        ReportSelection s;
        s.dates = ReportDates{QDate(2024, 5, 1), QDate(2024, 5, 31)};
        c.choose(s);
        const ReportSource source = c.definition().source(db(), s);
        const QString plan = test::QueryPlan(db(), source.sql, source.values);
        const QStringList whole = engine() == Engine::PostgreSQL
                                      ? test::UnindexedTables(db(), source.sql, source.values, bigTables)
                                      : test::ScannedTables(db(), source.sql, source.values, bigTables);
        EXPECT_EQ(whole.join(QStringLiteral(", ")).toStdString(), "") << c.name << "\n" << plan.toStdString();
        if (engine() == Engine::PostgreSQL) {
            const QStringList joined =
                test::UnindexedTables(db(), source.sql, source.values, bigTables, {QStringLiteral("seqscan")});
            EXPECT_EQ(joined.join(QStringLiteral(", ")).toStdString(), "")
                << c.name << ", hash and merge joins left to the planner\n" << plan.toStdString();
        }
        EXPECT_FALSE(plan.contains(everyNumber)) << c.name << "\n" << plan.toStdString();
    }
}

QV_INSTANTIATE_ENGINES(ReportPlan);
