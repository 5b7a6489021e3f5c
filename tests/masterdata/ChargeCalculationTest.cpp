#include "masterdata/Charges.h"
#include "tests/documents/DocumentDbFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// A charge made in the charges window, carried by a document.
class ChargeCalculationTest : public DocumentDbTest {
protected:
    int newCharge(int method, double value, int vatCat, bool reduces, int kind, int myDataType, std::optional<int> category)
    {
        TNewExpnDM dm(db());
        dm.open(OpenMode::Edit, {-1});
        TExpense& e = dm.record();
        e.ExpName = QStringLiteral("Επιβάρυνση δοκιμής");
        e.MyData_ExpType = myDataType;
        e.MyData_ExpCatId = category;
        e.ExpVatCat = vatCat;
        e.ExpVal = value;
        e.ExpCalcMethod = method;
        e.ExpType = kind;
        e.ExpReducesAmount = reduces;
        dm.fieldChanged();
        dm.save();
        return e.ExpID;
    }
};

} // namespace

// How a charge's amount and VAT are worked out on a document of 100.00 net
// (24.00 VAT), and whether they count in the amount due.
TEST_P(ChargeCalculationTest, TheCalculationMethods)
{
    const struct {
        const char* name;
        int method;
        double value;
        int vatCat;
        bool reduces;
        int kind;
        int myDataType;
        double typed;     // the amount typed on the document
        bool onAMaterial; // the charge comes with a line of 50.00 that names it
        double amount;
        double vat;
        double total;
    } cases[] = {
        {"typed on the document", TExpense::TypedOnDocument, 0, 0, true, 4, 2, 5, false, 5.00, 0, 129.00},
        {"a fixed amount with VAT 24%", TExpense::FixedAmount, 3.5, 3, true, 4, 2, 0, false, 3.50, 0.84, 128.34},
        {"a fixed amount rounded to the cent", TExpense::FixedAmount, 1.005, 0, true, 4, 2, 0, false, 1.01, 0, 125.01},
        {"a percentage of the net, VAT 13%", TExpense::Percentage, 20, 2, true, 2, 3, 0, false, 20.00, 2.60, 146.60},
        {"a withheld percentage kept apart", TExpense::Percentage, -20, 0, false, 1, 1, 0, false, -20.00, 0, 124.00},
        {"a percentage of the line that names it", TExpense::Percentage, 10, 0, true, 2, 3, 0, true, 5.00, 0, 191.00},
    };
    for (const auto& c : cases) {
        // A category of the charge's own myDATA type.
        const int category = c.myDataType == 1 ? 43 : c.myDataType == 3 ? 48 : 44;
        const int expId = newCharge(c.method, c.value, c.vatCat, c.reduces, c.kind, c.myDataType, category);
        startInvoice();
        addLine(QStringLiteral("000004"), 10);
        if (c.onAMaterial) {
            const QString code = QStringLiteral("ΜΕ-") + QString::number(expId);
            addMaterial(code, 1, 3, 50, 0, expId);
            addLine(code, 1);
        } else {
            dm->doc().appendCharge(expId, c.typed);
        }
        ASSERT_EQ(dm->doc().charges().size(), 1) << c.name;
        const TInvCharge& row = dm->doc().charges().first();
        EXPECT_DOUBLE_EQ(row.ExpVal, c.amount) << c.name;
        EXPECT_DOUBLE_EQ(row.ExpVatVal, c.vat) << c.name;
        EXPECT_EQ(row.ExpReducesAmount, c.reduces) << c.name;
        EXPECT_EQ(row.ExpType, c.kind) << c.name;
        EXPECT_DOUBLE_EQ(dm->doc().totals().total, c.total) << c.name;
    }
}

QV_INSTANTIATE_ENGINES(ChargeCalculationTest);
