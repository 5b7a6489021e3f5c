/*
 * Applies the rules for an invoice's parties, header, payment methods and transport details. Each
 * check walks its part of the XML in place and hands every element to InvoiceCheck with its limits
 * and its Place; problems gather there, and nothing is returned. The address and party helpers
 * serve several owners, which is why the Place comes from the caller. Two rules depend on other
 * elements: the counterpart's VAT number on the document's type and country, and the dispatch date
 * on whether goods are moved.
 */
#include "mydata/InvoicesDocCheck.h"
#include "mydata/InvoicesDocCheckRules.h"

#include "mydata/SchemaCodes.h"
#include "shell/core/TaxNumber.h"
#include "shell/core/TextRoutines.h"

#include <limits>

namespace qv::mydata::check {

namespace {

// With the whole qint64 range as bounds, no number that can be read is out of range; only text
// that is not a qint64 gets reported.
constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();
constexpr qint64 kLongMin = std::numeric_limits<qint64>::min();

void address(InvoiceCheck& c, const TXMLAddressType& a, const Place& place)
{
    c.text(a, "street", place, 150);
    // Only presence is asked of the postal code, so an empty element passes, whereas the city's
    // length is limited as well.
    c.present(a, "postalCode", place, true);
    c.text(a, "city", place, 150, true);
}

// Used for the issuer, the counterpart and the correlated entities, so a limit changed here
// changes for all three.
void party(InvoiceCheck& c, const TXMLPartyType& p, const Place& place)
{
    c.text(p, "vatNumber", place, 30, true);
    c.code(p, "country", place, IsCountryCode, true);
    // Any qint32 is accepted, negative ones included; what matters is that the branch is there and
    // is a number.
    c.integer(p, "branch", place, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), true);
    c.text(p, "name", place, 200);
    const TXMLAddressType a = c.part<TXMLAddressType>(p, "address");
    // The owner is the caller's place, so a fault in the counterpart's address reads " της
    // διεύθυνσης του λήπτη". The pointer is used only during this call.
    if (a.exists())
        address(c, a, Place(QStringLiteral(" της διεύθυνσης"), &place));
    c.text(p, "documentIdNo", place, 100);
    c.text(p, "supplyAccountNo", place, 100);
    c.code(p, "countryDocumentId", place, IsCountryCode);
}

// A document of a type that names its counterpart by VAT number goes with a
// Greek counterpart's valid one: myDATA refuses it for an empty one, the
// retail customers' "000000000" or one whose check digit fails. One that
// holds a letter (a foreign number with its country's prefix) is not judged,
// as the customer's window does not judge it.
void counterpartVatNumber(InvoiceCheck& c, const TXMLPartyType& counterpart)
{
    const TXMLInvoiceHeaderType h = c.part<TXMLInvoiceHeaderType>(c.invoice(), "invoiceHeader");
    // Without a header there is no type to judge by, and checkHeader reports its absence.
    if (!h.exists())
        return;
    const QString type = c.readText(h, "invoiceType").trimmed();
    if (!CounterpartVatInvoiceTypes.contains(type))
        return;
    const QString country = counterpart.exists() ? c.readText(counterpart, "country").trimmed() : QString();
    // A missing or blank country goes on as if it were Greek; only another code ends the rule.
    if (!country.isEmpty() && country != QLatin1String("GR"))
        return;
    const QString vatNumber = counterpart.exists() ? c.readText(counterpart, "vatNumber").trimmed() : QString();
    if (ContainsLetter(vatNumber) || CheckAfm(vatNumber))
        return;
    // The name given to the check comes before the one in the document; with neither, the reason
    // is worded without a name.
    const QString name = !c.customerName().trimmed().isEmpty() ? c.customerName().trimmed()
                         : counterpart.exists()                 ? c.readText(counterpart, "name").trimmed()
                                                                : QString();
    const QString why = name.isEmpty() ? CheckReasons::CounterpartWithoutVatNumberUnnamed.arg(type)
                                       : CheckReasons::CounterpartWithoutVatNumber.arg(type, name);
    // With no counterpart at all there is no VAT number to point at, so the missing element itself
    // is named.
    if (!counterpart.exists())
        c.missing("counterpart", {}, why);
    else
        c.invalid("vatNumber", QStringLiteral(" του λήπτη"), vatNumber, why);
}

} // namespace

void checkParties(InvoiceCheck& c)
{
    const TXMLPartyType issuer = c.part<TXMLPartyType>(c.invoice(), "issuer");
    if (issuer.exists())
        party(c, issuer, QStringLiteral(" του εκδότη"));
    const TXMLPartyType counterpart = c.part<TXMLPartyType>(c.invoice(), "counterpart");
    if (counterpart.exists())
        party(c, counterpart, QStringLiteral(" του λήπτη"));
    // Runs even when the counterpart is absent, since its absence is one of the cases this rule
    // reports.
    counterpartVatNumber(c, counterpart);
}

void checkHeader(InvoiceCheck& c)
{
    const TXMLInvoiceHeaderType h = c.part<TXMLInvoiceHeaderType>(c.invoice(), "invoiceHeader");
    // One sentence stands for the whole header; going on would add one for each required field
    // inside it.
    if (!h.exists()) {
        c.missing("invoiceHeader", {});
        return;
    }
    const Place here;
    c.text(h, "series", here, 50, true);
    c.text(h, "aa", here, 50, true);
    c.date(h, "issueDate", here, true);
    c.code(h, "invoiceType", here, IsInvoiceTypeCode, true);
    c.boolean(h, "vatPaymentSuspension", here);
    c.code(h, "currency", here, IsCurrencyCode);
    // The upper limit is inclusive: 50000 passes.
    c.positiveDecimal(h, "exchangeRate", here, 50000.0);
    // The element may repeat, and a lookup by name would not reach each occurrence, so the texts
    // are passed on directly.
    for (const pugi::xml_node& e : h.children("correlatedInvoices"))
        c.integerText(QString::fromUtf8(e.child_value()), "correlatedInvoices", here, kLongMin, kNoLimit);
    c.boolean(h, "selfPricing", here);

    // A goods-movement document must say when the goods leave.
    const bool movement = (c.has(h, "isDeliveryNote") && c.isTrue(h, "isDeliveryNote"))
                          || c.readText(h, "invoiceType").startsWith(QLatin1String("9."));
    // Required for type "9.3", say, or when isDeliveryNote is "true" or "1". For other documents
    // the date may be absent, but one that is there must still be valid.
    c.date(h, "dispatchDate", here, movement);
    c.time(h, "dispatchTime", here);
    c.text(h, "vehicleNumber", here, 150);
    c.integer(h, "movePurpose", here, 1, 20);
    c.boolean(h, "fuelInvoice", here);
    c.integer(h, "specialInvoiceCategory", here, 1, 13);
    c.integer(h, "invoiceVariationType", here, 1, 4);
    const TXMLEntityTypeList entities = h.otherCorrelatedEntities();
    for (int i = 0; i < entities.count(); ++i) {
        const TXMLEntityType entity = entities.item(i);
        const Place place(QStringLiteral(" της συσχετιζόμενης οντότητας %1"), i + 1);
        c.integer(entity, "type", place, 1, 6, true);
        // The party's fields are checked only when entityData is there; otherwise its absence
        // alone is reported.
        if (c.present(entity, "entityData", place, true))
            party(c, entity.entityData(), place);
    }
    const TXMLOtherDeliveryNoteHeaderType dn = h.otherDeliveryNoteHeader();
    // The delivery note header is optional, but once it is there both addresses are required.
    if (dn.exists()) {
        const Place loading(QStringLiteral(" της διεύθυνσης φόρτωσης"));
        const Place delivery(QStringLiteral(" της διεύθυνσης παράδοσης"));
        // A missing address is itself the field named, so its sentence takes an empty place; the
        // fields inside it take the address's place.
        if (c.present(dn, "loadingAddress", {}, true))
            address(c, dn.loadingAddress(), loading);
        if (c.present(dn, "deliveryAddress", {}, true))
            address(c, dn.deliveryAddress(), delivery);
        c.integer(dn, "startShippingBranch", here, std::numeric_limits<qint32>::min(),
                  std::numeric_limits<qint32>::max());
        c.integer(dn, "completeShippingBranch", here, std::numeric_limits<qint32>::min(),
                  std::numeric_limits<qint32>::max());
    }
    c.boolean(h, "isDeliveryNote", here);
    c.text(h, "otherMovePurposeTitle", here, 150);
    c.boolean(h, "thirdPartyCollection", here);
    for (const pugi::xml_node& e : h.children("multipleConnectedMarks"))
        c.integerText(QString::fromUtf8(e.child_value()), "multipleConnectedMarks", here, kLongMin, kNoLimit);
    c.text(h, "tableAA", here, 50);
    c.boolean(h, "totalCancelDeliveryOrders", here);
    c.boolean(h, "reverseDeliveryNote", here);
    c.integer(h, "reverseDeliveryNotePurpose", here, 1, 5);
}

void checkPayments(InvoiceCheck& c)
{
    const auto methods = c.part<TXMLAadeBookInvoiceType_paymentMethods>(c.invoice(), "paymentMethods");
    // The name of the repeated child comes from the type's layout, not from a literal here. The
    // index starts at zero, hence the i + 1 in the place.
    c.eachChild(methods, TXMLAadeBookInvoiceType_paymentMethods::Layout().order.front(), [&](pugi::xml_node e, int i) {
        const TXMLPaymentMethodDetailType p(e);
        const Place place(QStringLiteral(" της πληρωμής %1"), i + 1);
        c.integer(p, "type", place, 1, 8, true);
        c.amount(p, "amount", place, true);
        c.amount(p, "tipAmount", place);
        c.text(p, "tid", place, 200);
        // The signature is optional, but its two fields are required as soon as the element
        // exists. The ECR token below works the same way.
        if (c.has(p, "ProvidersSignature")) {
            const TXMLProviderSignatureType signature = p.ProvidersSignature();
            c.text(signature, "SigningAuthor", place, 20, true);
            c.present(signature, "Signature", place, true);
        }
        if (c.has(p, "ECRToken")) {
            const TXMLECRTokenType token = p.ECRToken();
            c.text(token, "SigningAuthor", place, 15, true);
            // The length is tested only when the number is there, so a missing one yields one
            // sentence and not two.
            if (c.present(token, "SessionNumber", place, true) && token.SessionNumber().size() != 6)
                c.invalid("SessionNumber", place, token.SessionNumber(),
                          QStringLiteral("αναμένονται ακριβώς 6 χαρακτήρες"));
        }
    });
}

void checkTransportDetails(InvoiceCheck& c)
{
    c.eachChild(c.invoice(), "otherTransportDetails", [&](pugi::xml_node e, int i) {
        // The place is passed as finished text, numbered from 1 by position, since no number
        // element is given for it.
        c.text(TXMLTransportDetailType(e), "vehicleNumber", QStringLiteral(" της μεταφοράς %1").arg(i + 1), 50, true);
    });
}

} // namespace qv::mydata::check
