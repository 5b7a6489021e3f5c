/*
 * Runs the item movements report for one material of the fixture's May documents and compares its
 * rows, as joined text, with the expected ones. The selection comes from Of, and a test changes it
 * or the stored rows before running the report. The refusals and the list of materials offered for
 * a type are checked as well.
 */
#include "reports/ItemMovesReport.h"
#include "reports/ReportChoices.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ErrorOf.h"

namespace qv::test {

namespace {

using reports::ReportSelection;
using reports::TReport;

class ItemMovesReportDbTest : public ReportDbTest {
protected:
    static ReportSelection Of(int type, int mtrlId)
    {
        ReportSelection s = May();
        s.mtrlType = type;
        s.mtrlId = mtrlId;
        return s;
    }
};

// The order of these fields is the order of the values between the bars in the expected rows.
const QStringList MoveFields = {QStringLiteral("Row_Num"), QStringLiteral("InvCode"),  QStringLiteral("PrintName"),
                                QStringLiteral("CustName"), QStringLiteral("TotQty"),  QStringLiteral("Price"),
                                QStringLiteral("TotNetAmount")};

} // namespace

TEST_P(ItemMovesReportDbTest, ListsTheMaterialsLinesInSavingOrderSigned)
{
    TReport report(db(), reports::ItemMovements());
    report.run(Of(0, 4));
    EXPECT_EQ(Rows(report, MoveFields),
              (QStringList{"1|ΤΙΠ-2|Τιμολόγιο Πώλησης|Πελάτης Χονδρικής|0.00|10.00|100.00",
                           "2|ΠΤΔΑ-1|Πιστωτικό Τιμολόγιο|Πελάτης Χονδρικής|-2.00|10.00|-20.00",
                           "3|ΤΙΠ-0|Τιμολόγιο Πώλησης|Πελάτης Λιανικής|0.00|10.00|50.00"}));
    // The credit note is stored in the sums with its sign: 100 - 20 + 50 = 130 for the amount, and
    // only its -2 for the quantity.
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumTotQty")), -2.0);
    EXPECT_DOUBLE_EQ(report.sum(QStringLiteral("SumTotNetAmount")), 130.0);

    // A document dated earlier but saved later comes after the others.
    db().exec(QStringLiteral("UPDATE INVOICES SET InvDate = ? WHERE InvID = ?"), {QDateTime(QDate(2024, 5, 1), QTime(8, 0)), docD});
    // The same report object runs again and must read the changed date. The invoice keeps the
    // third place, so the order follows saving and not InvDate.
    report.run(Of(0, 4));
    EXPECT_EQ(report.list().value(2, QStringLiteral("InvCode")).toString(), QStringLiteral("ΤΙΠ-0"));
}

TEST_P(ItemMovesReportDbTest, RefusesMissingChoicesAndAnEmptyPeriod)
{
    TReport report(db(), reports::ItemMovements());
    // The material is valid here, so the message can only come from the missing type; the next
    // line turns this round.
    EXPECT_EQ(errorOf([&] { report.run(Of(-1, 4)); }), QStringLiteral("Πρέπει να επιλέξετε τον τύπο του είδους."));
    EXPECT_EQ(errorOf([&] { report.run(Of(1, 0)); }), QStringLiteral("Πρέπει να επιλέξετε κάποιο είδος για αναζήτηση."));
    ReportSelection june = Of(0, 4);
    june.dates = {QDate(2024, 6, 1), QDate(2024, 6, 30)};
    EXPECT_EQ(errorOf([&] { report.run(june); }), TReport::NothingToPrint);
    // A refused run must not leave the report open.
    EXPECT_FALSE(report.isOpen());
}

TEST_P(ItemMovesReportDbTest, TheTypeChoosesWhichMaterialsAreOffered)
{
    auto texts = [&](int type) {
        QStringList out;
        for (const reports::ReportChoice& c : reports::MaterialChoices(db(), type))
            out << c.text;
        return out;
    };
    EXPECT_EQ(texts(2), QStringList{"ΥΠΗΡΕΣΙΑ 24%"});
    EXPECT_EQ(texts(1).size(), 4);
    // Type 0 offers both kinds: the four goods and the one service.
    EXPECT_EQ(texts(0).size(), 5);
}

QV_INSTANTIATE_ENGINES(ItemMovesReportDbTest);

} // namespace qv::test
