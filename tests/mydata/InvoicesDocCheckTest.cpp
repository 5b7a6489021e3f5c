/*
 * Tests the check that runs on an invoice before it is sent: which values it refuses, the exact
 * Greek sentence it gives for each, and which documents it lets through. Most tests build a
 * known-good sample invoice into an XML document, damage it through the typed wrappers or straight
 * on the pugixml nodes, and compare the whole list of sentences with the expected one. The
 * table-driven cases also run the damaged document through the XSD, so each case records whether
 * the schema refuses it too. A separate group varies invoice type, country and VAT number of the
 * counterpart and compares the answers with a check digit computed here. The last test covers the
 * code lists, asked once with a QString and once with UTF-8 text.
 */
#include "mydata/InvoicesDocCheck.h"
#include "mydata/SchemaCodes.h"
#include "shell/core/Errors.h"
#include "tests/mydata/XmlTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace qv;
using namespace qv::mydata;
using namespace qv::test;

namespace {

// One row of the table: a sample to build, one way to damage it, and the single sentence the check
// must then give. The damage may cause no second complaint, because the test compares the complete
// list.
struct BadValue {
    const char* name;
    const char* sample;
    // Runs after the sample is built and changes that invoice in place, so it may rely on the
    // elements the sample contains.
    std::function<void(TXMLAadeBookInvoiceType&)> spoil;
    // The full sentence, compared character for character after conversion from UTF-8. It quotes
    // the value as written in the tree, so a net value set as -5 is expected as «-5.00».
    const char* message;
    // Kept last and defaulted so that the rows the schema also refuses can leave it out of their
    // initializer.
    bool schemaRefuses = true; // false: refused by the check beyond the schema
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadValue. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadValue& c, std::ostream* os) { *os << c.name; }

// Returns a wrapper by value, yet changes made through it reach the invoice's own tree. The index
// counts from 0 while the sentences count from 1: row(inv, 2) is the line reported as «γραμμής 3».
TXMLInvoiceRowType row(TXMLAadeBookInvoiceType& inv, int index) { return inv.invoiceDetails().item(index); }

// The table sits in a function-local static, so it is built on first use and does not depend on
// the order in which globals are initialized.
const std::vector<BadValue>& badValues()
{
    // Positions in the edits start at 0 and in the messages at 1: taxesTotals().item(2) is «φόρου
    // 3». In the case with the gross value, 1464 is 1064 + 2 × 200, which is what results when the
    // withheld 200.00 is added instead of subtracted. In the case with the VAT total, the line
    // gives 239.99 against 240.00, so a difference of one cent must already be refused. Tax
    // category 5 lies within the 1 to 22 of the schema but outside the 1 to 4 of that tax's own
    // type.
    static const std::vector<BadValue> cases = {
        {"TaxTypeZero", "withholding_fees_stamp_other",
         [](auto& inv) { inv.taxesTotals().item(0).setTaxType(0); },
         "Το πεδίο «Είδος φόρου» (taxType) του φόρου 1 του παραστατικού ΤΠΥ 7 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 5)."},
        {"TaxCategoryZero", "withholding_fees_stamp_other",
         [](auto& inv) { inv.taxesTotals().item(1).setTaxCategory(0); },
         "Το πεδίο «Κατηγορία φόρου» (taxCategory) του φόρου 2 του παραστατικού ΤΠΥ 7 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 22)."},
        {"TaxAmountWithComma", "withholding_fees_stamp_other",
         [](auto& inv) { inv.taxesTotals().item(2).setTaxAmount(QStringLiteral("12,00")); },
         "Το πεδίο «Ποσό φόρου» (taxAmount) του φόρου 3 του παραστατικού ΤΠΥ 7 δεν είναι έγκυρο (τιμή «12,00»)."},
        {"MovePurposeZero", "delivery_note", [](auto& inv) { inv.invoiceHeader().setMovePurpose(0); },
         "Το πεδίο «Σκοπός διακίνησης» (movePurpose) του παραστατικού ΔΑ 33 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 20)."},
        {"PaymentTypeZero", "retail_receipt", [](auto& inv) { inv.paymentMethods().item(0).setType(0); },
         "Το πεδίο «Τύπος» (type) της πληρωμής 1 του παραστατικού ΑΛΠ 2051 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 8)."},
        {"EmptyClassificationCategory", "several_vat_rates",
         [](auto& inv) { row(inv, 2).incomeClassification().item(1).setClassificationCategory(QString()); },
         "Το πεδίο «Κατηγορία χαρακτηρισμού» (classificationCategory) του χαρακτηρισμού 2 της γραμμής 3 "
         "του παραστατικού ΤΠ 101 δεν είναι έγκυρο (κενό)."},
        {"StreetTooLong", "delivery_note",
         [](auto& inv) { inv.counterpart().address().setStreet(QString(151, QChar(u'Ο'))); },
         "Το πεδίο «Οδός» (street) της διεύθυνσης του λήπτη του παραστατικού ΔΑ 33 υπερβαίνει τους 150 "
         "χαρακτήρες."},
        {"DispatchDateEmpty", "delivery_note", [](auto& inv) { inv.invoiceHeader().setDispatchDate(QDate()); },
         "Το πεδίο «Ημερομηνία αποστολής» (dispatchDate) του παραστατικού ΔΑ 33 δεν είναι έγκυρο "
         "(κενό· αναμένεται ημερομηνία εεεε-ΜΜ-ηη)."},
        {"DispatchDateMissing", "delivery_note",
         [](auto& inv) {
             // Removing the element differs from emptying it as the case before does: an empty
             // date breaks the schema, while an absent one passes it and is refused by the check
             // alone.
             auto h = inv.invoiceHeader();
             h.resolve().remove_child(h.child("dispatchDate"));
         },
         "Λείπει το πεδίο «Ημερομηνία αποστολής» (dispatchDate) του παραστατικού ΔΑ 33.", false},
        {"VatCategoryZero", "several_vat_rates", [](auto& inv) { row(inv, 1).setVatCategory(0); },
         "Το πεδίο «Κατηγορία ΦΠΑ» (vatCategory) της γραμμής 2 του παραστατικού ΤΠ 101 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 10)."},
        {"VatExemptionZero", "foreign_counterpart", [](auto& inv) { row(inv, 0).setVatExemptionCategory(0); },
         "Το πεδίο «Κατηγορία εξαίρεσης ΦΠΑ» (vatExemptionCategory) της γραμμής 1 του παραστατικού ΤΠ 102 "
         "δεν είναι έγκυρο (τιμή «0»· επιτρέπεται από 1 έως 31)."},
        {"NegativeNetValue", "retail_receipt", [](auto& inv) { row(inv, 0).setNetValue(-5); },
         "Το πεδίο «Καθαρή αξία» (netValue) της γραμμής 1 του παραστατικού ΑΛΠ 2051 δεν είναι έγκυρο "
         "(τιμή «-5.00»· το ποσό δεν μπορεί να είναι αρνητικό)."},
        {"NetValueNotANumber", "retail_receipt", [](auto& inv) { row(inv, 0).setNetValue(std::nan("")); },
         "Το πεδίο «Καθαρή αξία» (netValue) της γραμμής 1 του παραστατικού ΑΛΠ 2051 δεν είναι έγκυρο "
         "(τιμή «NaN»)."},
        {"InvoiceTypeOutsideTheSchema", "delivery_note",
         [](auto& inv) { inv.invoiceHeader().setInvoiceType(QStringLiteral("9.1")); },
         "Το πεδίο «Είδος παραστατικού» (invoiceType) του παραστατικού ΔΑ 33 δεν είναι έγκυρο (τιμή «9.1»)."},
        {"CountryNotACode", "several_vat_rates", [](auto& inv) { inv.issuer().setCountry(QStringLiteral("EL")); },
         "Το πεδίο «Χώρα» (country) του εκδότη του παραστατικού ΤΠ 101 δεν είναι έγκυρο (τιμή «EL»)."},
        {"ClassificationIdBeyondAByte", "several_vat_rates",
         [](auto& inv) { row(inv, 0).incomeClassification().item(0).setId(150); },
         "Το πεδίο «Α/α» (id) του χαρακτηρισμού 1 της γραμμής 1 του παραστατικού ΤΠ 101 δεν είναι έγκυρο "
         "(τιμή «150»· επιτρέπεται από -128 έως 127)."},
        {"QuantityZero", "delivery_note", [](auto& inv) { row(inv, 1).setQuantity(0); },
         "Το πεδίο «Ποσότητα» (quantity) της γραμμής 2 του παραστατικού ΔΑ 33 δεν είναι έγκυρο "
         "(τιμή «0»· πρέπει να είναι μεγαλύτερο από 0)."},
        {"MeasurementUnitZero", "delivery_note", [](auto& inv) { row(inv, 0).setMeasurementUnit(0); },
         "Το πεδίο «Μονάδα μέτρησης» (measurementUnit) της γραμμής 1 του παραστατικού ΔΑ 33 δεν είναι έγκυρο "
         "(τιμή «0»· επιτρέπεται από 1 έως 7)."},
        {"ItemDescriptionTooLong", "delivery_note",
         [](auto& inv) { row(inv, 0).setItemDescr(QString(301, QChar(u'Χ'))); },
         "Το πεδίο «Περιγραφή είδους» (itemDescr) της γραμμής 1 του παραστατικού ΔΑ 33 υπερβαίνει τους 300 "
         "χαρακτήρες."},
        {"IssueDateInvalid", "several_vat_rates", [](auto& inv) { inv.invoiceHeader().setIssueDate(QDate()); },
         "Το πεδίο «Ημερομηνία έκδοσης» (issueDate) του παραστατικού ΤΠ 101 δεν είναι έγκυρο "
         "(κενό· αναμένεται ημερομηνία εεεε-ΜΜ-ηη)."},
        // Beyond the schema: a line at 0 % without its exemption, in the builder's form and in another the
        // schema reads as 7 (a line of category 8 without one, as the sample's second, passes),
        {"ZeroVatWithoutExemption", "vat_exemption",
         [](auto& inv) {
             // One wrapper serves both calls, because pugixml removes a child only from the node
             // that is its parent.
             auto line = row(inv, 0);
             line.resolve().remove_child(line.child("vatExemptionCategory"));
         },
         "Λείπει το πεδίο «Κατηγορία εξαίρεσης ΦΠΑ» (vatExemptionCategory) της γραμμής 1 του παραστατικού ΤΠ 103: "
         "γραμμή με ΦΠΑ 0 % (κατηγορία ΦΠΑ 7) χρειάζεται κατηγορία εξαίρεσης από το ΦΠΑ, στο παραστατικό, στον "
         "πελάτη ή στη σειρά.",
         false},
        {"ZeroVatWrittenOtherwiseWithoutExemption", "vat_exemption",
         [](auto& inv) {
             auto line = row(inv, 0);
             line.resolve().remove_child(line.child("vatExemptionCategory"));
             // Set as text on the node because the leading zero would be lost in a number. A check
             // that compared the text with "7" would miss this line; the sentence must still speak
             // of category 7.
             line.child("vatCategory").text().set("07");
         },
         "Λείπει το πεδίο «Κατηγορία εξαίρεσης ΦΠΑ» (vatExemptionCategory) της γραμμής 1 του παραστατικού ΤΠ 103: "
         "γραμμή με ΦΠΑ 0 % (κατηγορία ΦΠΑ 7) χρειάζεται κατηγορία εξαίρεσης από το ΦΠΑ, στο παραστατικό, στον "
         "πελάτη ή στη σειρά.",
         false},
        // a tax category of another tax type, and sums that do not add up.
        {"TaxCategoryOfAnotherType", "withholding_fees_stamp_other",
         [](auto& inv) { inv.taxesTotals().item(2).setTaxCategory(5); },
         "Το πεδίο «Κατηγορία φόρου» (taxCategory) του φόρου 3 του παραστατικού ΤΠΥ 7 δεν είναι έγκυρο "
         "(τιμή «5»· επιτρέπεται από 1 έως 4).",
         false},
        {"VatNotTheSumOfTheLines", "withholding_fees_stamp_other", [](auto& inv) { row(inv, 0).setVatAmount(239.99); },
         "Το πεδίο «Σύνολο ΦΠΑ» (totalVatAmount) της σύνοψης του παραστατικού ΤΠΥ 7 είναι 240.00 ενώ οι γραμμές "
         "του δίνουν 239.99.",
         false},
        {"WithheldNotTheSumOfItsTaxes", "withholding_fees_stamp_other",
         [](auto& inv) { inv.taxesTotals().item(0).setTaxAmount(QStringLiteral("150.00")); },
         "Το πεδίο «Σύνολο παρακρατήσεων» (totalWithheldAmount) της σύνοψης του παραστατικού ΤΠΥ 7 είναι 200.00 "
         "ενώ οι φόροι του δίνουν 150.00.",
         false},
        // The withholding added to the gross value instead of taken from it.
        {"GrossWithTheWithholdingAdded", "withholding_fees_stamp_other",
         [](auto& inv) { inv.invoiceSummary().setTotalGrossValue(1464); },
         "Το πεδίο «Συνολική αξία» (totalGrossValue) της σύνοψης του παραστατικού ΤΠΥ 7 είναι 1464.00 ενώ τα "
         "επιμέρους σύνολά της δίνουν 1064.00.",
         false},
        {"SpecialCategoryBeyondTheList", "invoice_on_delivery_series",
         [](auto& inv) { inv.invoiceHeader().setSpecialInvoiceCategory(14); },
         "Το πεδίο «Ειδική κατηγορία παραστατικού» (specialInvoiceCategory) του παραστατικού ΤΔ 7 δεν είναι "
         "έγκυρο (τιμή «14»· επιτρέπεται από 1 έως 13)."},
    };
    return cases;
}

class PreSendCheck : public ::testing::TestWithParam<BadValue> {};

// Each row is tried three ways on the same damaged tree: the function that returns the sentences,
// the one that throws, and the schema.
TEST_P(PreSendCheck, RefusesTheDocumentNamingTheField)
{
    const BadValue& c = GetParam();
    // Declared before the wrappers and kept to the end of the test, since they work on the tree it
    // owns.
    TXMLDocument document;
    TXMLInvoicesDoc root = GetInvoicesDoc(document);
    TXMLAadeBookInvoiceType invoice = root.add();
    SampleInvoiceNamed(c.sample).build(invoice);
    // Must follow build: many of the edits address or remove elements that exist only once the
    // sample is written.
    c.spoil(invoice);

    // Equality with a one-element list also proves that the sample has no other problem and that
    // the damage is reported once.
    EXPECT_EQ(CheckInvoiceBeforeSend(invoice), QStringList{QString::fromUtf8(c.message)});
    try {
        EnsureInvoiceCanBeSent(invoice);
        // Reached only if nothing was thrown. The failure is not fatal, so the schema is still
        // consulted below.
        ADD_FAILURE() << "no refusal";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
    // Each refusal stands for a value that the tax authority would refuse.
    const QString lint = ValidateAgainstSchema(root.xml(), MyDataSchemaPath(QStringLiteral("InvoicesDoc-v1.0.12.xsd")));
    // Compared in both directions: a row marked false must pass the schema, which proves that its
    // refusal comes from the check's additional rules. An empty lint means the document is valid,
    // and a non-empty one is printed on failure.
    EXPECT_EQ(!lint.isEmpty(), c.schemaRefuses) << lint.toStdString();
}

// The names in the table become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PreSendCheck, ::testing::ValuesIn(badValues()),
                         [](const auto& info) { return std::string(info.param.name); });

// Two invoices from the same sample go into one request, and only the second is damaged, so any
// sentence in the first list would mean that problems leak between documents.
TEST(PreSendCheckOfARequest, ReportsEveryProblemOfEachDocumentApart)
{
    TXMLDocument document;
    TXMLInvoicesDoc root = GetInvoicesDoc(document);
    TXMLAadeBookInvoiceType good = root.add();
    SampleInvoiceNamed("retail_receipt").build(good);
    TXMLAadeBookInvoiceType bad = root.add();
    SampleInvoiceNamed("retail_receipt").build(bad);
    // With series and number both empty the sentences cannot name the document by them and fall
    // back on its position, here «α/α 2 της αποστολής». The expected list holds no sentence about
    // the two empty fields themselves.
    bad.invoiceHeader().setSeries(QString());
    bad.invoiceHeader().setAa(QString());
    // One above the upper limit of 8, whereas the table tries the value below the lower limit.
    bad.paymentMethods().item(0).setType(9);
    bad.invoiceDetails().item(0).setVatCategory(0);

    const QList<QStringList> problems = CheckInvoicesDocBeforeSend(root);
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(problems.size(), 2);
    // A document without problems keeps an empty list in its place, so indexes in the result match
    // the positions in the request.
    EXPECT_TRUE(problems[0].isEmpty());
    EXPECT_EQ(problems[1],
              (QStringList{"Το πεδίο «Τύπος» (type) της πληρωμής 1 του παραστατικού α/α 2 της αποστολής δεν είναι "
                           "έγκυρο (τιμή «9»· επιτρέπεται από 1 έως 8).",
                           "Το πεδίο «Κατηγορία ΦΠΑ» (vatCategory) της γραμμής 1 του παραστατικού α/α 2 της "
                           "αποστολής δεν είναι έγκυρο (τιμή «0»· επιτρέπεται από 1 έως 10)."}));
}

TEST(PreSendCheckOfARequest, RequiredPartsMissing)
{
    TXMLDocument document;
    TXMLAadeBookInvoiceType invoice = GetInvoicesDoc(document).add();
    // Setting this one field creates the issuer, so the check goes inside it and lists the absent
    // country and branch. The header, lines and summary do not exist at all and are reported once
    // each as a whole, not field by field. Having no header, the document is again named by its
    // position.
    invoice.issuer().setVatNumber(QStringLiteral("800123456"));
    EXPECT_EQ(CheckInvoiceBeforeSend(invoice),
              (QStringList{"Λείπει το πεδίο «Χώρα» (country) του εκδότη του παραστατικού α/α 1 της αποστολής.",
                           "Λείπει το πεδίο «Αρ. εγκατάστασης» (branch) του εκδότη του παραστατικού α/α 1 της "
                           "αποστολής.",
                           "Λείπει το πεδίο «Γενικά στοιχεία» (invoiceHeader) του παραστατικού α/α 1 της αποστολής.",
                           "Λείπει το πεδίο «Γραμμές παραστατικού» (invoiceDetails) του παραστατικού α/α 1 της "
                           "αποστολής.",
                           "Λείπει το πεδίο «Σύνοψη» (invoiceSummary) του παραστατικού α/α 1 της αποστολής."}));
}

// The check reads a tree as it stands, not only in the order the builder
// writes it: children out of schema order are found, elements the schema
// does not know are passed over, and the entries of a list standing apart
// are numbered in document order.
TEST(PreSendCheckOfARequest, ReadsChildrenWhereverTheyStand)
{
    TXMLDocument document;
    TXMLInvoicesDoc root = GetInvoicesDoc(document);
    TXMLAadeBookInvoiceType invoice = root.add();
    SampleInvoiceNamed("several_vat_rates").build(invoice);
    // Counted before the move. The first entry becomes the last, so its number in the expected
    // sentence equals this count.
    const int entries = row(invoice, 2).incomeClassification().count();
    // With a single entry the moved one would be number 1 before and after, and the test would
    // prove nothing about numbering.
    ASSERT_GE(entries, 2);
    pugi::xml_node line = row(invoice, 2).resolve();
    // No sentence is expected for this element, and it must not disturb the reading of the
    // children after it.
    line.prepend_child("unknownElement").text().set("1");
    // append_move relinks the same node under the line and returns it, so the entry edited next is
    // the one that was first.
    pugi::xml_node moved = line.append_move(line.child("incomeClassification")); // now the last entry
    // pugixml does not interpret namespaces: the prefix is part of the name to look up, though the
    // sentence gives the field without it.
    moved.child("icls:classificationCategory").text().set("category_none");
    pugi::xml_node vat = line.append_move(line.child("vatCategory")); // after every other child
    vat.text().set("0");

    // The VAT category comes first in the result although its element now stands last, so the
    // order of the sentences does not follow the order of the children in the tree.
    EXPECT_EQ(CheckInvoiceBeforeSend(invoice),
              (QStringList{"Το πεδίο «Κατηγορία ΦΠΑ» (vatCategory) της γραμμής 3 του παραστατικού ΤΠ 101 δεν είναι "
                           "έγκυρο (τιμή «0»· επιτρέπεται από 1 έως 10).",
                           QStringLiteral("Το πεδίο «Κατηγορία χαρακτηρισμού» (classificationCategory) του "
                                          "χαρακτηρισμού %1 της γραμμής 3 του παραστατικού ΤΠ 101 δεν είναι έγκυρο "
                                          "(τιμή «category_none»).")
                               .arg(entries)}));
}

// The counterpart's VAT number a document needs, checked on an invoice of
// the sample (a Greek counterpart without its name) made of every type the
// schema knows: the types that name the counterpart by VAT number (1.x, 2.x,
// 3.x, 5.x, 7.1, 8.1) refuse an empty one, 000000000 and one whose check
// digit fails, naming the customer; the other types, a valid number, one
// holding a letter (a foreign prefix) and a foreign counterpart pass. Over
// random nine-digit numbers the rule agrees with the check digit worked out
// here.
class PreSendCheckOfTheCounterpart : public ::testing::Test {
protected:
    // Passed to the check as the customer's name and also put into the expected reason, so both
    // sides use the same text.
    static inline const QString Name = QStringLiteral("Πελάτης Λιανικής");

    // The sentence about the counterpart's VAT number, or empty.
    static QString vatSentence(const QString& type, const QString& vatNumber, const QString& country,
                               const QString& name = Name)
    {
        TXMLDocument document;
        TXMLAadeBookInvoiceType invoice = GetInvoicesDoc(document).add();
        SampleInvoiceNamed("several_vat_rates").build(invoice);
        // Changing the type of a finished sample can break other rules that depend on it, which is
        // why the result is filtered below.
        invoice.invoiceHeader().setInvoiceType(type);
        invoice.counterpart().setVatNumber(vatNumber);
        invoice.counterpart().setCountry(country);
        // Keeps just the sentences on the receiver's VAT number, so complaints about other fields
        // cannot upset the comparison across all the types.
        const QStringList about =
            CheckInvoiceBeforeSend(invoice, TCheckedNumber::AsBuilt, name).filter(QStringLiteral("(vatNumber) του λήπτη"));
        // value(0) gives an empty string when the filter leaves nothing, where indexing an empty
        // list would be invalid.
        return about.value(0);
    }
    // Builds the expected refusal, with «κενό» for an empty number and the quoted value otherwise.
    // The reason is taken from CheckReasons, so these tests follow a change in its wording. The
    // two-argument form of arg fills both places in one pass, so a percent sign in an inserted
    // text is not taken for a placeholder.
    static QString refusal(const QString& type, const QString& vatNumber)
    {
        return QStringLiteral("Το πεδίο «ΑΦΜ» (vatNumber) του λήπτη του παραστατικού ΤΠ 101 δεν είναι έγκυρο (%1· %2).")
            .arg(vatNumber.isEmpty() ? QStringLiteral("κενό") : QStringLiteral("τιμή «%1»").arg(vatNumber),
                 CheckReasons::CounterpartWithoutVatNumber.arg(type, Name));
    }
    // The Greek check digit, worked out apart from the program's.
    static bool validGreekNumber(const std::string& digits)
    {
        // Nine zeros need their own test: their sum is 0 and their last digit is 0, so they would
        // satisfy the check digit.
        if (digits.size() != 9 || digits == "000000000")
            return false;
        // The first eight digits are weighted 256, 128, down to 2. For 094019245 that is 9·128 +
        // 4·64 + 1·16 + 9·8 + 2·4 + 4·2 = 1512, and 1512 mod 11 is 5, the last digit.
        long sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += long(digits[size_t(i)] - '0') * (1L << (8 - i));
        // A remainder of 10 has no single digit and counts as 0, hence the second modulo.
        return (sum % 11) % 10 == digits[8] - '0';
    }
};

TEST_F(PreSendCheckOfTheCounterpart, EveryTypeThatNamesItByVatNumberNeedsAValidGreekOne)
{
    // The split between this list and the next is the rule under test: a type moved from one to
    // the other flips the expected answer for each bad number below.
    const QStringList byVatNumber = {"1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "2.1", "2.2",
                                     "2.3", "2.4", "3.1", "3.2", "5.1", "5.2", "7.1", "8.1"};
    const QStringList others = {"4",    "6.1",  "6.2",  "8.2",  "8.4",  "8.5",  "8.6",  "9.3",  "11.1", "11.2",
                                "11.3", "11.4", "11.5", "12",   "13.1", "13.2", "13.3", "13.4", "13.30", "13.31",
                                "14.1", "14.2", "14.3", "14.4", "14.5", "14.30", "14.31", "15.1", "16.1", "17.1",
                                "17.2", "17.3", "17.4", "17.5", "17.6"};
    for (const QString& type : byVatNumber + others) {
        // Adds the type to any failure message inside the loop, since the expectations below do
        // not print it themselves.
        SCOPED_TRACE(type.toStdString());
        // An empty country is held to the same rule as GR. Of the three numbers, 094019246 has the
        // right length but ends in 6 where the check digit is 5.
        for (const QString& country : {QStringLiteral("GR"), QString()})
            for (const QString& vat : {QString(), QStringLiteral("000000000"), QStringLiteral("094019246")})
                EXPECT_EQ(vatSentence(type, vat, country), byVatNumber.contains(type) ? refusal(type, vat) : QString())
                    << "«" << vat.toStdString() << "» of «" << country.toStdString() << "»";
        EXPECT_EQ(vatSentence(type, QStringLiteral("094019245"), QStringLiteral("GR")), QString());
        // The digits after the prefix fail the check digit, so this passes only because the
        // letters take the number out of the rule; the prefix is not stripped first.
        EXPECT_EQ(vatSentence(type, QStringLiteral("EL094019246"), QStringLiteral("GR")), QString());
        // The same nine zeros that are refused for GR pass here, so it is the country that lifts
        // the rule.
        EXPECT_EQ(vatSentence(type, QStringLiteral("000000000"), QStringLiteral("CY")), QString());
        EXPECT_EQ(vatSentence(type, QString(), QStringLiteral("DE")), QString());
    }
    // Without the customer's name, its counterpart's when it has one, else the receiver.
    EXPECT_EQ(vatSentence(QStringLiteral("1.1"), QStringLiteral("000000000"), QStringLiteral("GR"), QString()),
              QStringLiteral("Το πεδίο «ΑΦΜ» (vatNumber) του λήπτη του παραστατικού ΤΠ 101 δεν είναι έγκυρο (τιμή "
                             "«000000000»· %1).")
                  .arg(CheckReasons::CounterpartWithoutVatNumberUnnamed.arg(QStringLiteral("1.1"))));
    // A document of such a type without its counterpart at all.
    TXMLDocument document;
    TXMLAadeBookInvoiceType invoice = GetInvoicesDoc(document).add();
    SampleInvoiceNamed("several_vat_rates").build(invoice);
    // The sample's own type is kept, and the expected reason names it as 1.1. The sentence now
    // says that the whole counterpart is missing instead of calling its VAT number invalid.
    invoice.resolve().remove_child(invoice.child("counterpart"));
    EXPECT_EQ(CheckInvoiceBeforeSend(invoice, TCheckedNumber::AsBuilt, Name),
              QStringList{QStringLiteral("Λείπει το πεδίο «Στοιχεία λήπτη» (counterpart) του παραστατικού ΤΠ 101: %1.")
                              .arg(CheckReasons::CounterpartWithoutVatNumber.arg(QStringLiteral("1.1"), Name))});
}

TEST_F(PreSendCheckOfTheCounterpart, RandomNumbersAgreeWithTheCheckDigit)
{
    // A fixed seed, with plain modulo below instead of a library distribution, gives the same
    // numbers on every standard library, so a failure can be repeated.
    std::mt19937 rng(101);
    int valid = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        std::string digits(9, '0');
        for (char& d : digits)
            d = char('0' + rng() % 10);
        // Left to chance, about one number in ten would be valid, too few to exercise the
        // accepting side.
        if (i % 3 == 0) { // one in three given its right check digit
            long sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += long(digits[size_t(k)] - '0') * (1L << (8 - k));
            digits[8] = char('0' + (sum % 11) % 10);
        }
        // Comes after the check digit is set so that it overrides it. It applies to 8 of the 400
        // rounds (0, 50, up to 350), three of which had just been given a valid digit.
        if (i % 50 == 0)
            digits = "000000000";
        const QString vat = QString::fromStdString(digits);
        const bool ok = validGreekNumber(digits);
        (ok ? valid : refused)++;
        EXPECT_EQ(vatSentence(QStringLiteral("2.1"), vat, QStringLiteral("GR")),
                  ok ? QString() : refusal(QStringLiteral("2.1"), vat))
            << digits;
    }
    // Guards against a run that tests one side only. Of the 134 rounds given a right digit, 131
    // are left after the zeros, plus the chance hits, so 100 leaves room.
    EXPECT_GT(valid, 100);
    EXPECT_GT(refused, 100);
}

} // namespace

// The pre-send check reads codes as the UTF-8 text of the document: each list
// answers the same for that text as for the QString.
TEST(SchemaCodes, TheTextAndItsUtf8FormAgree)
{
    using Text = bool (*)(const QString&);
    using Utf8 = bool (*)(std::string_view);
    // Each name is overloaded; the member types of the pair select the QString form for the first
    // place and the UTF-8 form for the second.
    const std::pair<Text, Utf8> lists[] = {
        {IsCountryCode, IsCountryCode},
        {IsCurrencyCode, IsCurrencyCode},
        {IsInvoiceTypeCode, IsInvoiceTypeCode},
        {IsIncomeClassificationType, IsIncomeClassificationType},
        {IsIncomeClassificationCategory, IsIncomeClassificationCategory},
        {IsExpensesClassificationType, IsExpensesClassificationType},
        {IsExpensesClassificationCategory, IsExpensesClassificationCategory},
    };
    // Near misses stand beside real codes: lower case, a trailing space, the empty string, 1.10
    // next to 1.1, and text outside ASCII, whose length in bytes differs from its length in
    // characters.
    const QString codes[] = {QStringLiteral("GR"), QStringLiteral("gr"), QStringLiteral("GR "), QString(),
                             QStringLiteral("EUR"), QStringLiteral("1.1"), QStringLiteral("1.10"),
                             QStringLiteral("E3_561_001"), QStringLiteral("category1_95"), QStringLiteral("category1_9"),
                             QStringLiteral("category2_95"), QStringLiteral("Ελλάδα")};
    int allowed = 0;
    for (const auto& [text, utf8] : lists)
        for (const QString& code : codes) {
            // Held in a named variable because the string_view made from it does not own the
            // bytes.
            const QByteArray bytes = code.toUtf8();
            EXPECT_EQ(utf8(std::string_view(bytes.constData(), size_t(bytes.size()))), text(code)) << code.toStdString();
            allowed += text(code) ? 1 : 0;
        }
    // Agreement alone would also hold if both forms refused everything. The total over 7 lists and
    // 12 codes rules that out, and it would also change if a list began to accept one of the near
    // misses.
    EXPECT_EQ(allowed, 7); // GR, EUR, 1.1, E3_561_001, category1_95, category1_9, category2_95
}
