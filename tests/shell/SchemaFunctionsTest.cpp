/*
 * Checks the SQL functions and the views of a new database against worked examples. The function
 * tests walk a table of cases, ask the database for one value and hand it to expectValue; where a
 * C++ counterpart is called too, both must give the same answer. The view tests insert documents
 * with the fixture's helpers, read a single view row into a map with row() and compare its figures
 * with expectAmounts. Tests of one suite share no rows, since SetUp creates the schema anew for
 * each. The SchemaTest cases here take their engines from the instantiation in SchemaTest.cpp,
 * while SchemaViewsTest is instantiated below.
 */
#include "tests/shell/SchemaFixture.h"

#include "shell/db/SchemaFunctions.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace qv;
using test::SchemaTest;

namespace {

// Stands for SQL NULL in both roles: bound as an argument and given as the expected answer.
QVariant none() { return QVariant(); }

// Compares a database answer with an expected value; a null QVariant expects NULL.
void expectValue(const QVariant& actual, const QVariant& expected, const std::string& what)
{
    // NULL has to be settled first, because a null QVariant also converts to 0 and to empty text
    // and would match a real value of that kind.
    if (expected.isNull()) {
        EXPECT_TRUE(actual.isNull()) << what << " gave " << actual.toString().toStdString();
        return;
    }
    // ASSERT returns from this helper only, so the caller's loop goes on with its next case.
    ASSERT_FALSE(actual.isNull()) << what;
    // The type of the expected value picks the comparison. Integers and codes are compared as
    // text, so it does not matter whether an engine answers with a 32-bit or a 64-bit integer;
    // only doubles get a tolerance.
    if (expected.typeId() == QMetaType::Double)
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 1e-9) << what;
    else
        EXPECT_EQ(actual.toString(), expected.toString()) << what;
}

} // namespace

TEST_P(SchemaTest, VatRatesFollowTheDayOfTheDocument)
{
    // The arguments are the VAT category, the day and the flag for the low rates: category 3 on
    // 2024-01-01 with the flag set gives 17, not 24. A time of day must not push a document past
    // the end of a rate, so 2016-05-31 18:30 still gives 23. A category without rates (5) and a
    // NULL day both give NULL, and a rate may exist without an account, as 15 % in 2009 does.
    struct Case {
        int vatId;
        QVariant day;
        int low;
        QVariant percent;
        QVariant account;
    } cases[] = {
        {3, QDate(2015, 6, 15), 0, 23.0, "57"},
        {3, QDate(2016, 5, 31), 0, 23.0, "57"},  // the last day of a rate still has it
        {3, QDateTime(QDate(2016, 5, 31), QTime(18, 30)), 0, 23.0, "57"},
        {3, QDate(2016, 6, 1), 0, 24.0, "87"},
        {3, QDate(2024, 1, 1), 1, 17.0, "84"},
        {3, QDate(2009, 6, 1), 1, 15.0, none()},
        {1, QDate(2015, 7, 19), 0, 6.5, "35"},
        {1, QDate(2015, 7, 20), 0, 6.0, "25"},
        {2, QDate(2009, 12, 31), 0, 11.0, none()},
        {2, QDate(2010, 1, 1), 1, 9.0, "33"},
        {0, QDate(2024, 1, 1), 0, 0.0, "00"},
        {5, QDate(2024, 1, 1), 0, none(), none()},
        {3, none(), 0, none(), none()},
    };
    for (const Case& c : cases) {
        const std::string what = QStringLiteral("%1 %2 %3").arg(c.vatId).arg(c.day.toString()).arg(c.low).toStdString();
        // Both functions get the same three arguments, so the percentage and the account have to
        // come from the same period of the category.
        expectValue(db().scalar(QStringLiteral("SELECT VatPercent(?, ?, ?)"), {c.vatId, c.day, c.low}), c.percent, what);
        expectValue(db().scalar(QStringLiteral("SELECT VatAcnEsEx(?, ?, ?)"), {c.vatId, c.day, c.low}), c.account, what);
    }
}

TEST_P(SchemaTest, VatMyDataFindsTheCategoryOfARate)
{
    // With isVat 0 the answer is 8 whatever the rate. Otherwise the rate decides: 24 gives 1, 13
    // gives 2, 6 gives 3, 17 gives 4, 9 gives 5 and 0 gives 7. An unknown rate such as 18 gives
    // NULL, and so does 23 on 2016-01-01, while 24 on that same day gives 1.
    struct Case {
        int isVat;
        double rate;
        QDate day;
        int low;
        QVariant category;
    } cases[] = {
        {0, 24, QDate(2024, 1, 1), 0, 8},  {0, 13, QDate(2010, 1, 1), 1, 8},  {1, 24, QDate(2024, 1, 1), 0, 1},
        {1, 17, QDate(2024, 1, 1), 1, 4},  {1, 13, QDate(2024, 1, 1), 0, 2},  {1, 9, QDate(2024, 1, 1), 1, 5},
        {1, 6, QDate(2024, 1, 1), 0, 3},   {1, 0, QDate(2024, 1, 1), 0, 7},   {1, 23, QDate(2016, 1, 1), 0, none()},
        {1, 24, QDate(2016, 1, 1), 0, 1},  {1, 18, QDate(2024, 1, 1), 0, none()},
    };
    for (const Case& c : cases)
        expectValue(db().scalar(QStringLiteral("SELECT VatMyData(?, ?, ?, ?)"), {c.isVat, c.rate, c.day, c.low}), c.category,
                    QStringLiteral("%1 %2 %3").arg(c.isVat).arg(c.rate).arg(c.low).toStdString());
}

TEST_P(SchemaTest, ClassificationCodesTakeTheFirstMatchingRule)
{
    // Some document types override the material's category: material 201 gives 1003 under type 1
    // but 1006 under type 16. Type 21 shows that both arguments can matter, with 1095 for material
    // 995 and 1001 for 101. A NULL document type leaves the choice to the material, and with no
    // rule for the material, as for 999, the answer is NULL.
    struct CategoryCase {
        QVariant invoiceType, mtrlAcn, expected;
    } categories[] = {
        {4, 101, 1007}, {24, 995, 1007}, {16, 201, 1006}, {18, 101, 1005}, {19, 101, 1095}, {21, 995, 1095},
        {21, 101, 1001}, {8, 995, 1095},  {14, 995, 1095}, {1, 102, 1001},  {1, 103, 1002},  {1, 104, 1004},
        {1, 201, 1003},  {1, 901, 1005},  {1, 995, 1095},  {1, 999, none()}, {none(), 201, 1003}, {none(), none(), none()},
    };
    for (const CategoryCase& c : categories) {
        const std::string what = QStringLiteral("%1/%2").arg(c.invoiceType.toString(), c.mtrlAcn.toString()).toStdString();
        expectValue(db().scalar(QStringLiteral("SELECT fnGetmyDataCharsCategory(?, ?)"), {c.invoiceType, c.mtrlAcn}),
                    c.expected, what);
        // The C++ function has to agree with the SQL one on every row, so a rule changed in one of
        // them must change in the other.
        expectValue(MyDataCharsCategory(c.invoiceType, c.mtrlAcn), c.expected, what);
    }

    // The category is the one the previous function yields; customer category, document type and
    // exemption then refine it. Category 1002 under type 1 gives 1561001 without the exemption and
    // 1561002 with it. A NULL customer category matches none of the special rules: type 13 gives
    // 1561005 for 1103 but 1561001 for NULL. A NULL category gives NULL.
    struct TypeCase {
        QVariant category, invoiceType, custAcn, exemption, expected;
    } types[] = {
        {1001, 13, 1103, 0, 1561005}, {1004, 14, 1103, 0, 1880003}, {1007, 13, 1104, 0, 1881004},
        {1007, 19, 1101, 0, 1881001}, {1002, 1, 1101, 1, 1561002},  {1002, 1, 1101, 0, 1561001},
        {1001, 22, 1101, 1, 1561004}, {1003, 23, 1101, 0, 1561003}, {1002, 8, 1101, 0, 1561005},
        {1003, 3, 1101, 0, 1561006},  {1003, 5, 1103, 0, 1561005},  {1003, 5, 1101, 0, 1561001},
        // An earlier rule for document types 20 to 23 wins over the one for type 21 abroad.
        {1003, 21, 1103, 0, 1561003}, {1004, 20, 1101, 0, 1880002}, {1004, 3, 1101, 0, 1880004},
        {1005, 12, 1101, 0, 1562000}, {1006, 16, 1101, 0, 1595000}, {1007, 24, 1103, 0, 1881003},
        {1007, 4, 1101, 0, 1881001},  {1007, 24, 1101, 0, 1881002}, {1006, 1, 1101, 0, none()},
        {1001, 13, none(), none(), 1561001}, {none(), 1, 1101, 0, none()},
    };
    for (const TypeCase& c : types) {
        const std::string what = QStringLiteral("%1/%2/%3/%4")
                                     .arg(c.category.toString(), c.invoiceType.toString(), c.custAcn.toString(),
                                          c.exemption.toString())
                                     .toStdString();
        expectValue(db().scalar(QStringLiteral("SELECT fnGetmyDataCharsType(?, ?, ?, ?)"),
                                {c.category, c.invoiceType, c.custAcn, c.exemption}),
                    c.expected, what);
    }
}

TEST_P(SchemaTest, TransmissionStateOfAStagingHeader)
{
    // Without the cancel flag, a header with a mark is in state 0 and one without is in state 1;
    // empty text and blanks count as no mark. With the flag, a mark that has no cancellation mark
    // yet gives 3. The state is 4 once the cancellation mark is there, and also when there was no
    // mark to cancel.
    struct Case {
        QVariant mark, cancelledMark, cancel;
        int state;
    } cases[] = {
        {none(), none(), none(), 1}, {"", none(), 0, 1},       {"  ", none(), 0, 1},  {"400001", none(), 0, 0},
        {"400001", none(), 1, 3},    {"400001", "", 1, 3},     {"400001", "400002", 1, 4}, {none(), none(), 1, 4},
        {none(), "400002", 1, 4},
    };
    for (const Case& c : cases) {
        db().exec(QStringLiteral("INSERT INTO MyData_DocHeader (MyData_DHMark, MyData_DHCanceledMark, MyData_DHIsCancel, "
                                 "MyData_DHSeriesSr, MyData_DHinvAA, MyData_DHissueDate) VALUES (?, ?, ?, 'A', 1, ?)"),
                  {c.mark, c.cancelledMark, c.cancel, QDate(2024, 1, 1)});
        // The header just inserted has the highest key, since the identity column counts upwards
        // and nothing else writes to this database.
        const QVariant id = db().scalar(QStringLiteral("SELECT MAX(MyData_DHID) FROM MyData_DocHeader"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT fnCheckmyDataInfo(?)"), {id}).toInt(), c.state)
            << c.mark.toString().toStdString() << "/" << c.cancelledMark.toString().toStdString() << "/"
            << c.cancel.toString().toStdString();
    }
    // No header has this key, and the function answers 2 for that rather than NULL.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT fnCheckmyDataInfo(?)"), {999999}).toInt(), 2);
}

TEST_P(SchemaTest, TryConvertIntReadsWholeNumbersOnly)
{
    // Accepted are an optional sign, digits, leading zeros and surrounding blanks, within the
    // 32-bit range: 2147483647 is converted and 2147483648 gives NULL. Blanks between digits, a
    // decimal point, a lone sign and empty text give NULL instead of an error.
    struct Case {
        QVariant text, expected;
    } cases[] = {
        {"000123", 123}, {" 42 ", 42}, {"-7", -7}, {"+5", 5}, {"2147483647", 2147483647}, {"-2147483648", -2147483648LL},
        {"0000000000002", 2}, {"2147483648", none()}, {"A12", none()}, {"12.5", none()}, {"1 2", none()}, {"", none()},
        {"-", none()}, {none(), none()},
    };
    for (const Case& c : cases) {
        expectValue(db().scalar(QStringLiteral("SELECT TryConvertInt(?)"), {c.text}), c.expected, c.text.toString().toStdString());
        // The C++ counterpart must read each text exactly as the SQL function does.
        expectValue(TryConvertIntValue(c.text), c.expected, c.text.toString().toStdString());
    }
    // The largest numeric material code, as the automatic code needs it.
    db().exec(QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID) VALUES (1, 'ΚΩΔ-99', 'x', 3, 1)"));
    // The code with letters converts to NULL, which MAX passes over, so 5 comes from the seeded
    // codes. COALESCE supplies 0 for a table that holds no numeric code at all.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COALESCE(MAX(TryConvertInt(MtrlCode)), 0) FROM MTRLS")).toInt(), 5);
}

// --- Views -----------------------------------------------------------------------

class SchemaViewsTest : public SchemaTest {
protected:
    // One row of a view as column -> value.
    QVariantMap row(const QString& view, const QString& where, const QVariantList& values = {})
    {
        // View name and condition are placed in the SQL text; only values are bound. The
        // two-argument arg() fills both places in one pass, so a percent sign in the condition is
        // not taken for another place.
        QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(view, where), values);
        QVariantMap r;
        // An empty map means that no row matched, which WhoAppearsWhere relies on to show that a
        // document is absent from a view.
        if (!q.next())
            return r;
        const QSqlRecord rec = q.record();
        // Keys are lower-cased because engines report column names differently: PostgreSQL folds
        // unquoted names to lower case. Callers therefore look values up by lower-case names.
        for (int i = 0; i < rec.count(); ++i)
            r.insert(rec.fieldName(i).toLower(), q.value(i));
        // The condition has to pick exactly one row. A second one fails the test, since the map
        // would show just the first and hide the other.
        EXPECT_FALSE(q.next()) << "more than one row in " << view.toStdString() << " for " << where.toStdString();
        return r;
    }

    // Compares the named columns only. A NULL column reads as 0 here, so an expected 0 does not
    // tell NULL from zero.
    void expectAmounts(const QVariantMap& r, const std::vector<std::pair<const char*, double>>& expected, const std::string& what)
    {
        ASSERT_FALSE(r.isEmpty()) << what;
        for (const auto& [column, value] : expected) {
            const QString key = QString::fromLatin1(column).toLower();
            // Without this check a misspelt column would read as 0 and pass wherever 0 is
            // expected.
            ASSERT_TRUE(r.contains(key)) << what << ": no column " << column;
            EXPECT_NEAR(r.value(key).toDouble(), value, 1e-9) << what << ": " << column;
        }
    }
};

TEST_P(SchemaViewsTest, RetailPricesIncludeTheirVat)
{
    // Series 7102 prices include VAT: 12.40 with 24 % is 10.00 net.
    addInvoice(1, 7102, QDate(2024, 3, 10), 1000, 2);
    // The price is stored with VAT and the amount without: 12.40 / 1.24 = 10.00. The view must
    // therefore give fAmount 12.40 and take the VAT as 24 % of 10.00 = 2.40, not of the price.
    addLine(1, 1, 4, 1, 12.40, 10.00, 3);
    expectAmounts(row("V_InvoiceVat", "InvID = 1"),
                  {{"fAmount", 12.40}, {"NetAmount", 10.00}, {"Amount", 10.00}, {"VatAmount", 2.40}, {"VatPerc", 24}},
                  "V_InvoiceVat");
    const QVariantMap inv = row("V_INVOICES", "InvID = 1");
    expectAmounts(inv, {{"TotQty", 1}, {"NetAmount", 10.00}, {"VatAmount", 2.40}, {"TotAmount", 12.40}}, "V_INVOICES");
    // The printed code joins the series code and the number, which is 0 because addInvoice got
    // none.
    EXPECT_EQ(inv.value("invcode").toString(), QStringLiteral("ΑΛΠ-0"));
    EXPECT_EQ(inv.value("seriessr").toString(), QStringLiteral("ΑΛΠ"));
    EXPECT_EQ(inv.value("paymentname").toString(), QStringLiteral("Τοίς Μετρητοίς"));
    EXPECT_EQ(inv.value("mydata_invoicetypeid").toInt(), 20);
    EXPECT_EQ(inv.value("mydata_branchcode").toInt(), 0);
    EXPECT_EQ(inv.value("custacnname").toString(), QStringLiteral("Πελάτες Λιανικής"));
    expectAmounts(row("V_InvoiceVat_VatAnal", "InvID = 1"), {{"VatAmount", 2.40}, {"IsVAT", 1}}, "V_InvoiceVat_VatAnal");
    const QVariantMap anal = row("V_INVOICES_VATANAL", "InvID = 1");
    // Rate 24 maps to category 1, the same answer VatMyData gives in the test above.
    expectAmounts(anal, {{"NetAmount", 10.00}, {"VatAmount", 2.40}, {"TotAmount", 12.40}, {"MyData_VatId", 1}},
                  "V_INVOICES_VATANAL");
}

TEST_P(SchemaViewsTest, DiscountsAndChargesShareOutPerCategory)
{
    // Wholesale invoice, 10 % document discount, a 5.00 charge in the 24 % category
    // and a 20 % withholding line of -3.60:
    //   24 %: 2 x 10.00 less 10 % line discount = 18.00, less 1.80 = 16.20; VAT 3.89, charge VAT 1.20
    //   13 %: two equal lines of 3 x 3.35 = 10.05 each = 20.10, less 2.01 = 18.09; VAT 2.35
    //    0 %: the withholding, -3.60, no VAT
    addInvoice(2, 7202, QDate(2024, 3, 10), 2001, 1);
    // The fixture's insert leaves these columns out, so the document discount and the charge are
    // set afterwards. The charge belongs to category 3 and is taxed at 24 %: 5.00 gives 1.20.
    db().exec(QStringLiteral("UPDATE INVOICES SET DiscPerc = 10, Expences = 5, ExpVatCat = 3 WHERE InvID = 2"));
    addLine(1, 2, 4, 2, 10.00, 18.00, 3, 10);
    // Two lines that differ in nothing but their key must both count. A view that merged equal
    // rows would give quantity 3 and 10.05 in place of 6 and 20.10.
    addLine(2, 2, 3, 3, 3.35, 10.05, 2);
    addLine(3, 2, 3, 3, 3.35, 10.05, 2);
    db().exec(QStringLiteral("INSERT INTO EXPENSESANAL (ExpAnalLineID, InvId, ExpID, ExpVal, ExpType) VALUES (1, 2, 1, -3.60, 1)"));

    // Amount is the net value plus the charge, 16.20 + 5.00 = 21.20, and VatAmount is 3.89 + 1.20
    // = 5.09. The line discount alone makes up discvalue: 20.00 - 18.00 = 2.00.
    expectAmounts(row("V_InvoiceVat", "InvID = 2 AND VatCat = 3"),
                  {{"Qty", 2}, {"fAmount", 20.00}, {"discvalue", 2.00}, {"NetAmount", 16.20}, {"Amount", 21.20},
                   {"Expences", 5}, {"ExpVatAmount", 1.20}, {"VatAmount", 5.09}, {"DiscPerc", 10}},
                  "24 %");
    expectAmounts(row("V_InvoiceVat", "InvID = 2 AND VatCat = 2"),
                  {{"Qty", 6}, {"fAmount", 20.10}, {"NetAmount", 18.09}, {"Amount", 18.09}, {"VatAmount", 2.35}}, "13 %");
    // No line has category 0; the withholding alone brings this row into being, so it shows up in
    // Amount and Taxes but not in NetAmount.
    expectAmounts(row("V_InvoiceVat", "InvID = 2 AND VatCat = 0"),
                  {{"NetAmount", 0}, {"Amount", -3.60}, {"Taxes", -3.60}, {"VatAmount", 0}}, "0 %");
    EXPECT_EQ(row("V_InvoiceVat", "InvID = 2 AND VatCat = 3").value("acnesex").toString(), QStringLiteral("87"));

    // The document is the sum of its three category rows: net 16.20 + 18.09 = 34.29, amount 21.20
    // + 18.09 - 3.60 = 35.69, VAT 5.09 + 2.35 = 7.44, total 35.69 + 7.44 = 43.13.
    expectAmounts(row("V_INVOICES", "InvID = 2"),
                  {{"TotQty", 8}, {"fAmount", 40.10}, {"NetAmount", 34.29}, {"Amount", 35.69}, {"VatAmount", 7.44},
                   {"ExpVatAmount", 1.20}, {"TotAmount", 43.13}},
                  "V_INVOICES");

    // Charges kept apart: the document charge is a row of its own.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM V_InvoiceVat_VatAnal WHERE InvID = 2")).toInt(), 4);
    // Lines and charge share category 3 here, so Expences is what tells their two rows apart. The
    // other two of the four rows are the 13 % lines and the withholding.
    expectAmounts(row("V_InvoiceVat_VatAnal", "InvID = 2 AND VatCat = 3 AND Expences = 0"),
                  {{"NetAmount", 16.20}, {"Amount", 16.20}, {"VatAmount", 3.89}}, "lines 24 %");
    expectAmounts(row("V_InvoiceVat_VatAnal", "InvID = 2 AND VatCat = 3 AND Expences <> 0"),
                  {{"Amount", 0}, {"VatAmount", 0}, {"ExpVatAmount", 1.20}}, "charge 24 %");
    expectAmounts(row("V_InvoiceVat_VatAnal", "InvID = 2 AND VatCat = 0"), {{"Taxes", -3.60}, {"TaxVatAmount", 0}, {"Amount", 0}},
                  "withholding");

    // This view brings lines and charge together again in one row per rate, but TotAmount covers
    // the lines only: 16.20 + 3.89 = 20.09.
    expectAmounts(row("V_INVOICES_VATANAL", "InvID = 2 AND VatPerc = 24"),
                  {{"NetAmount", 16.20}, {"VatAmount", 3.89}, {"Expences", 5}, {"ExpVatAmount", 1.20}, {"ExpVatCat", 3},
                   {"TotAmount", 20.09}, {"MyData_VatId", 1}},
                  "VATANAL 24 %");
    expectAmounts(row("V_INVOICES_VATANAL", "InvID = 2 AND VatPerc = 13"),
                  {{"NetAmount", 18.09}, {"VatAmount", 2.35}, {"ExpVatCat", 0}, {"MyData_VatId", 2}}, "VATANAL 13 %");
    expectAmounts(row("V_INVOICES_VATANAL", "InvID = 2 AND VatPerc = 0"), {{"Taxes", -3.60}, {"MyData_VatId", 7}},
                  "VATANAL 0 %");

    // Per accounting category of the material: the charges stand apart under -1.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM V_INVOICES_VATANAL_myDATA WHERE InvID = 2")).toInt(), 4);
    // Both materials used here fall under accounting category 101. The lines must show no charge,
    // or the 5.00 would count twice together with the row under -1.
    expectAmounts(row("V_INVOICES_VATANAL_myDATA", "InvID = 2 AND VatPerc = 24 AND MtrlAcnID = 101"),
                  {{"NetAmount", 16.20}, {"VatAmount", 3.89}, {"Expences", 0}}, "myDATA lines 24 %");
    expectAmounts(row("V_INVOICES_VATANAL_myDATA", "InvID = 2 AND VatPerc = 24 AND MtrlAcnID = -1"),
                  {{"Expences", 5}, {"ExpVatAmount", 1.20}, {"NetAmount", 0}}, "myDATA charge 24 %");
    expectAmounts(row("V_InvoiceVat_VatAnal_myDATA", "InvID = 2 AND VatCat = 2"), {{"NetAmount", 18.09}, {"MtrlAcnID", 101}},
                  "myDATA 13 %");

    const QVariantMap line = row("V_MTRLINES", "InvLineID = 1");
    expectAmounts(line, {{"discvalue", 2.00}, {"discperc", 10}, {"VatPerc", 24}, {"RetailVatMode", 0}}, "V_MTRLINES");
    EXPECT_EQ(line.value("mtrlcode").toString(), QStringLiteral("000004"));
    EXPECT_EQ(line.value("shortcut").toString(), QStringLiteral("ΤΕΜ"));

    const QVariantMap charge = row("V_EXPENSESANAL", "InvId = 2");
    EXPECT_EQ(charge.value("expname").toString(), QStringLiteral("Παρακράτηση Φόρου 20%"));
    EXPECT_EQ(charge.value("mydata_expcatid").toInt(), 3);
    // The charge row stays in its table; the view alone leaves it out once the charge is inactive.
    db().exec(QStringLiteral("UPDATE EXPENSES SET ExpIsActive = 0"));
    EXPECT_TRUE(row("V_EXPENSESANAL", "InvId = 2").isEmpty());
}

TEST_P(SchemaViewsTest, AmountsRoundHalfAwayFromZero)
{
    // 4.50 at 13 % is 0.585: the user sees 0.59.
    addInvoice(3, 7202, QDate(2024, 3, 10));
    // 0.585 has no exact binary form, and rounding half to even would give 0.58, so this amount
    // shows whether an engine follows the rule.
    addLine(1, 3, 3, 1, 4.50, 4.50, 2);
    expectAmounts(row("V_InvoiceVat", "InvID = 3"), {{"VatAmount", 0.59}}, "V_InvoiceVat");
    expectAmounts(row("V_InvoiceVat_VatAnal", "InvID = 3"), {{"VatAmount", 0.59}}, "V_InvoiceVat_VatAnal");
    // 1.005 x 1 with a 50 % line discount: 0.5025 -> 0.50; 2.675 as a price: 2.68.
    addLine(2, 3, 4, 1, 2.675, 2.675, 3, 50);
    expectAmounts(row("V_MTRLINES", "InvLineID = 2"), {{"discvalue", 1.34}}, "discount of 2.68");
}

TEST_P(SchemaViewsTest, WhoAppearsWhere)
{
    // The views per document need a payment method and drop this one, while V_InvoiceVat works
    // from the lines and still shows it.
    addInvoice(4, 7202, QDate(2024, 3, 10), QVariant()); // no payment method
    addLine(1, 4, 4, 1, 10, 10, 3);
    EXPECT_TRUE(row("V_INVOICES", "InvID = 4").isEmpty());
    EXPECT_TRUE(row("V_INVOICES_VATANAL", "InvID = 4").isEmpty());
    EXPECT_FALSE(row("V_InvoiceVat", "InvID = 4").isEmpty());

    // Documents up to the switch to myDATA series codes print their old code.
    addInvoice(5, 7202, QDate(2024, 3, 10));
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesSr = 'ΠΑΛ' WHERE SeriesID = 7202"));
    // The limit is inclusive: document 5 prints the old code from SeriesSr, and document 6 is the
    // first to print the new one.
    db().exec(QStringLiteral("UPDATE NewMyDataSeries SET LastInvID = 5"));
    addInvoice(6, 7202, QDate(2024, 3, 10));
    EXPECT_EQ(row("V_INVOICES", "InvID = 5").value("seriessr").toString(), QStringLiteral("ΠΑΛ"));
    EXPECT_EQ(row("V_INVOICES", "InvID = 6").value("seriessr").toString(), QStringLiteral("ΤΙΠ"));
    EXPECT_EQ(row("V_INVOICES", "InvID = 6").value("lastinvidmydata").toInt(), 5);

    const QVariantMap m = row("V_MTRLS", "MtrlID = 5");
    EXPECT_EQ(m.value("kindtext").toString(), QStringLiteral("Υπηρεσία"));
    EXPECT_EQ(m.value("mtrunitname").toString(), QStringLiteral("ΤΕΜΑΧΙΑ"));
    EXPECT_EQ(m.value("mtrlacnname").toString(), QStringLiteral("Υπηρεσίες"));
    EXPECT_DOUBLE_EQ(m.value("vatp").toDouble(), 24.0);

    db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit) VALUES (1, ?, 7, 0, 12.5)"),
              {QDate(2024, 3, 1)});
    const QVariantMap t = row("V_CUST_TAKINGS", "TakingsNum = 7");
    EXPECT_EQ(t.value("custname").toString(), QStringLiteral("Πελάτης Χονδρικής"));
    EXPECT_EQ(t.value("address").toString(), QStringLiteral("Τσιμισκή 1"));
}

// Runs the view tests once for each engine under test; without it the TEST_P bodies above would
// have no parameters to run with.
QV_INSTANTIATE_ENGINES(SchemaViewsTest);
