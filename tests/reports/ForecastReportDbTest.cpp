#include "reports/ForecastReport.h"
#include "tests/reports/ReportFixture.h"

namespace qv::test {

namespace {

using reports::ReportSelection;
using reports::TReport;

// Purchases of May stored as the download and the bridge store them (the
// writer signs the totals): an invoice of 50.00 + 12.00, a credit note 5.1 of
// 10.00 + 2.40, a retail credit note 11.4 of 5.00 + 1.20 and an expense
// document (a type the invoice types do not hold) of 20.00 + 4.80.
// Purchases: 50 - 10 - 5 + 20 = 55.00 net, 12 - 2.40 - 1.20 + 4.80 = 13.20 VAT.
class ForecastReportDbTest : public ReportDbTest {
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        if (IsSkipped())
            return;
        storePurchase(QStringLiteral("400001"), QStringLiteral("1.1"), 50.0, 12.0, QDateTime(QDate(2024, 5, 9), QTime(0, 0)));
        storePurchase(QStringLiteral("400002"), QStringLiteral("5.1"), 10.0, 2.4, QDateTime(QDate(2024, 5, 31), QTime(23, 0)));
        storePurchase(QStringLiteral("400003"), QStringLiteral("11.4"), 5.0, 1.2, QDateTime(QDate(2024, 5, 20), QTime(0, 0)));
        storePurchase(QStringLiteral("400004"), QStringLiteral("14.1"), 20.0, 4.8, QDateTime(QDate(2024, 5, 15), QTime(0, 0)));
    }
    QStringList run(int year, int from, int to)
    {
        ReportSelection s;
        s.year = year;
        s.monthFrom = from;
        s.monthTo = to;
        TReport report(db(), reports::SalesPurchasesForecast());
        report.run(s);
        return Rows(report, {QStringLiteral("aYear"), QStringLiteral("aMonth"), QStringLiteral("SNetAmount"),
                             QStringLiteral("SVatAmount"), QStringLiteral("PNetAmoutn"), QStringLiteral("PVatAmount"),
                             QStringLiteral("DifSalesPurch"), QStringLiteral("DifVatAmount")});
    }
};

} // namespace

TEST_P(ForecastReportDbTest, MonthsOfSalesAndPurchasesWithTheirDifferences)
{
    // May: the unissued invoice stays out, the credit notes subtract on both sides.
    EXPECT_EQ(run(2024, 4, 5), (QStringList{"2024|4|10.00|2.40|0.00|0.00|10.00|2.40",
                                            "2024|5|210.00|47.10|55.00|13.20|155.00|33.90"}));
    EXPECT_EQ(run(2024, 5, 5), QStringList{"2024|5|210.00|47.10|55.00|13.20|155.00|33.90"});
    EXPECT_TRUE(run(2024, 6, 4).isEmpty()); // a start after the end
    EXPECT_TRUE(run(2023, 1, 12).isEmpty());
}

TEST_P(ForecastReportDbTest, ACancelledInvoiceAndItsCancellationCountNeither)
{
    db().exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 1 WHERE InvID = ?"), {docA});
    EXPECT_EQ(run(2024, 5, 5), QStringList{"2024|5|110.00|23.10|55.00|13.20|55.00|9.90"});
}

TEST_P(ForecastReportDbTest, TheYearsAreThisOneAndTheTenBefore)
{
    const QList<int> years = reports::ForecastYears(2024);
    EXPECT_EQ(years.size(), 11);
    EXPECT_EQ(years.first(), 2024);
    EXPECT_EQ(years.last(), 2014);
}

QV_INSTANTIATE_ENGINES(ForecastReportDbTest);

} // namespace qv::test
