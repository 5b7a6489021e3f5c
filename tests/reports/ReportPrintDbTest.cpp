/*
 * Runs list reports against a test database whose names have been made too long for their columns,
 * and checks that the names wrap without running into other text. Each case pairs a report
 * definition with the selection it needs; one loop runs it, lays it out through PrepareReportPrint
 * and searches the resulting pages. The names must be lengthened before the loop, since a report
 * takes its rows from the database when it runs.
 */
#include "printing/ReportPainter.h"
#include "reports/ItemMovesReport.h"
#include "reports/ItemSalesReports.h"
#include "reports/PartyAnalysisReports.h"
#include "reports/SalesReports.h"
#include "reports/StatementReport.h"
#include "reports/print/ReportPrint.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/reports/ReportFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

namespace qv::test {

namespace {

using reports::ReportDefinition;
using reports::ReportSelection;
using reports::TReport;

// Names and texts longer than their columns, put before what each held.
const QString LongName = QStringLiteral("ΕΜΠΟΡΙΚΗ ΚΑΙ ΒΙΟΜΗΧΑΝΙΚΗ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΔΟΜΙΚΩΝ ΥΛΙΚΩΝ ΒΟΡΕΙΟΥ ΕΛΛΑΔΟΣ");

// The name is both the failure trace and the exact name the prepared print must carry. The other
// two are functions called inside the loop, so lambdas with bound arguments fit beside plain
// functions.
struct PrintCase {
    const char* name;
    std::function<ReportDefinition()> definition;
    std::function<ReportSelection()> selection;
};

ReportSelection may()
{
    ReportSelection s;
    s.dates = {QDate(2024, 5, 1), QDate(2024, 5, 31)};
    return s;
}

ReportSelection withCustomer(ReportSelection s, int custId, int kind = 0)
{
    s.custId = custId;
    s.kind = kind;
    return s;
}

ReportSelection withMaterial(ReportSelection s, int mtrlId)
{
    s.mtrlType = 0; // "Όλα"
    s.mtrlId = mtrlId;
    return s;
}

class ReportPrintDbTest : public ReportDbTest {
protected:
    // With QV_SCREENSHOTS set, the report's first page as the PDF shows it
    // (pdftoppm), as <name>.png there.
    static void savePicture(const PreparedReport& printed, const PdfInfo& info, const QString& name)
    {
        if (qEnvironmentVariable("QV_SCREENSHOTS").isEmpty())
            return;
        // The PDF lives only in this folder, which is deleted on return, so the picture has to be
        // made before the function ends.
        QTemporaryDir work;
        const QString pdf = work.filePath(QStringLiteral("report.pdf"));
        WriteReportPdf(printed, pdf, info);
        SavePdfPicture(pdf, name);
    }
};

} // namespace

// Every list report prints its long names on rows as tall as their lines: the
// name wraps and no text of a row runs into the next one.
TEST_P(ReportPrintDbTest, ALongNameWrapsAndItsRowGrowsWithIt)
{
    const auto customer = [] { return withCustomer(may(), DocumentDbTest::kWholesaleCustomer); };
    const auto material = [] { return withMaterial(may(), 4); };
    const PrintCase cases[] = {
        {"CustSales", reports::SalesPerCustomer, may},
        {"CustSalesVatAnal", reports::SalesPerCustomerVatAnalysis, may},
        {"CustMoves", reports::AccountStatement, customer},
        {"MtrlSales", reports::SalesPerItem, may},
        {"MtrlSalesan", reports::ItemSalesAnalysis, may},
        {"MtrlMoves", reports::ItemMovements, material},
        {"MtrlPerCustAnal", [] { return reports::ItemsPerCustomer(false); }, customer},
        {"MtrlPerCustGrp", [] { return reports::ItemsPerCustomer(true); }, customer},
        {"CustPerMtrlAnal", [] { return reports::CustomersPerItem(false); }, material},
        {"CustPerMtrlGrp", [] { return reports::CustomersPerItem(true); }, material},
    };
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET CustName = ? || ' ' || CustName"), {LongName});
    db().exec(QStringLiteral("UPDATE INVLINES SET MtrlDesc = ? || ' ' || MtrlDesc"), {LongName});
    // Remarks goes through COALESCE because joining text to NULL gives NULL in standard SQL, and
    // such a row would then print no long name.
    db().exec(QStringLiteral("UPDATE TAKINGS SET Remarks = ? || ' ' || COALESCE(Remarks, '')"), {LongName});

    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReport report(db(), c.definition());
        report.run(c.selection());
        const PreparedReport printed = reports::PrepareReportPrint(report);
        EXPECT_EQ(printed.name, QString::fromUtf8(c.name));
        // Counts texts of more than one line that begin with the long name. The space in the join
        // puts back the one lost at each break, so a name broken between words compares equal to
        // LongName.
        int wrapped = 0;
        for (const PreparedPage& page : printed.pages)
            for (const PreparedItem& item : page.items)
                if (item.kind == PreparedItem::Kind::Text && item.lines.size() > 1
                    && item.lines.join(QLatin1Char(' ')).startsWith(LongName))
                    ++wrapped;
        // Without this check a report that printed no long name at all would pass the overlap
        // check for nothing.
        EXPECT_GT(wrapped, 0) << "no long name was printed wrapped";
        EXPECT_EQ(OverlappingTexts(printed), QStringList{});
        // QByteArray makes this compare characters; two const char pointers would compare
        // addresses.
        if (QByteArray(c.name) == "CustSales")
            savePicture(printed, reports::ReportPdfInfo(report.definition()), QStringLiteral("report-long-names"));
    }
}

QV_INSTANTIATE_ENGINES(ReportPrintDbTest);

} // namespace qv::test
