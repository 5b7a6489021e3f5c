/*
 * Enters documents as database rows, stages them into the myDATA tables and checks the invoice XML
 * built from them. A document goes from addDocument, addLine and addCharge through stage() to a
 * listing row, and from there through Build or BuildForSend into a request that the test reads
 * back. SetUp lays down the master data that the documents refer to by number, and
 * addGoldenDocuments enters documents 201 to 209, which several tests then alter. Changes to
 * staged rows must come after stage(), which replaces them.
 */
#include "mydata/InvoicesDocBuilder.h"
#include "mydata/MyDataInsert.h"
#include "shell/core/Errors.h"
#include "tests/mydata/StagingFixture.h"
#include "tests/mydata/XmlTestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <optional>
#include <tuple>

using namespace qv;
using namespace qv::mydata;
using test::StagingTest;

namespace {

// Documents entered as the document editor stores them, staged, then built.
class InvoicesDocBuildTest : public StagingTest {
protected:
    void SetUp() override
    {
        StagingTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it has to be tested
        // here before the database is used.
        if (IsSkipped())
            return;
        Database& d = db();
        d.exec(QStringLiteral("UPDATE COMPANY SET AFM = '800123456', ADDRESS = 'Γρ. Λαμπράκη', STREETNUMBER = '150', "
                              "ZIP = '54638', CITY = 'Θεσσαλονίκη'"));
        d.exec(QStringLiteral("UPDATE CUSTOMERS SET VatNum = '094000012', Address = 'Τσιμισκή', StreetNumber = '1', "
                              "Zip = '54624', City = 'Θεσσαλονίκη' WHERE CustID = 1"));
        // Customer 2 has no street number and no branch code; document 209, delivered to the same
        // address, leaves the street number out too.
        d.exec(QStringLiteral("UPDATE CUSTOMERS SET Address = 'Αγίας Σοφίας', Zip = '54622', City = 'Θεσσαλονίκη', "
                              "MyData_branchCode = NULL WHERE CustID = 2"));
        d.exec(QStringLiteral("UPDATE CUSTOMERS SET CountryID = 1005, Address = 'Hauptstraße', StreetNumber = '5', "
                              "Zip = '10115', City = 'Berlin' WHERE CustID = 4"));
        // 5: a Greek customer whose purchases are exempt under article 22, invoiced without VAT.
        d.exec(QStringLiteral(
            "INSERT INTO CUSTOMERS (CustID, CustName, VatNum, Address, StreetNumber, Zip, City, LowVat, PaymentID, "
            "MyData_branchCode, CustAcnID, CountryID, MyData_vatExemptionCategory) VALUES "
            "(5, 'Ιατρείο Παπαδόπουλου', '094000024', 'Εγνατίας', '44', '54630', 'Θεσσαλονίκη', 2, 2001, 0, 1101, 1000, 7)"));
        // The myDATA code 2 comes back as StartBranchCode in addDeliveryNote and as the branch
        // code of series 7201 below. This row also supplies the issuer's street of a delivery
        // note, as MasterDataStreetsAreCutAndMovementStreetsAreNot shows by changing it.
        d.exec(QStringLiteral("INSERT INTO BRANCH (BRANCHID, COMPANY, TITLE, MYDATA_BRANCHCODE, ADDRESS, ZIP, CITY, "
                              "ISWHOUSE, ISACTIVE) VALUES (1, 1, 'Αποθήκη Καλοχωρίου', 2, 'Οδός Αποθήκης', '57009', "
                              "'Καλοχώρι', 1, 1)"));
        // Code 3 comes back as DlvBranchCode. The street differs from the delivery street in
        // addDeliveryNote, so a counterpart address mixed up with the delivery address would show.
        d.exec(QStringLiteral("INSERT INTO CUSTBRANCH (CUSTBRANCHID, CUSTID, CODE, TITLE, MYDATA_BRANCHCODE, ADDRESS, "
                              "STREETNUMBER, ZIP, CITY, CountryID, ISACTIVE) VALUES (1, 1, 'ΛΑΡ', 'Υποκατάστημα Λάρισας', "
                              "3, 'Παπανικολή', '20', '41222', 'Λάρισα', 1000, 1)"));
        // 7: another tax (insurance premiums at 15 %).
        d.exec(QStringLiteral(
            "INSERT INTO EXPENSES (ExpID, ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, ExpVal, ExpCalcMethod, "
            "ExpType, ExpIsActive) VALUES (7, 'Φόρος ασφαλίστρων 15%', 3, 28, 0, 15, 2, 2, 1)"));
        // A payment method that names no myDATA type, and an account category no classification rule knows.
        d.exec(QStringLiteral("INSERT INTO PAYMENT (PaymentID, Name, MyData_paymentMethodType, isAutoPayment) "
                              "VALUES (4000, 'Συμψηφισμός', NULL, 0)"));
        // Item 9 below belongs to this category and is sold by document 304. With no rule to
        // match, its classification category stays empty, and that is what the check has to name.
        d.exec(QStringLiteral("INSERT INTO MTRACNCATEGS (MtrlAcnID, MtrlAcnCode, MtrlAcnName) VALUES (105, '105', 'Λοιπά')"));
        d.exec(QStringLiteral("INSERT INTO MTRLS (MtrlID, MtrlCode, MtrlDesc, Kind, VatCat, Price, MtrunitID, MtrType, "
                              "IsActive, MtrlAcnID, MtrlSpecialType) VALUES "
                              "(9, '000009', 'ΕΙΔΟΣ ΧΩΡΙΣ ΚΑΤΗΓΟΡΙΑ', 1, 3, 10, 1, 0, 1, 105, 0)"));
        // The warehouse series issues from installation 2; invoices and retail
        // receipts that move goods are delivery notes too.
        d.exec(QStringLiteral("UPDATE SERIES SET SrMyData_branchCode = 2 WHERE SeriesID = 7201"));
        d.exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1, MyData_specialInvoiceCategory = 3 WHERE SeriesID = 7203"));
        d.exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1 WHERE SeriesID = 7101"));
    }

    // Adds one connected MARK to a document; calling it again with another MARK adds a second one,
    // as document 201 does.
    void correlate(int invId, qint64 mark)
    {
        db().exec(QStringLiteral("INSERT INTO InvCorrelatedInvoices (InvID, MARK) VALUES (?, ?)"), {invId, mark});
    }

    // Can be called again for a document that was staged before: the unsent staging rows go first,
    // then the VAT exemption is brought up to date, and then the document is inserted from its
    // present rows. The assertion leaves this helper and not the calling test, so after a failure
    // it is listed() that stops the test.
    void stage(int invId)
    {
        DeleteUnsentMyDataDoc(db(), invId);
        SyncInvVatExemption(db(), invId);
        InsertInvToMyData(db(), invId, true);
        ASSERT_GT(headerId(invId), 0) << "document " << invId << " was not staged: "
                                      << prompt->texts().join(QLatin1Char('\n')).toStdString();
    }

    // Reads the listing row from the database at each call, so a change made to the staging header
    // after stage() is seen by the next build.
    TMyDataListingRow listed(int invId)
    {
        const std::optional<TMyDataListingRow> row = ReadMyDataListingRow(db(), invId);
        // An ASSERT macro needs a function that returns void, so a missing header is reported by
        // an exception, which ends the test.
        if (!row)
            throw std::runtime_error("no staging header for document " + std::to_string(invId));
        return *row;
    }

    // A goods-movement document from the warehouse to the customer's branch.
    void addDeliveryNote(int invId, int invNum)
    {
        // Callers may overwrite single fields after this returns, but before staging if the staged
        // rows are to show the change. The dispatch time is stored on 1899-12-30, day zero of OLE
        // dates, so that 08:45 is the part that counts.
        addDocument(invId, 7201, invNum, QDate(2024, 3, 10), 1, 2001);
        set(invId, "MyData_invoiceTypeID", 28);
        set(invId, "TruckNo", QStringLiteral("ΝΑΒ1234"));
        set(invId, "MyData_movePerpose", 1);
        set(invId, "InvDispatchDate", QDate(2024, 3, 11));
        set(invId, "InvDispatchTime", QDateTime(QDate(1899, 12, 30), QTime(8, 45)));
        set(invId, "BRANCHID", 1);
        set(invId, "CUSTBRANCHID", 1);
        set(invId, "StartBranchCode", 2);
        set(invId, "StartAddress", QStringLiteral("Οδός Αποθήκης"));
        set(invId, "StartZip", QStringLiteral("57009"));
        set(invId, "StartCity", QStringLiteral("Καλοχώρι"));
        set(invId, "OutOfStartLoc", 1);
        set(invId, "DlvBranchCode", 3);
        set(invId, "DlvAddress", QStringLiteral("Εργοταξίου"));
        set(invId, "DlvStreetNum", QStringLiteral("7"));
        set(invId, "DlvZip", QStringLiteral("41500"));
        set(invId, "DlvCity", QStringLiteral("Λάρισα"));
        set(invId, "OutOfDlvLoc", 1);
        // Line ids are the document number times 100 plus the line's position, such as 20401 and
        // 20402 for document 204, which keeps them apart between documents. The first line is
        // worth 5 x 10.00 = 50.00 and the second nothing.
        addLine(invId * 100 + 1, invId, 4, 5, 10.00, 50.00, 3);
        addLine(invId * 100 + 2, invId, 3, 2, 0, 0, 2);
    }

    // The documents of the golden files, staged in an order that lets a
    // credit note find the document it credits.
    void addGoldenDocuments()
    {
        // 201, invoice at 24 % and 13 % with line and document discounts, two connected MARKs:
        //   2 x 10.00 less 10 % = 18.00, less the document's 10 % = 16.20, VAT 3.89
        //   3 x 3.35 = 10.05, less 1.01 = 9.04, VAT 1.18; a service 100.00 less 10.00 = 90.00, VAT 21.60
        addDocument(201, 7202, 17, QDate(2024, 3, 10), 1, 2001);
        set(201, "DiscPerc", 10.0);
        // The value passed is after the line's own discount and before the document's: 2 x 10.00 =
        // 20.00, less 10 % gives 18.00. The document's DiscPerc is not yet taken off.
        addLine(20101, 201, 4, 2, 10.00, 18.00, 3, 10.0);
        addLine(20102, 201, 3, 3, 3.35, 10.05, 2);
        addLine(20103, 201, 5, 1, 100.00, 100.00, 3);
        // The larger MARK is entered first, so the order of entry differs from the numeric order.
        correlate(201, 400000000000012LL);
        correlate(201, 400000000000011LL);

        // 202, retail receipt, prices with VAT; the line of no value is kept.
        addDocument(202, 7102, 5, QDate(2024, 3, 10), 3, 1000);
        // The price holds 24 % VAT while the value is net: 12.40 / 1.24 = 10.00.
        addLine(20201, 202, 4, 1, 12.40, 10.00, 3);
        addLine(20202, 202, 3, 2, 0, 0, 2);

        // 203, credit note (5.1) of 201 in the series that imposes category 1_8, with the MARK it credits.
        addDocument(203, 7303, 4, QDate(2024, 3, 10), 1, 2001);
        set(203, "MyData_invoiceTypeID", 13);
        set(203, "InvIDS", 201);
        set(203, "MyData_DHcorrelatedInvoices", QStringLiteral("400000000000201"));
        addLine(20301, 203, 4, 1, 10.00, 10.00, 3);
        // This MARK differs from the one in the header field above, so the credit note carries a
        // credited MARK and a connected MARK from two separate places.
        correlate(203, 400000000000099LL);

        // 204, delivery note (9.3) with a transport charge.
        addDeliveryNote(204, 3);
        set(204, "Expences", 5.0);
        set(204, "ExpVatCat", 3);
        set(204, "ExpDesc", QStringLiteral("Μεταφορικά"));

        // 205, service invoice (2.1) sent again after a transmission failure: a 20 %
        // withholding, a fee of 10.00 + 2.40 VAT, stamp duty 3.60, a deduction of
        // 1.50 and insurance tax of 15.00.
        addDocument(205, 7204, 9, QDate(2024, 3, 10), 1, 2001);
        set(205, "MyData_TransmissionFailure", 2);
        set(205, "MyData_TransFailureDate", QDate(2024, 3, 9));
        addLine(20501, 205, 5, 1, 100.00, 100.00, 3);
        // The amounts rest on the line's 100.00: 20 % withheld is 20.00, 15 % insurance tax is
        // 15.00. What is taken off the payment, the withholding and the deduction, is entered as a
        // negative amount, and what is added to it as a positive one.
        addCharge(1, 205, 1, -20.00, {}, 1);
        addCharge(2, 205, 2, 10.00, 2.40, 4);
        addCharge(3, 205, 4, 3.60, {}, 3);
        addCharge(4, 205, 5, -1.50, {}, 0);
        addCharge(5, 205, 7, 15.00, {}, 2);

        // 206, intra-community sale (1.2) to Germany, exempt under article 28.
        addDocument(206, 7205, 6, QDate(2024, 3, 10), 4, 2001);
        addLine(20601, 206, 1, 4, 25.00, 100.00, 0);

        // 207, invoice without VAT to an exempt customer, with an information-only line.
        addDocument(207, 7202, 18, QDate(2024, 3, 10), 5, 2001);
        set(207, "LowVat", 2);
        addLine(20701, 207, 5, 1, 80.00, 80.00, 3);
        // This must stay the second line: NotVat195FollowsAllEntriesOfItsLine adds a
        // classification row to it by line number 2.
        addLine(20702, 207, 7, 1, 8.00, 8.00, 3);

        // 208, invoice on a delivery-note series with a special category, moved from
        // outside the head office for repair; the zero line of the accommodation-tax
        // item is not written.
        addDocument(208, 7203, 12, QDate(2024, 3, 10), 1, 2001);
        set(208, "InvDispatchDate", QDate(2024, 3, 10));
        set(208, "MyData_movePerpose", 19);
        set(208, "otherMovePurposeTitle", QStringLiteral("Επισκευή"));
        set(208, "StartAddress", QStringLiteral("Πύλη Αξιού"));
        set(208, "StartStreetNum", QStringLiteral("3"));
        set(208, "StartZip", QStringLiteral("54628"));
        set(208, "StartCity", QStringLiteral("Θεσσαλονίκη"));
        set(208, "OutOfStartLoc", 1);
        set(208, "DlvAddress", QStringLiteral("Τσιμισκή"));
        set(208, "DlvStreetNum", QStringLiteral("1"));
        set(208, "DlvZip", QStringLiteral("54624"));
        set(208, "DlvCity", QStringLiteral("Θεσσαλονίκη"));
        set(208, "OutOfDlvLoc", 1);
        addLine(20801, 208, 4, 3, 10.00, 30.00, 3);
        // The line that is dropped stands between two that are kept, so the one after it is tested
        // as well.
        addLine(20802, 208, 8, 1, 0, 0, 0);
        addLine(20803, 208, 3, 2, 5.00, 10.00, 2);

        // 209, retail receipt on a delivery-note series, to the retail customer.
        addDocument(209, 7101, 21, QDate(2024, 3, 10), 2, 1000);
        set(209, "InvDispatchDate", QDate(2024, 3, 10));
        set(209, "MyData_movePerpose", 1);
        set(209, "StartAddress", QStringLiteral("Γρ. Λαμπράκη"));
        set(209, "StartStreetNum", QStringLiteral("150"));
        set(209, "StartZip", QStringLiteral("54638"));
        set(209, "StartCity", QStringLiteral("Θεσσαλονίκη"));
        set(209, "DlvAddress", QStringLiteral("Αγίας Σοφίας"));
        set(209, "DlvZip", QStringLiteral("54622"));
        set(209, "DlvCity", QStringLiteral("Θεσσαλονίκη"));
        // Again a price with VAT beside a net value: 24.80 / 1.24 = 20.00.
        addLine(20901, 209, 4, 1, 24.80, 20.00, 3);

        // The tests alter rows after this loop. A change to a street, a branch or a series still
        // reaches the next build without staging again, while a new line or charge would need
        // stage() once more.
        for (int invId : {201, 202, 203, 204, 205, 206, 207, 208, 209})
            stage(invId);
    }

    // The caller owns the request, and the XML returned is the whole request after this one
    // invoice was built into it.
    QByteArray built(TInvoicesDocBuilder& builder, TXMLDocument& request, int invId)
    {
        TXMLInvoicesDoc root = GetInvoicesDoc(request);
        builder.Build(root, listed(invId));
        return request.xml();
    }
};

// One golden document: the file with the expected XML, the staged document, and the code the
// result must report. The code is made of the series code and the number, so number 17 of series
// 7202 gives ΤΙΠ-17.
struct GoldenCase {
    const char* file; // golden/built/<file>.xml
    int invId;
    const char* invCode;
};

TEST_P(InvoicesDocBuildTest, EachStagedDocumentBuildsItsExpectedInvoice)
{
    addGoldenDocuments();
    const std::vector<GoldenCase> cases = {
        {"several_vat_rates", 201, "ΤΙΠ-17"},
        {"retail_receipt", 202, "ΑΛΠ-5"},
        {"credit_note", 203, "ΠΤΙ-4"},
        {"delivery_note", 204, "ΔΑΠ-3"},
        {"withholding_fees_stamp_other", 205, "ΤΠΥ-9"},
        {"foreign_counterpart", 206, "ΤΔΑΕΕ-6"},
        {"vat_exemption", 207, "ΤΙΠ-18"},
        {"invoice_on_delivery_series", 208, "ΤΔΑ-12"},
        {"retail_on_delivery_series", 209, "ΑΛΔΑ-21"},
    };
    // One builder and one request serve all nine documents, so an invoice or a setting left over
    // from the document before would show up in the next comparison.
    TInvoicesDocBuilder builder(db());
    TXMLDocument request;
    TXMLInvoicesDoc root = GetInvoicesDoc(request);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.file);
        const TInvoiceBuildResult result = builder.BuildForSend(root, listed(c.invId));
        const QByteArray xml = request.xml();
        const QByteArray expected = test::ReadMyDataTestFile(QStringLiteral("golden/built/%1.xml").arg(QLatin1String(c.file)));
        // The difference is empty when the trees agree; otherwise it says where they part, and the
        // formatted XML is printed after it.
        const QString difference = test::CompareXmlTrees(expected, xml);
        EXPECT_TRUE(difference.isEmpty()) << difference.toStdString() << "\n" << FormatXMLData(xml).toStdString();
        // The schema is checked as well as the golden file, so a golden file that was itself
        // invalid could not pass unnoticed.
        const QString refusal = test::ValidateInvoicesDoc(FormatXMLData(xml));
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        EXPECT_EQ(root.count(), 1);
        EXPECT_TRUE(result.canSend()) << result.error().toStdString();
        EXPECT_EQ(result.invCode.toStdString(), c.invCode);
    }
}

// Values the schema refuses are named before anything is posted, in Greek and
// per document; the builder's output is what the check reads.
struct RefusedCase {
    const char* name;
    int invId;
    // Enters the document's rows; it is stored as a function so that nothing is written before the
    // loop reaches the case.
    std::function<void()> enter;
    // The whole expected message, with one line per refused field.
    const char* sentence;
    bool schemaRefuses; // a missing dispatch date passes the schema but not the service
};

// Each case enters a document with one wrong or missing value, stages it and builds it for
// sending. The message must match in full, and the schema's own verdict on the same XML is
// compared with what the case expects.
TEST_P(InvoicesDocBuildTest, ValuesOutsideTheSchemaStopTheDocumentWithAGreekReason)
{
    // These 130 letters alone would fit into 150. The street differs from the branch's own and
    // OutOfStartLoc is 1, so the builder marks it as outside the installation, and the text it
    // adds takes the street over the limit.
    const QString longStreet(130, QChar(u'Ο'));
    const std::vector<RefusedCase> cases = {
        {"a tax type and category 0 from a charge that is no myDATA tax",
         301,
         [this] {
             addDocument(301, 7107, 1, QDate(2024, 3, 10), 1, 1000);
             // The line has no value, so what the document sends comes from the two charges. The
             // first is a proper tax and passes; the second has no myDATA tax type, which is why
             // the message speaks of tax 2, once for the type and once for the category.
             addLine(30101, 301, 8, 3, 0, 0, 0);
             addCharge(1, 301, 6, 4.50, {}, 2);
             addCharge(2, 301, 3, 1.00, {}, 9999);
         },
         "Το πεδίο «Είδος φόρου» (taxType) του φόρου 2 του παραστατικού ΑΕΦΔ 1 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 5).\n"
         "Το πεδίο «Κατηγορία φόρου» (taxCategory) του φόρου 2 του παραστατικού ΑΕΦΔ 1 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 και πάνω).",
         true},
        {"a movement purpose 0 from an empty field",
         302,
         [this] {
             addDeliveryNote(302, 7);
             set(302, "MyData_movePerpose", QVariant());
         },
         "Το πεδίο «Σκοπός διακίνησης» (movePurpose) του παραστατικού ΔΑΠ 7 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 20).",
         true},
        {"a payment type 0 from a payment method without myDATA type",
         303,
         [this] {
             addDocument(303, 7202, 30, QDate(2024, 3, 10), 1, 4000);
             // The line is in order; the fault lies in payment method 4000, whose myDATA type is
             // NULL and is written as 0.
             addLine(30301, 303, 4, 1, 10.00, 10.00, 3);
         },
         "Το πεδίο «Τύπος» (type) της πληρωμής 1 του παραστατικού ΤΙΠ 30 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 8).",
         true},
        {"an empty classification category",
         304,
         [this] {
             addDocument(304, 7202, 31, QDate(2024, 3, 10), 1, 2001);
             // One empty category gives two messages, since the entry is written in the line and
             // summed again in the summary.
             addLine(30401, 304, 9, 1, 10.00, 10.00, 3);
         },
         "Το πεδίο «Κατηγορία χαρακτηρισμού» (classificationCategory) του χαρακτηρισμού 1 της γραμμής 1 "
         "του παραστατικού ΤΙΠ 31 δεν είναι έγκυρο (κενό).\n"
         "Το πεδίο «Κατηγορία χαρακτηρισμού» (classificationCategory) του χαρακτηρισμού 1 της σύνοψης "
         "του παραστατικού ΤΙΠ 31 δεν είναι έγκυρο (κενό).",
         true},
        {"a loading street over 150 characters",
         305,
         [this, longStreet] {
             addDeliveryNote(305, 8);
             set(305, "StartAddress", longStreet);
         },
         "Το πεδίο «Οδός» (street) της διεύθυνσης φόρτωσης του παραστατικού ΔΑΠ 8 υπερβαίνει τους 150 χαρακτήρες.",
         true},
        {"a correlated MARK that is not a number",
         307,
         [this] {
             addDocument(307, 7303, 5, QDate(2024, 3, 10), 1, 2001);
             set(307, "MyData_invoiceTypeID", 13);
             set(307, "MyData_DHcorrelatedInvoices", QStringLiteral("4000-0012"));
             // The MARK with a hyphen is kept as text up to the check, so the message can quote it
             // as it was entered.
             addLine(30701, 307, 4, 1, 10.00, 10.00, 3);
         },
         "Το πεδίο «Συσχετιζόμενο παραστατικό» (correlatedInvoices) του παραστατικού ΠΤΙ 5 δεν είναι έγκυρο "
         "(τιμή «4000-0012»).",
         true},
        {"a delivery note without dispatch date",
         306,
         [this] {
             // addDeliveryNote sets a dispatch date, so it has to be cleared afterwards and before
             // stage() runs.
             addDeliveryNote(306, 9);
             set(306, "InvDispatchDate", QVariant());
         },
         "Λείπει το πεδίο «Ημερομηνία αποστολής» (dispatchDate) του παραστατικού ΔΑΠ 9.",
         false},
    };
    // The builder and the request are shared by all cases, so a message left from one refused
    // document would spoil the comparison of the next.
    TInvoicesDocBuilder builder(db());
    TXMLDocument request;
    TXMLInvoicesDoc root = GetInvoicesDoc(request);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter();
        stage(c.invId);
        const TInvoiceBuildResult result = builder.BuildForSend(root, listed(c.invId));
        EXPECT_FALSE(result.canSend());
        // The sentences above are written with a plain line feed, while the message separates its
        // lines with a carriage return and a line feed.
        EXPECT_EQ(result.error().toStdString(), QString::fromUtf8(c.sentence).replace(u'\n', QStringLiteral("\r\n")).toStdString());
        const QString schema = test::ValidateInvoicesDoc(request.xml());
        // A refused document stays in the request, so the schema can judge the same XML. For the
        // missing dispatch date the schema has no objection, and the builder's own check is what
        // stops the document.
        EXPECT_EQ(!schema.isEmpty(), c.schemaRefuses) << schema.toStdString();
    }
}

// The request holds one invoice at a time, also after a document that failed;
// a credit note of an acquisition title is classified as expenses, and the
// next credit note as income again.
TEST_P(InvoicesDocBuildTest, EachDocumentStartsFromAnEmptyRequest)
{
    addGoldenDocuments();
    // An acquisition title and the credit note that cancels it. Both carry item 6 for 40.00, and
    // 211 points to 210 through InvIDS.
    addDocument(210, 7202, 40, QDate(2024, 3, 10), 1, 2001);
    set(210, "MyData_invoiceTypeID", 12);
    addLine(21001, 210, 6, 1, 40.00, 40.00, 3);
    addDocument(211, 7304, 2, QDate(2024, 3, 10), 1, 2001);
    set(211, "MyData_invoiceTypeID", 13);
    set(211, "InvIDS", 210);
    addLine(21101, 211, 6, 1, 40.00, 40.00, 3);
    // 210 is staged before 211, the same order in which 201 goes before its credit note 203.
    stage(210);
    stage(211);

    TInvoicesDocBuilder builder(db());
    TXMLDocument request;
    TXMLInvoicesDoc root = GetInvoicesDoc(request);

    // The returned invoice is a view into the request, so it is read here, before the next Build
    // replaces it.
    TXMLAadeBookInvoiceType credit = builder.Build(root, listed(211));
    ASSERT_EQ(root.count(), 1);
    EXPECT_EQ(credit.invoiceDetails().item(0).expensesClassification().count(), 1);
    EXPECT_EQ(credit.invoiceDetails().item(0).incomeClassification().count(), 0);
    EXPECT_EQ(credit.invoiceSummary().expensesClassification().count(), 1);

    // A header without document code fails after its invoice was built.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHinvCode = NULL WHERE MyData_DHInvID = 202"));
    // The header is still listed, so the failure comes from Build itself. ADD_FAILURE is reached
    // only when no exception was thrown, and the message is compared so that another error does
    // not pass for this one.
    try {
        builder.Build(root, listed(202));
        ADD_FAILURE() << "a header without code was built";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), TInvoicesDocBuilder::MissingInvCode.toStdString());
    }

    // This build comes after an expense credit note and a failed document. It must hold one
    // invoice, number 4 of document 203, with its line classified as income and no expense entry
    // left behind.
    TXMLAadeBookInvoiceType next = builder.Build(root, listed(203));
    EXPECT_EQ(root.count(), 1);
    EXPECT_EQ(root.item(0).invoiceHeader().aa().toStdString(), "4");
    EXPECT_EQ(next.invoiceDetails().item(0).incomeClassification().count(), 1);
    EXPECT_EQ(next.invoiceDetails().item(0).expensesClassification().count(), 0);
}

// notVAT195 comes after every classification entry of its line, also when the
// information-only category is not the line's last entry.
TEST_P(InvoicesDocBuildTest, NotVat195FollowsAllEntriesOfItsLine)
{
    addGoldenDocuments();
    const int dhid = headerId(207);
    db().exec(QStringLiteral("INSERT INTO MyData_DocClass (MyData_DHID, MyData_DLID, MyData_DCID, MyData_DClineNum, "
                             "MyData_DCclassificationType, MyData_DCclassificationCategory, MyData_DCamount) "
                             "VALUES (?, 2, 9, 2, 1562000, 1005, 0)"),
              {dhid});
    TInvoicesDocBuilder builder(db());
    TXMLDocument request;
    const QByteArray xml = built(builder, request, 207);
    const QString refusal = test::ValidateInvoicesDoc(xml);
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();

    pugi::xml_document tree;
    ASSERT_TRUE(tree.load_buffer(xml.constData(), size_t(xml.size())));
    // Takes the second invoiceDetails, the information-only line. A missing node is an empty
    // handle in pugixml, so the list below would stay empty and the comparison would fail without
    // a crash.
    const pugi::xml_node second =
        tree.document_element().child("invoice").child("invoiceDetails").next_sibling("invoiceDetails");
    std::vector<std::string> names;
    for (pugi::xml_node n = second.first_child(); n; n = n.next_sibling())
        names.emplace_back(n.name());
    // The order of the names is the point here, and the two incomeClassification entries before
    // notVAT195 show that the added row was written too.
    const std::vector<std::string> expected = {"lineNumber", "netValue", "vatCategory", "vatAmount",
                                               "vatExemptionCategory", "incomeClassification", "incomeClassification",
                                               "notVAT195"};
    EXPECT_EQ(names, expected);
}


// Tax rows: a deduction without category is sent as category 1, a row without
// underlying value gives its tax amount instead, and amounts have two decimals.
TEST_P(InvoicesDocBuildTest, TaxRowsFollowTheirRules)
{
    addGoldenDocuments();
    const int dhid = headerId(205);
    // The charges staged for document 205 are removed, so that the rows below are the only taxes
    // in the request.
    db().exec(QStringLiteral("DELETE FROM MyData_DocExpLines WHERE MyData_DHID = ?"), {dhid});
    struct TaxRow {
        int type, category;
        QVariant underlying;
        double tax;
        int writtenCategory;
        const char *writtenUnderlying, *writtenTax;
    };
    // Category 0 becomes 1 for type 5 alone; the last row, of type 1, keeps its 0. In the third
    // row the missing underlying value is filled with the tax, 12.50. A tax of 0.125 lies exactly
    // between two cents and goes up to 0.13.
    const std::vector<TaxRow> rows = {
        {5, 0, 100.0, 1.5, 1, "100.00", "1.50"},
        {5, 2, 100.0, 2.0, 2, "100.00", "2.00"},
        {3, 4, QVariant(), 12.5, 4, "12.50", "12.50"},
        {4, 3, 100.0, 3.0, 3, "100.00", "3.00"},
        {1, 0, 40.0, 0.125, 0, "40.00", "0.13"},
    };
    for (size_t i = 0; i < rows.size(); ++i)
        db().exec(QStringLiteral("INSERT INTO MyData_DocExpLines (MyData_DHID, MyData_DELID, MyData_DELlineNum, "
                                 "MyData_DELExpType, MyData_DELExpCatId, MyData_DELundValue, MyData_DELtaxAmount) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {dhid, int(i) + 1, int(i) + 1, rows[i].type, rows[i].category, rows[i].underlying, rows[i].tax});

    TInvoicesDocBuilder builder(db());
    TXMLDocument request;
    TXMLInvoicesDoc root = GetInvoicesDoc(request);
    const TXMLAadeBookInvoiceType invoice = builder.Build(root, listed(205));
    const TXMLAadeBookInvoiceType_taxesTotals taxes = invoice.taxesTotals();
    // Stops the test when the count is wrong, because the loop below reads the items by position.
    ASSERT_EQ(taxes.count(), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("tax row " + std::to_string(i + 1));
        const TXMLTaxTotalsType t = taxes.item(int(i));
        EXPECT_EQ(t.taxType(), rows[i].type);
        EXPECT_EQ(t.taxCategory(), rows[i].writtenCategory);
        // The value is read as text, since a number would not show whether two decimals were
        // written.
        EXPECT_EQ(t.readText("underlyingValue").toStdString(), rows[i].writtenUnderlying);
        EXPECT_EQ(t.taxAmount().toStdString(), rows[i].writtenTax);
        // The id is the row's number, counted from 1.
        EXPECT_EQ(t.id(), int(i) + 1);
    }
}

// What the listing row says of the series: a 9.3 of a reverse-movement series
// names its purpose only when it is one of 1 to 5, and a 9.3 outside a
// delivery-note series is built as an ordinary document with payment and no
// movement data.
TEST_P(InvoicesDocBuildTest, TheListingRowChoosesVariantAndReverseMovement)
{
    addGoldenDocuments();
    // The first three values are put into the listing row and the last two say which groups of
    // elements the request must then hold.
    struct Case {
        const char* name;
        bool deliveryNoteSeries, reverseSeries;
        std::optional<int> purpose;
        bool reverseWritten, movementWritten;
    };
    const std::vector<Case> cases = {
        {"reverse movement, purpose 3", true, true, 3, true, true},
        {"reverse movement, purpose 6", true, true, 6, false, true},
        {"reverse movement without purpose", true, true, std::nullopt, false, true},
        {"ordinary series of delivery notes", true, false, 3, false, true},
        {"a 9.3 outside a delivery-note series", false, false, std::nullopt, false, false},
    };
    TInvoicesDocBuilder builder(db());
    TXMLDocument request;
    TXMLInvoicesDoc root = GetInvoicesDoc(request);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is changed in memory and the database is left alone, so each case starts again
        // from the same document 204.
        TMyDataListingRow row = listed(204);
        row.isDeliveryNote = c.deliveryNoteSeries;
        row.ReverseDeliveryNote = c.reverseSeries;
        row.ReverseDeliveryNotePurpose = c.purpose;
        const TXMLAadeBookInvoiceType invoice = builder.Build(root, row);
        const TXMLInvoiceHeaderType h = invoice.invoiceHeader();
        EXPECT_EQ(h.has("reverseDeliveryNote"), c.reverseWritten);
        // The flag and the purpose go together: with purpose 6, or with none, a series of reverse
        // movements writes neither of them.
        EXPECT_EQ(h.has("reverseDeliveryNotePurpose"), c.reverseWritten);
        // The purpose is optional and may be read only here; the one case that expects it to be
        // written has the value 3.
        if (c.reverseWritten) {
            EXPECT_EQ(h.reverseDeliveryNotePurpose(), *c.purpose);
        }
        EXPECT_EQ(h.has("dispatchDate"), c.movementWritten);
        EXPECT_EQ(h.has("otherDeliveryNoteHeader"), c.movementWritten);
        // Payment and movement data exclude each other: a delivery note has no payment, and the
        // same document outside such a series has one.
        EXPECT_EQ(invoice.has("paymentMethods"), !c.movementWritten);
        // A delivery note is sent without values. As an ordinary document it totals the line's
        // 50.00 and the transport charge of 5.00, which gives 55.00.
        EXPECT_EQ(invoice.invoiceSummary().totalNetValue(), c.movementWritten ? 0.0 : 55.0);
        const QString refusal = test::ValidateInvoicesDoc(request.xml());
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
}

// Streets of branch and customer-branch rows are cut to 150 characters; the
// loading place is taken whole, so the check names it.
TEST_P(InvoicesDocBuildTest, MasterDataStreetsAreCutAndMovementStreetsAreNot)
{
    addGoldenDocuments();
    // Both streets have 180 letters, 30 over the limit, and use different letters so that an
    // issuer and a counterpart exchanged by mistake would be noticed.
    const QString branchStreet(180, QChar(u'Β'));
    const QString customerStreet(180, QChar(u'Γ'));
    db().exec(QStringLiteral("UPDATE BRANCH SET ADDRESS = ? WHERE BRANCHID = 1"), {branchStreet});
    db().exec(QStringLiteral("UPDATE CUSTBRANCH SET ADDRESS = ? WHERE CUSTBRANCHID = 1"), {customerStreet});
    set(204, "StartAddress", branchStreet);

    TInvoicesDocBuilder builder(db());
    TXMLDocument request;
    TXMLInvoicesDoc root = GetInvoicesDoc(request);
    const TInvoiceBuildResult result = builder.BuildForSend(root, listed(204));
    EXPECT_EQ(result.invoice.issuer().address().street().toStdString(), branchStreet.left(150).toStdString());
    EXPECT_EQ(result.invoice.counterpart().address().street().toStdString(), customerStreet.left(150).toStdString());
    // Equal to the branch's whole street, so not marked as outside the installation.
    EXPECT_EQ(result.invoice.invoiceHeader().otherDeliveryNoteHeader().loadingAddress().street().toStdString(),
              branchStreet.toStdString());
    // The loading street is the only one named: the two that were cut to 150 characters pass the
    // check.
    EXPECT_EQ(result.error().toStdString(),
              "Το πεδίο «Οδός» (street) της διεύθυνσης φόρτωσης του παραστατικού ΔΑΠ 3 υπερβαίνει τους 150 χαρακτήρες.");
}

// A series that imposes its classification category sends, per line, one
// entry per category and type with the summed amount, numbered by category,
// then type; the summary sums per type and category in staging order.
TEST_P(InvoicesDocBuildTest, AnImposedCategorySumsTheEntriesOfALine)
{
    addGoldenDocuments();
    const int dhid = headerId(203);
    for (const auto& [dcid, type, category, amount] :
         std::vector<std::tuple<int, int, int, double>>{{5, 1561001, 1008, 2.5}, {6, 1562000, 1005, 1.0}, {7, 1561001, 1008, 0.755}})
        db().exec(QStringLiteral("INSERT INTO MyData_DocClass (MyData_DHID, MyData_DLID, MyData_DCID, MyData_DClineNum, "
                                 "MyData_DCclassificationType, MyData_DCclassificationCategory, MyData_DCamount) "
                                 "VALUES (?, 1, ?, ?, ?, ?, ?)"),
                  {dhid, dcid, dcid, type, category, amount});

    // Turns each entry into one text of type, category, amount and number, so that order, sums and
    // numbering are compared together.
    auto entriesOf = [](const TXMLIncomeClassificationType_iclsList& list) {
        std::vector<std::string> out;
        for (int k = 0; k < list.count(); ++k) {
            const TXMLIncomeClassificationType_icls e = list.item(k);
            out.push_back(e.classificationType().toStdString() + " " + e.classificationCategory().toStdString() + " "
                          + e.readText("amount").toStdString() + " " + std::to_string(e.id()));
        }
        return out;
    };
    TInvoicesDocBuilder builder(db());
    TXMLDocument request;
    TXMLInvoicesDoc root = GetInvoicesDoc(request);
    const TXMLAadeBookInvoiceType invoice = builder.Build(root, listed(203));
    // 10.00 + 2.50 + 0.755 = 13.255 is rounded once, to 13.26. Category 1_5 comes before 1_8, so
    // the entry of 1.00 gets number 1 although it was staged later.
    EXPECT_EQ(entriesOf(invoice.invoiceDetails().item(0).incomeClassification()),
              (std::vector<std::string>{"E3_562 category1_5 1.00 1", "E3_561_001 category1_8 13.26 2"}));
    // The sums are the same as in the line, but the type staged first comes first here.
    EXPECT_EQ(entriesOf(invoice.invoiceSummary().incomeClassification()),
              (std::vector<std::string>{"E3_561_001 category1_8 13.26 1", "E3_562 category1_5 1.00 2"}));

    // Without the imposed category each staged row is an entry with its own number.
    db().exec(QStringLiteral("UPDATE SERIES SET MyData_CharsCategoryID = NULL WHERE SeriesID = 7303"));
    // The same builder is used again, and the changed series already counts because the listing
    // row and the document are read anew.
    const TXMLAadeBookInvoiceType plain = builder.Build(root, listed(203));
    // Without summing, each amount is rounded by itself, so 0.755 becomes 0.76, and the staged
    // numbers 1, 5, 6 and 7 are kept.
    EXPECT_EQ(entriesOf(plain.invoiceDetails().item(0).incomeClassification()),
              (std::vector<std::string>{"E3_561_001 category1_8 10.00 1", "E3_561_001 category1_8 2.50 5",
                                        "E3_562 category1_5 1.00 6", "E3_561_001 category1_8 0.76 7"}));
}

// Tests written with TEST_P run for the parameters given here. The line stands inside the unnamed
// namespace because the fixture is declared there.
QV_INSTANTIATE_ENGINES(InvoicesDocBuildTest);

} // namespace
