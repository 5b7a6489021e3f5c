/*
 * Stages whole documents and compares the resulting rows, column by column, with tables of
 * expected values. A test enters its documents, runs them through stage(), and either hands an
 * ExpDocument to expectDocument() or reads the rows itself. Headers are found by document id, and
 * the lines, classifications and charges by the header's id. Besides the table of document kinds,
 * the tests cover a cancelling document, staging the same document again with and without deleting
 * first, and the spreading of rounding differences over the lines.
 */
#include "mydata/MyDataInsert.h"
#include "tests/mydata/StagingFixture.h"

#include <gtest/gtest.h>

using namespace qv;
using test::ExpectValue;
using test::StagingTest;
using test::none;

namespace {

// One expected row of MyData_DocLines. n is both the line's id and its line number, counted from 1
// within the document. The QVariant fields are those that may be NULL, written as none; net and
// VAT are plain doubles because a staged line must have them, even if 0.0.
struct ExpLine {
    int n;
    QVariant quantity, unit;
    double net;
    QVariant vatCategory;
    double vat;
    QVariant exemption, mtrlAcn, discountOption, itemCode, itemDescr;
};

// One expected row of MyData_DocClass. dlid ties it to the line it classifies, and lineNum is 1 in
// all the tables here, where a line has at most one classification. For type, -1 and none are
// different expectations: the delivery note's goods carry -1, the accommodation-tax receipt NULL.
struct ExpClass {
    int dcid, dlid, lineNum;
    QVariant type, category;
    double amount;
};

// One expected row of MyData_DocExpLines, with n as both id and line number. underlying is the
// base and tax the charge itself: the withholding in the table is 20.00 on 100.00, while the fee
// has 12.40 in both.
struct ExpCharge {
    int n, type, category;
    double underlying, tax;
};

using Columns = std::vector<std::pair<const char*, QVariant>>;

// header names just the columns worth checking for this document; a column left out is not
// compared. The three lists, in contrast, must be complete and in id order, since their sizes are
// compared too. An empty list therefore states that no such row may exist.
struct ExpDocument {
    const char* name;
    int invId;
    Columns header;
    std::vector<ExpLine> lines;
    std::vector<ExpClass> classes;
    std::vector<ExpCharge> charges;
};

// The columns that every header of this table has the same way.
const Columns commonHeader = {
    {"MyData_DHcurrency", "EUR"},           {"MyData_DHMark", none},        {"MyData_DHUID", none},
    {"MyData_DHIsCancel", 0},               {"MyData_DHexchangeRate", none}, {"MyData_DHInsDate", QDate(2024, 3, 10)},
    {"MyData_DHUpdDate", QDate(2024, 3, 10)}, {"MyData_DHselfPricing", 0},
};

} // namespace

// The documents of the table, entered as the document editor stores them
// (StagingTest::addEachKindOfDocument).
class StagingTableTest : public StagingTest {
protected:
    void addDocuments() { addEachKindOfDocument(); }

    // Restages a document from scratch. The delete must come first, because InsertInvToMyData
    // leaves a document that already has a header as it is. The exemption category is settled on
    // the document before the insert, so that the staging finds it there. Messages are switched
    // on, so a failure shows up in the recorded prompts.
    void stage(int invId)
    {
        DeleteUnsentMyDataDoc(db(), invId);
        SyncInvVatExemption(db(), invId);
        InsertInvToMyData(db(), invId, true);
    }

    // Compares the staged rows of one document with the expectation. The ASSERT checks leave this
    // method at the first missing header or differing row count, which keeps the indexing below
    // within bounds. They do not stop the calling test, which goes on with its next document.
    void expectDocument(const ExpDocument& e)
    {
        SCOPED_TRACE(e.name);
        const QVariantMap h = header(e.invId);
        ASSERT_FALSE(h.isEmpty()) << "no header";
        for (const Columns* columns : {&commonHeader, &e.header})
            for (const auto& [column, value] : *columns) {
                // The maps are keyed by lower-case column names, while the tables use the schema's
                // spelling. The presence check matters: value() on a missing key returns an
                // invalid QVariant, so a misspelt column expected to be NULL would pass unnoticed.
                const QString key = QString::fromLatin1(column).toLower();
                ASSERT_TRUE(h.contains(key)) << column;
                ExpectValue(h.value(key), value, column);
            }
        const int dhid = h.value("mydata_dhid").toInt();

        // Sorted by id, because the rows are matched with the expected ones by position.
        const auto lines = rowsOf(QStringLiteral("SELECT * FROM MyData_DocLines WHERE MyData_DHID = ? ORDER BY MyData_DLID"), {dhid});
        ASSERT_EQ(lines.size(), e.lines.size()) << "lines";
        for (size_t i = 0; i < lines.size(); ++i) {
            const QVariantMap& a = lines[i];
            const ExpLine& x = e.lines[i];
            const std::string at = "line " + std::to_string(x.n) + " ";
            ExpectValue(a.value("mydata_dlid"), x.n, at + "DLID");
            ExpectValue(a.value("mydata_dllinenum"), x.n, at + "lineNum");
            ExpectValue(a.value("mydata_dlquantity"), x.quantity.isNull() ? none : QVariant(x.quantity.toDouble()), at + "quantity");
            ExpectValue(a.value("mydata_dlmeasurementunit"), x.unit, at + "unit");
            ExpectValue(a.value("mydata_dlnetvalue"), x.net, at + "net");
            ExpectValue(a.value("mydata_dlvatcategory"), x.vatCategory, at + "VAT category");
            ExpectValue(a.value("mydata_dlvatamount"), x.vat, at + "VAT");
            ExpectValue(a.value("mydata_dlvatexemptioncategory"), x.exemption, at + "exemption");
            ExpectValue(a.value("mydata_mtrlacnid"), x.mtrlAcn, at + "MtrlAcnID");
            ExpectValue(a.value("mydata_dldiscountoption"), x.discountOption, at + "discount option");
            ExpectValue(a.value("mydata_dlitemcode"), x.itemCode, at + "item code");
            ExpectValue(a.value("mydata_dlitemdescr"), x.itemDescr, at + "item description");
            // No kind of document in these tests fills these columns, so they must stay NULL.
            for (const char* unused : {"mydata_dlinvoicedetailtype", "mydata_dllinecomments", "mydata_dlrectype",
                                       "mydata_dltaricno", "mydata_dlotherunitqty", "mydata_dlotherunittitle"})
                ExpectValue(a.value(unused), none, at + unused);
        }

        const auto classes =
            rowsOf(QStringLiteral("SELECT * FROM MyData_DocClass WHERE MyData_DHID = ? ORDER BY MyData_DCID"), {dhid});
        ASSERT_EQ(classes.size(), e.classes.size()) << "classifications";
        for (size_t i = 0; i < classes.size(); ++i) {
            const QVariantMap& a = classes[i];
            const ExpClass& x = e.classes[i];
            const std::string at = "classification " + std::to_string(x.dcid) + " ";
            ExpectValue(a.value("mydata_dcid"), x.dcid, at + "DCID");
            ExpectValue(a.value("mydata_dlid"), x.dlid, at + "DLID");
            ExpectValue(a.value("mydata_dclinenum"), x.lineNum, at + "lineNum");
            ExpectValue(a.value("mydata_dcclassificationtype"), x.type, at + "type");
            ExpectValue(a.value("mydata_dcclassificationcategory"), x.category, at + "category");
            ExpectValue(a.value("mydata_dcamount"), x.amount, at + "amount");
            ExpectValue(a.value("mydata_dcclassificationmark"), none, at + "mark");
        }

        const auto charges =
            rowsOf(QStringLiteral("SELECT * FROM MyData_DocExpLines WHERE MyData_DHID = ? ORDER BY MyData_DELID"), {dhid});
        ASSERT_EQ(charges.size(), e.charges.size()) << "charge lines";
        for (size_t i = 0; i < charges.size(); ++i) {
            const QVariantMap& a = charges[i];
            const ExpCharge& x = e.charges[i];
            const std::string at = "charge " + std::to_string(x.n) + " ";
            ExpectValue(a.value("mydata_delid"), x.n, at + "DELID");
            ExpectValue(a.value("mydata_dellinenum"), x.n, at + "lineNum");
            ExpectValue(a.value("mydata_delexptype"), x.type, at + "type");
            ExpectValue(a.value("mydata_delexpcatid"), x.category, at + "category");
            ExpectValue(a.value("mydata_delundvalue"), x.underlying, at + "underlying value");
            ExpectValue(a.value("mydata_deltaxamount"), x.tax, at + "tax amount");
            ExpectValue(a.value("mydata_dellinecomments"), none, at + "comments");
        }
    }
};

TEST_P(StagingTableTest, EachKindOfDocumentGetsItsRows)
{
    addDocuments();
    // All documents are staged before the first is checked, so rows that one staging damaged in
    // another's would show up.
    for (int invId : {101, 50, 102, 103, 104, 105, 106, 107, 108, 109})
        stage(invId);
    EXPECT_TRUE(prompt->shown().isEmpty()) << prompt->texts().join(QLatin1Char('\n')).toStdString();

    const QString a300(300, QChar(u'Α'));
    // The header totals are the sums of the rows. For 101, net is 16.20 + 9.04 + 90.00 = 115.24,
    // VAT 3.89 + 1.18 + 21.60 = 26.67, and gross 141.91. The delivery note has quantities, units
    // and item texts, and VAT category 8 on its lines although their VAT amounts remain; its goods
    // are classified at 0.0 and its transport at 5.00. For 109 the gross value of 5.50 is the 4.50
    // of other taxes plus the 1.00 of a charge with type 0, which enters no tax total.
    const std::vector<ExpDocument> documents = {
        {"invoice at several rates",
         101,
         {{"MyData_DHCustID", 1}, {"MyData_DHVatNum", "1"}, {"MyData_DHCustBranchCode", 0}, {"MyData_DHSeriesSr", "ΤΙΠ"},
          {"MyData_DHinvAA", 17}, {"MyData_DHissueDate", QDate(2024, 3, 10)}, {"MyData_DHinvoiceTypeID", 1},
          {"MyData_DHvatPaymentSuspension", 0}, {"MyData_DHpaymentMethodType", 5}, {"MyData_DHcorrelatedInvoices", none},
          {"MyData_DHdispatchDate", QDate(2024, 3, 10)}, {"MyData_DHdispatchTime", QDate(1899, 12, 30)},
          {"MyData_DHvehicleNumber", none}, {"MyData_DHmovePurpose", 1}, {"MyData_DHtotalNetValue", 115.24},
          {"MyData_DHtotalVatAmount", 26.67}, {"MyData_DHtotalWithheldAmount", 0.0}, {"MyData_DHtotalFeesAmount", 0.0},
          {"MyData_DHtotalStampDutyAmount", 0.0}, {"MyData_DHtotalOtherTaxesAmount", 0.0},
          {"MyData_DHtotalDeductionsAmount", 0.0}, {"MyData_DHtotalGrossValue", 141.91}, {"MyData_DHinvCode", "ΤΙΠ-17"},
          {"MyData_DHtransmissionFailure", none}, {"MyData_DHspecialInvoiceCategory", none}, {"DHreverseDeliveryNote", 0},
          {"DHreverseDeliveryNotePurpose", none}},
         {{1, none, none, 16.20, 1, 3.89, none, 101, none, none, none},
          {2, none, none, 9.04, 2, 1.18, none, 101, none, none, none},
          {3, none, none, 90.00, 1, 21.60, none, 201, 1, none, none}},
         {{1, 1, 1, 1561001, 1001, 16.20}, {2, 2, 1, 1561001, 1001, 9.04}, {3, 3, 1, 1561001, 1003, 90.00}},
         {}},
        {"retail receipt",
         50,
         {{"MyData_DHCustID", 3}, {"MyData_DHVatNum", "000000000"}, {"MyData_DHSeriesSr", "0"}, {"MyData_DHinvAA", 5},
          {"MyData_DHinvoiceTypeID", 20}, {"MyData_DHpaymentMethodType", 3}, {"MyData_DHtotalNetValue", 10.00},
          {"MyData_DHtotalVatAmount", 2.40}, {"MyData_DHtotalGrossValue", 12.40}, {"MyData_DHinvCode", "ΑΛΠ-5"}},
         {{1, none, none, 10.00, 1, 2.40, none, 101, none, none, none},
          {2, none, none, 0.0, 2, 0.0, none, 101, none, none, none}},
         {{1, 1, 1, 1561003, 1001, 10.00}, {2, 2, 1, 1561003, 1001, 0.0}},
         {}},
        {"purchase title",
         102,
         {{"MyData_DHinvoiceTypeID", 12}, {"MyData_DHtotalNetValue", 40.00}, {"MyData_DHtotalVatAmount", 9.60},
          {"MyData_DHtotalGrossValue", 49.60}},
         {{1, none, none, 40.00, 1, 9.60, none, 901, none, none, none}},
         {{1, 1, 1, 1562000, 1005, 40.00}},
         {}},
        {"credit note with an imposed category",
         103,
         {{"MyData_DHinvoiceTypeID", 13}, {"MyData_DHSeriesSr", "ΠΤΙ"}, {"MyData_DHinvCode", "ΠΤΙ-4"},
          {"MyData_DHtotalNetValue", 10.00}, {"MyData_DHtotalVatAmount", 2.40}, {"MyData_DHtotalGrossValue", 12.40}},
         {{1, none, none, 10.00, 1, 2.40, none, 101, none, none, none}},
         {{1, 1, 1, 1561001, 1008, 10.00}},
         {}},
        {"credit note of a purchase title",
         104,
         {{"MyData_DHinvoiceTypeID", 13}, {"MyData_DHtotalNetValue", 40.00}},
         {{1, none, none, 40.00, 1, 9.60, none, 901, none, none, none}},
         {{1, 1, 1, 1562000, 1005, 40.00}},
         {}},
        {"VAT-credit credit note",
         105,
         // The credit conveys VAT only: its gross value is its parts, the VAT.
         {{"MyData_DHinvoiceTypeID", 14}, {"MyData_DHtotalNetValue", 0.0}, {"MyData_DHtotalVatAmount", 12.00},
          {"MyData_DHtotalGrossValue", 12.00}},
         {{1, none, none, 0.0, 1, 12.00, none, 995, none, none, none}},
         {{1, 1, 1, -1, 1095, 0.0}},
         {}},
        {"delivery note",
         106,
         {{"MyData_DHinvoiceTypeID", 28}, {"MyData_DHvehicleNumber", "ΝΑΒ1234"}, {"MyData_DHmovePurpose", 1},
          {"MyData_DHdispatchDate", QDate(2024, 3, 11)}, {"MyData_DHdispatchTime", none}, {"MyData_DHtotalNetValue", 55.00},
          {"MyData_DHtotalVatAmount", 13.20}, {"MyData_DHtotalGrossValue", 68.20}, {"DHreverseDeliveryNote", 0},
          {"DHreverseDeliveryNotePurpose", 3}},
         {{1, 5, 1, 50.00, 8, 12.00, none, 101, none, "000004", a300},
          {2, 2, 1, 0.0, 8, 0.0, none, 101, none, "000003", QStringLiteral("ΕΜΠΟΡΕΥΜΑ 13%")},
          {3, 1, 1, 5.00, 8, 1.20, none, none, none, QStringLiteral("ΜΤΦΡ"), QStringLiteral("Μεταφορικά")}},
         {{1, 1, 1, -1, 1001, 0.0}, {2, 2, 1, -1, 1001, 0.0}, {3, 3, 1, 1562000, 1005, 5.00}},
         {}},
        {"service invoice with withholding and fee",
         107,
         {{"MyData_DHinvoiceTypeID", 7}, {"MyData_DHdispatchDate", none}, {"MyData_DHtransmissionFailure", 2},
          {"MyData_DHtransFailureDate", QDate(2024, 3, 9)}, {"MyData_DHspecialInvoiceCategory", 5},
          {"MyData_DHvatPaymentSuspension", 1}, {"MyData_DHtotalNetValue", 100.00}, {"MyData_DHtotalVatAmount", 24.00},
          {"MyData_DHtotalWithheldAmount", 20.00}, {"MyData_DHtotalFeesAmount", 12.40},
          {"MyData_DHtotalStampDutyAmount", 3.60}, {"MyData_DHtotalOtherTaxesAmount", 0.0},
          // 100.00 + 24.00 - 20.00 + 12.40 + 3.60 - 1.50: the VAT-credit charge is no myDATA tax.
          {"MyData_DHtotalDeductionsAmount", 1.50}, {"MyData_DHtotalGrossValue", 118.50}},
         {{1, none, none, 100.00, 1, 24.00, none, 201, 1, none, none}},
         {{1, 1, 1, 1561001, 1003, 100.00}},
         {{1, 1, 3, 100.00, 20.00}, {2, 2, 10, 12.40, 12.40}, {3, 4, 3, 100.00, 3.60}, {4, 5, 5, 100.00, 1.50}}},
        {"intra-community sale",
         108,
         {{"MyData_DHVatNum", "DE123456789"}, {"MyData_DHinvoiceTypeID", 2}, {"MyData_DHtotalNetValue", 100.00},
          {"MyData_DHtotalVatAmount", 0.0}, {"MyData_DHtotalGrossValue", 100.00}},
         {{1, none, none, 100.00, 7, 0.0, 14, 101, none, none, none}},
         {{1, 1, 1, 1561005, 1001, 100.00}},
         {}},
        {"accommodation-tax receipt",
         109,
         {{"MyData_DHinvoiceTypeID", 19}, {"MyData_DHSeriesSr", "ΑΕΦΔ"}, {"MyData_DHVatNum", "000000000"},
          {"MyData_DHcorrelatedInvoices", "400005555"}, {"MyData_DHdispatchDate", none}, {"MyData_DHmovePurpose", none},
          {"MyData_DHtotalNetValue", 0.0}, {"MyData_DHtotalVatAmount", 0.0}, {"MyData_DHtotalOtherTaxesAmount", 4.50},
          {"MyData_DHtotalWithheldAmount", 0.0}, {"MyData_DHtotalFeesAmount", 0.0}, {"MyData_DHtotalGrossValue", 5.50},
          {"DHreverseDeliveryNote", none}},
         {{1, none, none, 0.0, 8, 0.0, 1, none, none, none, none},
          {2, none, none, 0.0, 8, 0.0, 1, none, none, none, none},
          {3, none, none, 0.0, 8, 0.0, 1, none, none, none, none}},
         {{1, 1, 1, none, 1095, 0.0}},
         {{1, 3, 7, 4.50, 4.50}, {2, 0, 0, 0.0, 1.00}}},
    };
    for (const ExpDocument& e : documents)
        expectDocument(e);

    // The cancelling document of the accepted invoice marks its staging and gets none.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = '400001234' WHERE MyData_DHInvID = 101"));
    addDocument(110, 9405, 1, QDate(2024, 3, 10), 1, 2001);
    set(110, "InvIDS", 101);
    // Equal counts before and after show that the cancelling document neither adds rows nor
    // removes those of 101.
    const int before = stagedRows();
    stage(110);
    EXPECT_TRUE(header(110).isEmpty());
    EXPECT_EQ(stagedRows(), before);
    EXPECT_EQ(header(101).value("mydata_dhiscancel").toInt(), 1);
    // State 3 is a header with a MARK and the cancel flag but no cancellation MARK yet: the
    // cancellation is still to be sent.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT fnCheckmyDataInfo(?)"), {headerId(101)}).toInt(), 3);
    EXPECT_TRUE(prompt->shown().isEmpty());
}

TEST_P(StagingTableTest, RestagingReplacesTheRowsAndStagingTwiceChangesNothing)
{
    addDocuments();
    stage(101);
    // Kept for later: after restaging, the old rows can be looked up by this id alone.
    const int first = headerId(101);
    ASSERT_GT(first, 0);

    // Staging again without deleting leaves the header alone, silently.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtotalNetValue = 1 WHERE MyData_DHID = ?"), {first});
    // The total was set to 1 by hand as a marker. Had the insert rebuilt or updated the header,
    // the document's real total would be back.
    InsertInvToMyData(db(), 101, true);
    EXPECT_EQ(headerId(101), first);
    EXPECT_DOUBLE_EQ(header(101).value("mydata_dhtotalnetvalue").toDouble(), 1.0);
    EXPECT_TRUE(prompt->shown().isEmpty());

    // The 13 % line goes, the service is dearer: 16.20 + 180.00 net, VAT 3.89 + 43.20.
    db().exec(QStringLiteral("DELETE FROM INVLINES WHERE InvLineID = 1002"));
    // Staged at 180.00, as the document's 10 % discount comes off the 200; before, the same line
    // was staged at 90.00.
    db().exec(QStringLiteral("UPDATE INVLINES SET Price = 200, Amount = 200 WHERE InvLineID = 1003"));
    stage(101);
    // A new id proves that the header was replaced and not updated, and the checks below that
    // nothing is left under the old one.
    const int second = headerId(101);
    EXPECT_NE(second, first);
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = 101")), 1);
    for (const char* table : {"MyData_DocLines", "MyData_DocClass"})
        EXPECT_EQ(count(QLatin1String(table), QStringLiteral("MyData_DHID = ?"), {first}), 0) << table;
    expectDocument({"restaged invoice",
                    101,
                    {{"MyData_DHtotalNetValue", 196.20}, {"MyData_DHtotalVatAmount", 47.09}, {"MyData_DHtotalGrossValue", 243.29}},
                    {{1, none, none, 16.20, 1, 3.89, none, 101, none, none, none},
                     {2, none, none, 180.00, 1, 43.20, none, 201, 1, none, none}},
                    {{1, 1, 1, 1561001, 1001, 16.20}, {2, 2, 1, 1561001, 1003, 180.00}},
                    {}});
}

// The lines carry each its own rounding of the document discount and of the
// VAT; the document rounds them once per VAT category. The lines are moved by
// whole cents, largest first, so that they add up to the document's totals.
TEST_P(StagingTableTest, TheLinesAddUpToTheTotalsOfTheirVatCategory)
{
    addDocument(301, 7202, 301, QDate(2024, 3, 10), 1, 2001);
    // Three equal lines make the rounding visible: 10 % of 0.35 is 0.035, rounded to 0.04, so each
    // line alone would be 0.31 net with 0.0744, or 0.07, VAT.
    for (int i = 1; i <= 3; ++i)
        addLine(3010 + i, 301, 4, 1, 0.35, 0.35, 3);
    set(301, "DiscPerc", 10);
    stage(301);

    // 1.05 less 10 % (0.105 → 0.11) is 0.94 at 24 % (0.2256 → 0.23); line by
    // line 3 × 0.31 and 3 × 0.07.
    const QVariantMap h = header(301);
    EXPECT_DOUBLE_EQ(h.value("mydata_dhtotalnetvalue").toDouble(), 0.94);
    EXPECT_DOUBLE_EQ(h.value("mydata_dhtotalvatamount").toDouble(), 0.23);
    QList<double> nets, vats, classes;
    for (const QVariantMap& l : rowsOf(QStringLiteral("SELECT MyData_DLnetValue, MyData_DLvatAmount FROM MyData_DocLines "
                                                      "WHERE MyData_DHID = ? ORDER BY MyData_DLID"),
                                       {headerId(301)})) {
        nets << l.value("mydata_dlnetvalue").toDouble();
        vats << l.value("mydata_dlvatamount").toDouble();
    }
    // Ordered by classification id, which runs parallel to the line id here, so that the list can
    // be compared with nets position by position.
    for (const QVariantMap& c : rowsOf(QStringLiteral("SELECT MyData_DCamount FROM MyData_DocClass WHERE MyData_DHID = ? "
                                                      "ORDER BY MyData_DCID"),
                                       {headerId(301)}))
        classes << c.value("mydata_dcamount").toDouble();
    // Three times 0.31 is 0.93, one cent short of 0.94, and the first line takes it. These lists
    // are compared exactly and not to the cent, so each stored amount must read back as the very
    // double of its literal.
    EXPECT_EQ(nets, (QList<double>{0.32, 0.31, 0.31}));
    // Three times 0.07 is 0.21, two cents short of 0.23. They go to two lines, one cent each, and
    // not both to the first.
    EXPECT_EQ(vats, (QList<double>{0.08, 0.08, 0.07}));
    EXPECT_EQ(classes, nets); // each line's classification follows its net
}

QV_INSTANTIATE_ENGINES(StagingTableTest);
