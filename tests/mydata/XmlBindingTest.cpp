/*
 * Checks the typed myDATA XML classes, from the text of single values up to whole documents. The
 * value tests call AmountToXml, DecimalToXml and XmlToDecimal directly. The Request tests write
 * through typed views of an invoice and then compare element names, texts or serialised bytes.
 * GoogleTest builds the fixture anew for each of them, so each starts with one empty invoice under
 * the root. Several tests call the setters out of schema order and expect the elements in schema
 * order all the same.
 */
#include "mydata/InvoicesDocv1012.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "tests/mydata/XmlTestSupport.h"

#include <QLocale>

#include <cmath>
#include <gtest/gtest.h>
#include <iomanip>
#include <random>

using namespace qv;
using namespace qv::mydata;
using namespace qv::test;

namespace {

// The names of an element's child elements, in document order.
QStringList childNames(const TXMLNode& node)
{
    QStringList names;
    // Comments and text nodes are skipped, so only the element order is compared. Names keep their
    // prefix, as in icls:amount, and a null handle would simply give an empty list.
    for (pugi::xml_node c = node.resolve().first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            names << QString::fromUtf8(c.name());
    return names;
}

class Request : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration: root is bound to document and invoice
    // is added through root, so these three must keep their order.
    TXMLDocument document;
    TXMLInvoicesDoc root = GetInvoicesDoc(document);
    TXMLAadeBookInvoiceType invoice = root.add();
};

// ---- value forms ----

struct DecimalCase {
    double value;
    const char* amount;  // AmountType: two decimals
    const char* decimal; // quantities: shortest plain form
};

// The parameterised cases run under the name Cases/DecimalForms, so the plain tests below that
// share the name DecimalForms form a suite of their own.
class DecimalForms : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalForms, UseAPointAndNoExponentWhateverTheLocale)
{
    // A default-constructed QLocale takes the current default. The default holds for the whole
    // process, so it is put back at the end; otherwise later tests would run under the Greek
    // locale, which writes 12.5 as 12,5.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    const DecimalCase c = GetParam();
    EXPECT_EQ(AmountToXml(c.value), QLatin1String(c.amount)) << c.value;
    EXPECT_EQ(DecimalToXml(c.value), QLatin1String(c.decimal)) << c.value;
    QLocale::setDefault(previous);
}

// The cases cover the edges of both forms. 1.005 is stored as slightly less than 1.005 and must
// still become 1.01. The amount of -0.001 rounds to zero and loses its sign, while the decimal
// form keeps -0.001. 1.5e20 is beyond a 64-bit integer and must be written out in full, without an
// exponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalForms,
    ::testing::Values(DecimalCase{12.5, "12.50", "12.5"}, DecimalCase{100, "100.00", "100"},
                      DecimalCase{0, "0.00", "0"}, DecimalCase{-3.25, "-3.25", "-3.25"},
                      DecimalCase{0.1 + 0.2, "0.30", "0.3"}, DecimalCase{1.005, "1.01", "1.005"},
                      DecimalCase{2.675, "2.68", "2.675"}, DecimalCase{-0.001, "0.00", "-0.001"},
                      DecimalCase{1234567.891, "1234567.89", "1234567.891"},
                      DecimalCase{0.000001, "0.00", "0.000001"},
                      DecimalCase{1.5e20, "150000000000000000000.00", "150000000000000000000"},
                      DecimalCase{1.0 / 3.0, "0.33", "0.333333333333333"},
                      DecimalCase{std::nan(""), "NaN", "NaN"}, DecimalCase{-HUGE_VAL, "-INF", "-INF"}));

// The amount's text is written without printf and strtod: it is the text of
// the value rounded to the cent by RoundValue, for any value, also those a
// half cent away from the next and those too large for the short way.
TEST(DecimalForms, AmountsAreTheTextOfTheValueRoundedToTheCent)
{
    // The plain, slower way to the same text. The comparison with 0.0 also holds for negative
    // zero, which QString::number would print as -0.00.
    auto reference = [](double v) {
        const double rounded = RoundValue(v, -2);
        return rounded == 0.0 ? QStringLiteral("0.00") : QString::number(rounded, 'f', 2);
    };
    // The fixed seed makes a run repeatable, so a reported difference can be looked at again.
    std::mt19937_64 draw(1234);
    // Chosen edges come first: halves of a cent on both sides of zero, values just under a half,
    // tiny values of either sign, and values too large for two decimals to matter.
    std::vector<double> values = {0.005, -0.005, 0.015, 1.005, 2.675, 0.0049999999, 999999999999.995,
                                  1e12, 123456789012.345, 9.995, -9.995, 5e-3, 4.9e-3, 1e-300, -1e-300, 1e15, 3e16};
    for (int i = 0; i < 200000; ++i) {
        // Gives -50000000000 to 49999999999 cents, that is amounts between -500000000.00 and
        // 499999999.99.
        const qint64 cents = qint64(draw() % 100000000000ULL) - 50000000000LL;
        const int kind = int(draw() % 4);
        // Four kinds of value: whole cents, whole cents plus a half, thousandths, and a random
        // 52-bit integer scaled by a power of two from -60 to 19, which ranges from tiny fractions
        // to beyond 64-bit integers.
        if (kind == 0)
            values.push_back(double(cents) / 100.0);
        else if (kind == 1)
            values.push_back(double(cents) / 100.0 + 0.005); // half a cent
        else if (kind == 2)
            values.push_back(double(cents) / 1000.0);
        else
            values.push_back(std::ldexp(double(draw() % (1ULL << 52)), int(draw() % 80) - 60));
    }
    int differences = 0;
    // Each mismatch is counted, but only the first five are printed, so a general failure does not
    // flood the log. The count has to stay on the right of && so that matching values do not raise
    // it.
    for (double v : values)
        if (AmountToXml(v) != reference(v) && ++differences <= 5)
            ADD_FAILURE() << std::setprecision(17) << v << ": " << AmountToXml(v).toStdString() << " instead of "
                          << reference(v).toStdString();
    EXPECT_EQ(differences, 0);
}

TEST(DecimalForms, ExchangeRatesKeepFiveDecimals)
{
    // The second argument is an upper limit on the decimals, not a fixed width: a third is cut to
    // 0.33333, while 1.2 is not padded to 1.20000.
    EXPECT_EQ(DecimalToXml(1.0 / 3.0, 5), QLatin1String("0.33333"));
    EXPECT_EQ(DecimalToXml(1.2, 5), QLatin1String("1.2"));
}

TEST(DecimalForms, ReadingBlanksNumbersAndNonNumbers)
{
    // Blank text counts as zero, but text that is neither blank nor a number throws. A decimal
    // comma is refused rather than read as 1 or 15, and so is anything after the number.
    EXPECT_EQ(XmlToDecimal(QString()), 0.0);
    EXPECT_EQ(XmlToDecimal(QStringLiteral("   ")), 0.0);
    EXPECT_EQ(XmlToDecimal(QStringLiteral("12.50")), 12.5);
    EXPECT_TRUE(std::isnan(XmlToDecimal(QStringLiteral("nan"))));
    EXPECT_EQ(XmlToDecimal(QStringLiteral("-INF")), -HUGE_VAL);
    EXPECT_THROW(XmlToDecimal(QStringLiteral("1,5")), Error);
    EXPECT_THROW(XmlToDecimal(QStringLiteral("12 €")), Error);
}

// ---- namespaces ----

TEST_F(Request, TheRootDeclaresTheInvoiceNamespaceAndBothClassificationPrefixes)
{
    // Namespace names are compared character by character, so these strings must equal what the
    // root writes, the spelling Classificaton included.
    EXPECT_EQ(root.attribute(QStringLiteral("xmlns")), QLatin1String("http://www.aade.gr/myDATA/invoice/v1.0"));
    EXPECT_EQ(root.attribute(QStringLiteral("xmlns:icls")),
              QLatin1String("https://www.aade.gr/myDATA/incomeClassificaton/v1.0"));
    EXPECT_EQ(root.attribute(QStringLiteral("xmlns:ecls")),
              QLatin1String("https://www.aade.gr/myDATA/expensesClassificaton/v1.0"));
}

TEST_F(Request, ClassificationChildrenCarryTheirPrefixAndAreSetInPlace)
{
    TXMLInvoiceRowType row = invoice.invoiceDetails().add();
    TXMLIncomeClassificationType_icls income = row.incomeClassification().add();
    income.setAmount(10);
    income.setClassificationCategory(QStringLiteral("category1_1"));
    // The second call must replace the 10 inside the existing amount element. If it appended
    // instead, the name list below would show icls:amount twice.
    income.setAmount(12.5);
    TXMLExpensesClassificationType_ecls expense = row.expensesClassification().add();
    expense.setId(1);
    expense.setAmount(3);

    // The wrapper elements in the row carry no prefix; only the children inside them do. The
    // expense id was set before its amount and still comes after it.
    EXPECT_EQ(childNames(row), (QStringList{"incomeClassification", "expensesClassification"}));
    EXPECT_EQ(childNames(income), (QStringList{"icls:classificationCategory", "icls:amount"}));
    EXPECT_EQ(childNames(expense), (QStringList{"ecls:amount", "ecls:id"}));
    EXPECT_EQ(income.amount(), 12.5);
    // The text is asked for by its plain name, amount, although the element is written as
    // icls:amount.
    EXPECT_EQ(income.readText("amount"), QLatin1String("12.50"));
}

// ---- element order and optional elements ----

TEST_F(Request, ChildrenFollowTheSchemaSequenceWhateverTheOrderOfAccess)
{
    // The header fields are set in a mixed order: series comes after issueDate here but must be
    // written first. The same holds one level up, where the issuer is touched last and has to lead
    // the invoice.
    TXMLInvoiceHeaderType h = invoice.invoiceHeader();
    h.setIssueDate(QStringLiteral("2024-03-15"));
    h.setSeries(QStringLiteral("Α"));
    h.setSelfPricing(true);
    h.correlatedInvoices().add(400001234567890LL);
    h.setCurrency(QStringLiteral("EUR"));
    h.setInvoiceType(QStringLiteral("1.1"));
    h.setAa(QStringLiteral("1"));
    invoice.invoiceSummary().setTotalNetValue(1);
    invoice.issuer().setVatNumber(QStringLiteral("800123456"));

    EXPECT_EQ(childNames(invoice), (QStringList{"issuer", "invoiceHeader", "invoiceSummary"}));
    EXPECT_EQ(childNames(h), (QStringList{"series", "aa", "issueDate", "invoiceType", "currency",
                                          "correlatedInvoices", "selfPricing"}));
    // The mark is checked as a number and as raw text. At fifteen digits it does not fit a 32-bit
    // integer, so a narrowing on either way would show.
    EXPECT_EQ(h.correlatedInvoices().item(0), 400001234567890LL);
    EXPECT_EQ(h.child("correlatedInvoices").child_value(), std::string("400001234567890"));
}

TEST_F(Request, TheSpecialCategoryFollowsTheMovementDataAndTheFuelFlag)
{
    TXMLInvoiceHeaderType h = invoice.invoiceHeader();
    // The category is set first, so each of the next three setters has to place its element in
    // front of one that is already there.
    h.setSpecialInvoiceCategory(4);
    h.setFuelInvoice(true);
    h.setDispatchDate(QDate(2024, 3, 1));
    h.setMovePurpose(1);
    h.setIsDeliveryNote(true);
    EXPECT_EQ(childNames(h), (QStringList{"dispatchDate", "movePurpose", "fuelInvoice", "specialInvoiceCategory",
                                          "isDeliveryNote"}));
}

TEST_F(Request, TheOutsideVatFlagEndsItsLineAfterEveryClassification)
{
    TXMLInvoiceRowType row = invoice.invoiceDetails().add();
    row.setLineNumber(1);
    row.incomeClassification().add().setClassificationCategory(QStringLiteral("category1_95"));
    // The flag is set between two classifications. The second one, and netValue after it, must be
    // inserted before the flag instead of being appended to the row.
    row.setNotVAT195(true);
    row.incomeClassification().add().setClassificationCategory(QStringLiteral("category1_95"));
    row.setNetValue(5);
    EXPECT_EQ(childNames(row),
              (QStringList{"lineNumber", "netValue", "incomeClassification", "incomeClassification", "notVAT195"}));
}

TEST_F(Request, RowsAddedAfterTheTaxesStillComeBeforeThem)
{
    invoice.taxesTotals().add().setTaxType(1);
    invoice.invoiceDetails().add().setLineNumber(1);
    invoice.invoiceDetails().add().setLineNumber(2);
    EXPECT_EQ(childNames(invoice), (QStringList{"invoiceDetails", "invoiceDetails", "taxesTotals"}));
    EXPECT_EQ(invoice.invoiceDetails().item(1).lineNumber(), 2);
}

TEST_F(Request, ReachingOrReadingAnOptionalPartWritesNothing)
{
    // The counterpart does not exist, yet its address can be reached and read: the missing text
    // comes back as an empty string and no element is made on the way.
    EXPECT_EQ(invoice.counterpart().address().street(), QString());
    EXPECT_FALSE(invoice.counterpart().exists());
    EXPECT_EQ(invoice.taxesTotals().count(), 0);
    EXPECT_EQ(invoice.invoiceHeader().correlatedInvoices().count(), 0);
    (void)invoice.issuer().address();
    EXPECT_EQ(invoice.xml(), QByteArray("<invoice/>"));

    // Writing below a pending part creates the whole path, once.
    TXMLAddressType a = invoice.counterpart().address();
    // The city is written first, but postalCode must come before it in the result. The last call
    // goes through a newly fetched view and has to find the same address, replacing Αθήνα with
    // Πάτρα instead of adding a second counterpart.
    a.setCity(QStringLiteral("Αθήνα"));
    a.setPostalCode(QStringLiteral("10431"));
    invoice.counterpart().address().setCity(QStringLiteral("Πάτρα"));
    EXPECT_EQ(invoice.xml(), QByteArray("<invoice><counterpart><address><postalCode>10431</postalCode>"
                                        "<city>Πάτρα</city></address></counterpart></invoice>"));
}

TEST_F(Request, MarksAndBooleansKeepTheirExactText)
{
    invoice.setMark(400001234567890LL);
    invoice.invoiceHeader().setVatPaymentSuspension(true);
    // An explicit false is written as an element with the text false, which differs from leaving
    // the element out.
    invoice.invoiceHeader().setSelfPricing(false);
    EXPECT_EQ(invoice.mark(), 400001234567890LL);
    EXPECT_EQ(invoice.readText("mark"), QLatin1String("400001234567890"));
    EXPECT_EQ(invoice.invoiceHeader().readText("vatPaymentSuspension"), QLatin1String("true"));
    EXPECT_EQ(invoice.invoiceHeader().readText("selfPricing"), QLatin1String("false"));
    EXPECT_TRUE(invoice.invoiceHeader().vatPaymentSuspension());
}

TEST_F(Request, ReadingAMissingOrMalformedNumberIsAnError)
{
    // A missing number throws, unlike a missing text, which reads as empty. writeText then plants
    // texts that the typed setters would not produce, so that the readers can be tested on them.
    EXPECT_THROW(invoice.mark(), Error);
    invoice.setUid(QStringLiteral("ABC"));
    EXPECT_EQ(invoice.uid(), QLatin1String("ABC"));
    invoice.writeText("mark", QStringLiteral("12a"));
    EXPECT_THROW(invoice.mark(), Error);
    invoice.invoiceSummary().writeText("totalNetValue", QStringLiteral("1,5"));
    EXPECT_THROW(invoice.invoiceSummary().totalNetValue(), Error);
    // A blank amount element is not an error: it reads as zero, the same rule XmlToDecimal
    // follows.
    invoice.invoiceSummary().writeText("totalVatAmount", QStringLiteral("  "));
    EXPECT_EQ(invoice.invoiceSummary().totalVatAmount(), 0.0);
}

TEST_F(Request, PendingViewsReachTheDeepestPartOfTheSchemaAndNoDeeper)
{
    // Below an invoice that is not there yet, the deepest part of the
    // schema: four elements pending, written as one path by the first value.
    TXMLDocument empty;
    TXMLInvoicesDoc emptyRoot = GetInvoicesDoc(empty);
    // Unlike add(), this constructor only names the child, so the root still counts no invoices
    // until a value is set.
    const TXMLAadeBookInvoiceType pendingInvoice(emptyRoot, "invoice");
    TXMLAddressType loading = pendingInvoice.invoiceHeader().otherDeliveryNoteHeader().loadingAddress();
    const TXMLAddressType copyBefore = loading;
    EXPECT_FALSE(loading.exists());
    EXPECT_EQ(loading.city(), QString());
    // One level below the four pending elements is too deep and throws. The count that follows
    // shows that neither the reads nor this failed attempt wrote anything.
    EXPECT_THROW((void)TXMLNode(loading, "street", TXMLAddressType::Layout()), Error);
    EXPECT_EQ(emptyRoot.count(), 0);

    // The first setter creates invoice, invoiceHeader, otherDeliveryNoteHeader and loadingAddress
    // in one go. The second finds them in place and puts street before the city already written.
    loading.setCity(QStringLiteral("Πάτρα"));
    loading.setStreet(QStringLiteral("Αγίου Ανδρέα"));
    EXPECT_EQ(emptyRoot.item(0).xml(),
              QByteArray("<invoice><invoiceHeader><otherDeliveryNoteHeader><loadingAddress><street>Αγίου Ανδρέα</street>"
                         "<city>Πάτρα</city></loadingAddress></otherDeliveryNoteHeader></invoiceHeader></invoice>"));
    // A copy taken while pending finds the element written through another view.
    EXPECT_TRUE(copyBefore.exists());
    EXPECT_EQ(copyBefore.city(), QStringLiteral("Πάτρα"));
}

TEST_F(Request, TextsAreWrittenAsTheirUtf8FormWhateverTheirLength)
{
    const QChar high(char16_t(0xd83d)), low(char16_t(0xde00));
    // The euro sign takes three bytes in UTF-8, so 85 of them make 255 bytes and 84 make 252, one
    // length on each side of the limit. For lone surrogates the expected bytes are whatever toUtf8
    // gives.
    const QString cases[] = {
        QString(),
        QStringLiteral("ΑΒΓ αβγ 123 <&>"),
        QString(high) + low + QStringLiteral(" ok"),       // a pair: one four-byte character
        QStringLiteral("a") + high,                        // a high surrogate at the end
        QStringLiteral("a") + high + QStringLiteral("b"),  // a high surrogate without its low one
        QStringLiteral("a") + low + QStringLiteral("b"),   // a low surrogate alone
        QString(85, QChar(0x20ac)),                        // longer than the stack's room
        QString(84, QChar(0x20ac)),
    };
    for (const QString& value : cases) {
        // The same uid element is written again for each case, so an old text must be replaced as
        // a whole, also by a shorter one.
        invoice.setUid(value);
        EXPECT_EQ(QByteArray(invoice.child("uid").child_value()), value.toUtf8()) << value.size();
    }
}

// ---- collections ----

TEST_F(Request, CollectionsAddInsertDeleteAndClearOnlyTheirItems)
{
    TXMLAadeBookInvoiceType_paymentMethods methods = invoice.paymentMethods();
    // The types run 1, 3, then 1, 7, 3 after the insert at index 1, and 7, 3 after the first is
    // deleted. With two items left, index 2 is out of range and throws, as does -1.
    methods.add().setType(1);
    methods.add().setType(3);
    methods.insert(1).setType(7);
    EXPECT_EQ(methods.count(), 3);
    EXPECT_EQ(methods.item(1).type(), 7);
    EXPECT_EQ(methods.item(2).type(), 3);
    methods.deleteItem(0);
    EXPECT_EQ(methods.item(0).type(), 7);
    EXPECT_THROW(methods.item(2), Error);
    EXPECT_THROW(methods.item(-1), Error);

    TXMLLongList marks = invoice.invoiceHeader().multipleConnectedMarks();
    marks.add(2);
    marks.insert(0, 1);
    invoice.invoiceHeader().setTableAA(QStringLiteral("5"));
    EXPECT_EQ(marks.item(0), 1);
    EXPECT_EQ(marks.item(1), 2);
    // Clearing removes both marks and leaves no empty element behind; tableAA, a sibling in the
    // same header, must stay.
    marks.clear();
    EXPECT_EQ(childNames(invoice.invoiceHeader()), QStringList{"tableAA"});

    // The one invoice counted here is the fixture's own. Clearing removes the invoices but not the
    // namespace attributes, so the root can be filled again.
    EXPECT_EQ(root.count(), 1);
    root.add();
    root.clear();
    EXPECT_EQ(root.count(), 0);
    EXPECT_EQ(root.attribute(QStringLiteral("xmlns")), QLatin1String(kInvoiceNamespace));
}

// ---- documents ----

TEST(XmlDocument, BindingARequestToAnotherRootIsRefused)
{
    TXMLDocument document;
    // GetInvoicesDoc must not take over a document that already has a root of another name, nor
    // replace that root.
    document.loadXml("<ResponseDoc/>");
    EXPECT_THROW(GetInvoicesDoc(document), Error);
}

TEST(XmlDocument, TheFormatterIndentsByTwoBlanksAndKeepsTexts)
{
    // An element with only text stays on one line, because a break inside it would become part of
    // the text. The entity &amp; must come out escaped as it went in.
    const QByteArray formatted =
        FormatXMLData("<?xml version=\"1.0\" encoding=\"utf-8\"?><a x=\"1\"><b>t &amp; u</b><c><d>1</d></c></a>");
    EXPECT_EQ(formatted, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                    "<a x=\"1\">\n"
                                    "  <b>t &amp; u</b>\n"
                                    "  <c>\n"
                                    "    <d>1</d>\n"
                                    "  </c>\n"
                                    "</a>\n"));
    // A declaration is passed through but not made up, and tags that do not match throw instead of
    // giving half a result.
    EXPECT_FALSE(FormatXMLData("<a><b/></a>").startsWith("<?xml"));
    EXPECT_THROW(FormatXMLData("<a><b></a>"), Error);
}

TEST(XmlDocument, TheDeclarationIsWrittenOnlyWhenSet)
{
    TXMLDocument document;
    TXMLInvoicesDoc root = GetInvoicesDoc(document);
    root.add().setUid(QStringLiteral("x"));
    EXPECT_TRUE(document.xml().startsWith("<InvoicesDoc "));
    document.setDeclaration(QStringLiteral("1.0"), QStringLiteral("utf-8"));
    // No line break comes between declaration and root in the compact form. The declaration
    // belongs to the document, so the text of the root alone never shows it.
    EXPECT_TRUE(document.xml().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><InvoicesDoc "));
    EXPECT_TRUE(root.xml().startsWith("<InvoicesDoc "));
}

} // namespace
