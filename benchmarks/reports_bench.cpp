// Every report of the main window for one month of a company of
// QV_BENCH_REPORT_DOCS documents (1,000,000) generated with SQL, on SQLite and,
// with QV_TEST_PG, on PostgreSQL: the window's own read (the run's row count
// and sums, then the first screen of rows), the median of QV_BENCH_REPEATS
// rounds (3) with its range and the statements of a run, beside a raw
// baseline read in the same rounds: the month's documents, lines or ledger
// rows added up in one plain query over the base tables (the per-customer
// reports, which add up the documents' lines, beside the documents' stored
// totals and their lines per customer too). QV_BENCH_PLANS=1
// prints each report's plan on the generated data, QV_BENCH_PLANS=2 with
// PostgreSQL's rows and time of each step (EXPLAIN ANALYZE);
// QV_BENCH_STATEMENTS=1 lists the statements of a run (the last round's, with
// the drop of its table); QV_BENCH_ONLY=<text> runs only the reports whose
// name holds the text. QV_BENCH_KEEP=<folder>
// keeps the generated company for the next run of the same size and schema
// (SQLite: a file in that folder; PostgreSQL: a database on the server)
// instead of generating it again; delete them to start afresh.
//     build/benchmarks/reports_bench [--gtest_filter=*SQLite*]
#include "benchmarks/BenchFigures.h"
#include "reports/ForecastReport.h"
#include "reports/ItemMovesReport.h"
#include "reports/ItemSalesReports.h"
#include "reports/PartyAnalysisReports.h"
#include "reports/Report.h"
#include "reports/SalesReports.h"
#include "reports/StatementReport.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/support/QueryPlan.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::bench;
using namespace qv::reports;

namespace {

constexpr int kCustomers = 10000;
constexpr int kFirstCustomer = 100001;
constexpr int kScreen = 50;

// What each raw baseline reads: the month's rows a report adds up, in one
// plain query over the base tables.
enum class Raw { None, Documents, Lines, CustomerLines, Ledger };

struct Case {
    const char* name;
    std::function<ReportDefinition()> definition;
    std::function<void(ReportSelection&)> choose;
    Raw raw;
    Raw alsoRaw = Raw::None;
};

} // namespace

class ReportsBench : public test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
    }

    Database& db() { return m_kept ? *m_kept : CompanyTest::db(); }

    // The company of that many documents: generated in the test's database,
    // or with QV_BENCH_KEEP the kept one of an earlier run (generated there
    // first when there is none, or it was left half made).
    void prepareCompany(int documents)
    {
        const QString folder = qEnvironmentVariable("QV_BENCH_KEEP");
        if (folder.isEmpty()) {
            generate(documents);
            return;
        }
        const QString name = QStringLiteral("qv_bench_reports_%1_%2")
                                 .arg(documents)
                                 .arg(ShippedDbUpdates(GetParam()).size());
        ConnectionSettings settings;
        if (GetParam() == Engine::SQLite) {
            QDir().mkpath(folder);
            settings = ConnectionSettings::sqlite(QDir(folder).filePath(name + QStringLiteral(".sqlite")));
        } else {
            settings = test::TestServerSettings();
            Database admin(settings);
            if (!admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}).isValid())
                admin.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
            settings = settings.withDatabase(name);
        }
        m_kept = std::make_unique<Database>(settings);
        if (m_kept->tableExists(QStringLiteral("BENCH_GENERATED")))
            return;
        for (const QString& statement : m_kept->dialect().databaseSetup())
            m_kept->execRaw(statement);
        if (m_kept->tableExists(QStringLiteral("INVOICES")))
            throw std::runtime_error("the kept company was left half made: delete it and run again");
        test::CreateCompanySchema(*m_kept);
        generate(documents);
        m_kept->execRaw(QStringLiteral("CREATE TABLE BENCH_GENERATED (Documents INTEGER)"));
    }

    const char* engineName() const { return GetParam() == Engine::PostgreSQL ? "PostgreSQL" : "SQLite"; }

    // Customers, documents from 2016 on (300 a day) with two lines each (24 %
    // and 13 %), a charge on every twentieth, retail receipts and credit notes
    // among them, their stored totals and a debit in the ledger for each.
    void generate(int documents)
    {
        const bool pg = GetParam() == Engine::PostgreSQL;
        const QString numbers = QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) ");
        db().exec(numbers.arg(kCustomers)
                  + QStringLiteral("INSERT INTO CUSTOMERS (CustID, CustName, VatNum, LowVat, PaymentID) "
                                   "SELECT %1 + k - 1, 'ΠΕΛΑΤΗΣ ' || CAST(k AS VARCHAR(10)), "
                                   "CAST(100000000 + k AS VARCHAR(12)), 0, 1000 FROM n")
                        .arg(kFirstCustomer));
        const QString day = pg ? QStringLiteral("(DATE '2016-01-01' + (k / 300))::timestamp + (k % 300) * INTERVAL '2 minutes'")
                               : QStringLiteral("datetime('2016-01-01', (k / 300) || ' days', ((k % 300) * 2) || ' minutes') || '.000'");
        // Line 1: k % 3 + 1 of 000004 at 10 + k % 100 (24 %); line 2: one 000003 at 5.00 (13 %).
        const QString net = QStringLiteral("((k % 3 + 1) * (10 + k % 100) + 5 + CASE WHEN k % 20 = 0 THEN 5 ELSE 0 END)");
        const QString vat = QStringLiteral("((k % 3 + 1) * (10 + k % 100) * 0.24 + 0.65 + CASE WHEN k % 20 = 0 THEN 1.2 ELSE 0 END)");
        db().exec(numbers.arg(documents)
                  + QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, "
                                   "Expences, ExpVatCat, DocNetAmount, DocVatAmount, DocTotAmount) "
                                   "SELECT 10000000 + k, CASE WHEN k % 10 = 0 THEN 7102 WHEN k % 50 = 1 THEN 7301 ELSE 7202 END, "
                                   "k, %1, %2 + ((k % %3) * 7919) % %3, 1000, 0, "
                                   "CASE WHEN k % 20 = 0 THEN 5 ELSE 0 END, CASE WHEN k % 20 = 0 THEN 3 END, "
                                   "%4, %5, %4 + %5 FROM n")
                        .arg(day)
                        .arg(kFirstCustomer)
                        .arg(kCustomers)
                        .arg(net, vat));
        db().execRaw(QStringLiteral("ANALYZE"));
        db().exec(numbers.arg(documents)
                  + QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, MtrlDesc, Qty, Price, Amount, VatCat, MtrType) "
                                   "SELECT 20000000 + 2 * k, 10000000 + k, 4, 'ΕΜΠΟΡΕΥΜΑ 24%', k % 3 + 1, 10 + k % 100, "
                                   "(k % 3 + 1) * (10 + k % 100), 3, 0 FROM n"));
        db().exec(numbers.arg(documents)
                  + QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, MtrlDesc, Qty, Price, Amount, VatCat, MtrType) "
                                   "SELECT 20000001 + 2 * k, 10000000 + k, 3, 'ΕΜΠΟΡΕΥΜΑ 13%', 1, 5, 5, 2, 0 FROM n"));
        db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, "
                                 "TypeKind, IsInvoice) SELECT CustID, InvDate, InvNum, DocTotAmount, 0, 'Τιμολόγιο', 0, 1 "
                                 "FROM INVOICES"));
        db().execRaw(QStringLiteral("ANALYZE"));
    }

    // The month's rows in one plain query, as fast as the engine reads them.
    int rawRead(Raw raw, const ReportSelection& s)
    {
        static const QMap<Raw, QString> sql = {
            {Raw::Documents, QStringLiteral("SELECT i.CustID, SUM(i.DocNetAmount) AS Net, SUM(i.DocVatAmount) AS Vat "
                                            "FROM INVOICES i WHERE i.InvDate >= ? AND i.InvDate < ? GROUP BY i.CustID")},
            {Raw::Lines, QStringLiteral("SELECT l.MtrlID, SUM(l.Qty) AS Qty, SUM(l.Amount) AS Amount FROM INVOICES h "
                                        "JOIN INVLINES l ON l.InvID = h.InvID WHERE h.InvDate >= ? AND h.InvDate < ? "
                                        "GROUP BY l.MtrlID")},
            {Raw::CustomerLines, QStringLiteral("SELECT h.CustID, SUM(l.Qty) AS Qty, SUM(l.Amount) AS Amount FROM INVOICES h "
                                                "JOIN INVLINES l ON l.InvID = h.InvID WHERE h.InvDate >= ? AND h.InvDate < ? "
                                                "GROUP BY h.CustID")},
            {Raw::Ledger, QStringLiteral("SELECT t.TakingsDate, t.TkngsDebit, t.TkngsCredit FROM TAKINGS t "
                                         "WHERE t.TakingsDate >= ? AND t.TakingsDate < ? AND t.CustID = ? AND t.TypeKind = 0")}};
        QVariantList values{s.dates.start(), s.dates.end()};
        if (raw == Raw::Ledger)
            values << s.custId;
        return int(AllRows(db().exec(sql[raw], values)).size());
    }

    test::RecordingUserPrompt prompt;
    std::unique_ptr<Database> m_kept;
};

TEST_P(ReportsBench, EveryReportForOneMonth)
{
    const int documents = envInt("QV_BENCH_REPORT_DOCS", 1000000);
    const int rounds = envInt("QV_BENCH_REPEATS", 3);
    const int plans = envInt("QV_BENCH_PLANS", 0);
    const bool statements = envInt("QV_BENCH_STATEMENTS", 0) > 0;
    const QString only = qEnvironmentVariable("QV_BENCH_ONLY");
    QElapsedTimer t;
    t.start();
    prepareCompany(documents);
    std::printf("\n%s: %d documents of %d customers ready in %.1f s\n", engineName(), documents, kCustomers,
                double(t.nsecsElapsed()) / 1e9);

    // March 2020; the customer with the most documents that month.
    const ReportDates month{QDate(2020, 3, 1), QDate(2020, 3, 31)};
    const int custId = db().scalar(QStringLiteral("SELECT CustID FROM INVOICES WHERE InvDate >= ? AND InvDate < ? "
                                                  "GROUP BY CustID ORDER BY COUNT(*) DESC, CustID")
                                       + db().dialect().limit(1),
                                   {month.start(), month.end()})
                           .toInt();
    const QList<Case> cases = {
        {"sales per customer", SalesPerCustomer, [](ReportSelection&) {}, Raw::Documents, Raw::CustomerLines},
        {"sales per customer, VAT analysis", SalesPerCustomerVatAnalysis, [](ReportSelection&) {}, Raw::Documents,
         Raw::CustomerLines},
        {"sales per item", SalesPerItem, [](ReportSelection& s) { s.mtrlType = 0; }, Raw::Lines},
        {"item sales analysis", ItemSalesAnalysis, [](ReportSelection& s) { s.mtrlType = 0; }, Raw::Lines},
        {"item movements (000004)", ItemMovements, [](ReportSelection& s) { s.mtrlType = 0; s.mtrlId = 4; }, Raw::Lines},
        {"items per customer", [] { return ItemsPerCustomer(false); }, [custId](ReportSelection& s) { s.custId = custId; }, Raw::Lines},
        {"items per customer, grouped", [] { return ItemsPerCustomer(true); }, [custId](ReportSelection& s) { s.custId = custId; }, Raw::Lines},
        {"customers per item (000004)", [] { return CustomersPerItem(false); }, [](ReportSelection& s) { s.mtrlId = 4; }, Raw::Lines},
        {"customers per item, grouped", [] { return CustomersPerItem(true); }, [](ReportSelection& s) { s.mtrlId = 4; }, Raw::Lines},
        {"account statement", AccountStatement, [custId](ReportSelection& s) { s.custId = custId; }, Raw::Ledger},
        {"VAT and profit forecast", SalesPurchasesForecast,
         [](ReportSelection& s) { s.year = 2020; s.monthFrom = 3; s.monthTo = 3; }, Raw::Documents},
    };
    std::printf("%s, one month (%s .. %s), median of %d rounds [range]; the raw baseline in the same rounds:\n",
                engineName(), qPrintable(month.firstDay().toString(Qt::ISODate)),
                qPrintable(month.lastDay().toString(Qt::ISODate)), rounds);
    for (const Case& c : cases) {
        if (!only.isEmpty() && !QString::fromLatin1(c.name).contains(only))
            continue;
        ReportSelection s;
        s.dates = month;
        c.choose(s);
        std::vector<double> ms, rawMs, alsoRawMs;
        int rows = 0, rawRows = 0, alsoRawRows = 0;
        Database::StatementCounts counts;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer q;
            q.start();
            rawRows = rawRead(c.raw, s);
            rawMs.push_back(double(q.nsecsElapsed()) / 1e6);
            if (c.alsoRaw != Raw::None) {
                q.restart();
                alsoRawRows = rawRead(c.alsoRaw, s);
                alsoRawMs.push_back(double(q.nsecsElapsed()) / 1e6);
            }
            db().countStatements(true);
            q.restart();
            TReport report(db(), c.definition());
            report.run(s);
            rows = report.list().rowCount();
            for (int row = 0; row < std::min(kScreen, rows); ++row)
                (void)report.list().row(row);
            ms.push_back(double(q.nsecsElapsed()) / 1e6);
            counts = db().statementCounts();
            if (!statements || round < rounds - 1)
                db().countStatements(false);
        }
        const Spread m = spreadOf(ms), r = spreadOf(rawMs);
        std::printf("  %-34s %9.1f ms [%.1f .. %.1f] %6d rows %2llu statements | raw %8.1f ms %6d rows | %5.1fx %s\n",
                    c.name, m.median, m.low, m.high, rows, (unsigned long long)counts.executed, r.median, rawRows,
                    r.median > 0 ? m.median / r.median : 0.0, m.median < 1000 ? "< 1 s" : "OVER 1 s");
        if (c.alsoRaw != Raw::None) {
            const Spread l = spreadOf(alsoRawMs);
            std::printf("  %-34s %9s    the raw lines per customer %8.1f ms %6d rows | %5.1fx\n", "", "", l.median,
                        alsoRawRows, l.median > 0 ? m.median / l.median : 0.0);
        }
        if (statements)
            for (const QString& sql : db().countedStatements())
                std::printf("    %s\n", qPrintable(sql.left(100)));
        if (plans) {
            const ReportSource source = c.definition().source(db(), s);
            std::printf("%s", qPrintable(test::QueryPlan(db(), source.sql, source.values,
                                                         plans > 1 ? test::PlanOf::Run : test::PlanOf::Estimate)));
        }
        db().countStatements(false);
        EXPECT_GT(rows, 0) << c.name;
    }
    std::printf("\n");
}

QV_INSTANTIATE_ENGINES(ReportsBench);
