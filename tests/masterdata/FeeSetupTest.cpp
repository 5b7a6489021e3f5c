#include "masterdata/Charges.h"
#include "masterdata/FeeSetup.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/RefusedWrite.h"

using namespace qv;
using namespace qv::test;

namespace {

// The fee set-up and the charges it makes, on the documents that carry them.
class FeeSetupTest : public DocumentDbTest {
protected:
    // The rows of the fee set-up as "table:name:kind:reduces" lines, sorted.
    QStringList feeRows()
    {
        QStringList rows;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral(
                 "SELECT 'E' AS Tbl, ExpName AS Name, ExpType AS Kind, ExpReducesAmount AS Flag FROM EXPENSES WHERE ExpID > 1 "
                 "UNION ALL SELECT 'M', MtrlCode || ' ' || MtrlDesc, MtrType, Kind FROM MTRLS WHERE MtrlID > 5"))))
            rows << QStringLiteral("%1:%2:%3:%4").arg(r.text("Tbl"), r.text("Name")).arg(r.integer("Kind")).arg(r.integer("Flag"));
        rows.sort();
        return rows;
    }
    // The amount due of a stored document, as the documents' view gives it.
    double amountDue(int invId)
    {
        return db().scalar(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?"), {invId}).toDouble();
    }
};

} // namespace

// Each step writes its row once: run again, or after another workstation
// ran it, it writes nothing; the item waits for its charge.
TEST_P(FeeSetupTest, EachFeeIsSetUpOnce)
{
    TFeeSetup fees(db());
    EXPECT_EQ(errorOf([&] { fees.AddBagItem(); }), TFeeSetup::ChargeFirst);
    EXPECT_EQ(errorOf([&] { fees.AddClimateItem(64); }), TFeeSetup::ChargeFirst);
    EXPECT_EQ(errorOf([&] { fees.AddClimateCharge(std::nullopt); }), TFeeSetup::ChooseCategory);
    EXPECT_EQ(feeRows(), QStringList{"E:ΠΙΣΤΩΤΙΚΟ ΦΠΑ:9999:1"}); // the system's, with the schema

    EXPECT_TRUE(fees.AddBagCharge());
    EXPECT_TRUE(fees.AddBagItem());
    EXPECT_TRUE(fees.AddClimateCharge(64));
    EXPECT_EQ(errorOf([&] { fees.AddClimateItem(std::nullopt); }), TFeeSetup::ChooseCategory);
    EXPECT_EQ(errorOf([&] { fees.AddClimateItem(65); }), TFeeSetup::WrongCategory);
    EXPECT_TRUE(fees.AddClimateItem(64));
    EXPECT_TRUE(fees.AddCreditVatItems());
    const QStringList once = feeRows();
    EXPECT_EQ(once, (QStringList{"E:ΠΙΣΤΩΤΙΚΟ ΦΠΑ:9999:1", "E:Περιβαλλοντικό τέλος:5:1",
                                 "E:Τέλος Ανθεκτικότητας Κλιματικής Κρίσης:2:1", "M:000006 Πλαστική σακούλα μεταφοράς:1:1",
                                 "M:000007 Τέλος Ανθεκτικότητας Κλιματικής Κρίσης:2:2", "M:000008 ΠΙΣΤΩΤΙΚΟ ΦΠΑ:0:1",
                                 "M:000009 ΠΙΣΤΩΤΙΚΟ ΦΠΑ:0:2"}));

    // The whole set-up run again, here and by a second workstation, adds nothing.
    std::unique_ptr<Database> other = testDb().openAnother();
    for (Database* run : {&db(), other.get()}) {
        TFeeSetup again(*run);
        EXPECT_FALSE(again.AddBagCharge());
        EXPECT_FALSE(again.AddBagItem());
        EXPECT_FALSE(again.AddClimateCharge(66));
        EXPECT_FALSE(again.AddClimateItem(66));
        EXPECT_FALSE(again.AddCreditVatItems());
    }
    EXPECT_EQ(feeRows(), once);
    EXPECT_TRUE(fees.BagChargeExists() && fees.BagItemExists() && fees.ClimateChargeExists() && fees.ClimateItemExists()
                && fees.CreditVatItemsExist());
}

// The rows written are those of each fee; the accommodation amount is the
// category's, rounded to the cent, whatever the locale writes numbers like.
TEST_P(FeeSetupTest, TheRowsOfEachFee)
{
    TFeeSetup fees(db());
    const struct {
        int category;
        double amount;
    } amounts[] = {{30, 0}, {64, 1.5}, {66, 7}, {72, 0.5}, {74, 4}, {99, 0}};
    for (const auto& a : amounts)
        EXPECT_EQ(fees.ClimateCategoryAmount(a.category), a.amount) << a.category;
    EXPECT_EQ(TFeeSetup::ClimateCategories().size(), 16);

    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    fees.AddBagCharge();
    fees.AddBagItem();
    fees.AddClimateCharge(68);
    fees.AddClimateItem(68);
    QLocale::setDefault(before);

    const DbRow bag = FirstRow(db().exec(QStringLiteral("SELECT * FROM EXPENSES WHERE ExpName = ?"), {TFeeSetup::BagChargeName}));
    EXPECT_EQ(bag.integer("MyData_ExpType"), 2);
    EXPECT_EQ(bag.integer("MyData_ExpCatId"), 23);
    EXPECT_EQ(bag.integer("ExpVatCat"), 3);
    EXPECT_EQ(bag.number("ExpVal"), 0.07);
    EXPECT_EQ(bag.integer("ExpCalcMethod"), 0);
    EXPECT_TRUE(bag.flag("ExpIsActive"));
    EXPECT_TRUE(bag.flag("ExpReducesAmount"));
    const DbRow bagItem = FirstRow(db().exec(QStringLiteral("SELECT * FROM MTRLS WHERE MtrlDesc = ?"), {TFeeSetup::BagItemName}));
    EXPECT_EQ(bagItem.integer("Kind"), 1);
    EXPECT_EQ(bagItem.integer("VatCat"), 3);
    EXPECT_EQ(bagItem.integer("MtrType"), 1);
    EXPECT_EQ(bagItem.integer("ExpID"), bag.integer("ExpID"));
    EXPECT_EQ(bagItem.number("MtrExpVal"), 0.07);
    EXPECT_EQ(bagItem.number("Price"), 0);

    const DbRow climate = FirstRow(db().exec(QStringLiteral("SELECT * FROM EXPENSES WHERE ExpName = ?"), {TDmMain::ClimateFeeName}));
    EXPECT_EQ(climate.integer("MyData_ExpType"), 3);
    EXPECT_EQ(climate.integer("MyData_ExpCatId"), 68);
    EXPECT_EQ(climate.integer("ExpVatCat"), 0);
    EXPECT_EQ(climate.number("ExpVal"), 1.5);
    EXPECT_EQ(climate.integer("ExpType"), 2);
    EXPECT_TRUE(climate.flag("ExpReducesAmount"));
    const DbRow climateItem =
        FirstRow(db().exec(QStringLiteral("SELECT * FROM MTRLS WHERE MtrlDesc = ?"), {TDmMain::ClimateFeeName}));
    EXPECT_EQ(climateItem.integer("Kind"), 2);
    EXPECT_EQ(climateItem.integer("MtrType"), 2);
    EXPECT_EQ(climateItem.number("MtrExpVal"), 1.5);
    EXPECT_EQ(climateItem.integer("MtrlAcnID"), 995);
    EXPECT_TRUE(main->Existsexp());
}

// The credit-VAT items are written together or not at all.
TEST_P(FeeSetupTest, CreditVatItemsTogetherOrNotAtAll)
{
    TFeeSetup fees(db());
    db().exec(QStringLiteral("UPDATE EXPENSES SET ExpIsActive = 0 WHERE ExpType = 9999"));
    EXPECT_EQ(errorOf([&] { fees.AddCreditVatItems(); }), TFeeSetup::NoCreditVatCharge);
    db().exec(QStringLiteral("UPDATE EXPENSES SET ExpIsActive = 1 WHERE ExpType = 9999"));

    // The database refuses the second item (services): the first goes too.
    {
        test::RefusedWrite refused(db(), QStringLiteral("RefuseServices"), QStringLiteral("INSERT"), QStringLiteral("MTRLS"),
                                   QStringLiteral("NEW.Kind = 2"), QStringLiteral("no services"));
        EXPECT_TRUE(errorOf([&] { fees.AddCreditVatItems(); }).contains(QStringLiteral("no services")));
        EXPECT_FALSE(fees.CreditVatItemsExist());
    }

    EXPECT_TRUE(fees.AddCreditVatItems());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MTRLS WHERE MtrlDesc = 'ΠΙΣΤΩΤΙΚΟ ΦΠΑ' AND MtrlSpecialType = 3 "
                                         "AND MtrlAcnID = 995 AND IsActive = 1 AND VatCat = 3"))
                  .toInt(),
              2);
}

// A document that sells the bag item carries the fee in its amount due, in
// the editor's totals and in the stored document's.
TEST_P(FeeSetupTest, TheBagFeeCountsInTheAmountDue)
{
    TFeeSetup fees(db());
    fees.AddBagCharge();
    fees.AddBagItem();
    startInvoice();
    addLine(QStringLiteral("000004"), 10); // 100.00 + 24.00 VAT
    addLine(QStringLiteral("000006"), 3);  // three bags: 0.21 + 0.05 VAT
    ASSERT_EQ(dm->doc().charges().size(), 1);
    EXPECT_EQ(dm->doc().charges().first().ExpVal, 0.21);
    EXPECT_EQ(dm->doc().charges().first().ExpVatVal, 0.05);
    EXPECT_TRUE(dm->doc().charges().first().ExpReducesAmount);
    EXPECT_DOUBLE_EQ(dm->doc().totals().total, 124.26);
    save();
    EXPECT_DOUBLE_EQ(amountDue(dm->doc().header().InvID), 124.26);
}

QV_INSTANTIATE_ENGINES(FeeSetupTest);
