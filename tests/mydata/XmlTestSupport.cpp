/*
 * Provides what the myDATA XML tests share: reading test files, comparing two XML texts, and
 * building sample invoices. The comparison parses both texts and walks the trees side by side
 * until the first difference, which it returns as a message; an empty string means they are equal.
 * Each sample is a name paired with a function that fills an empty invoice through small helpers,
 * and BuildSampleRequest runs that function in a new document and returns the text. The helpers
 * write through views of the document, so fetching the same part twice continues the same element.
 * Amounts and totals are written out by hand, so a changed line needs its summary changed too.
 */
#include "tests/mydata/XmlTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <stdexcept>

using namespace qv::mydata;

namespace qv::test {

// The path is taken relative to QV_MYDATA_TEST_DATA_DIR, which must be a string literal at compile
// time because QStringLiteral accepts nothing else. A file that cannot be opened throws, so it is
// not mistaken for an empty one.
QByteArray ReadMyDataTestFile(const QString& relativePath)
{
    QFile file(QDir(QStringLiteral(QV_MYDATA_TEST_DATA_DIR)).filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file " + relativePath.toStdString());
    return file.readAll();
}

namespace {

// Builds a path such as /InvoicesDoc/invoice/issuer by climbing from the node to the root. The
// document node above the root is not an element and ends the loop. Siblings of the same name get
// the same path, as no index is added.
QString describe(const pugi::xml_node& node)
{
    QString path;
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
        path.prepend(u'/' + QString::fromUtf8(n.name()));
    return path;
}

// Leaves out text, comments and other nodes, so that the two child lists can be matched by index.
std::vector<pugi::xml_node> elementChildren(const pugi::xml_node& node)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            out.push_back(c);
    return out;
}

// Joins the text lying directly in the element, not that of its children, and trims only the ends:
// " x", a child element and "y " give "xy". Plain text and CDATA count alike.
QString ownText(const pugi::xml_node& node)
{
    QString text;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += QString::fromUtf8(c.value());
    return text.trimmed();
}

// Compares name, attributes, own text and then the children, in that order, and returns on the
// first difference. The order matters for the message: a wrong name is reported before the
// contents that differ because of it.
QString compare(const pugi::xml_node& e, const pugi::xml_node& a)
{
    // The prefix is part of the name here, so icls:amount and amount differ. Namespace
    // declarations are compared only as ordinary attributes.
    if (std::strcmp(e.name(), a.name()) != 0)
        return QStringLiteral("%1: expected element <%2>, found <%3>")
            .arg(describe(e), QString::fromUtf8(e.name()), QString::fromUtf8(a.name()));

    // The maps are sorted by name, so the order in which attributes are written makes no
    // difference, and both lists in the message come out in the same order.
    QMap<QString, QString> ea;
    QMap<QString, QString> aa;
    for (const pugi::xml_attribute& x : e.attributes())
        ea.insert(QString::fromUtf8(x.name()), QString::fromUtf8(x.value()));
    for (const pugi::xml_attribute& x : a.attributes())
        aa.insert(QString::fromUtf8(x.name()), QString::fromUtf8(x.value()));
    if (ea != aa) {
        QStringList el, al;
        for (auto it = ea.cbegin(); it != ea.cend(); ++it)
            el << it.key() + u'=' + it.value();
        for (auto it = aa.cbegin(); it != aa.cend(); ++it)
            al << it.key() + u'=' + it.value();
        return QStringLiteral("%1: attributes [%2] expected, found [%3]")
            .arg(describe(e), el.join(u' '), al.join(u' '));
    }

    // Texts are compared as text, not as numbers: 12.5 and 12.50 count as different.
    if (ownText(e) != ownText(a))
        return QStringLiteral("%1: text «%2» expected, found «%3»").arg(describe(e), ownText(e), ownText(a));

    const auto ec = elementChildren(e);
    const auto ac = elementChildren(a);
    // The common part is compared before the counts. If a, b, c is expected and a, c is found, the
    // message names <b> against <c> at that place, which says more than 3 against 2.
    for (size_t i = 0; i < std::min(ec.size(), ac.size()); ++i) {
        const QString difference = compare(ec[i], ac[i]);
        if (!difference.isEmpty())
            return difference;
    }
    if (ec.size() != ac.size()) {
        // All pairs up to the shorter length matched, so the shorter length is the index of the
        // first element left over in the longer list.
        const pugi::xml_node extra = ec.size() > ac.size() ? ec[ac.size()] : ac[ec.size()];
        return QStringLiteral("%1: %2 child elements expected, found %3 (first unmatched <%4>)")
            .arg(describe(e))
            .arg(ec.size())
            .arg(ac.size())
            .arg(QString::fromUtf8(extra.name()));
    }
    return {};
}

} // namespace

// Returns an empty string when the trees are equal and otherwise one message. Text that cannot be
// parsed is also reported by message, not by an exception.
QString CompareXmlTrees(const QByteArray& expected, const QByteArray& actual)
{
    pugi::xml_document e;
    pugi::xml_document a;
    if (!e.load_buffer(expected.constData(), size_t(expected.size())))
        return QStringLiteral("expected text is not XML");
    if (!a.load_buffer(actual.constData(), size_t(actual.size())))
        return QStringLiteral("actual text is not XML");
    // Starting at the root elements leaves out the XML declaration and any comments around the
    // root, so a text with a declaration can equal one without.
    return compare(e.document_element(), a.document_element());
}

// ---- sample invoices -------------------------------------------------------

namespace {

// The short form of the issuer: VAT number, country and branch, without name or address.
void greekIssuer(TXMLAadeBookInvoiceType& inv)
{
    TXMLPartyType issuer = inv.issuer();
    issuer.setVatNumber(QStringLiteral("800123456"));
    issuer.setCountry(QStringLiteral("GR"));
    issuer.setBranch(0);
}

// The issuer with name and address, as goods-movement documents carry it.
void fullIssuer(TXMLAadeBookInvoiceType& inv)
{
    // issuer() is fetched again below and reaches the element greekIssuer has just filled, so name
    // and address are added to the same issuer.
    greekIssuer(inv);
    TXMLPartyType issuer = inv.issuer();
    issuer.setName(QStringLiteral("Εταιρεία Δοκιμών Α.Ε."));
    TXMLAddressType a = issuer.address();
    a.setStreet(QStringLiteral("Λεωφόρος Δοκιμής"));
    a.setNumber(QStringLiteral("12"));
    a.setPostalCode(QStringLiteral("10431"));
    a.setCity(QStringLiteral("Αθήνα"));
}

// Sets only postal code and city in the address and gives no name; fullCounterpart is the form
// with both.
void greekCounterpart(TXMLAadeBookInvoiceType& inv, const QString& vatNumber, const QString& zip, const QString& city)
{
    TXMLPartyType c = inv.counterpart();
    c.setVatNumber(vatNumber);
    c.setCountry(QStringLiteral("GR"));
    c.setBranch(0);
    TXMLAddressType a = c.address();
    a.setPostalCode(zip);
    a.setCity(city);
}

// Always sets the currency to EUR. deliveryNote, which carries no currency, therefore fills its
// header itself.
void header(TXMLAadeBookInvoiceType& inv, const QString& series, const QString& aa, const QDate& date,
            const QString& type)
{
    TXMLInvoiceHeaderType h = inv.invoiceHeader();
    h.setSeries(series);
    h.setAa(aa);
    h.setIssueDate(date);
    h.setInvoiceType(type);
    h.setCurrency(QStringLiteral("EUR"));
}

// Each call adds another payment method; it does not replace an earlier one.
void payment(TXMLAadeBookInvoiceType& inv, int type, double amount)
{
    TXMLPaymentMethodDetailType p = inv.paymentMethods().add();
    p.setType(type);
    p.setAmount(amount);
}

// Returns the new row so that the caller can hang classifications and flags on it. The line number
// comes from the caller and is not derived from the rows already there.
TXMLInvoiceRowType line(TXMLAadeBookInvoiceType& inv, int number, double net, int vatCategory, double vat)
{
    TXMLInvoiceRowType row = inv.invoiceDetails().add();
    row.setLineNumber(number);
    row.setNetValue(net);
    row.setVatCategory(vatCategory);
    row.setVatAmount(vat);
    return row;
}

// The list is a view passed by value; adding to it writes into the document it was taken from.
void income(TXMLIncomeClassificationType_iclsList list, const QString& type, const QString& category, double amount,
            int id)
{
    TXMLIncomeClassificationType_icls c = list.add();
    // With an empty type no classificationType element is written at all, as for category3 and
    // category1_95, which the samples give without a type.
    if (!type.isEmpty())
        c.setClassificationType(type);
    c.setClassificationCategory(category);
    c.setAmount(amount);
    c.setId(id);
}

// Takes the totals as given and computes nothing. In the samples the gross value is net plus VAT,
// fees, stamp duty and other taxes, less withheld tax and deductions.
void totals(TXMLAadeBookInvoiceType& inv, double net, double vat, double withheld, double fees, double stamp,
            double other, double deductions, double gross)
{
    TXMLInvoiceSummaryType s = inv.invoiceSummary();
    s.setTotalNetValue(net);
    s.setTotalVatAmount(vat);
    s.setTotalWithheldAmount(withheld);
    s.setTotalFeesAmount(fees);
    s.setTotalStampDutyAmount(stamp);
    s.setTotalOtherTaxesAmount(other);
    s.setTotalDeductionsAmount(deductions);
    s.setTotalGrossValue(gross);
}

// Three VAT rates, a line with two income classifications. The summary and
// the header fields are set out of schema order on purpose.
void severalVatRates(TXMLAadeBookInvoiceType& inv)
{
    TXMLInvoiceHeaderType h = inv.invoiceHeader();
    h.setCurrency(QStringLiteral("EUR"));
    h.setIssueDate(QDate(2024, 3, 15));
    h.setInvoiceType(QStringLiteral("1.1"));
    h.setAa(QStringLiteral("101"));
    h.setSeries(QStringLiteral("ΤΠ"));

    // The sums come from the three lines below: net 100 + 50 + 10 = 160, VAT 24 + 6.5 + 0.6 =
    // 31.1, together 191.1.
    totals(inv, 160, 24 + 6.5 + 0.6, 0, 0, 0, 0, 0, 191.1);
    TXMLInvoiceSummaryType s = inv.invoiceSummary();
    income(s.incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"), 156, 1);
    income(s.incomeClassification(), QStringLiteral("E3_561_002"), QStringLiteral("category1_2"), 4, 2);

    // Counterpart before issuer is one more reversed pair: in the written invoice the issuer has
    // to come first.
    greekCounterpart(inv, QStringLiteral("997654320"), QStringLiteral("54624"), QStringLiteral("Θεσσαλονίκη"));
    greekIssuer(inv);
    payment(inv, 1, 191.1);

    auto r1 = line(inv, 1, 100, 1, 24);
    income(r1.incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"), 100, 1);
    auto r2 = line(inv, 2, 50, 2, 6.5);
    income(r2.incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"), 50, 1);
    // One line split over two classifications, whose amounts 6 and 4 make up its net value of 10.
    auto r3 = line(inv, 3, 10, 3, 0.6);
    income(r3.incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"), 6, 1);
    income(r3.incomeClassification(), QStringLiteral("E3_561_002"), QStringLiteral("category1_2"), 4, 2);
}

// The one sample without a counterpart. The VAT is 13 % of 8.06, which is 1.0478 and rounds to
// 1.05, and 8.06 + 1.05 gives the 9.11 paid.
void retailReceipt(TXMLAadeBookInvoiceType& inv)
{
    greekIssuer(inv);
    header(inv, QStringLiteral("ΑΛΠ"), QStringLiteral("2051"), QDate(2024, 3, 16), QStringLiteral("11.1"));
    payment(inv, 7, 9.11);
    auto r = line(inv, 1, 8.06, 2, 1.05);
    income(r.incomeClassification(), QStringLiteral("E3_561_003"), QStringLiteral("category1_1"), 8.06, 1);
    totals(inv, 8.06, 1.05, 0, 0, 0, 0, 0, 9.11);
    income(inv.invoiceSummary().incomeClassification(), QStringLiteral("E3_561_003"), QStringLiteral("category1_1"),
           8.06, 1);
}

void creditNote(TXMLAadeBookInvoiceType& inv)
{
    greekIssuer(inv);
    greekCounterpart(inv, QStringLiteral("123456783"), QStringLiteral("10431"), QStringLiteral("Αθήνα"));
    header(inv, QStringLiteral("ΠΤ"), QStringLiteral("12"), QDate(2024, 3, 20), QStringLiteral("5.1"));
    // Reaches the header that header() filled just before and adds the mark of the related invoice
    // to it, so the call creates no second header.
    inv.invoiceHeader().correlatedInvoices().add(400001234567890LL);
    payment(inv, 5, 62);
    auto r = line(inv, 1, 50, 1, 12);
    income(r.incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"), 50, 1);
    totals(inv, 50, 12, 0, 0, 0, 0, 0, 62);
    income(inv.invoiceSummary().incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"),
           50, 1);
}

// Like the list in income, the address is a view passed by value, so the caller's document is what
// gets filled.
void address(TXMLAddressType a, const QString& street, const QString& number, const QString& zip, const QString& city)
{
    a.setStreet(street);
    a.setNumber(number);
    a.setPostalCode(zip);
    a.setCity(city);
}

// The name contains an ampersand, so this sample also shows whether texts are escaped when written
// and restored when read.
void fullCounterpart(TXMLAadeBookInvoiceType& inv)
{
    TXMLPartyType c = inv.counterpart();
    c.setVatNumber(QStringLiteral("997654320"));
    c.setCountry(QStringLiteral("GR"));
    c.setBranch(1);
    c.setName(QStringLiteral("Πελάτης & Υιοί Ο.Ε."));
    address(c.address(), QStringLiteral("Οδός Πελάτη"), QStringLiteral("-"), QStringLiteral("54624"),
            QStringLiteral("Θεσσαλονίκη"));
}

// Fills the transport part of a header that may already hold other fields. The loading address and
// branch 0 repeat those of fullIssuer, and the delivery address and branch 1 those of
// fullCounterpart, so a change there belongs here too.
void movement(TXMLInvoiceHeaderType h, const QDate& date)
{
    h.setDispatchDate(date);
    h.setDispatchTime(QTime(9, 30));
    h.setVehicleNumber(QStringLiteral("ΙΚΧ1234"));
    h.setMovePurpose(1);
    TXMLOtherDeliveryNoteHeaderType dn = h.otherDeliveryNoteHeader();
    address(dn.loadingAddress(), QStringLiteral("Λεωφόρος Δοκιμής"), QStringLiteral("12"), QStringLiteral("10431"),
            QStringLiteral("Αθήνα"));
    address(dn.deliveryAddress(), QStringLiteral("Οδός Πελάτη"), QStringLiteral("-"), QStringLiteral("54624"),
            QStringLiteral("Θεσσαλονίκη"));
    dn.setStartShippingBranch(0);
    dn.setCompleteShippingBranch(1);
}

// Does what line() does and adds code, description, quantity and unit. The net value is given, not
// worked out from the quantity.
TXMLInvoiceRowType goodsLine(TXMLAadeBookInvoiceType& inv, int number, const QString& code, const QString& descr,
                             double quantity, int unit, double net, int vatCategory, double vat)
{
    TXMLInvoiceRowType row = inv.invoiceDetails().add();
    row.setLineNumber(number);
    row.setItemCode(code);
    row.setItemDescr(descr);
    row.setQuantity(quantity);
    row.setMeasurementUnit(unit);
    row.setNetValue(net);
    row.setVatCategory(vatCategory);
    row.setVatAmount(vat);
    return row;
}

// A goods-movement document without amounts; the change of vehicle is set
// before the summary, and still follows it.
void deliveryNote(TXMLAadeBookInvoiceType& inv)
{
    // No payment and no currency are set here, and the amounts are zero; the quantities are what
    // the lines carry.
    fullIssuer(inv);
    fullCounterpart(inv);
    TXMLInvoiceHeaderType h = inv.invoiceHeader();
    h.setSeries(QStringLiteral("ΔΑ"));
    h.setAa(QStringLiteral("33"));
    h.setIssueDate(QDate(2024, 3, 18));
    h.setInvoiceType(QStringLiteral("9.3"));
    movement(h, QDate(2024, 3, 18));
    // The description holds angle brackets, which must be escaped in the text, and the quantity
    // 12.5 is not a whole number.
    auto r1 = goodsLine(inv, 1, QStringLiteral("ΥΛ-001"), QStringLiteral("Χαρτί Α4 <500 φύλλα>"), 12.5, 2, 0, 8, 0);
    income(r1.incomeClassification(), {}, QStringLiteral("category3"), 0, 1);
    auto r2 = goodsLine(inv, 2, QStringLiteral("ΥΛ-002"), QStringLiteral("Μελάνι εκτυπωτή"), 3, 1, 0, 8, 0);
    income(r2.incomeClassification(), {}, QStringLiteral("category3"), 0, 1);
    inv.otherTransportDetails().add().setVehicleNumber(QStringLiteral("ΙΚΧ5678"));
    totals(inv, 0, 0, 0, 0, 0, 0, 0, 0);
    income(inv.invoiceSummary().incomeClassification(), {}, QStringLiteral("category3"), 0, 1);
}

// An invoice that also moves goods, filled in the order the document screens
// know the values: the special category before the movement data.
void invoiceOnDeliverySeries(TXMLAadeBookInvoiceType& inv)
{
    fullIssuer(inv);
    fullCounterpart(inv);
    TXMLInvoiceHeaderType h = inv.invoiceHeader();
    h.setSeries(QStringLiteral("ΤΔ"));
    h.setAa(QStringLiteral("7"));
    h.setIssueDate(QDate(2024, 3, 19));
    h.setInvoiceType(QStringLiteral("1.1"));
    h.setCurrency(QStringLiteral("EUR"));
    // Set before movement() adds the dispatch fields, although it has to stand after them in the
    // written header.
    h.setSpecialInvoiceCategory(5);
    movement(h, QDate(2024, 3, 19));
    h.setIsDeliveryNote(true);
    // Two marks in the same list; their order in the document is the order of these calls.
    h.multipleConnectedMarks().add(400001234567001LL);
    h.multipleConnectedMarks().add(400001234567002LL);
    payment(inv, 3, 124);
    auto r = goodsLine(inv, 1, QStringLiteral("ΥΛ-001"), QStringLiteral("Χαρτί Α4"), 4, 1, 100, 1, 24);
    income(r.incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"), 100, 1);
    totals(inv, 100, 24, 0, 0, 0, 0, 0, 124);
    income(inv.invoiceSummary().incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"),
           100, 1);
}

void withholdingAndTaxes(TXMLAadeBookInvoiceType& inv)
{
    greekIssuer(inv);
    greekCounterpart(inv, QStringLiteral("123456783"), QStringLiteral("10431"), QStringLiteral("Αθήνα"));
    header(inv, QStringLiteral("ΤΠΥ"), QStringLiteral("7"), QDate(2024, 3, 21), QStringLiteral("2.1"));
    payment(inv, 1, 1064);
    auto r = line(inv, 1, 1000, 1, 240);
    income(r.incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_3"), 1000, 1);

    // The tax amount is kept as text and handed to setTaxAmount as text, while the other amounts
    // in this sample are passed as numbers.
    struct Tax {
        int type, category;
        const char* amount;
    };
    // withholding 20 %, fees, stamp duty 1.2 %, other taxes, deductions
    const Tax taxes[] = {{1, 3, "200.00"}, {2, 8, "5.00"}, {4, 1, "12.00"}, {3, 4, "10.00"}, {5, 1, "3.00"}};
    // The ids follow the order of the table, not the tax type: the third entry has type 4 and gets
    // id 3.
    int id = 1;
    for (const Tax& t : taxes) {
        TXMLTaxTotalsType x = inv.taxesTotals().add();
        x.setTaxType(t.type);
        x.setTaxCategory(t.category);
        x.setUnderlyingValue(1000);
        x.setTaxAmount(QString::fromLatin1(t.amount));
        x.setId(id++);
    }
    // The five tax totals repeat the table's amounts in the same order. The gross value is 1000 +
    // 240 - 200 + 5 + 12 + 10 - 3 = 1064, the amount paid above.
    totals(inv, 1000, 240, 200, 5, 12, 10, 3, 1064);
    income(inv.invoiceSummary().incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_3"),
           1000, 1);
}

// A counterpart outside Greece, with a letter in its VAT number, which is why the number has to be
// handled as text.
void foreignCounterpart(TXMLAadeBookInvoiceType& inv)
{
    greekIssuer(inv);
    TXMLPartyType c = inv.counterpart();
    c.setVatNumber(QStringLiteral("10259033P"));
    c.setCountry(QStringLiteral("CY"));
    c.setBranch(0);
    c.setName(QStringLiteral("Kyprianou Trading Ltd"));
    // Both calls to address() reach the same element: the first setter creates it and the second
    // adds the city to it.
    c.address().setPostalCode(QStringLiteral("1066"));
    c.address().setCity(QStringLiteral("Nicosia"));
    header(inv, QStringLiteral("ΤΠ"), QStringLiteral("102"), QDate(2024, 3, 22), QStringLiteral("1.2"));
    payment(inv, 2, 500);
    auto r = line(inv, 1, 500, 7, 0);
    // The line has no VAT, and the exemption category says why; the other line with VAT category
    // 7, in vatExemption, sets one too.
    r.setVatExemptionCategory(14);
    income(r.incomeClassification(), QStringLiteral("E3_561_005"), QStringLiteral("category1_1"), 500, 1);
    totals(inv, 500, 0, 0, 0, 0, 0, 0, 500);
    income(inv.invoiceSummary().incomeClassification(), QStringLiteral("E3_561_005"), QStringLiteral("category1_1"),
           500, 1);
}

// A VAT-exempt line, and a line outside VAT whose flag is set after its first
// classification entry, as the construction sets it, yet ends the line.
void vatExemption(TXMLAadeBookInvoiceType& inv)
{
    greekIssuer(inv);
    greekCounterpart(inv, QStringLiteral("997654320"), QStringLiteral("54624"), QStringLiteral("Θεσσαλονίκη"));
    header(inv, QStringLiteral("ΤΠ"), QStringLiteral("103"), QDate(2024, 3, 23), QStringLiteral("1.1"));
    payment(inv, 1, 320);
    auto r1 = line(inv, 1, 300, 7, 0);
    r1.setVatExemptionCategory(3);
    r1.setDiscountOption(true);
    income(r1.incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"), 300, 1);
    // The net value of 20 is split into classifications of 12 and 8, one added before the flag and
    // one after it, so the second has to be placed ahead of the flag.
    auto r2 = line(inv, 2, 20, 8, 0);
    income(r2.incomeClassification(), {}, QStringLiteral("category1_95"), 12, 1);
    r2.setNotVAT195(true);
    income(r2.incomeClassification(), {}, QStringLiteral("category1_95"), 8, 2);
    totals(inv, 320, 0, 0, 0, 0, 0, 0, 320);
    income(inv.invoiceSummary().incomeClassification(), QStringLiteral("E3_561_001"), QStringLiteral("category1_1"),
           300, 1);
    // Both entries of the second line share a category, so the summary holds them as one amount:
    // 12 + 8 = 20. Together with the 300 above it matches the net total of 320.
    income(inv.invoiceSummary().incomeClassification(), {}, QStringLiteral("category1_95"), 20, 2);
}

} // namespace

// The list is built on the first call and lives until the program ends, so references to its
// entries stay valid. A new sample needs a build function above and a line here.
const std::vector<SampleInvoice>& SampleInvoices()
{
    static const std::vector<SampleInvoice> samples = {
        {"several_vat_rates", severalVatRates},
        {"retail_receipt", retailReceipt},
        {"credit_note", creditNote},
        {"delivery_note", deliveryNote},
        {"invoice_on_delivery_series", invoiceOnDeliverySeries},
        {"withholding_fees_stamp_other", withholdingAndTaxes},
        {"foreign_counterpart", foreignCounterpart},
        {"vat_exemption", vatExemption},
    };
    return samples;
}

// Returns a reference into the shared list, not a copy. Names must be unique, because the first
// match wins; an unknown name throws, so a misspelt one stops the test at once.
const SampleInvoice& SampleInvoiceNamed(const char* name)
{
    for (const SampleInvoice& s : SampleInvoices())
        if (std::strcmp(s.name, name) == 0)
            return s;
    throw std::runtime_error(std::string("no sample invoice ") + name);
}

// Each call builds in a document of its own, so samples cannot affect each other. The text is
// taken from the root and so has no XML declaration, and it is made while the document the views
// refer to still exists.
QByteArray BuildSampleRequest(const SampleInvoice& sample)
{
    TXMLDocument document;
    TXMLInvoicesDoc root = GetInvoicesDoc(document);
    TXMLAadeBookInvoiceType invoice = root.add();
    sample.build(invoice);
    return root.xml();
}

} // namespace qv::test
