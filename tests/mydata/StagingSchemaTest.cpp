/*
 * Tests the database rules that the staging rests on, with small tables of input and expected
 * answer. The first test looks up a line's classification category, and the classification type
 * that follows from category, document type and customer. The second creates a document per VAT
 * regime and line category, reads the category from the analysis view, and then calls the rate
 * function directly. The last one plants duplicate headers, runs the shipped upgrade commands over
 * them, and checks which headers survive and that the key is back.
 */
#include "mydata/MyDataInsert.h"
#include "shell/core/Errors.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/mydata/StagingFixture.h"

#include <gtest/gtest.h>

using namespace qv;
using test::StagingTest;
using test::none;

class StagingSchemaTest : public StagingTest {};

TEST_P(StagingSchemaTest, ClassificationLookupsFollowTheRules)
{
    // The document type can override the item's own category: mtrlAcn 101 gives 1001 on type 1,
    // but 1007 on type 4, 1006 on type 15 and 1095 on type 19. An answer of -1 means that no
    // category was found, as for mtrlAcn -1 on type 1.
    struct CategoryCase {
        int invoiceType, mtrlAcn, category;
    } categories[] = {
        {4, 101, 1007},  {24, 201, 1007}, {15, 101, 1006}, {16, 995, 1006}, {18, 201, 1005}, {19, 101, 1095},
        {21, 995, 1095}, {23, 995, 1095}, {7, 995, 1095},  {9, 995, 1095},  {13, 995, 1095}, {1, 101, 1001},
        {1, 102, 1001},  {2, 103, 1002},  {1, 104, 1004},  {7, 201, 1003},  {1, 901, 1005},  {1, 995, 1095},
        {22, 995, 1095}, {1, -1, -1},     {20, 999, -1},
    };
    for (const CategoryCase& c : categories)
        EXPECT_EQ(GetMyDataCharsCategory(db(), c.invoiceType, c.mtrlAcn), c.category) << c.invoiceType << "/" << c.mtrlAcn;

    // One case per rule, in the rules' order, then cases no rule maps.
    struct TypeCase {
        // A rule may depend on the customer and the exemption as well as on the document: 1003 on
        // type 5 gives 1561005 for customer category 1103, 1561006 for 1104 and 1561001 for 1101.
        // Where several rules could match, their order decides, so reordering them changes
        // answers. -1 means unmapped.
        int category, invoiceType, custAcn, exemption, type;
    } types[] = {
        {1002, 14, 1103, 0, 1561005}, {1004, 13, 1103, 0, 1880003}, {1007, 14, 1103, 0, 1881003},
        {1007, 19, 1101, 0, 1881001}, {1003, 13, 1104, 0, 1561006}, {1004, 14, 1104, 0, 1880004},
        {1007, 13, 1104, 0, 1881004}, {1001, 6, 1101, 1, 1561002},  {1002, 20, 1901, 1, 1561004},
        {1003, 17, 1101, 0, 1561001}, {1001, 21, 1901, 0, 1561003}, {1003, 8, 1101, 0, 1561005},
        {1002, 9, 1101, 0, 1561006},  {1003, 5, 1103, 0, 1561005},  {1003, 5, 1104, 0, 1561006},
        {1003, 5, 1101, 0, 1561001},  {1003, 21, 1104, 0, 1561003}, // the retail rule comes first
        {1004, 6, 1101, 0, 1880001},  {1004, 23, 1901, 0, 1880002}, {1004, 2, 1101, 0, 1880003},
        {1004, 3, 1101, 0, 1880004},  {1005, 18, 1101, 0, 1562000}, {1006, 15, 1101, 0, 1595000},
        {1007, 24, 1103, 0, 1881003}, {1007, 4, 1104, 0, 1881004},  {1007, 4, 1101, 0, 1881001},
        {1007, 24, 1901, 0, 1881002}, {1003, 1, 1101, 1, 1561001},  {1095, 19, 1901, 0, -1},
        {1005, 13, 1101, 0, -1},      {-1, 1, 1101, 0, -1},
    };
    for (const TypeCase& c : types)
        for (int mtrlAcn : {101, 995}) // the item's category does not change the type
            EXPECT_EQ(GetMyDataCharsType(db(), c.category, c.invoiceType, c.custAcn, c.exemption, mtrlAcn), c.type)
                << c.category << "/" << c.invoiceType << "/" << c.custAcn << "/" << c.exemption << "/" << mtrlAcn;

    // The creation script's four-argument form still answers.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT fnGetmyDataCharsType(1003, 5, 1103, 0)")).toInt(), 1561005);
}

TEST_P(StagingSchemaTest, AnalysisRowsCarryTheMyDataVatCategoryOfTheirRate)
{
    // (document VAT regime, line category) -> myDATA category of the line's row.
    struct Case {
        // The regime changes the result for the same line category: 3 becomes 1, 4 or 7 under
        // regimes 0, 1 and 2. Line category 4 stays 8 in all three.
        int lowVat, vatCat;
        QVariant myDataVat;
    } cases[] = {
        {0, 3, 1}, {0, 2, 2}, {0, 1, 3}, {0, 0, 7}, {0, 4, 8}, // 24, 13, 6, 0 %, outside VAT
        {1, 3, 4}, {1, 2, 5}, {1, 1, 6}, {1, 0, 7}, {1, 4, 8}, // 17, 9, 4, 0 %
        {2, 3, 7}, {2, 1, 7}, {2, 4, 8},                       // without VAT: every rate is 0 %
    };
    int invId = 100;
    for (const Case& c : cases) {
        ++invId;
        addDocument(invId, 7202, invId, QDate(2024, 3, 10), 1, 2001);
        set(invId, "LowVat", c.lowVat);
        addLine(invId * 10, invId, 4, 1, 10.00, 10.00, c.vatCat);
        test::ExpectValue(db().scalar(QStringLiteral("SELECT MyData_VatId FROM V_INVOICES_VATANAL WHERE InvID = ?"), {invId}),
                          c.myDataVat, std::to_string(c.lowVat) + "/" + std::to_string(c.vatCat));
    }

    // isVat 0 wins over the rate, so 24 % gives 8 there and 1 otherwise. A rate that maps to no
    // category on that day, such as 18 % in 2024, must answer NULL and not a default.
    struct VatCase {
        int isVat;
        double rate;
        QDate day;
        int low;
        QVariant category;
    } rates[] = {
        {0, 24, QDate(2024, 1, 1), 0, 8}, {1, 24, QDate(2024, 1, 1), 0, 1}, {1, 17, QDate(2024, 1, 1), 1, 4},
        {1, 0, QDate(2024, 1, 1), 0, 7},  {1, 23, QDate(2016, 1, 1), 0, none}, {1, 18, QDate(2024, 1, 1), 0, none},
    };
    for (const VatCase& v : rates)
        test::ExpectValue(db().scalar(QStringLiteral("SELECT VatMyData(?, ?, ?, ?)"), {v.isVat, v.rate, v.day, v.low}),
                          v.category, std::to_string(v.rate));
}

TEST_P(StagingSchemaTest, OneHeaderPerDocumentAndOlderDuplicatesGiveWay)
{
    // A database from before the key, where two workstations staged at once.
    db().execRaw(QStringLiteral("DROP INDEX UX_MyData_DocHeader_DHInvID"));
    struct Header {
        QVariant invId, mark;
        bool kept;
    } headers[] = {
        {101, none, false}, {101, "400001", true}, {101, none, false}, // the accepted one stays
        {102, none, true},  {102, "", false},                          // else the first
        {none, none, true}, {none, none, true},                        // headers of no document are left alone
    };
    std::vector<int> ids;
    for (const Header& h : headers) {
        db().exec(QStringLiteral("INSERT INTO MyData_DocHeader (MyData_DHInvID, MyData_DHMark, MyData_DHSeriesSr, "
                                 "MyData_DHinvAA, MyData_DHissueDate) VALUES (?, ?, 'A', 1, ?)"),
                  {h.invId, h.mark, QDate(2024, 3, 10)});
        // The highest id is the row just inserted, so ids[i] belongs to headers[i] in the checks
        // below.
        ids.push_back(db().scalar(QStringLiteral("SELECT MAX(MyData_DHID) FROM MyData_DocHeader")).toInt());
        // Each header gets a line, to show that removing a duplicate takes its lines along.
        db().exec(QStringLiteral("INSERT INTO MyData_DocLines (MyData_DHID, MyData_DLID, MyData_DLlineNum) VALUES (?, 1, 1)"),
                  {ids.back()});
    }
    // Without the record table and with the version set back to 20, the upgrade has its commands
    // to run again, this time over the duplicates.
    db().execRaw(QStringLiteral("DROP TABLE %1").arg(SchemaRecord::Table));
    db().exec(QStringLiteral("UPDATE DBVersion SET VersionId = 20"));
    EXPECT_TRUE(TSchemaUpgrade(db()).applyCommands(ShippedDbUpdates(engine())));
    EXPECT_TRUE(prompt->shown().isEmpty()) << prompt->texts().join(QLatin1Char('\n')).toStdString();

    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHID = ?"), {ids[i]}), headers[i].kept ? 1 : 0)
            << i;
        EXPECT_EQ(count(QStringLiteral("MyData_DocLines"), QStringLiteral("MyData_DHID = ?"), {ids[i]}), headers[i].kept ? 1 : 0)
            << i;
    }
    // The upgrade must also restore the key: 101 still has its kept header, so another one is
    // refused. The two surviving headers with a NULL document show that the key lets NULL repeat.
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO MyData_DocHeader (MyData_DHInvID, MyData_DHSeriesSr, MyData_DHinvAA, "
                                          "MyData_DHissueDate) VALUES (101, 'A', 1, ?)"),
                           {QDate(2024, 3, 10)}),
                 DbError);
}

QV_INSTANTIATE_ENGINES(StagingSchemaTest);
