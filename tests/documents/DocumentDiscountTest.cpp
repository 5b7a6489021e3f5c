/*
 * Checks how a document's discount percentage, discount amount and totals follow each other when
 * any of them changes. Each case builds a document through the fixture, sets one side of the
 * discount, and reads the other side from the header and the results from the totals texts. The
 * calculator lives in the fixture's dm, which start() replaces, so a document has to be started
 * before lines are added or a discount is set. Expected figures are worked out by hand from the
 * net prices and the 24 % and 13 % rates.
 */
#include "tests/documents/DocumentFixture.h"

#include <functional>

using namespace qv;
using namespace qv::test;

// The document discount is kept as a percentage and as an amount; the
// percentage is spread over the lines (net less its share, VAT on what is left).
class DocumentDiscount : public DocumentFixture {
protected:
    // 100.00 at 24 % and 50.00 at 13 %: net 150.00.
    void twoLines(int series = L::kWholesale)
    {
        start(series);
        addLine("A100", 1, 100.00);
        addLine("B200", 1, 50.00);
    }
};

TEST_F(DocumentDiscount, PercentageGivesTheAmountAndSpreadsOverTheLines)
{
    twoLines();
    // Before any discount: VAT 24.00 + 6.50 = 30.50, and 150.00 + 30.50 = 180.50.
    EXPECT_EQ(totals(), (QStringList{"150,00", "30,50", "0,00", "180,50", "2,00"}));
    dm->setDiscPerc(10);
    // nets 90.00 and 45.00; VAT 21.60 and 5.85; discount 10 % of 150.00
    EXPECT_NEAR(*dm->header().Discount, 15.00, kCent);
    EXPECT_EQ(totals(), (QStringList{"135,00", "27,45", "0,00", "162,45", "2,00"}));
    // The Pre totals stay at the values before the discount, so they still match the first set of
    // totals.
    EXPECT_NEAR(dm->lineTotals().lnsTotNetAmntPre, 150.00, kCent);
    EXPECT_NEAR(dm->lineTotals().lnsTotAmntPre, 180.50, kCent);
}

TEST_F(DocumentDiscount, AmountGivesThePercentageToEightDecimals)
{
    struct Case {
        double amount;
        double percent;
        QStringList totals;
    } cases[] = {
        // 15 / 150 = 10 %: the same as typing the percentage
        {15, 10, {"135,00", "27,45", "0,00", "162,45", "2,00"}},
        // 20 / 150 = 13.333… %: nets 100 − 13.33 = 86.67 and 50 − 6.67 = 43.33;
        // VAT 20.8008 → 20.80 and 5.6329 → 5.63
        {20, 13.33333333, {"130,00", "26,43", "0,00", "156,43", "2,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // A fresh document for each case, so the discount of the previous one cannot carry over.
        twoLines();
        dm->setDiscount(c.amount);
        // This comparison allows only a few units in the last place, so an unrounded
        // 13.3333333333… would fail.
        EXPECT_DOUBLE_EQ(*dm->header().DiscPerc, c.percent);
        // 150 × 13.33333333 % is 19.999999995, off by more than kCent, so the typed 20 must not
        // come back as that raw product.
        EXPECT_NEAR(*dm->header().Discount, c.amount, kCent);
        EXPECT_EQ(totals(), c.totals);
    }
}

TEST_F(DocumentDiscount, IsAppliedAgainAfterEveryLineChange)
{
    struct Case {
        const char* name;
        bool typedAsAmount;
        std::function<void(DocumentDiscount&)> change;
        double discount;
        QStringList totals;
    } cases[] = {
        // a third line of 20.00 at 24 %: base 170.00, nets 90 + 45 + 18 = 153.00,
        // VAT 21.60 + 5.85 + 4.32 = 31.77
        {"line added", false, [](DocumentDiscount& t) { t.addLine("A100", 1, 20.00); }, 17.00,
         {"153,00", "31,77", "0,00", "184,77", "3,00"}},
        {"line added after a typed amount", true, [](DocumentDiscount& t) { t.addLine("A100", 1, 20.00); }, 17.00,
         {"153,00", "31,77", "0,00", "184,77", "3,00"}},
        // the first line now 200.00: base 250.00, nets 180 + 45, VAT 43.20 + 5.85
        {"line changed", false, [](DocumentDiscount& t) { t.changeLine(0, std::nullopt, 200.00); }, 25.00,
         {"225,00", "49,05", "0,00", "274,05", "2,00"}},
        // the 50.00 line deleted: base 100.00, net 90.00, VAT 21.60
        {"line deleted", false, [](DocumentDiscount& t) { t.dm->deleteLine(1); }, 10.00,
         {"90,00", "21,60", "0,00", "111,60", "1,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        twoLines();
        // Both ways start from the same state, since 15 of 150.00 is 10 %. After the change the
        // percentage holds and the amount moves: a typed 15 becomes 17.00 on a base of 170.00.
        if (c.typedAsAmount)
            dm->setDiscount(15);
        else
            dm->setDiscPerc(10);
        c.change(*this);
        EXPECT_NEAR(*dm->header().DiscPerc, 10, kCent);
        EXPECT_NEAR(*dm->header().Discount, c.discount, kCent);
        EXPECT_EQ(totals(), c.totals);
    }
}

TEST_F(DocumentDiscount, WithVatInThePriceTheBaseIsTheGross)
{
    // 12.40 → net 10.00 + VAT 2.40; 2 × 5.65 → net 10.00 + VAT 1.30; gross 23.70
    start(L::kRetailWithVat);
    // No price is given, so the line keeps the material's own, 12.40 with VAT.
    addLine("A100", 1);
    addLine("B200", 2, 5.65);
    dm->setDiscPerc(10);
    // discount 10 % of 23.70 = 2.37; nets 9.00 and 9.00; VAT 2.16 and 1.17
    EXPECT_NEAR(*dm->header().Discount, 2.37, kCent);
    EXPECT_EQ(totals(), (QStringList{"18,00", "3,33", "0,00", "21,33", "3,00"}));

    // 2.37 / 23.70 is 10 %; measured against the net of 20.00 it would be 11.85 %.
    dm->setDiscount(2.37);
    EXPECT_DOUBLE_EQ(*dm->header().DiscPerc, 10);
}

TEST_F(DocumentDiscount, EmptyValuesCountAsZero)
{
    twoLines();
    dm->setDiscPerc(10);
    dm->setDiscPerc(std::nullopt);
    // Compared without dereferencing, so the header must hold a real zero; an empty value would
    // not equal 0.0.
    EXPECT_EQ(dm->header().DiscPerc, 0.0);
    EXPECT_EQ(dm->header().Discount, 0.0);
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("180,50"));
    dm->setDiscount(std::nullopt);
    EXPECT_EQ(dm->header().Discount, 0.0);
    EXPECT_EQ(dm->header().DiscPerc, 0.0);
}

TEST_F(DocumentDiscount, AmountWithoutLinesHasNothingToDiscount)
{
    start(L::kWholesale);
    // With no lines the base is zero and 15 has no percentage, so both values become zero. The
    // amount is not remembered either: the line added later is charged in full, 100.00 + 24.00.
    dm->setDiscount(15);
    EXPECT_EQ(dm->header().DiscPerc, 0.0);
    EXPECT_EQ(dm->header().Discount, 0.0);
    addLine("A100", 1, 100.00);
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("124,00"));
}

TEST_F(DocumentDiscount, ALineBeingEditedIsPostedFirst)
{
    start(L::kWholesale);
    dm->appendLine();
    dm->setLineMtrlCode("A100");
    dm->setLinePrice(100.00);
    // The line is still open here, with no postLine() before. Setting the discount has to post it
    // first, or the base would lack its 100.00 and the discount would not reach 10.00.
    dm->setDiscPerc(10);
    EXPECT_EQ(dm->lineState(), TRecordState::Browse);
    ASSERT_EQ(dm->lines().size(), 1);
    EXPECT_NEAR(*dm->header().Discount, 10.00, kCent);
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("111,60"));
}
