/*
 * Checks the reports of items per customer and of customers per item, each in its two modes: false
 * lists the document lines, true adds them up. A test selects one customer or one material for
 * May, runs the report and compares the rows as joined text. The tests also cover the refusal when
 * that choice is missing, the message when nothing is found, and the lookup of a material by a
 * typed code.
 */
#include "reports/PartyAnalysisReports.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ErrorOf.h"

namespace qv::test {

namespace {

using reports::ReportSelection;
using reports::TReport;

class PartyAnalysisReportsDbTest : public ReportDbTest {
protected:
    // Sets only the customer, as Material sets only the material; May() by itself has neither, and
    // both reports refuse it.
    static ReportSelection Customer(int custId)
    {
        ReportSelection s = May();
        s.custId = custId;
        return s;
    }
    static ReportSelection Material(int mtrlId)
    {
        ReportSelection s = May();
        s.mtrlId = mtrlId;
        return s;
    }
};

const QStringList PerCustomerLines = {QStringLiteral("InvCode"), QStringLiteral("MtrlCode"), QStringLiteral("MtrlDesc"),
                                      QStringLiteral("Qty"), QStringLiteral("LnAmount")};
const QStringList PerItemLines = {QStringLiteral("InvCode"), QStringLiteral("CustName"), QStringLiteral("Qty"),
                                  QStringLiteral("LnAmount")};
// The grouped rows have no document code, since one row may add up several documents.
const QStringList Grouped = {QStringLiteral("MtrlCode"), QStringLiteral("MtrlDesc"), QStringLiteral("Qty"),
                             QStringLiteral("LnAmount")};
const QStringList GroupedCustomers = {QStringLiteral("CustName"), QStringLiteral("Qty"), QStringLiteral("LnAmount")};

} // namespace

TEST_P(PartyAnalysisReportsDbTest, ItemsPerCustomerInBothModes)
{
    EXPECT_EQ(run(reports::ItemsPerCustomer(false), Customer(kWholesaleCustomer), PerCustomerLines),
              (QStringList{"ΤΙΠ-2|000004|ΕΜΠΟΡΕΥΜΑ 24%|0.00|100.00", "ΠΤΔΑ-1|000004|ΕΜΠΟΡΕΥΜΑ 24%|-2.00|-20.00"}));
    // The two lines above added up: 100.00 - 20.00 = 80.00, and 0 - 2 for the quantity.
    EXPECT_EQ(run(reports::ItemsPerCustomer(true), Customer(kWholesaleCustomer), Grouped),
              QStringList{"000004|ΕΜΠΟΡΕΥΜΑ 24%|-2.00|80.00"});
    // Only issued documents: the retail customer's unissued invoice stays out.
    EXPECT_EQ(run(reports::ItemsPerCustomer(true), Customer(kRetailCustomer), Grouped),
              (QStringList{"000003|ΕΜΠΟΡΕΥΜΑ 13%|0.00|30.00", "000005|ΥΠΗΡΕΣΙΑ 24%|1.00|100.00"}));
    ReportSelection series = Customer(kWholesaleCustomer);
    // With the credit note series alone, the invoice's 100.00 drops out and -20.00 remains.
    series.seriesIds = {kCreditNote};
    EXPECT_EQ(run(reports::ItemsPerCustomer(true), series, Grouped), QStringList{"000004|ΕΜΠΟΡΕΥΜΑ 24%|-2.00|-20.00"});
}

TEST_P(PartyAnalysisReportsDbTest, CustomersPerItemInBothModes)
{
    // The retail customer's unissued invoice also has this material but is not listed here,
    // although the item movements report does show it.
    EXPECT_EQ(run(reports::CustomersPerItem(false), Material(4), PerItemLines),
              (QStringList{"ΤΙΠ-2|Πελάτης Χονδρικής|0.00|100.00", "ΠΤΔΑ-1|Πελάτης Χονδρικής|-2.00|-20.00"}));
    EXPECT_EQ(run(reports::CustomersPerItem(true), Material(4), GroupedCustomers), QStringList{"Πελάτης Χονδρικής|-2.00|80.00"});
    EXPECT_EQ(run(reports::CustomersPerItem(true), Material(3), GroupedCustomers), QStringList{"Πελάτης Λιανικής|0.00|30.00"});
}

TEST_P(PartyAnalysisReportsDbTest, ALineDiscountIsTakenOffOnce)
{
    // 10 × 10.00 less 10 %: the stored amount 90.00 is already net of the discount.
    db().exec(QStringLiteral("UPDATE INVLINES SET LnDiscAmount = 10, Amount = 90 WHERE InvID = ?"), {docA});
    // Taking the discount off the stored amount again would give 80.00.
    EXPECT_EQ(run(reports::ItemsPerCustomer(false), Customer(kWholesaleCustomer), PerCustomerLines).first(),
              QStringLiteral("ΤΙΠ-2|000004|ΕΜΠΟΡΕΥΜΑ 24%|0.00|90.00"));
}

TEST_P(PartyAnalysisReportsDbTest, MissingPartyIsRefusedAndNothingFoundIsTold)
{
    TReport perCustomer(db(), reports::ItemsPerCustomer(false));
    EXPECT_EQ(errorOf([&] { perCustomer.run(May()); }),
              QStringLiteral("Πρέπει να επιλέξετε πελάτη για να\r\n\r\nπροχωρήσετε με την εκτύπωση!"));
    TReport perItem(db(), reports::CustomersPerItem(true));
    EXPECT_EQ(errorOf([&] { perItem.run(May()); }),
              QStringLiteral("Πρέπει να επιλέξετε είδος για να\r\n\r\nπροχωρήσετε με τον υπολογισμό!"));
    // The report refused above is used again, this time with a material that has no sales. That is
    // not an error: the run ends without rows and tells the user.
    perItem.run(Material(1));
    EXPECT_FALSE(perItem.hasRows());
    // Exactly one text, so the two refusals before it did not go through the prompt.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Δεν βρέθηκαν εγγραφές!")});
}

TEST_P(PartyAnalysisReportsDbTest, AMaterialIsFoundByCodeOrBarcode)
{
    // Gives material 3 a barcode, so that both typed texts must lead to the same material.
    db().exec(QStringLiteral("UPDATE MTRLS SET Barcode = '5201234567890' WHERE MtrlID = 3"));
    for (const QString& typed : {QStringLiteral("000003"), QStringLiteral("5201234567890")}) {
        const std::optional<reports::ReportMaterial> m = reports::MaterialByCode(db(), typed);
        // An ASSERT, because m is dereferenced right below.
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->mtrlId, 3);
        EXPECT_EQ(m->text, QStringLiteral("ΕΜΠΟΡΕΥΜΑ 13% (000003)"));
    }
    // The typed text has to be compared as a plain value, quotes included, and so matches no code
    // or barcode. As part of the SQL itself, its OR would hold for every material.
    EXPECT_FALSE(reports::MaterialByCode(db(), QStringLiteral("x' OR '1'='1")).has_value());
}

QV_INSTANTIATE_ENGINES(PartyAnalysisReportsDbTest);

} // namespace qv::test
