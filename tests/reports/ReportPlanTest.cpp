// Every report of the main window, run for a month, reads that month's
// documents, lines, ledger rows and purchases through the indexes on SQLite: a
// plan that reads the whole of INVOICES, INVLINES, EXPENSESANAL, TAKINGS or
// Purchases adds up every document of the company for each run, and grows
// slower with every document issued.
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

TEST(ReportPlan, EveryReportOfAMonthReadsThatMonthThroughTheIndexesOnSQLite)
{
    test::TestDatabase database(Engine::SQLite);
    Database& db = database.db();
    test::CreateCompanySchema(db);
    // One issued document of May 2024 with a line: the sales reports refuse a period without sales.
    db.exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, "
                           "DocNetAmount, DocVatAmount, DocTotAmount) VALUES (1, 7202, 1, ?, 1, 1000, 0, 10, 2.4, 12.4)"),
            {QDateTime(QDate(2024, 5, 2), QTime(9, 0))});
    db.exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, MtrlDesc, Qty, Price, Amount, VatCat, MtrType) "
                           "VALUES (1, 1, 4, 'ΕΜΠΟΡΕΥΜΑ', 1, 10, 10, 3, 0)"));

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
        const ReportSource source = c.definition().source(db, s);
        const QString plan = test::QueryPlan(db, source.sql, source.values);
        EXPECT_EQ(test::ScannedTables(db, source.sql, source.values, bigTables).join(QStringLiteral(", ")).toStdString(), "")
            << c.name << "\n" << plan.toStdString();
        EXPECT_FALSE(plan.contains(everyNumber)) << c.name << "\n" << plan.toStdString();
    }
}
