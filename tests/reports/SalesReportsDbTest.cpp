/*
 * Runs the per-customer sales reports against a database and compares their rows, sums and
 * refusals with fixed figures. A case starts from the fixture's May selection, narrows it, runs a
 * TReport and reads the outcome back as text joined by "|". The figures hang together: May nets
 * 210.00, of which 130.00 is the retail customer's and 80.00 the wholesale one's, and that total
 * is the divisor of the percentages. A change to the fixture's documents therefore moves figures
 * in several tests. The last test holds the rounding done in SQL against the rounding done in C++.
 */
#include "reports/SalesReports.h"
#include "shell/core/Rounding.h"
#include "shell/core/Errors.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ErrorOf.h"

#include <QSqlQuery>
#include <cmath>

namespace qv::test {

namespace {

using reports::ReportSelection;
using reports::TReport;

// Adds nothing to the fixture; it gives the suite a name of its own to instantiate.
class SalesReportsDbTest : public ReportDbTest {};

// The order is that of the "|"-separated parts in the SalesCase rows, so a field moved here has to
// move there too.
const QStringList CustomerFields = {QStringLiteral("CustName"),    QStringLiteral("cTotQty"),
                                    QStringLiteral("cNetAmount"),  QStringLiteral("cVatAmount"),
                                    QStringLiteral("cExpences"),   QStringLiteral("cExpVatAmount"),
                                    QStringLiteral("cTotAmount"),  QStringLiteral("cValPerc")};

struct SalesCase {
    const char* name;
    // Changes the May selection in place; what it leaves alone keeps its May value.
    std::function<void(ReportSelection&)> choose;
    // Compared as a list, so the order of the rows counts as well as their text.
    QStringList rows;
};

} // namespace

TEST_P(SalesReportsDbTest, SalesPerCustomerSignsIssuedDocumentsOfThePeriod)
{
    // The last part of a row is the customer's net over the period's net: 130 / 210 = 61.90 and 80
    // / 210 = 38.10, the 80 being the invoice's 100 less the credit note's 20. Customer and series
    // narrow the rows but not the divisor, so series 7204 gives 100 / 210 = 47.62. Dates narrow
    // both: from 4 to 6 May the retail customer's 130 is the whole, hence 100.00.
    const QList<SalesCase> cases = {
        {"May: the credit note subtracts, the unissued invoice and April stay out",
         [](ReportSelection&) {},
         {"Πελάτης Λιανικής|1.00|130.00|27.90|0.00|0.00|157.90|61.90",
          "Πελάτης Χονδρικής|-2.00|80.00|19.20|0.00|0.00|99.20|38.10"}},
        {"one customer: its share of every customer's sales",
         [](ReportSelection& s) { s.custId = 1; },
         {"Πελάτης Χονδρικής|-2.00|80.00|19.20|0.00|0.00|99.20|38.10"}},
        {"a ticked series narrows the rows, not the total",
         [](ReportSelection& s) { s.seriesIds = {7204}; },
         {"Πελάτης Λιανικής|1.00|100.00|24.00|0.00|0.00|124.00|47.62"}},
        {"the invoices alone, without the credit note",
         [](ReportSelection& s) { s.seriesIds = {7202}; },
         {"Πελάτης Λιανικής|0.00|30.00|3.90|0.00|0.00|33.90|14.29",
          "Πελάτης Χονδρικής|0.00|100.00|24.00|0.00|0.00|124.00|47.62"}},
        {"a customer without documents in the chosen series: no row",
         [](ReportSelection& s) { s.custId = 2; s.seriesIds = {7301}; },
         {}},
        {"April alone",
         [](ReportSelection& s) { s.dates = {QDate(2024, 4, 1), QDate(2024, 4, 30)}; },
         {"Πελάτης Χονδρικής|0.00|10.00|2.40|0.00|0.00|12.40|100.00"}},
        {"a to-date takes its whole day (23:30 of 6 May)",
         [](ReportSelection& s) { s.dates = {QDate(2024, 5, 4), QDate(2024, 5, 6)}; },
         {"Πελάτης Λιανικής|1.00|130.00|27.90|0.00|0.00|157.90|100.00"}},
        {"a from-date alone is that day",
         [](ReportSelection& s) { s.dates = {QDate(2024, 5, 2), QDate()}; },
         {"Πελάτης Χονδρικής|0.00|100.00|24.00|0.00|0.00|124.00|100.00"}},
    };
    for (const SalesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new report for each case, so that no rows or sorting come over from the case before.
        TReport report(db(), reports::SalesPerCustomer());
        ReportSelection s = May();
        c.choose(s);
        report.run(s);
        EXPECT_EQ(Rows(report, CustomerFields), c.rows);
    }
}

TEST_P(SalesReportsDbTest, SumsAddUpTheRowsToTheCent)
{
    TReport report(db(), reports::SalesPerCustomer());
    report.run(May());
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumNetAmount")), 210.0);
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumVatAmount")), 47.10);
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumTotAmount")), 257.10);
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumTotQty")), -1.0);
    // The shares are added as doubles and may miss 100 by a last bit, hence the tolerance.
    EXPECT_NEAR(report.sum(QStringLiteral("SumValPerc")), 100.0, 1e-9);
    // Takes the dates alone, so it equals the summed net column only while no customer or series
    // narrows the report.
    EXPECT_DOUBLE_EQ(reports::PeriodNetSales(db(), May().dates), 210.0);
}

TEST_P(SalesReportsDbTest, VatAnalysisGivesARowPerCustomerAndRate)
{
    // The retail customer's 130.00 splits by rate: 30.00 at 13% bears 3.90 and 100.00 at 24% bears
    // 24.00.
    TReport report(db(), reports::SalesPerCustomerVatAnalysis());
    report.run(May());
    EXPECT_EQ(Rows(report, {QStringLiteral("CustName"), QStringLiteral("VatPerc"), QStringLiteral("cTotQty"),
                            QStringLiteral("cNetAmount"), QStringLiteral("cVatAmount"), QStringLiteral("cTotAmount")}),
              (QStringList{"Πελάτης Λιανικής|13.00|0.00|30.00|3.90|33.90", "Πελάτης Λιανικής|24.00|1.00|100.00|24.00|124.00",
                           "Πελάτης Χονδρικής|24.00|-2.00|80.00|19.20|99.20"}));
    EXPECT_EQ(report.list().spec().column(QStringLiteral("cValPerc")), nullptr);
}

TEST_P(SalesReportsDbTest, APeriodWithoutNetSalesIsRefusedAndLeavesNoResult)
{
    for (auto make : {&reports::SalesPerCustomer, &reports::SalesPerCustomerVatAnalysis}) {
        TReport report(db(), make());
        // May runs first so that there are rows to lose: the refused June run has to close the
        // report, not leave May's rows in it.
        report.run(May());
        ASSERT_TRUE(report.hasRows());
        ReportSelection june = May();
        june.dates = {QDate(2024, 6, 1), QDate(2024, 6, 30)};
        EXPECT_EQ(errorOf([&] { report.run(june); }), TReport::NothingToPrint);
        EXPECT_FALSE(report.isOpen());
    }
    // Sales offset by a credit of the same value: the period nets to zero.
    clock.set(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    // May nets 210.00 so far, so the 21 units have to come to 10.00 net each for the period to end
    // at zero. Documents exist, yet the run is refused: the net total decides, not the number of
    // documents.
    issue(kCreditNote, kWholesaleCustomer, {{QStringLiteral("000004"), 21}});
    TReport report(db(), reports::SalesPerCustomer());
    EXPECT_EQ(errorOf([&] { report.run(May()); }), TReport::NothingToPrint);
}

TEST_P(SalesReportsDbTest, ATitleSortReordersAndANewRunComesInNameOrder)
{
    TReport report(db(), reports::SalesPerCustomer());
    report.run(May());
    // By ascending net the wholesale customer's 80.00 comes before the retail one's 130.00, the
    // reverse of the name order.
    report.list().sortBy(QStringLiteral("cNetAmount"));
    report.list().open();
    EXPECT_EQ(report.list().value(0, QStringLiteral("CustID")).toInt(), kWholesaleCustomer);
    report.run(May());
    EXPECT_EQ(report.list().value(0, QStringLiteral("CustID")).toInt(), kRetailCustomer);
}

TEST_P(SalesReportsDbTest, CentsOfRoundsEveryValueAsQvRoundToTheBit)
{
    // Halves a double holds a little under or over, values past the cents'
    // arithmetic, noughts of either sign and plain amounts.
    const double values[] = {1.005,   -1.005, 2.675,         0.285,  -0.285,         0.125, 4.50 * 0.13,  19.99 * 0.24,
                             0.1 + 0.2, -0.004, -0.0,         0.0,    123456789.125, 1e11 + 0.005, -987.654321,
                             5e12,    1234.5678};
    // The inner SELECT binds the value once and names it v, so both roundings work on the very
    // same double.
    const QString sql = QStringLiteral("SELECT %1, qv_round(x.v, -2) FROM (SELECT CAST(? AS DOUBLE PRECISION) AS v) x")
                            .arg(reports::CentsOf(db().dialect(), QStringLiteral("x.v")));
    for (const double value : values) {
        QSqlQuery q = db().exec(sql, {value});
        ASSERT_TRUE(q.next()) << value;
        const double cents = q.value(0).toDouble(), rounded = q.value(1).toDouble();
        EXPECT_EQ(cents, RoundValue(value, -2)) << value;
        EXPECT_EQ(cents, rounded) << value;
        // -0.0 equals 0.0 in the comparisons above, so the sign bit is looked at separately:
        // -0.004 must come out as a plain zero.
        EXPECT_FALSE(std::signbit(cents) && cents == 0) << value;
    }
}

// A TEST_P body runs only for the parameters its suite is instantiated with.
QV_INSTANTIATE_ENGINES(SalesReportsDbTest);

} // namespace qv::test
