#include "reports/ForecastReport.h"
#include "tests/reports/ReportFixture.h"

namespace qv::test {

namespace {

using reports::ReportSelection;
using reports::TReport;

// Purchases of May: an invoice of 50.00 + 12.00 and a credit note of 10.00 + 2.40.
class ForecastReportDbTest : public ReportDbTest {
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        if (IsSkipped())
            return;
        const QString insert = QStringLiteral("INSERT INTO Purchases (Mark, CustID, MyData_invoiceTypeID, totalNetValue, "
                                              "totalVatAmount, totalGrossValue, InvDate) VALUES (?, 1, ?, ?, ?, ?, ?)");
        db().exec(insert, {QStringLiteral("400001"), 1, 50.0, 12.0, 62.0, QDateTime(QDate(2024, 5, 9), QTime(0, 0))});
        db().exec(insert, {QStringLiteral("400002"), 13, 10.0, 2.4, 12.4, QDateTime(QDate(2024, 5, 31), QTime(23, 0))});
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
                                            "2024|5|210.00|47.10|40.00|9.60|170.00|37.50"}));
    EXPECT_EQ(run(2024, 5, 5), QStringList{"2024|5|210.00|47.10|40.00|9.60|170.00|37.50"});
    EXPECT_TRUE(run(2024, 6, 4).isEmpty()); // a start after the end
    EXPECT_TRUE(run(2023, 1, 12).isEmpty());
}

TEST_P(ForecastReportDbTest, ACancelledInvoiceAndItsCancellationCountNeither)
{
    db().exec(QStringLiteral("UPDATE INVOICES SET IsCancel = 1 WHERE InvID = ?"), {docA});
    EXPECT_EQ(run(2024, 5, 5), QStringList{"2024|5|110.00|23.10|40.00|9.60|70.00|13.50"});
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
