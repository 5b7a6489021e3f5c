// The sales reports add up the VAT analysis of a period's documents with the
// period inside the grouping (PeriodVatAnalysisSql): its rows are the rows
// V_InvoiceVat_VatAnal gives for the same documents, over documents of every
// shape (discounts, retail prices, reduced and no VAT, charges with and
// without VAT category, documents without lines), on both engines; and the
// reports built on it, and the item sales analysis, give the rows their
// queries over the views gave.
#include "benchmarks/BenchDocuments.h"
#include "reports/ItemMovesReport.h"
#include "reports/ItemSalesReports.h"
#include "reports/PartyAnalysisReports.h"
#include "reports/SalesReports.h"
#include "shell/db/Dialect.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "tests/mydata/StagingFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

using namespace qv;

// Checks SQL that narrows the VAT analysis to a period before grouping by running it beside
// reference queries over the views, on the same stored documents and on each engine. The comparing
// tests call fill() first, build the tested statement and its reference with the same dates, sort
// both alike and compare them row by row, so a sort that leaves ties would pair the wrong rows.
// ExpectSameRows does this for whole reports, while the first test compares the bare analysis
// itself. The last test fills its own, denser documents and counts VAT rate lookups instead of
// comparing rows.
class PeriodVatAnalysis : public test::StagingTest {
protected:
    // The bench documents, with the 24 % category at another rate up to 15
    // March 2024 (the rate goes by the document's day) and a line of an item
    // that is not stored (the item views leave it out).
    void fill()
    {
        bench::AddBenchCharges(db());
        // Periods in March 2024 lie across this end date, so one result holds both rates of
        // category 3: a net 10.00 bears 2.30 of VAT on 15 March and 2.40 later in the month.
        db().exec(QStringLiteral("INSERT INTO VAT (VatID, VatPercent, VatLowPercent, EndDate, VatName) "
                                 "VALUES (3, 23, 16, ?, '23%')"),
                  {QDateTime(QDate(2024, 3, 15), QTime(0, 0))});
        bench::FillBenchDocuments(db(), 800, 1000);
        // The item reports group by the description on the line, so it is copied from the
        // material. This has to run before the next insert: material 999999 has no MTRLS row, so
        // the subquery would set that line's description to null.
        db().exec(QStringLiteral("UPDATE INVLINES SET MtrlDesc = (SELECT m.MtrlDesc FROM MTRLS m WHERE m.MtrlID = INVLINES.MtrlID)"));
        db().exec(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, MtrlDesc, Qty, Price, Amount, VatCat, MtrType) "
                                 "VALUES (900000, 1100, 999999, 'ΧΩΡΙΣ ΕΙΔΟΣ', 1, 10, 10, 3, 0)"));
    }
};

// Every column of two row sets, row by row, to the last digit a double keeps.
void ExpectSameRows(const std::vector<DbRow>& got, const std::vector<DbRow>& expected, const std::string& what)
{
    // A fatal check, because the loop below indexes both sets by the same number. It leaves only
    // this function, so the caller goes on with its next case.
    ASSERT_EQ(got.size(), expected.size()) << what;
    // Two empty sets would be equal and prove nothing.
    EXPECT_GT(got.size(), 0u) << what;
    for (size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < expected[i].record().count(); ++c) {
            // The expected row sets the columns and they are found by name, so the order of the
            // columns may differ and extra ones in the tested rows are not compared.
            const QString name = expected[i].record().fieldName(c);
            const QVariant want = expected[i].value(name), have = got[i].value(name);
            // A null is compared as empty text, so a 0 given where null is expected fails: "0"
            // against "".
            if (want.isNull() || want.typeId() == QMetaType::QString)
                EXPECT_EQ(have.toString().toStdString(), want.toString().toStdString())
                    << what << " row " << i << " " << name.toStdString();
            else
                EXPECT_NEAR(have.toDouble(), want.toDouble(), 1e-9) << what << " row " << i << " " << name.toStdString();
        }
}

// Filters the same documents in two places: inside the grouping through PeriodVatAnalysisSql, and
// outside it by joining the finished view to INVOICES. Both must give the same rows, nulls
// included.
TEST_P(PeriodVatAnalysis, GivesTheViewsRowsOfTheDocumentsItKeeps)
{
    fill();
    // Used as the select list and, split at comma and space, as the list of columns to compare, so
    // the separator must stay exactly that.
    const QString columns = QStringLiteral("InvID, VatCat, Qty, NetAmount, Amount, Expences, Taxes, VatPerc, VatAmount, "
                                           "ExpVatAmount, TaxVatAmount");
    // Rows are paired by position. A document can have several rows of one category, so the
    // amounts follow as tie-breakers.
    const QString order = QStringLiteral(" ORDER BY InvID, VatCat, Expences, Taxes, NetAmount");
    // The end day is excluded: the whole of 2024, the month in which the rate changes, and the
    // single day 9 July.
    struct Period {
        QDate from, to;
    } const periods[] = {{QDate(2024, 1, 1), QDate(2025, 1, 1)}, {QDate(2024, 3, 1), QDate(2024, 4, 1)},
                         {QDate(2024, 7, 9), QDate(2024, 7, 10)}};
    for (const Period& p : periods) {
        // The text goes into both statements, so each has to name INVOICES h.
        const QString condition = QStringLiteral("h.InvDate >= ? AND h.InvDate < ?");
        const QVariantList values{p.from, p.to};
        // The reference binds the two dates as they stand, but here PeriodVatAnalysisValues
        // supplies the values, which have to match the placeholders of the SQL from
        // PeriodVatAnalysisSql in number and order.
        const std::vector<DbRow> pushed = AllRows(db().exec(
            QStringLiteral("SELECT %1 FROM (%2) x").arg(columns, reports::PeriodVatAnalysisSql(db().dialect(), condition)) + order,
            reports::PeriodVatAnalysisValues(values)));
        const std::vector<DbRow> viewed = AllRows(db().exec(
            QStringLiteral("SELECT %1 FROM (SELECT v.* FROM V_InvoiceVat_VatAnal v JOIN INVOICES h ON h.InvID = v.InvID "
                           "WHERE %2) x")
                    .arg(columns, condition)
                + order,
            values));
        const std::string period = p.from.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(pushed.size(), viewed.size()) << period;
        EXPECT_GT(pushed.size(), 0u) << period;
        for (size_t i = 0; i < pushed.size(); ++i)
            for (const QString& column : columns.split(QStringLiteral(", "))) {
                // constData() points into this array, so it is kept in a variable for as long as
                // the checks use the name.
                const QByteArray name = column.toLatin1();
                // Null is checked apart from the numbers, so that a 0 in place of a null does not
                // pass.
                if (viewed[i].isNull(name.constData())) {
                    EXPECT_TRUE(pushed[i].isNull(name.constData())) << period << " row " << i << " " << name.constData();
                    continue;
                }
                EXPECT_NEAR(pushed[i].number(name.constData()), viewed[i].number(name.constData()), 1e-9)
                    << period << " document " << viewed[i].integer("InvID") << " " << name.constData();
            }
    }
}

// Each report supplies its SQL and values through source(), and the reference is a query written
// out here over V_InvoiceVat_VatAnal or V_MTRLINES. Three reports are run over three periods, and
// each pair goes to ExpectSameRows.
TEST_P(PeriodVatAnalysis, SalesReportsGiveTheRowsOfTheirQueriesOverTheViews)
{
    fill();
    // The per-customer reports give each customer's share of the stored net totals.
    db().exec(QStringLiteral("UPDATE INVOICES SET DocNetAmount = 10 + InvID % 7"));
    // Quantities and values take their sign from separate columns of the series, so a document
    // with SrValMv -1 and net 20.00 lowers the total by 20.00. Charges and taxes are coalesced one
    // by one, because a null in either sum would make the whole addition null.
    const QString amounts = QStringLiteral(
        "SUM(va.Qty * s.SrQtyMv) AS cTotQty, qv_round(SUM(va.NetAmount * s.SrValMv), -2) AS cNetAmount, "
        "qv_round(SUM(va.VatAmount * s.SrValMv), -2) AS cVatAmount, "
        "qv_round(COALESCE(SUM(va.Expences * s.SrValMv), 0) + COALESCE(SUM(va.Taxes * s.SrValMv), 0), -2) AS cExpences, "
        "qv_round(COALESCE(SUM(va.ExpVatAmount * s.SrValMv), 0) + COALESCE(SUM(va.TaxVatAmount * s.SrValMv), 0), -2) "
        "AS cExpVatAmount");
    // %1 stands in both the select list and the GROUP BY, so a further grouping column such as the
    // VAT rate is given once. Names are joined after the grouping, and the LEFT JOIN keeps a
    // customer number without a CUSTOMERS row under an empty name. InvNum > 0 leaves out documents
    // saved but not issued.
    const QString customerRows = QStringLiteral(
        "SELECT COALESCE(c.CustName, '') AS CustName, x.* FROM (SELECT i.CustID%1, %2%3 "
        "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID JOIN V_InvoiceVat_VatAnal va ON va.InvID = i.InvID "
        "WHERE i.InvNum > 0 AND i.InvDate >= ? AND i.InvDate < ? GROUP BY i.CustID%1) x "
        "LEFT JOIN CUSTOMERS c ON c.CustID = x.CustID");
    // The document's discount is taken off each line and rounded there, before any sum: 50.00 with
    // 10 % gives 50.00 - 5.00 = 45.00, or -45.00 where SrValMv is -1.
    const QString net = QStringLiteral("(d.Amount - qv_round(d.Amount * COALESCE(h.DiscPerc, 0) / 100, -2)) * s.SrValMv");
    // VAT is also rounded per line, on the signed net: 45.00 at 24 % gives 10.80. Rounding only
    // the sum could differ by cents.
    const QString vat = QStringLiteral("qv_round(%1 * d.VatPerc / 100, -2)").arg(net);
    const QString itemRows = QStringLiteral(
        "SELECT d.MtrlDesc, SUM(d.Qty * s.SrQtyMv) AS TotQty, qv_round(SUM(%1), -2) AS TotNetAmount, "
        "qv_round(SUM(%2), -2) AS TotVatAmount, qv_round(SUM(%1) + SUM(%2), -2) AS totGrossAmount "
        "FROM V_MTRLINES d JOIN INVOICES h ON h.InvID = d.InvID JOIN SERIES s ON s.SeriesID = h.SeriesID "
        "WHERE h.InvDate >= ? AND h.InvDate < ? GROUP BY d.MtrlDesc")
                                 .arg(net, vat);
    // share tells that the reference has one more placeholder, for the period's net sales. order
    // must name output columns that identify a row, which is why the VAT analysis sorts by rate as
    // well as customer.
    struct Case {
        const char* name;
        reports::ReportDefinition definition;
        QString viewed;
        bool share;
        QString order;
    } const cases[] = {
        {"sales per customer", reports::SalesPerCustomer(),
         customerRows.arg(QString(), amounts, QStringLiteral(", SUM(va.NetAmount * s.SrValMv) * 100.0 / ? AS cValPerc")),
         true, QStringLiteral("CustID")},
        {"sales per customer, VAT analysis", reports::SalesPerCustomerVatAnalysis(),
         customerRows.arg(QStringLiteral(", va.VatPerc"), amounts, QString()), false, QStringLiteral("CustID, VatPerc")},
        {"item sales analysis", reports::ItemSalesAnalysis(), itemRows, false, QStringLiteral("MtrlDesc")},
    };
    // These are written with their last day, unlike the periods of the first test. The last one
    // takes the two days on either side of the rate change in fill().
    const reports::ReportDates periods[] = {{QDate(2024, 1, 1), QDate(2024, 12, 31)},
                                            {QDate(2024, 3, 1), QDate(2024, 3, 31)},
                                            {QDate(2024, 3, 15), QDate(2024, 3, 16)}};
    for (const reports::ReportDates& period : periods)
        for (const Case& c : cases) {
            reports::ReportSelection selection;
            selection.dates = period;
            selection.mtrlType = 0;
            const reports::ReportSource source = c.definition.source(db(), selection);
            // The outer SELECT lets the tested statement and the reference be sorted by the same
            // output column names.
            const std::vector<DbRow> got = AllRows(
                db().exec(QStringLiteral("SELECT x.* FROM (%1) x ORDER BY %2").arg(source.sql, c.order), source.values));
            // Values bind in the order of the placeholders in the text: the share's divisor stands
            // in the select list, ahead of the dates in the WHERE.
            QVariantList values;
            if (c.share)
                values << reports::PeriodNetSales(db(), period);
            values << period.start() << period.end();
            const std::vector<DbRow> viewed = AllRows(
                db().exec(QStringLiteral("SELECT x.* FROM (%1) x ORDER BY %2").arg(c.viewed, c.order), values));
            ExpectSameRows(got, viewed, std::string(c.name) + " from " + period.firstDay().toString(Qt::ISODate).toStdString());
        }
}

// The reports of a period's lines read each document's lines through its key
// (Dialect::joinEach) and the material's code and unit from their tables:
// they give the rows their queries over V_MTRLINES gave.
TEST_P(PeriodVatAnalysis, LineReportsGiveTheRowsOfTheirQueriesOverTheLinesView)
{
    fill();
    const reports::ReportDates month{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    const QVariantList dates{month.start(), month.end()};
    // Takes the customer with the most issued documents of the month, so that the reports have
    // rows. The lower number wins a tie, which keeps the choice the same on both engines.
    const int custId = db().scalar(QStringLiteral("SELECT CustID FROM INVOICES WHERE InvNum > 0 AND InvDate >= ? AND InvDate < ? "
                                                  "GROUP BY CustID ORDER BY COUNT(*) DESC, CustID")
                                       + db().dialect().limit(1),
                                   dates)
                           .toInt();
    // Material 999999, added by fill(), is excluded because the item views leave its line out and
    // the reference would have no rows.
    const int mtrlId = db().scalar(QStringLiteral("SELECT l.MtrlID FROM INVLINES l JOIN INVOICES h ON h.InvID = l.InvID "
                                                  "WHERE h.InvDate >= ? AND h.InvDate < ? AND l.MtrlID < 999999 "
                                                  "GROUP BY l.MtrlID ORDER BY COUNT(*) DESC, l.MtrlID")
                                       + db().dialect().limit(1),
                                   dates)
                           .toInt();
    // A query that finds nothing becomes 0 through toInt(), so this stops the test before it
    // compares reports of no customer.
    ASSERT_GT(custId, 0);
    ASSERT_GT(mtrlId, 0);
    // In retail mode the value is worked out from the price, otherwise the stored amount is used.
    // With RetailVatMode 1, 2 pieces at 12.40 and discvalue 0.80 give 24.80 - 0.80 = 24.00, made
    // negative by SrValMv -1.
    const QString signedValue = QStringLiteral(
        "(CASE WHEN d.RetailVatMode = 1 THEN qv_round(d.Qty * d.Price, -2) - d.discvalue ELSE d.Amount END) * ser.SrValMv");
    // The WHERE ties lines to documents, so the CROSS JOIN gives the rows of an inner join; in
    // SQLite it also fixes the order, documents first. The customer or material condition comes
    // after the dates, so its value must be bound last.
    const QString lines = QStringLiteral("FROM INVOICES h CROSS JOIN V_MTRLINES d JOIN SERIES ser ON ser.SeriesID = h.SeriesID "
                                         "LEFT JOIN CUSTOMERS c ON c.CustID = h.CustID "
                                         "WHERE d.InvID = h.InvID AND h.InvDate >= ? AND h.InvDate < ? AND %1 AND h.InvNum > 0");
    const QString ofCustomer = lines.arg(QStringLiteral("h.CustID = ?"));
    const QString ofMaterial = lines.arg(QStringLiteral("d.MtrlID = ?"));
    const QString detailed = QStringLiteral(
        "SELECT d.InvID, d.InvLineID, d.MtrlID, d.MtrlCode, d.MtrlDesc, d.Qty * ser.SrQtyMv AS Qty, d.Price, "
        "d.Amount * ser.SrValMv AS Amount, d.RetailVatMode, d.discvalue, %1 AS LnAmount, h.InvDate, "
        "ser.SeriesCode || '-' || CAST(h.InvNum AS VARCHAR(12)) AS InvCode, h.CustID, c.CustName, c.VatNum, ser.SrValMv %2");
    // Left without a sign, because the queries using it call SERIES either ser or s and multiply
    // by SrValMv themselves.
    const QString discounted = QStringLiteral("(d.Amount - qv_round(d.Amount * COALESCE(h.DiscPerc, 0) / 100, -2))");
    // Empty values mark sales per item, whose first value is a total worked out in the loop below.
    // Item movements are sorted by Row_Num, so the numbering itself is compared too.
    struct Case {
        const char* name;
        reports::ReportDefinition definition;
        QString viewed;
        QVariantList values;
        QString order;
    } const cases[] = {
        {"item movements", reports::ItemMovements(),
         QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY d.InvID, d.InvLineID) AS Row_Num, d.InvID AS InvId, h.InvDate, "
                        "ser.SeriesCode || '-' || CAST(h.InvNum AS VARCHAR(12)) AS InvCode, ser.PrintName, c.CustName, "
                        "d.Qty * ser.SrQtyMv AS TotQty, d.Price, qv_round(%1 * ser.SrValMv, -2) AS TotNetAmount, "
                        "d.MtrlID, d.MtrlCode, d.MtrlDesc, d.Shortcut FROM V_MTRLINES d JOIN INVOICES h ON h.InvID = d.InvID "
                        "JOIN SERIES ser ON ser.SeriesID = h.SeriesID LEFT JOIN CUSTOMERS c ON c.CustID = h.CustID "
                        "WHERE h.InvDate >= ? AND h.InvDate < ? AND d.MtrlID = ?")
             .arg(discounted),
         dates + QVariantList{mtrlId}, QStringLiteral("Row_Num")},
        {"items per customer", reports::ItemsPerCustomer(false), detailed.arg(signedValue, ofCustomer),
         dates + QVariantList{custId}, QStringLiteral("InvLineID")},
        {"items per customer, grouped", reports::ItemsPerCustomer(true),
         QStringLiteral("SELECT d.MtrlID, d.MtrlCode, SUM(d.Qty * ser.SrQtyMv) AS Qty, d.MtrlDesc, qv_round(SUM(%1), -2) AS LnAmount, "
                        "h.CustID, c.CustName %2 GROUP BY h.CustID, c.CustName, d.MtrlID, d.MtrlCode, d.MtrlDesc")
             .arg(signedValue, ofCustomer),
         dates + QVariantList{custId}, QStringLiteral("MtrlID, MtrlDesc")},
        {"customers per item", reports::CustomersPerItem(false), detailed.arg(signedValue, ofMaterial),
         dates + QVariantList{mtrlId}, QStringLiteral("InvLineID")},
        {"customers per item, grouped", reports::CustomersPerItem(true),
         QStringLiteral("SELECT h.CustID AS CustID, c.CustName, SUM(d.Qty * ser.SrQtyMv) AS Qty, "
                        "qv_round(SUM(%1), -2) AS LnAmount %2 GROUP BY h.CustID, c.CustName")
             .arg(signedValue, ofMaterial),
         dates + QVariantList{mtrlId}, QStringLiteral("CustID")},
        {"sales per item", reports::SalesPerItem(),
         QStringLiteral("SELECT d.MtrlDesc, qv_round(SUM(%1 * s.SrValMv), -2) AS TotAmount, SUM(d.Qty * s.SrQtyMv) AS TotQty, "
                        "SUM(%1 * s.SrValMv) * 100.0 / ? AS ValPerc FROM INVLINES d JOIN INVOICES h ON h.InvID = d.InvID "
                        "JOIN SERIES s ON s.SeriesID = h.SeriesID WHERE h.InvDate >= ? AND h.InvDate < ? GROUP BY d.MtrlDesc")
             .arg(discounted),
         QVariantList{}, QStringLiteral("MtrlDesc")},
    };
    for (const Case& c : cases) {
        reports::ReportSelection selection;
        selection.dates = month;
        selection.mtrlType = 0;
        // Customer and material are both set for every case, though each reference filters by one
        // of them at most. A report that also applied the choice it does not offer would lose rows
        // and fail.
        selection.custId = custId;
        selection.mtrlId = mtrlId;
        const reports::ReportSource source = c.definition.source(db(), selection);
        const std::vector<DbRow> got = AllRows(
            db().exec(QStringLiteral("SELECT x.* FROM (%1) x ORDER BY %2").arg(source.sql, c.order), source.values));
        QVariantList values = c.values;
        if (values.isEmpty()) // sales per item: the period's total, then its dates
            values = QVariantList{reports::PeriodLineSales(db(), selection)} + dates;
        const std::vector<DbRow> viewed = AllRows(
            db().exec(QStringLiteral("SELECT x.* FROM (%1) x ORDER BY %2").arg(c.viewed, c.order), values));
        ExpectSameRows(got, viewed, c.name);
    }
}

// A report's run looks each VAT rate up once per category, day and reduced
// flag of its rows, not once per row: VatPercent runs a query. Counted on
// SQLite through its trace of the function's statement, on PostgreSQL by the
// server's count of the function's calls in the transaction.
TEST_P(PeriodVatAnalysis, EachVatRateOfARunIsLookedUpOnce)
{
    // Eleven documents a day, so that many rows share a rate.
    bench::AddBenchCharges(db());
    bench::FillBenchDocuments(db(), 4000, 1000);
    db().exec(QStringLiteral("UPDATE INVOICES SET DocNetAmount = 10 + InvID % 7")); // the period has sales
    const reports::ReportDates month{QDate(2024, 3, 1), QDate(2024, 3, 10)};
    // The categories of the month's lines, charges and document charges, each day and flag.
    const int rates = db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT c.VatCat, %1, "
                                                 "CASE WHEN h.LowVat = 1 THEN 1 ELSE 0 END FROM INVOICES h "
                                                 "JOIN (SELECT InvID, VatCat FROM INVLINES UNION ALL SELECT ea.InvId, e.ExpVatCat "
                                                 "FROM EXPENSESANAL ea JOIN EXPENSES e ON e.ExpID = ea.ExpID UNION ALL "
                                                 "SELECT InvID, ExpVatCat FROM INVOICES WHERE Expences <> 0) c ON c.InvID = h.InvID "
                                                 "WHERE h.InvDate >= ? AND h.InvDate < ?) r")
                                      .arg(db().dialect().dateOnly(QStringLiteral("h.InvDate"))),
                                  {month.start(), month.end()})
                          .toInt();
    // A lookup for each line would make at least this many calls, which is what the limit of rates
    // is measured against.
    const int lines = db().scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICES h JOIN INVLINES l ON l.InvID = h.InvID "
                                                 "WHERE h.InvDate >= ? AND h.InvDate < ?"),
                                  {month.start(), month.end()})
                          .toInt();
    ASSERT_GT(lines, 3 * rates); // so that a lookup per row shows
    struct Lookups {
        int count = 0;
    } lookups;
    // SQLite takes a plain C function pointer, so the lambda captures nothing and reaches the
    // counter through the context pointer. For SQLITE_TRACE_STMT the third argument is the
    // statement that starts to run.
    auto traced = [](unsigned, void* context, void* statement, void*) {
        // sqlite3_sql gives the text with its placeholders unexpanded, so ?1 is matched literally.
        // If the statement inside VatPercent is reworded, this text must follow it, or the count
        // stays 0 and the check for more than 0 below fails.
        if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).contains("FROM VAT WHERE VatID = ?1"))
            ++static_cast<Lookups*>(context)->count;
        return 0;
    };
    const auto countLookups = [&](const reports::ReportSource& source) {
        if (engine() == Engine::SQLite) {
            // The counter is shared by all the cases, so each one starts again from zero.
            lookups.count = 0;
            sqlite3_trace_v2(db().sqliteHandle(), SQLITE_TRACE_STMT, traced, &lookups);
            // SQLite works out rows as they are fetched, so all of them are read while the trace
            // is on.
            const size_t rows = AllRows(db().exec(source.sql, source.values)).size();
            // Switches the trace off, so that later statements are not counted and SQLite keeps no
            // pointer to the local counter.
            sqlite3_trace_v2(db().sqliteHandle(), 0, nullptr, nullptr);
            return std::pair<size_t, int>(rows, lookups.count);
        }
        // The server's count holds calls of earlier transactions it has not yet filed.
        const auto calls = [&] {
            // PostgreSQL folds unquoted names to lower case, hence the spelling. Before the first
            // counted call there is no row and the SUM is null, which becomes 0.
            return db().scalar(QStringLiteral("SELECT COALESCE(SUM(calls), 0) FROM pg_stat_xact_user_functions "
                                              "WHERE funcname = 'vatpercent'"))
                .toInt();
        };
        // The view read by calls() covers the current transaction, so the setting, the report and
        // both readings must share one.
        Transaction counted(db());
        // PostgreSQL counts no function calls by default. LOCAL ends the setting with the
        // transaction.
        db().execRaw(QStringLiteral("SET LOCAL track_functions = 'all'"));
        const int before = calls();
        const size_t rows = AllRows(db().exec(source.sql, source.values)).size();
        // Only the difference belongs to this run. With 40 calls before and 55 after, the report
        // made 15.
        const int made = calls() - before;
        counted.rollback();
        return std::pair<size_t, int>(rows, made);
    };
    const struct {
        const char* name;
        reports::ReportDefinition definition;
    } cases[] = {{"sales per customer", reports::SalesPerCustomer()},
                 {"sales per customer, VAT analysis", reports::SalesPerCustomerVatAnalysis()},
                 {"item sales analysis", reports::ItemSalesAnalysis()}};
    for (const auto& c : cases) {
        reports::ReportSelection selection;
        selection.dates = month;
        selection.mtrlType = 0;
        // The source is built before countLookups starts, so statements run while building it are
        // not counted.
        const auto [rows, count] = countLookups(c.definition.source(db(), selection));
        EXPECT_GT(rows, 0u) << c.name;
        // Shows that the counting works: a count stuck at 0 would pass the upper limit below.
        EXPECT_GT(count, 0) << c.name;
        // An upper limit, not an equality: rates covers lines and charges of all the period's
        // documents, and a report may need fewer, as item sales reads lines alone.
        EXPECT_LE(count, rates) << c.name << ": " << lines << " lines";
    }
}

// Without this the TEST_P bodies have no engine to run on and would not be run.
QV_INSTANTIATE_ENGINES(PeriodVatAnalysis);
