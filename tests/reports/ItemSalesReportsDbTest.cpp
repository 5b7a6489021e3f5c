/*
 * Checks two reports of sales by item description, one with each item's share of the total and one
 * with VAT and gross amounts. Each test sets up a May selection, changes stored rows where it
 * needs other amounts, and compares the rows as joined text. The cases pin down which choices
 * narrow the rows, which also narrow the total behind the percentages, and where amounts are
 * rounded.
 */
#include "reports/ItemSalesReports.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ErrorOf.h"

namespace qv::test {

namespace {

using reports::ReportSelection;
using reports::TReport;

class ItemSalesReportsDbTest : public ReportDbTest {};

const QStringList ItemFields = {QStringLiteral("MtrlDesc"), QStringLiteral("TotQty"), QStringLiteral("TotAmount"),
                                QStringLiteral("ValPerc")};
const QStringList AnalysisFields = {QStringLiteral("MtrlDesc"), QStringLiteral("TotQty"), QStringLiteral("TotNetAmount"),
                                    QStringLiteral("TotVatAmount"), QStringLiteral("totGrossAmount")};

// One run of the table below: choose alters a fresh May selection, and rows is what the report
// must then give.
struct ItemCase {
    const char* name;
    std::function<void(ReportSelection&)> choose;
    QStringList rows;
};

} // namespace

TEST_P(ItemSalesReportsDbTest, SalesPerItemTotalsEverySavedLineByItsDescription)
{
    // The shares come from 30 + 130 + 100 = 260, so 30 gives 11.54 and 100 gives 38.46. Choosing
    // goods lowers the total to 160 and 30 becomes 18.75, whereas a description range keeps 260.
    // The 130 is 100 - 20 + 50, the last being the unissued invoice.
    const QList<ItemCase> cases = {
        {"May, every type: the unissued invoice counts, the credit note subtracts",
         [](ReportSelection&) {},
         {"ΕΜΠΟΡΕΥΜΑ 13%|0.00|30.00|11.54", "ΕΜΠΟΡΕΥΜΑ 24%|-2.00|130.00|50.00", "ΥΠΗΡΕΣΙΑ 24%|1.00|100.00|38.46"}},
        {"goods: documents of goods series and their share of those",
         [](ReportSelection& s) { s.mtrlType = 1; },
         {"ΕΜΠΟΡΕΥΜΑ 13%|0.00|30.00|18.75", "ΕΜΠΟΡΕΥΜΑ 24%|-2.00|130.00|81.25"}},
        {"services: documents of services series",
         [](ReportSelection& s) { s.mtrlType = 2; },
         {"ΥΠΗΡΕΣΙΑ 24%|1.00|100.00|100.00"}},
        {"a description range narrows the rows, not the total",
         [](ReportSelection& s) { s.mtrlFrom = QStringLiteral("ΕΜΠΟΡΕΥΜΑ 13%"); s.mtrlTo = QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24%"); },
         {"ΕΜΠΟΡΕΥΜΑ 13%|0.00|30.00|11.54", "ΕΜΠΟΡΕΥΜΑ 24%|-2.00|130.00|50.00"}},
        {"a range from after its end: nothing",
         [](ReportSelection& s) { s.mtrlFrom = QStringLiteral("ΥΠΗΡΕΣΙΑ 24%"); s.mtrlTo = QStringLiteral("ΕΜΠΟΡΕΥΜΑ 13%"); },
         {}},
        {"only a from-description: no range",
         [](ReportSelection& s) { s.mtrlFrom = QStringLiteral("ΥΠΗΡΕΣΙΑ 24%"); },
         {"ΕΜΠΟΡΕΥΜΑ 13%|0.00|30.00|11.54", "ΕΜΠΟΡΕΥΜΑ 24%|-2.00|130.00|50.00", "ΥΠΗΡΕΣΙΑ 24%|1.00|100.00|38.46"}},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no choice carries over to the next.
        ReportSelection s = May();
        c.choose(s);
        EXPECT_EQ(run(reports::SalesPerItem(), s, ItemFields), c.rows);
    }
}

TEST_P(ItemSalesReportsDbTest, TheDocumentDiscountLowersEachLineByItsRoundedShare)
{
    db().exec(QStringLiteral("UPDATE INVOICES SET DiscPerc = 10 WHERE InvID IN (?, ?)"), {docF, docC});
    db().exec(QStringLiteral("UPDATE INVLINES SET Amount = 33.33 WHERE InvID = ?"), {docF});
    // 33.33 less 3.33 (3.333 rounded); 100.00 less 10.00.
    EXPECT_EQ(run(reports::SalesPerItem(), May(), ItemFields),
              (QStringList{"ΕΜΠΟΡΕΥΜΑ 13%|0.00|30.00|12.00", "ΕΜΠΟΡΕΥΜΑ 24%|-2.00|130.00|52.00", "ΥΠΗΡΕΣΙΑ 24%|1.00|90.00|36.00"}));
    // The rows show two decimals and would hide an unrounded discount; the total would not, as
    // 33.33 - 3.333 brings it to 249.997.
    EXPECT_DOUBLE_EQ(reports::PeriodLineSales(db(), May()), 250.0);
}

TEST_P(ItemSalesReportsDbTest, TheAnalysisAddsVatLineByLineAndTheTickedSeries)
{
    // VAT follows each item's own rate: 13 % of 30.00 is 3.90 and 24 % of 130.00 is 31.20.
    EXPECT_EQ(run(reports::ItemSalesAnalysis(), May(), AnalysisFields),
              (QStringList{"ΕΜΠΟΡΕΥΜΑ 13%|0.00|30.00|3.90|33.90", "ΕΜΠΟΡΕΥΜΑ 24%|-2.00|130.00|31.20|161.20",
                           "ΥΠΗΡΕΣΙΑ 24%|1.00|100.00|24.00|124.00"}));
    ReportSelection s = May();
    s.seriesIds = {kServicesInvoice};
    EXPECT_EQ(run(reports::ItemSalesAnalysis(), s, AnalysisFields),
              QStringList{"ΥΠΗΡΕΣΙΑ 24%|1.00|100.00|24.00|124.00"});

    // VAT rounded on each line: two lines of 0.02 at 24 % add up to no VAT, not to 0.01.
    db().exec(QStringLiteral("UPDATE INVLINES SET Amount = 0.02 WHERE InvID IN (?, ?)"), {docA, docD});
    // Takes the credit note's amount out of the row, so that only the two lines of 0.02 are left
    // in it. Its quantity of -2 stays.
    db().exec(QStringLiteral("UPDATE INVLINES SET Amount = 0 WHERE InvID = ?"), {docB});
    // Each line's VAT is 0.0048 and rounds to 0.00; taken on the sum of 0.04 it would be 0.0096
    // and show as 0.01.
    EXPECT_EQ(run(reports::ItemSalesAnalysis(), May(), AnalysisFields).at(1), QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24%|-2.00|0.04|0.00|0.04"));
}

TEST_P(ItemSalesReportsDbTest, NothingInThePeriodIsRefused)
{
    ReportSelection june = May();
    june.dates = {QDate(2024, 6, 1), QDate(2024, 6, 30)};
    // Both functions have the same signature, which lets one loop variable hold either of them.
    for (auto make : {&reports::SalesPerItem, &reports::ItemSalesAnalysis}) {
        TReport report(db(), make());
        EXPECT_EQ(errorOf([&] { report.run(june); }), TReport::NothingToPrint);
        EXPECT_FALSE(report.isOpen());
    }
    // The analysis refuses a range that finds nothing; the first window shows it empty.
    ReportSelection reversed = May();
    // May has sales, so it is the reversed range alone that leaves nothing to show.
    reversed.mtrlFrom = QStringLiteral("Ω");
    reversed.mtrlTo = QStringLiteral("Α");
    TReport analysis(db(), reports::ItemSalesAnalysis());
    EXPECT_EQ(errorOf([&] { analysis.run(reversed); }), TReport::NothingToPrint);
}

QV_INSTANTIATE_ENGINES(ItemSalesReportsDbTest);

} // namespace qv::test
