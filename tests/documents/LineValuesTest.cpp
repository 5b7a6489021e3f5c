/*
 * Checks how a document line gets its price, quantity, net amount, VAT and total, and when a
 * material or a whole line is refused. A test sets what the workstation is like in fake, calls
 * start() to get an empty document in a series, then opens a line with appendLine() and fills it
 * through the setters, which work on currentLine(). Choosing the material comes first because it
 * fills in quantity and price, which later setters overwrite. postLine() checks the open line and
 * moves it to lines(); addLine() covers the whole path in one call. Expected figures stand in
 * tables worked out by hand, and most money values are compared within kCent.
 */
#include "shell/core/Errors.h"
#include "tests/documents/DocumentFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// Input for one line, then the figures expected of it. In each row amount plus vat gives total, as
// 18.90 + 4.54 = 23.44, so a new row must keep to that.
struct LineCase {
    const char* name;
    int series;
    // VAT regime of the document: 0 charges the full rate, 1 the reduced one (24 becomes 17, 13
    // becomes 9) and 2 charges none.
    int lowVat;
    const char* code;
    double qty;
    std::optional<double> price; // none: the price the material and series give
    // Percentage taken off the line, not a sum of money: 10 turns 21.00 into 18.90. With none the
    // line has no discount.
    std::optional<double> discount;
    // Net value after the discount, also where the price includes VAT.
    double amount;
    // The rate after the regime is applied, so A100 expects 24, 17 or 0 depending on lowVat.
    double vatPercent;
    double vat;
    double total;
};

} // namespace

class LineValues : public DocumentFixture {};

// Net amount, VAT and gross of one line, worked out by hand from the pricing
// rules: net = qty × price less the line discount; with VAT in the price the
// net is what remains after taking the VAT out, and the VAT is the rest.
TEST_F(LineValues, NetVatAndGrossOfOneLine)
{
    // Where the price includes VAT, total has to come back to price times quantity less the
    // discount, whatever the rounding of the net: 37.20 − 3.72 = 33.48 = 27.00 + 6.48.
    const LineCase cases[] = {
        // 2 × 10.50 = 21.00; 24 % of it 5.04
        {"without VAT", L::kWholesale, 0, "A100", 2, std::nullopt, std::nullopt, 21.00, 24, 5.04, 26.04},
        // 21.00 − 10 % = 18.90; 24 % = 4.536 → 4.54
        {"line discount", L::kWholesale, 0, "A100", 2, std::nullopt, 10, 18.90, 24, 4.54, 23.44},
        // 3 × 4.50 = 13.50; 13 % = 1.755 → 1.76 (half away from zero)
        {"13 percent", L::kWholesale, 0, "B200", 3, 4.50, std::nullopt, 13.50, 13, 1.76, 15.26},
        // 1.5 × 3.333 = 4.9995 → 5.00; 24 % = 1.20
        {"amount rounded half up", L::kWholesale, 0, "A100", 1.5, 3.333, std::nullopt, 5.00, 24, 1.20, 6.20},
        // 12.40 / 1.24 = 10.00; VAT is the rest 2.40
        {"VAT in price", L::kRetailWithVat, 0, "A100", 1, std::nullopt, std::nullopt, 10.00, 24, 2.40, 12.40},
        // gross 37.20, discount 3.72, (37.20 − 3.72) / 1.24 = 27.00, VAT 37.20 − 3.72 − 27.00 = 6.48
        {"VAT in price with discount", L::kRetailWithVat, 0, "A100", 3, std::nullopt, 10, 27.00, 24, 6.48, 33.48},
        // 11.30 / 1.13 = 10.00, VAT 1.30
        {"VAT in price 13 percent", L::kRetailWithVat, 0, "B200", 2, 5.65, std::nullopt, 10.00, 13, 1.30, 11.30},
        // 1.00 / 1.24 = 0.806… → 0.81, VAT 0.19
        {"VAT in price small", L::kRetailWithVat, 0, "A100", 1, 1.00, std::nullopt, 0.81, 24, 0.19, 1.00},
        // retail price 12.40 but the series prices without VAT: 24 % of 12.40 = 2.976 → 2.98
        {"retail price without VAT", L::kRetailNoVat, 0, "A100", 1, std::nullopt, std::nullopt, 12.40, 24, 2.98,
         15.38},
        // reduced regime: category 3 at 17 %: 21.00 × 0.17 = 3.57
        {"reduced 24 to 17", L::kWholesale, 1, "A100", 2, std::nullopt, std::nullopt, 21.00, 17, 3.57, 24.57},
        // reduced regime: category 2 at 9 %: 50.00 × 0.09 = 4.50
        {"reduced 13 to 9", L::kWholesale, 1, "B200", 1, std::nullopt, std::nullopt, 50.00, 9, 4.50, 54.50},
        // exempt regime: no VAT at all
        {"exempt", L::kWholesale, 2, "A100", 2, std::nullopt, std::nullopt, 21.00, 0, 0.00, 21.00},
        // reduced regime with VAT in price: 12.40 / 1.17 = 10.598… → 10.60, VAT 1.80
        {"reduced VAT in price", L::kRetailWithVat, 1, "A100", 1, std::nullopt, std::nullopt, 10.60, 17, 1.80,
         12.40},
        // exempt with VAT in price: the whole price is net
        {"exempt VAT in price", L::kRetailWithVat, 2, "A100", 1, std::nullopt, std::nullopt, 12.40, 0, 0.00, 12.40},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with an empty document; otherwise first() below would still be the line
        // of the first case.
        start(c.series, c.lowVat);
        addLine(QString::fromLatin1(c.code), c.qty, c.price, c.discount);
        // An assertion that ends the test, because first() may not be called on an empty list.
        ASSERT_EQ(dm->lines().size(), 1);
        const TInvLine& line = dm->lines().first();
        EXPECT_NEAR(line.Amount, c.amount, kCent);
        EXPECT_NEAR(line.LnVatPercent, c.vatPercent, kCent);
        EXPECT_NEAR(line.LnVatAmount, c.vat, kCent);
        EXPECT_NEAR(line.LnTotalAmount, c.total, kCent);
    }
}

// The series chooses between wholesale and retail price, and the customer's zone replaces that
// price with its own column of the same kind. Zone 103 therefore gives 9.00 in a wholesale series
// and 11.00 in a retail one.
TEST_F(LineValues, PriceComesFromTheSeriesPriceAndTheCustomerZone)
{
    struct Case {
        int series;
        int zone;
        double price;
    } cases[] = {
        {L::kWholesale, 0, 10.50},     // wholesale price
        {L::kWholesale, 103, 9.00},    // zone 103 reads Price03
        {L::kRetailWithVat, 0, 12.40}, // retail price
        {L::kRetailWithVat, 103, 11.00}, // zone 103 reads PriceRet03
        {L::kNoPrice, 0, 0.00},        // series without price
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "series " << c.series << " zone " << c.zone);
        start(c.series);
        // The zone is set before the material, since the price is filled in when the material is
        // chosen.
        dm->setPriceCatg(c.zone);
        dm->appendLine();
        dm->setLineMtrlCode("A100");
        const TInvLine& line = dm->currentLine();
        EXPECT_NEAR(line.Price, c.price, kCent);
        // Nobody typed a quantity: choosing the material sets it to 1.
        EXPECT_EQ(line.Qty, 1);
        EXPECT_EQ(line.MtrlID, 1);
        EXPECT_EQ(line.VatCat, 3);
        EXPECT_EQ(line.Shortcut, QStringLiteral("ΤΕΜ"));
        EXPECT_EQ(line.MtrlDesc, QStringLiteral("Περιγραφή A100"));
    }
}

TEST_F(LineValues, FillInByBarcodeSecondDescriptionAndFeeItem)
{
    start(L::kSecondDesc);
    dm->appendLine();
    // The text typed is a barcode, yet the line ends up with the material's own code, A100. In
    // this series the description is the material's second one.
    dm->setLineMtrlCode("5200000000017");
    EXPECT_EQ(dm->currentLine().MtrlCode, QStringLiteral("A100"));
    EXPECT_EQ(dm->currentLine().MtrlDesc, QStringLiteral("Description A100"));

    // A fee item is priced 0 whatever the series says.
    start(L::kWholesale);
    dm->appendLine();
    dm->setLineMtrlCode("BAG");
    EXPECT_EQ(dm->currentLine().Price, 0);
    EXPECT_EQ(dm->currentLine().MtrType, 1);
    // Choosing a fee item marks the line by its MtrType and leaves ExpID without a value.
    EXPECT_FALSE(dm->currentLine().ExpID.has_value());
}

// A refusal is thrown as an Error before the line is touched, so the user keeps the material,
// quantity and amount entered earlier.
TEST_F(LineValues, RefusedMaterialsLeaveTheLineAsItWas)
{
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"ZZZ", "Ο κωδικός δεν υπάρχει."},
        {"OLD", "Το είδος δεν είναι ενεργό!"},
        {"S300", "Επιλέξατε υπηρεσία αντί για είδος\r\nή το αντίθετο!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        start(L::kWholesale);
        dm->appendLine();
        // The line is filled with a good material first, so that there is something to lose: 2 ×
        // 10.50 = 21.00 must survive the refused code.
        dm->setLineMtrlCode("A100");
        dm->setLineQty(2);
        try {
            dm->setLineMtrlCode(QString::fromLatin1(c.code));
            // Reached only when the setter did not throw. It records the failure without leaving
            // the test, so the checks below still run.
            ADD_FAILURE() << "no refusal";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        const TInvLine& line = dm->currentLine();
        EXPECT_EQ(line.MtrlCode, QStringLiteral("A100"));
        EXPECT_EQ(line.MtrlID, 1);
        EXPECT_EQ(line.Qty, 2);
        EXPECT_NEAR(line.Amount, 21.00, kCent);
        EXPECT_FALSE(dm->pCustNameCalc());
    }
}

// With a cash register, a signed retail series takes only materials that have a department.
// Without a register the same series accepts A100, which has none.
TEST_F(LineValues, CashRegisterNeedsTheMaterialsDepartment)
{
    // The message is compared whole, so its single \r breaks count as part of the text.
    const QString refusal = QString::fromUtf8(
        "Πρέπει να καταχωρήσετε τμήμα ταμειακής\rστο επιλεγμένο είδος\rγια να εκτυπωθεί στην ταμειακή!");
    fake.cashierType = 7;
    start(L::kSignedRetail);
    dm->appendLine();
    try {
        dm->setLineMtrlCode("A100"); // no department
        ADD_FAILURE() << "no refusal";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), refusal);
    }
    // The line is still open after the refusal and accepts another material without a new
    // appendLine().
    dm->setLineMtrlCode("B200"); // department 1
    EXPECT_EQ(dm->currentLine().MtrlID, 2);

    fake.cashierType = -1; // no cash register on this workstation
    start(L::kSignedRetail);
    dm->appendLine();
    dm->setLineMtrlCode("A100");
    EXPECT_EQ(dm->currentLine().MtrlID, 1);
}

TEST_F(LineValues, HotelWorkstationCountsTheNightsOfTheStay)
{
    // Both kinds of workstation get the same stay, 1 to 4 July, which is 3 nights. The hotel fills
    // in quantity 3 and so 3 × 10.50 = 31.50; the other ignores the dates and starts at 1.
    for (bool hotel : {true, false}) {
        SCOPED_TRACE(hotel);
        fake.hotel = hotel;
        start(L::kWholesale);
        // The stay has to be in the header before the material is chosen, as that is when the
        // quantity is filled in.
        dm->headerForEdit().HotelStartDate = QDateTime(QDate(2024, 7, 1), QTime(0, 0));
        dm->headerForEdit().HotelEndDate = QDateTime(QDate(2024, 7, 4), QTime(0, 0));
        dm->appendLine();
        dm->setLineMtrlCode("A100");
        EXPECT_EQ(dm->currentLine().Qty, hotel ? 3 : 1);
        EXPECT_NEAR(dm->currentLine().Amount, hotel ? 31.50 : 10.50, kCent);
    }
}

// The setting wins over the count of nights: the same hotel stay that gives 3 without it gives 1
// here.
TEST_F(LineValues, RepeatedLineSettingStartsEveryLineAtOne)
{
    fake.hotel = true;
    start(L::kWholesale);
    dm->setRepeatedInvLine(true);
    dm->headerForEdit().HotelStartDate = QDateTime(QDate(2024, 7, 1), QTime(0, 0));
    dm->headerForEdit().HotelEndDate = QDateTime(QDate(2024, 7, 4), QTime(0, 0));
    dm->appendLine();
    dm->setLineMtrlCode("A100");
    EXPECT_EQ(dm->currentLine().Qty, 1);
}

// A typed amount gives the unit price to 4 decimals and is then valued again
// from that price, so it may move by a cent.
TEST_F(LineValues, TypedAmountDerivesThePrice)
{
    // price and amount are what the line holds after the typed amount was turned into a unit
    // price. With quantity 0 there is nothing to divide by, so the material's own 10.50 stays and
    // the amount typed is dropped.
    struct Case {
        const char* name;
        int series;
        double qty;
        double typed;
        double price;
        double amount;
    } cases[] = {
        {"10 over 3", L::kWholesale, 3, 10.00, 3.3333, 10.00},        // 3 × 3.3333 = 9.9999 → 10.00
        {"100 over 7", L::kWholesale, 7, 100.00, 14.2857, 100.00},    // 7 × 14.2857 = 99.9999 → 100.00
        {"cent moves", L::kWholesale, 300, 100.00, 0.3333, 99.99},    // 300 × 0.3333 = 99.99
        {"VAT in price", L::kRetailWithVat, 1, 10.00, 10.00, 8.06},   // price taken as gross: 10 / 1.24
        {"no quantity", L::kWholesale, 0, 10.00, 10.50, 0.00},        // price stays, 0 × 10.50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.series);
        dm->appendLine();
        dm->setLineMtrlCode("A100");
        // The quantity must be in place before the amount, which is divided by it: 100.00 / 7 =
        // 14.2857. In the other order the price would come from the quantity 1 that the material
        // filled in.
        dm->setLineQty(c.qty);
        dm->setLineAmount(c.typed);
        EXPECT_NEAR(dm->currentLine().Price, c.price, kCent);
        EXPECT_NEAR(dm->currentLine().Amount, c.amount, kCent);
    }
}

// The typed amount is taken as the final value of the line, so an earlier discount has to go. If
// the 10 % stayed, the 50.00 typed would be valued again as 45.00.
TEST_F(LineValues, TypedAmountClearsTheLineDiscount)
{
    start(L::kWholesale);
    dm->appendLine();
    dm->setLineMtrlCode("A100");
    dm->setLineQty(2);
    dm->setLineDiscount(10);
    EXPECT_NEAR(dm->currentLine().Amount, 18.90, kCent);
    dm->setLineAmount(50);
    // The discount is emptied, not set to 0.
    EXPECT_FALSE(dm->currentLine().LnDiscAmount.has_value());
    // 50.00 / 2 = 25.00, which replaces the 10.50 of the material.
    EXPECT_NEAR(dm->currentLine().Price, 25.00, kCent);
    EXPECT_NEAR(dm->currentLine().Amount, 50.00, kCent);
    // A later quantity change values the line from the derived price.
    dm->setLineQty(3);
    EXPECT_NEAR(dm->currentLine().Amount, 75.00, kCent);
}

// Both prices include VAT, so a change of regime moves money between net and VAT while the gross
// stays as it was.
TEST_F(LineValues, ChangingTheRegimeValuesEveryLineAgain)
{
    start(L::kRetailWithVat);
    addLine("A100", 1); // 12.40 with VAT
    addLine("B200", 2, 5.65);
    // The steps run one after another on the same document. The last returns to regime 0 and
    // expects the first figures again, which holds only if lines are valued from their price and
    // not from the amount of the step before.
    struct Step {
        int lowVat;
        double amount0, vat0, amount1, vat1;
    } steps[] = {
        {1, 10.60, 1.80, 10.37, 0.93}, // 12.40 / 1.17; 11.30 / 1.09 = 10.366… → 10.37
        {2, 12.40, 0.00, 11.30, 0.00},
        {0, 10.00, 2.40, 10.00, 1.30},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lowVat);
        dm->setLowVat(s.lowVat);
        EXPECT_NEAR(dm->lines()[0].Amount, s.amount0, kCent);
        EXPECT_NEAR(dm->lines()[0].LnVatAmount, s.vat0, kCent);
        EXPECT_NEAR(dm->lines()[1].Amount, s.amount1, kCent);
        EXPECT_NEAR(dm->lines()[1].LnVatAmount, s.vat1, kCent);
        // 12.40 + 11.30 = 23.70 under each regime.
        EXPECT_NEAR(dm->lines()[0].LnTotalAmount + dm->lines()[1].LnTotalAmount, 23.70, kCent);
    }
}

TEST_F(LineValues, ChangingTheSeriesValuesEveryLineAgain)
{
    start(L::kRetailNoVat);
    addLine("A100", 1); // retail price 12.40 taken as net
    EXPECT_NEAR(dm->lines()[0].Amount, 12.40, kCent);
    // The price stays 12.40 but is now read as including VAT: 12.40 / 1.24 = 10.00 net and 2.40
    // VAT, where before it was all net.
    dm->setSeriesID(L::kRetailWithVat);
    EXPECT_NEAR(dm->lines()[0].Price, 12.40, kCent);
    EXPECT_NEAR(dm->lines()[0].Amount, 10.00, kCent);
    EXPECT_NEAR(dm->lines()[0].LnVatAmount, 2.40, kCent);
    // The header takes over the new series' type as well, and the total shown is 10.00 + 2.40,
    // written with a decimal comma.
    EXPECT_EQ(dm->header().MyData_invoiceTypeID, 20);
    EXPECT_EQ(dm->pSeriesType(), 1);
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("12,40"));
}

// Posting a line checks it: a material and a quantity are needed, and a line
// of no value is refused where the document moves value.
TEST_F(LineValues, PostingALineChecksIt)
{
    const QString zeroLine = QString::fromUtf8("Προσοχή η αξία της γραμμής είναι μηδέν.\r\nΕλέγξτε την τιμή.");
    // The row "zero value" is the refused one; each accepted row after it changes one circumstance
    // that lets a line of no value through: the series, the command the document came from, or the
    // kind of material.
    struct Case {
        const char* name;
        int series;
        tInvCmd cmd;
        // Passed to setCancelZeroAmnt(); the row that cancels a document needs it to post a line
        // of value 0.
        bool cancelZero;
        const char* code;
        double qty;
        double price;
        QString refusal; // empty: accepted
    } cases[] = {
        {"no material", L::kWholesale, tInvCmd::cmnewInvo, false, "", 1, 10,
         QString::fromUtf8("Πρέπει να επιλέξετε κάποιο είδος\r\nγια να καταχωρηθεί η γραμμή.")},
        {"no quantity", L::kWholesale, tInvCmd::cmnewInvo, false, "A100", 0, 10,
         QString::fromUtf8("Παρακαλώ καταχωρήστε ποσότητα")},
        {"zero value", L::kWholesale, tInvCmd::cmnewInvo, false, "A100", 1, 0, zeroLine},
        {"zero value retail type", L::kRetailWithVat, tInvCmd::cmnewInvo, false, "A100", 1, 0, {}},
        {"zero value no value movement", L::kNoPrice, tInvCmd::cmnewInvo, false, "A100", 1, 0, {}},
        {"zero value from retail source", L::kWholesale, tInvCmd::cmcancelInvo, true, "A100", 1, 0, {}},
        {"zero value from delivery notes", L::kWholesale, tInvCmd::cmtransDaToInvo, false, "A100", 1, 0, {}},
        {"fee item of no value", L::kWholesale, tInvCmd::cmnewInvo, false, "BAG", 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.series, 0, c.cmd);
        dm->setCancelZeroAmnt(c.cancelZero);
        dm->appendLine();
        // An empty code means that no material is chosen at all, which differs from typing a code
        // that is not found.
        if (*c.code)
            dm->setLineMtrlCode(QString::fromLatin1(c.code));
        // Quantity and price come after the material, which would otherwise overwrite them with 1
        // and the series price.
        dm->setLineQty(c.qty);
        dm->setLinePrice(c.price);
        if (c.refusal.isEmpty()) {
            EXPECT_NO_THROW(dm->postLine());
            EXPECT_EQ(dm->lines().size(), 1);
            // An accepted line leaves insert mode, so a further line needs appendLine() again.
            EXPECT_EQ(dm->lineState(), TRecordState::Browse);
        } else {
            try {
                dm->postLine();
                ADD_FAILURE() << "no refusal";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), c.refusal);
            }
            // A refused line is not added, and it stays open for insertion so that the user can
            // correct it and post again.
            EXPECT_TRUE(dm->lines().isEmpty());
            EXPECT_EQ(dm->lineState(), TRecordState::Insert);
        }
    }
}
