// The sales reports add up the VAT analysis of a period's documents with the
// period inside the grouping (PeriodVatAnalysisSql): its rows are the rows
// V_InvoiceVat_VatAnal gives for the same documents, over documents of every
// shape (discounts, retail prices, reduced and no VAT, charges with and
// without VAT category, documents without lines), on both engines.
#include "benchmarks/BenchDocuments.h"
#include "reports/SalesReports.h"
#include "shell/db/StoredValues.h"
#include "tests/mydata/StagingFixture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace qv;

class PeriodVatAnalysis : public test::StagingTest {};

TEST_P(PeriodVatAnalysis, GivesTheViewsRowsOfTheDocumentsItKeeps)
{
    bench::AddBenchCharges(db());
    bench::FillBenchDocuments(db(), 800, 1000);
    const QString columns = QStringLiteral("InvID, VatCat, Qty, NetAmount, Amount, Expences, Taxes, VatPerc, VatAmount, "
                                           "ExpVatAmount, TaxVatAmount");
    const QString order = QStringLiteral(" ORDER BY InvID, VatCat, Expences, Taxes, NetAmount");
    struct Period {
        QDate from, to;
    } const periods[] = {{QDate(2024, 1, 1), QDate(2025, 1, 1)}, {QDate(2024, 3, 1), QDate(2024, 4, 1)},
                         {QDate(2024, 7, 9), QDate(2024, 7, 10)}};
    for (const Period& p : periods) {
        const QString condition = QStringLiteral("h.InvDate >= ? AND h.InvDate < ?");
        const QVariantList values{p.from, p.to};
        const std::vector<DbRow> pushed = AllRows(db().exec(
            QStringLiteral("SELECT %1 FROM (%2) x").arg(columns, reports::PeriodVatAnalysisSql(condition)) + order,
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
                const QByteArray name = column.toLatin1();
                if (viewed[i].isNull(name.constData())) {
                    EXPECT_TRUE(pushed[i].isNull(name.constData())) << period << " row " << i << " " << name.constData();
                    continue;
                }
                EXPECT_NEAR(pushed[i].number(name.constData()), viewed[i].number(name.constData()), 1e-9)
                    << period << " document " << viewed[i].integer("InvID") << " " << name.constData();
            }
    }
}

QV_INSTANTIATE_ENGINES(PeriodVatAnalysis);
