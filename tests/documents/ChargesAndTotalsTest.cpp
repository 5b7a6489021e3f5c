#include "shell/core/DataChangedBus.h"
#include "tests/documents/DocumentFixture.h"

#include <QSignalSpy>

using namespace qv;
using namespace qv::test;

class Charges : public DocumentFixture {
protected:
    const TInvCharge& onlyCharge()
    {
        EXPECT_EQ(dm->charges().size(), 1);
        return dm->charges().first();
    }
};

// A fee item adds its charge per unit (method 0: the value it is given), with
// the charge's VAT; the charge counts in the amount due.
TEST_F(Charges, FeeItemAddsItsChargePerUnit)
{
    start(L::kWholesale);
    addLine("A100", 2); // 21.00 + 5.04
    addLine("BAG", 3);
    const TInvCharge& row = onlyCharge();
    EXPECT_EQ(row.ExpID, L::kBagFee);
    EXPECT_EQ(row.ExpType, 5);
    EXPECT_TRUE(row.ExpReducesAmount);
    EXPECT_EQ(row.ExpAnalLineID, 1);
    EXPECT_EQ(row.InvId, kDocId);
    EXPECT_NEAR(row.ExpVal, 0.21, kCent);    // 3 × 0.07
    EXPECT_NEAR(row.ExpVatVal, 0.05, kCent); // 24 % of 0.21 = 0.0504
    // total 26.04 + 0.21 + 0.05; VAT 5.04 + 0.05; charges 0.21
    EXPECT_EQ(totals(), (QStringList{"21,00", "5,09", "0,21", "26,30", "5,00"}));

    changeLine(1, 5, std::nullopt);
    EXPECT_NEAR(onlyCharge().ExpVal, 0.35, kCent);    // 5 × 0.07
    EXPECT_NEAR(onlyCharge().ExpVatVal, 0.08, kCent); // 0.084
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("26,47"));

    addLine("BAG", 1); // a second bag line brings a row of its own
    ASSERT_EQ(dm->charges().size(), 2);
    EXPECT_EQ(dm->charges()[1].ExpAnalLineID, 2);
    EXPECT_NEAR(dm->charges()[1].ExpVal, 0.07, kCent);

    dm->deleteLine(2);
    dm->deleteLine(1);
    EXPECT_TRUE(dm->charges().isEmpty());
    EXPECT_EQ(dm->expAnalLineNum(), 0);
    EXPECT_EQ(totals(), (QStringList{"21,00", "5,04", "0,00", "26,04", "2,00"}));
}

// The three ways a charge is valued, each worked out by hand.
TEST_F(Charges, ChargeIsValuedByItsMethod)
{
    struct Case {
        const char* name;
        int series;
        const char* code;
        double qty;
        double price;
        double expVal;
        double expVatVal;
        QStringList totals;
    } cases[] = {
        // method 0, linked to the item: 4 × 0.50 per unit, no VAT; 80.00 + 19.20 + 2.00
        {"given on the document", L::kWholesale, "D600", 4, 20.00, 2.00, 0.00,
         {"80,00", "19,20", "2,00", "101,20", "4,00"}},
        // method 1: the charge's own 2.50 with 24 % VAT 0.60; 40.00 + 9.60 + 2.50 + 0.60
        {"value of the charge", L::kWholesale, "C500", 1, 40.00, 2.50, 0.60,
         {"40,00", "10,20", "2,50", "52,70", "1,00"}},
        // method 2 on its line: −20 % of 300.01 = −60.002 → −60.00, kept out of the amount due
        {"percentage of its line", L::kServices, "S300", 1, 300.01, -60.00, 0.00,
         {"300,01", "72,00", "-60,00", "372,01", "1,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.series);
        addLine(QString::fromLatin1(c.code), c.qty, c.price);
        const TInvCharge& row = onlyCharge();
        EXPECT_NEAR(row.ExpVal, c.expVal, kCent);
        EXPECT_NEAR(row.ExpVatVal, c.expVatVal, kCent);
        EXPECT_EQ(totals(), c.totals);
    }
}

TEST_F(Charges, ChargeValuedOnTheDocumentFollowsTheQuantity)
{
    start(L::kWholesale);
    addLine("D600", 4, 20.00);
    changeLine(0, 6, std::nullopt);
    EXPECT_NEAR(onlyCharge().ExpVal, 3.00, kCent); // 6 × 0.50
    // 120.00 + 28.80 + 3.00
    EXPECT_EQ(totals(), (QStringList{"120,00", "28,80", "3,00", "151,80", "6,00"}));
    dm->deleteLine(0);
    EXPECT_TRUE(dm->charges().isEmpty());
}

TEST_F(Charges, PercentageWithoutItsLineTakesTheNetOfAllLines)
{
    start(L::kWholesale);
    addLine("A100", 1, 100.00);
    addLine("B200", 1, 50.00);
    dm->appendCharge(L::kStampDuty);
    // 3.6 % of 150.00 = 5.40, counted in the amount due: 180.50 + 5.40
    EXPECT_NEAR(onlyCharge().ExpVal, 5.40, kCent);
    EXPECT_EQ(totals(), (QStringList{"150,00", "30,50", "5,40", "185,90", "2,00"}));

    // after a 10 % document discount the net is 135.00: 3.6 % = 4.86
    dm->setDiscPerc(10);
    EXPECT_NEAR(onlyCharge().ExpVal, 4.86, kCent);
    EXPECT_EQ(totals(), (QStringList{"135,00", "27,45", "4,86", "167,31", "2,00"}));

    // a new line: net 135.00 + 18.00 = 153.00, 3.6 % = 5.508 → 5.51
    addLine("A100", 1, 20.00);
    EXPECT_NEAR(onlyCharge().ExpVal, 5.51, kCent);
}

TEST_F(Charges, ChargesCountInTheAmountDueOnlyWhenTheyReduceIt)
{
    struct Case {
        int charge;
        QStringList totals;
    } cases[] = {
        {L::kSpecialFee, {"21,00", "5,04", "5,00", "31,04", "2,00"}},    // counts in the amount due
        // shown only as a charge, and withheld: negative whatever sign it was typed with
        {L::kOtherWithheld, {"21,00", "5,04", "-5,00", "26,04", "2,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        start(L::kWholesale);
        addLine("A100", 2);
        dm->appendCharge(c.charge, 5.00);
        EXPECT_EQ(totals(), c.totals);
    }
}

// The row counter goes down when a row is deleted, so the last row's number
// is given again; a number still held by another row never is, since the
// document's rows are stored by it.
TEST_F(Charges, DeletingARowTakesBackItsNumber)
{
    start(L::kWholesale);
    addLine("A100", 2);
    dm->appendCharge(L::kSpecialFee, 1.00);
    dm->appendCharge(L::kPacking);
    EXPECT_EQ(dm->expAnalLineNum(), 2);
    EXPECT_EQ(dm->pInvTaxAmnt(), QStringLiteral("3,50"));
    dm->deleteCharge(1);
    EXPECT_EQ(dm->expAnalLineNum(), 1);
    dm->appendCharge(L::kPacking);
    EXPECT_EQ(dm->charges().last().ExpAnalLineID, 2);

    dm->deleteCharge(0); // rows now: 2
    EXPECT_EQ(dm->expAnalLineNum(), 1);
    EXPECT_EQ(dm->pInvTaxAmnt(), QStringLiteral("2,50"));
    dm->appendCharge(L::kSpecialFee, 1.00);
    EXPECT_EQ(dm->charges().last().ExpAnalLineID, 3); // 2 is taken
    EXPECT_EQ(dm->expAnalLineNum(), 3);
}

TEST_F(Charges, WithholdingAppliesAbove300ForWholesaleDocumentsOnly)
{
    struct Case {
        const char* name;
        int series;
        int customerCategory;
        double amount;
        std::optional<double> withheld;
    } cases[] = {
        {"300.00", L::kServices, 1101, 300.00, std::nullopt},
        {"300.01", L::kServices, 1101, 300.01, -60.00},
        {"retail customer", L::kServices, 1901, 300.01, std::nullopt},
        {"retail document type", L::kRetailServices, 1101, 300.01, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.series);
        dm->setCustAcnID(c.customerCategory);
        addLine("S300", 1, c.amount);
        if (c.withheld) {
            ASSERT_EQ(dm->charges().size(), 1);
            EXPECT_NEAR(dm->charges().first().ExpVal, *c.withheld, kCent);
        } else {
            EXPECT_TRUE(dm->charges().isEmpty());
        }
    }
}

TEST_F(Charges, WithholdingFollowsEditsOfItsLine)
{
    start(L::kServices);
    dm->setCustAcnID(1101);
    addLine("S300", 1, 400.00);
    EXPECT_NEAR(onlyCharge().ExpVal, -80.00, kCent);
    changeLine(0, std::nullopt, 500.00);
    EXPECT_NEAR(onlyCharge().ExpVal, -100.00, kCent);
    changeLine(0, std::nullopt, 250.00);
    EXPECT_TRUE(dm->charges().isEmpty());
    EXPECT_EQ(dm->expAnalLineNum(), 0);
    changeLine(0, std::nullopt, 450.00);
    EXPECT_NEAR(onlyCharge().ExpVal, -90.00, kCent);
    // 450.00 + 108.00 VAT; the withholding is shown but not taken from the total
    EXPECT_EQ(totals(), (QStringList{"450,00", "108,00", "-90,00", "558,00", "1,00"}));
    dm->deleteLine(0);
    EXPECT_TRUE(dm->charges().isEmpty());
}

TEST_F(Charges, WithholdingGoesWhenTheDocumentBecomesRetail)
{
    start(L::kServices);
    dm->setCustAcnID(1101);
    addLine("S300", 1, 400.00);
    ASSERT_EQ(dm->charges().size(), 1);
    dm->setCustAcnID(1901);
    changeLine(0, std::nullopt, 450.00);
    EXPECT_TRUE(dm->charges().isEmpty());
}

TEST_F(Charges, DerivedCreditVatDocumentTakesNoLinkedCharge)
{
    struct Case {
        tInvCmd cmd;
        int series;
        int rows;
    } cases[] = {
        {tInvCmd::cmcopyInvo, L::kCreditVat, 0},
        {tInvCmd::cmtransToInvo, L::kCreditVat, 0},
        {tInvCmd::cmnewInvo, L::kCreditVat, 1},
        {tInvCmd::cmcopyInvo, L::kWholesale, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.cmd) << "/" << c.series);
        start(c.series, 0, c.cmd);
        addLine("C500", 1);
        EXPECT_EQ(dm->charges().size(), c.rows);
    }
}

TEST_F(Charges, LinkedChargeFollowsTheMaterialOfTheLine)
{
    start(L::kWholesale);
    dm->appendLine();
    dm->setLineMtrlCode("C500");
    EXPECT_EQ(dm->currentLine().ExpID, L::kPacking);
    dm->setLineMtrlCode("A100");
    EXPECT_FALSE(dm->currentLine().ExpID.has_value());
    dm->postLine();
    EXPECT_TRUE(dm->charges().isEmpty());
}

class Totals : public DocumentFixture {};

// The VAT and the document discount are reckoned once per VAT category, on
// the sum of its lines, as the stored document and its ledger rows count
// them; each line still shows its own VAT.
TEST_F(Totals, VatAndDocumentDiscountAreReckonedOncePerCategory)
{
    struct Case {
        const char* name;
        std::optional<double> discPerc;
        QStringList totals;
    } cases[] = {
        // 3 × 0.35 at 24 %: 0.084 a line would be 3 × 0.08 = 0.24; on 1.05 it is 0.252 → 0.25
        {"without discount", std::nullopt, {"1,05", "0,25", "0,00", "1,30", "3,00"}},
        // 10 %: 0.035 a line would be 3 × 0.04 off; on 1.05 it is 0.105 → 0.11, net 0.94, VAT 0.2256 → 0.23
        {"with a document discount", 10.0, {"0,94", "0,23", "0,00", "1,17", "3,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(L::kWholesale);
        for (int i = 0; i < 3; ++i)
            addLine("A100", 1, 0.35);
        if (c.discPerc)
            dm->setDiscPerc(c.discPerc);
        EXPECT_EQ(totals(), c.totals);
        for (const TInvLine& line : dm->lines())
            EXPECT_NEAR(line.LnVatAmount, 0.08, kCent);
    }
}

TEST_F(Totals, DocumentLevelChargeWithItsVat)
{
    start(L::kWholesale);
    addLine("A100", 2); // 21.00 + 5.04
    dm->setExpDesc(QStringLiteral("Μεταφορικά"));
    dm->setExpVatCat(3);
    dm->setExpences(10.00);
    // 10.00 + 24 % 2.40 on top of 26.04; not one of the coded charges
    EXPECT_EQ(totals(), (QStringList{"21,00", "7,44", "0,00", "38,44", "2,00"}));

    dm->setExpDesc(QString());
    // A charge without a name still counts: the document stores it, and what is
    // shown is what is stored.
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("38,44"));

    dm->setExpDesc(QStringLiteral("Μεταφορικά"));
    dm->setExpences(std::nullopt);
    EXPECT_TRUE(dm->header().ExpDesc.isNull());
    EXPECT_FALSE(dm->header().ExpVatCat.has_value());
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("26,04"));
}

TEST_F(Totals, RegimeChangeDropsTheDocumentLevelCharge)
{
    start(L::kWholesale);
    addLine("A100", 2);
    dm->setExpDesc(QStringLiteral("Μεταφορικά"));
    dm->setExpVatCat(3);
    dm->setExpences(10.00);
    dm->setLowVat(1);
    EXPECT_TRUE(dm->pLowVatChanged());
    EXPECT_FALSE(dm->header().Expences.has_value());
    EXPECT_TRUE(dm->header().ExpDesc.isNull());
    // 21.00 at the reduced 17 %: 3.57
    EXPECT_EQ(totals(), (QStringList{"21,00", "3,57", "0,00", "24,57", "2,00"}));
    dm->setLowVat(2);
    EXPECT_FALSE(dm->pLowVatChanged());
    EXPECT_EQ(totals(), (QStringList{"21,00", "0,00", "0,00", "21,00", "2,00"}));
}

TEST_F(Totals, TaxEmptiedLosesItsDescription)
{
    start(L::kWholesale);
    addLine("A100", 2);
    dm->headerForEdit().TaxDesc = QStringLiteral("Φόρος");
    dm->setTax(3.00);
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("26,04")); // not part of the totals
    dm->setTax(std::nullopt);
    EXPECT_TRUE(dm->header().TaxDesc.isNull());
}

TEST_F(Totals, AccommodationFeeDocumentShowsItsChargesAsTheTotal)
{
    for (bool hotel : {true, false}) {
        SCOPED_TRACE(hotel);
        fake.hotel = hotel;
        start(L::kServices);
        dm->appendCharge(L::kAccommodation, 1.50);
        dm->appendCharge(L::kPacking); // 2.50 with 0.60 VAT
        if (hotel)
            EXPECT_EQ(totals(), (QStringList{"0,00", "0,60", "4,00", "4,60", "0,00"}));
        else
            EXPECT_EQ(totals(), (QStringList{"0,00", "0,00", "0,00", "0,00", "0,00"}));
    }
}

TEST_F(Totals, SavedDocumentShowsItsStoredAnalysisUntilEdited)
{
    TInvDocument doc;
    doc.header.InvID = 77;
    doc.header.SeriesID = L::kWholesale;
    doc.header.InvDate = QDateTime(QDate(2024, 5, 10), QTime(9, 30));
    doc.header.LowVat = 0;
    TInvLine a;
    a.InvLineID = 1;
    a.InvID = 77;
    a.MtrlID = 1;
    a.MtrlCode = "A100";
    a.Qty = 2;
    a.Price = 10.50;
    a.Amount = 21.00;
    a.VatCat = 3;
    TInvLine b = a;
    b.InvLineID = 2;
    b.MtrlID = 2;
    b.MtrlCode = "B200";
    b.Qty = 1;
    b.Price = 50.00;
    b.Amount = 50.00;
    b.VatCat = 2;
    doc.lines = {a, b};
    TInvCharge kept;
    kept.ExpAnalLineID = 3;
    kept.InvId = 77;
    kept.ExpID = L::kOtherWithheld;
    kept.ExpVal = 4.00;
    doc.charges = {kept};
    fake.storedAnalysis[77] = {{24, 2, 21.004, 21.00, 5.04, 26.04}, {13, 1, 49.996, 50.00, 6.50, 55.00}};

    dm = std::make_unique<TDocumentCalculator>(fake);
    dm->openDocument(tInvCmd::cmeditInvo, doc);
    EXPECT_EQ(dm->expAnalLineNum(), 3);
    // computed from the lines while the stored analysis is closed: 26.04 + 56.50
    EXPECT_EQ(totals(), (QStringList{"71,00", "11,54", "4,00", "82,54", "3,00"}));

    dm->getVatAnal();
    ASSERT_EQ(dm->vatAnal().size(), 2);
    dm->getInvTotals();
    // the stored rows: nets rounded 21.00 + 50.00; the charges keep their value
    EXPECT_EQ(totals(), (QStringList{"71,00", "11,54", "4,00", "81,04", "3,00"}));
    EXPECT_FALSE(dm->calculateTotals());

    dm->editHeader();
    dm->getInvTotals();
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("82,54"));

    dm->appendCharge(L::kSpecialFee, 1.00);
    EXPECT_EQ(dm->charges().last().ExpAnalLineID, 4);
}

TEST_F(Totals, EveryRecomputationIsAnnounced)
{
    start(L::kWholesale);
    QSignalSpy spy(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    QStringList totalsAtAnnouncement;
    QObject receiver;
    QObject::connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, &receiver,
                     [&](int) { totalsAtAnnouncement << dm->pInvTotAmnt(); });

    addLine("A100", 2);
    ASSERT_FALSE(spy.isEmpty());
    for (const QList<QVariant>& args : spy)
        EXPECT_EQ(args.at(0).toInt(), 1133);
    // the texts are in place when the announcement goes out
    EXPECT_EQ(totalsAtAnnouncement.last(), QStringLiteral("26,04"));

    dm->appendCharge(L::kSpecialFee, 1.00);
    dm->appendCharge(L::kPacking);
    dm->appendCharge(L::kStampDuty);
    spy.clear();
    dm->RecalcExpAnal(); // three rows revalued, the totals announced once
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.first().at(0).toInt(), Msg::WM_INVOICE_TOTALS);
}

TEST_F(Totals, StoredTotalsAreAnnouncedWhileMarked)
{
    TInvDocument doc;
    doc.header.InvID = 78;
    doc.header.SeriesID = L::kWholesale;
    doc.header.InvDate = QDateTime(QDate(2024, 5, 10), QTime(9, 30));
    doc.header.LowVat = 0;
    fake.storedAnalysis[78] = {{24, 1, 10.00, 10.00, 2.40, 12.40}};
    dm = std::make_unique<TDocumentCalculator>(fake);
    dm->openDocument(tInvCmd::cmeditInvo, doc);
    dm->getVatAnal();

    QList<bool> marked;
    QObject receiver;
    QObject::connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, &receiver,
                     [&](int id) {
                         if (id == Msg::WM_INVOICE_TOTALS)
                             marked << dm->calculateTotals();
                     });
    dm->getInvTotals();
    EXPECT_EQ(marked, (QList<bool>{true}));
    EXPECT_FALSE(dm->calculateTotals());
    EXPECT_EQ(dm->pInvTotAmnt(), QStringLiteral("12,40"));
}
