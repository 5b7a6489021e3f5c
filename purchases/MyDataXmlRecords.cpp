/*
 * Turns a loaded reply, held as a pugixml tree, into plain records. There are two ways in, both
 * starting from the root element: readRequestedPage for a page of documents and readResponseDoc
 * for a list of responses. From there control goes down through small readers that take one
 * element and return one record by value, so they share no state and can be called in any order.
 * Fields are asked for by name and namespace through TXMLHelper, and a reader used under several
 * namespaces gets the right one from its caller. The element names must already carry the fixed
 * prefixes given at loading.
 */
#include "purchases/MyDataXmlReplyParts.h"

#include "mydata/XmlNode.h"
#include "purchases/DownloadLogger.h"

#include <cstring>
#include <vector>

namespace qv::purchases::xmlreply {

namespace {

using H = TXMLHelper;
// The default choice of the readers below. Classifications and stand-alone payment methods have
// namespaces of their own and pass those instead.
constexpr XmlNs Inv = XmlNs::Invoice;

// The child elements of a local name, whatever their namespace.
template <class F>
void forEachOfAnyNamespace(pugi::xml_node parent, const char* name, F&& each)
{
    // Only direct children are looked at. Text and comments are siblings of the elements in
    // pugixml, so the type is tested before the name. With the name "response", both "response"
    // and "o1:response" are passed on.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(mydata::LocalName(c.name()), name) == 0)
            each(c);
}

// Callers look for the element first and skip the call when it is missing, so an absent address
// keeps the values of a new TAddress.
TAddress readAddress(pugi::xml_node n)
{
    TAddress a;
    a.Street = H::GetNodeText(n, "street", Inv);
    a.Number = H::GetNodeText(n, "number", Inv);
    a.PostalCode = H::GetNodeText(n, "postalCode", Inv);
    a.City = H::GetNodeText(n, "city", Inv);
    return a;
}

// Serves the issuer, the counterpart and the party inside a correlated entity, since all three
// have the same fields.
TParty readParty(pugi::xml_node n)
{
    TParty p;
    // Set without a test because each caller has already found the element. It tells a party that
    // was sent with empty fields from one that was not sent.
    p.HasData = true;
    p.VatNumber = H::GetNodeText(n, "vatNumber", Inv);
    p.Country = H::GetNodeText(n, "country", Inv);
    // With 0 as the default, a missing branch and a branch of 0 look the same in the record.
    p.Branch = H::GetNodeInt(n, "branch", 0, Inv);
    p.Name = H::GetNodeText(n, "name", Inv);
    // The address has its own child elements, so it must be found first and read relative to its
    // own node rather than to the party.
    if (pugi::xml_node a = H::FindNode(n, "address", Inv))
        p.Address = readAddress(a);
    p.DocumentIdNo = H::GetNodeText(n, "documentIdNo", Inv);
    p.SupplyAccountNo = H::GetNodeText(n, "supplyAccountNo", Inv);
    p.CountryDocumentId = H::GetNodeText(n, "countryDocumentId", Inv);
    return p;
}

// What an income and an expense classification have in common.
template <class C>
C readClassification(pugi::xml_node n, XmlNs ns)
{
    // C needs a default constructor and these four members. The namespace given is that of the
    // fields, which can differ from that of the element n itself.
    C c;
    c.ClassificationType = H::GetNodeText(n, "classificationType", ns);
    c.ClassificationCategory = H::GetNodeText(n, "classificationCategory", ns);
    c.Amount = H::GetNodeDouble(n, "amount", 0, ns);
    c.Id = H::GetNodeInt(n, "id", 0, ns);
    return c;
}

// A plain function rather than a direct use of the template, so that its address fits the readData
// parameter of readClassificationDoc. Keep the signature equal to that of readExpense.
TIncomeClassification readIncome(pugi::xml_node n, XmlNs ns) { return readClassification<TIncomeClassification>(n, ns); }

// Takes the four common fields from the template and adds the three VAT fields that only an
// expense has.
TExpenseClassification readExpense(pugi::xml_node n, XmlNs ns)
{
    TExpenseClassification c = readClassification<TExpenseClassification>(n, ns);
    c.VatAmount = H::GetNodeDouble(n, "vatAmount", 0, ns);
    c.VatCategory = H::GetNodeInt(n, "vatCategory", 0, ns);
    c.VatExemptionCategory = H::GetNodeInt(n, "vatExemptionCategory", 0, ns);
    return c;
}

// Classifications of a line or a summary: the elements are in the invoice
// namespace, their fields in the classification's own.
template <class Owner>
void readClassifications(pugi::xml_node n, Owner& owner)
{
    // Owner can be any record with both lists. After loading, the element found here has no prefix
    // while its amount is named "ic:amount", which is why the search uses one namespace and the
    // reader gets another.
    H::ForEachChild(n, "incomeClassification", Inv, [&](pugi::xml_node c) {
        owner.IncomeClassifications.push_back(readIncome(c, XmlNs::IncomeClassification));
    });
    // Both kinds are collected independently, so an owner may end up with entries in both lists,
    // in one, or in neither.
    H::ForEachChild(n, "expensesClassification", Inv, [&](pugi::xml_node c) {
        owner.ExpenseClassifications.push_back(readExpense(c, XmlNs::ExpensesClassification));
    });
}

// The same record occurs inside an invoice, in the invoice namespace, and in the stand-alone
// payment documents, in theirs. The namespace passed in also applies to the nested signature and
// token.
TPaymentMethodDetail readPaymentDetail(pugi::xml_node n, XmlNs ns)
{
    TPaymentMethodDetail d;
    d.PaymentType = H::GetNodeInt(n, "type", 0, ns);
    d.Amount = H::GetNodeDouble(n, "amount", 0, ns);
    d.PaymentMethodInfo = H::GetNodeText(n, "paymentMethodInfo", ns);
    d.TipAmount = H::GetNodeDouble(n, "tipAmount", 0, ns);
    d.TransactionId = H::GetNodeText(n, "transactionId", ns);
    d.Tid = H::GetNodeText(n, "tid", ns);
    // Signature and token both have a SigningAuthor, so each is read from its own node. HasData
    // stays untouched when the element is missing, which is how a reader of the record learns that
    // nothing was sent.
    if (pugi::xml_node s = H::FindNode(n, "ProvidersSignature", ns)) {
        d.ProvidersSignature.HasData = true;
        d.ProvidersSignature.SigningAuthor = H::GetNodeText(s, "SigningAuthor", ns);
        d.ProvidersSignature.Signature = H::GetNodeText(s, "Signature", ns);
        d.ProvidersSignature.EndToEndReferenceID = H::GetNodeText(s, "EndToEndReferenceID", ns);
    }
    if (pugi::xml_node t = H::FindNode(n, "ECRToken", ns)) {
        d.ECRToken.HasData = true;
        d.ECRToken.SigningAuthor = H::GetNodeText(t, "SigningAuthor", ns);
        d.ECRToken.SessionNumber = H::GetNodeText(t, "SessionNumber", ns);
    }
    return d;
}

// Collects an element that repeats, with one number in each occurrence.
std::vector<qint64> readMarks(pugi::xml_node n, const char* name)
{
    std::vector<qint64> marks;
    // Text that gives no number becomes 0 instead of being dropped, so the list keeps one entry
    // per element: the texts "41", "x" and "43" give 41, 0 and 43. Code that uses the marks has to
    // expect a 0 among them.
    H::ForEachChild(n, name, Inv, [&](pugi::xml_node c) { marks.push_back(H::ToInt64(rawText(c).c_str()).value_or(0)); });
    return marks;
}

// Reads the flat fields straight from the header element, and the repeated or nested ones through
// readMarks, readParty and readAddress.
TInvoiceHeader readHeader(pugi::xml_node n)
{
    TInvoiceHeader h;
    h.Series = H::GetNodeText(n, "series", Inv);
    h.AA = H::GetNodeText(n, "aa", Inv);
    h.IssueDate = H::GetNodeDate(n, "issueDate", Inv);
    h.InvoiceType = H::GetNodeText(n, "invoiceType", Inv);
    h.VatPaymentSuspension = H::GetNodeBool(n, "vatPaymentSuspension", false, Inv);
    h.Currency = H::GetNodeText(n, "currency", Inv);
    h.ExchangeRate = H::GetNodeDouble(n, "exchangeRate", 0, Inv);
    // The element may occur several times, so it goes to readMarks; a single-value lookup would
    // keep just one mark.
    h.CorrelatedInvoices = readMarks(n, "correlatedInvoices");
    h.SelfPricing = H::GetNodeBool(n, "selfPricing", false, Inv);
    h.DispatchDate = H::GetNodeDate(n, "dispatchDate", Inv);
    h.DispatchTime = H::GetNodeText(n, "dispatchTime", Inv);
    h.VehicleNumber = H::GetNodeText(n, "vehicleNumber", Inv);
    h.MovePurpose = H::GetNodeInt(n, "movePurpose", 0, Inv);
    h.FuelInvoice = H::GetNodeBool(n, "fuelInvoice", false, Inv);
    h.SpecialInvoiceCategory = H::GetNodeInt(n, "specialInvoiceCategory", 0, Inv);
    h.InvoiceVariationType = H::GetNodeInt(n, "invoiceVariationType", 0, Inv);
    // An entity is added even when it has no entityData. Its type is then kept and EntityData
    // stays as constructed, so the list has as many entries as there are elements.
    H::ForEachChild(n, "otherCorrelatedEntities", Inv, [&](pugi::xml_node c) {
        TEntityInfo e;
        e.EntityType = H::GetNodeInt(c, "type", 0, Inv);
        if (pugi::xml_node d = H::FindNode(c, "entityData", Inv))
            e.EntityData = readParty(d);
        h.OtherCorrelatedEntities.push_back(std::move(e));
    });
    if (pugi::xml_node d = H::FindNode(n, "otherDeliveryNoteHeader", Inv)) {
        // A reference into h, so what follows writes directly to the header that is returned.
        TOtherDeliveryNoteHeader& o = h.OtherDeliveryNoteHeader;
        o.HasData = true;
        // Both addresses have the same shape and differ only in the name of the enclosing element.
        // They are looked up below d and not below the header, and either may be missing.
        if (pugi::xml_node a = H::FindNode(d, "loadingAddress", Inv))
            o.LoadingAddress = readAddress(a);
        if (pugi::xml_node a = H::FindNode(d, "deliveryAddress", Inv))
            o.DeliveryAddress = readAddress(a);
        o.StartShippingBranch = H::GetNodeInt(d, "startShippingBranch", 0, Inv);
        o.CompleteShippingBranch = H::GetNodeInt(d, "completeShippingBranch", 0, Inv);
    }
    h.IsDeliveryNote = H::GetNodeBool(n, "isDeliveryNote", false, Inv);
    h.OtherMovePurposeTitle = H::GetNodeText(n, "otherMovePurposeTitle", Inv);
    h.ThirdPartyCollection = H::GetNodeBool(n, "thirdPartyCollection", false, Inv);
    h.MultipleConnectedMarks = readMarks(n, "multipleConnectedMarks");
    h.TableAA = H::GetNodeText(n, "tableAA", Inv);
    h.TotalCancelDeliveryOrders = H::GetNodeBool(n, "totalCancelDeliveryOrders", false, Inv);
    h.ReverseDeliveryNote = H::GetNodeBool(n, "reverseDeliveryNote", false, Inv);
    h.ReverseDeliveryNotePurpose = H::GetNodeInt(n, "reverseDeliveryNotePurpose", 0, Inv);
    h.ToWeigh = H::GetNodeBool(n, "toWeigh", false, Inv);
    return h;
}

// One call per invoice line. Each lookup is independent of the others, so a field can be added at
// any place here without disturbing the rest.
TInvoiceDetail readDetail(pugi::xml_node n)
{
    TInvoiceDetail l;
    l.LineNumber = H::GetNodeInt(n, "lineNumber", 0, Inv);
    l.RecType = H::GetNodeInt(n, "recType", 0, Inv);
    l.TaricNo = H::GetNodeText(n, "TaricNo", Inv);
    l.ItemCode = H::GetNodeText(n, "itemCode", Inv);
    l.ItemDescr = H::GetNodeText(n, "itemDescr", Inv);
    l.FuelCode = H::GetNodeText(n, "fuelCode", Inv);
    l.Quantity = H::GetNodeDouble(n, "quantity", 0, Inv);
    l.MeasurementUnit = H::GetNodeInt(n, "measurementUnit", 0, Inv);
    l.InvoiceDetailType = H::GetNodeInt(n, "invoiceDetailType", 0, Inv);
    l.NetValue = H::GetNodeDouble(n, "netValue", 0, Inv);
    l.VatCategory = H::GetNodeInt(n, "vatCategory", 0, Inv);
    l.VatAmount = H::GetNodeDouble(n, "vatAmount", 0, Inv);
    l.VatExemptionCategory = H::GetNodeInt(n, "vatExemptionCategory", 0, Inv);
    // A group that a line may lack. The flag is set on finding the element, whatever its fields
    // hold.
    if (pugi::xml_node d = H::FindNode(n, "dienergia", Inv)) {
        l.Dienergia.HasData = true;
        l.Dienergia.ApplicationId = H::GetNodeText(d, "applicationId", Inv);
        l.Dienergia.ApplicationDate = H::GetNodeDate(d, "applicationDate", Inv);
        l.Dienergia.Doy = H::GetNodeText(d, "doy", Inv);
        l.Dienergia.ShipId = H::GetNodeText(d, "shipId", Inv);
    }
    l.DiscountOption = H::GetNodeBool(n, "discountOption", false, Inv);
    l.WithheldAmount = H::GetNodeDouble(n, "withheldAmount", 0, Inv);
    l.WithheldPercentCategory = H::GetNodeInt(n, "withheldPercentCategory", 0, Inv);
    l.StampDutyAmount = H::GetNodeDouble(n, "stampDutyAmount", 0, Inv);
    l.StampDutyPercentCategory = H::GetNodeInt(n, "stampDutyPercentCategory", 0, Inv);
    l.FeesAmount = H::GetNodeDouble(n, "feesAmount", 0, Inv);
    l.FeesPercentCategory = H::GetNodeInt(n, "feesPercentCategory", 0, Inv);
    l.OtherTaxesPercentCategory = H::GetNodeInt(n, "otherTaxesPercentCategory", 0, Inv);
    l.OtherTaxesAmount = H::GetNodeDouble(n, "otherTaxesAmount", 0, Inv);
    l.DeductionsAmount = H::GetNodeDouble(n, "deductionsAmount", 0, Inv);
    l.LineComments = H::GetNodeText(n, "lineComments", Inv);
    // Fills both classification lists of the line. The same template serves the summary, so the
    // two records must keep the same names for these lists.
    readClassifications(n, l);
    l.Quantity15 = H::GetNodeDouble(n, "quantity15", 0, Inv);
    l.OtherMeasurementUnitQuantity = H::GetNodeInt(n, "otherMeasurementUnitQuantity", 0, Inv);
    l.OtherMeasurementUnitTitle = H::GetNodeText(n, "otherMeasurementUnitTitle", Inv);
    l.NotVAT195 = H::GetNodeBool(n, "notVAT195", false, Inv);
    l.MovePurposeLine = H::GetNodeInt(n, "movePurposeLine", 0, Inv);
    l.OtherMovePurposeLineTitle = H::GetNodeText(n, "otherMovePurposeLineTitle", Inv);
    return l;
}

// The totals are taken as they were sent. They are neither added up from the lines nor compared
// with them, so a difference between the two reaches the caller unnoticed.
TInvoiceSummary readSummary(pugi::xml_node n)
{
    TInvoiceSummary s;
    s.TotalNetValue = H::GetNodeDouble(n, "totalNetValue", 0, Inv);
    s.TotalVatAmount = H::GetNodeDouble(n, "totalVatAmount", 0, Inv);
    s.TotalWithheldAmount = H::GetNodeDouble(n, "totalWithheldAmount", 0, Inv);
    s.TotalFeesAmount = H::GetNodeDouble(n, "totalFeesAmount", 0, Inv);
    s.TotalStampDutyAmount = H::GetNodeDouble(n, "totalStampDutyAmount", 0, Inv);
    s.TotalOtherTaxesAmount = H::GetNodeDouble(n, "totalOtherTaxesAmount", 0, Inv);
    s.TotalDeductionsAmount = H::GetNodeDouble(n, "totalDeductionsAmount", 0, Inv);
    s.TotalGrossValue = H::GetNodeDouble(n, "totalGrossValue", 0, Inv);
    readClassifications(n, s);
    return s;
}

// Puts one invoice together from the readers above. Each part is optional: a missing element
// leaves the matching member as constructed and raises no error here.
TInvoice readInvoice(pugi::xml_node n)
{
    TInvoice inv;
    inv.Uid = H::GetNodeText(n, "uid", Inv);
    // Marks are read as 64-bit numbers throughout; the int lookup used for small codes has too
    // narrow a range for them.
    inv.Mark = H::GetNodeInt64(n, "mark", 0, Inv);
    inv.CancelledByMark = H::GetNodeInt64(n, "cancelledByMark", 0, Inv);
    inv.AuthenticationCode = H::GetNodeText(n, "authenticationCode", Inv);
    inv.TransmissionFailure = H::GetNodeInt(n, "transmissionFailure", 0, Inv);
    inv.QrCodeUrl = H::GetNodeText(n, "qrCodeUrl", Inv);
    inv.DownloadingInvoiceUrl = H::GetNodeText(n, "downloadingInvoiceUrl", Inv);
    inv.InvoiceDeliveryStatus = H::GetNodeInt(n, "invoiceDeliveryStatus", 0, Inv);
    // Issuer and counterpart go through the same reader, so whether one was present is seen from
    // its HasData and not from an empty name or VAT number.
    if (pugi::xml_node p = H::FindNode(n, "issuer", Inv))
        inv.Issuer = readParty(p);
    if (pugi::xml_node p = H::FindNode(n, "counterpart", Inv))
        inv.Counterpart = readParty(p);
    if (pugi::xml_node h = H::FindNode(n, "invoiceHeader", Inv))
        inv.Header = readHeader(h);
    if (pugi::xml_node s = H::FindNode(n, "invoiceSummary", Inv))
        inv.Summary = readSummary(s);
    // Here one enclosing element holds the repeated details, so it takes two steps. An invoice
    // without the enclosing element gets an empty list.
    if (pugi::xml_node pm = H::FindNode(n, "paymentMethods", Inv))
        H::ForEachChild(pm, "paymentMethodDetails", Inv,
                        [&](pugi::xml_node d) { inv.PaymentMethods.push_back(readPaymentDetail(d, Inv)); });
    // The lines, by contrast, repeat directly under the invoice with no element around them. They
    // are appended in the order in which they are visited.
    H::ForEachChild(n, "invoiceDetails", Inv, [&](pugi::xml_node d) { inv.Details.push_back(readDetail(d)); });
    // Two steps again: taxesTotals encloses the repeated taxes elements, each of which gives one
    // entry.
    if (pugi::xml_node t = H::FindNode(n, "taxesTotals", Inv))
        H::ForEachChild(t, "taxes", Inv, [&](pugi::xml_node x) {
            TTaxTotal tax;
            tax.TaxType = H::GetNodeInt(x, "taxType", 0, Inv);
            tax.TaxCategory = H::GetNodeInt(x, "taxCategory", 0, Inv);
            tax.UnderlyingValue = H::GetNodeDouble(x, "underlyingValue", 0, Inv);
            tax.TaxAmount = H::GetNodeDouble(x, "taxAmount", 0, Inv);
            tax.Id = H::GetNodeInt(x, "id", 0, Inv);
            inv.TaxesTotals.push_back(tax);
        });
    // Two levels repeat here: the declaration itself and the packages in it. Two declarations with
    // 2 and 1 packages give two entries holding 2 and 1, not one list of 3.
    H::ForEachChild(n, "packingsDeclarations", Inv, [&](pugi::xml_node p) {
        TPackingsDeclaration decl;
        H::ForEachChild(p, "Packages", Inv, [&](pugi::xml_node k) {
            TPackagingDetail d;
            d.PackagingType = H::GetNodeInt(k, "packagingType", 0, Inv);
            d.Quantity = H::GetNodeInt(k, "quantity", 0, Inv);
            d.OtherPackagingTypeTitle = H::GetNodeText(k, "otherPackagingTypeTitle", Inv);
            decl.Packages.push_back(std::move(d));
        });
        // Moved only after its packages have been collected, since decl must not be read
        // afterwards. A declaration without packages is still added, with an empty list.
        inv.PackingsDeclarations.push_back(std::move(decl));
    });
    // The enclosing element is looked for in the invoice namespace, but the events in it are
    // matched by local name alone. Their fields therefore name no namespace and rely on the
    // helper's default.
    if (pugi::xml_node lc = H::FindNode(n, "deliveryLifecycle", Inv)) {
        forEachOfAnyNamespace(lc, "deliveryEvents", [&](pugi::xml_node e) {
            TDeliveryEvent ev;
            ev.EventType = H::GetNodeText(e, "eventType");
            ev.EventTimestamp = H::GetNodeDateTime(e, "eventTimestamp");
            ev.ActorVat = H::GetNodeText(e, "actorVat");
            ev.Mark = H::GetNodeInt64(e, "mark");
            inv.DeliveryLifecycle.push_back(std::move(ev));
        });
    }
    return inv;
}

// Common reader for the income and the expense documents, which differ in element names, record
// types and one extra field. Detail cannot be deduced from the arguments, so callers spell out the
// template types.
template <class Doc, class Detail, class Data>
Doc readClassificationDoc(pugi::xml_node n, XmlNs ns, const char* detailsName, const char* dataName,
                          Data (*readData)(pugi::xml_node, XmlNs), int Doc::*postMode)
{
    Doc doc;
    doc.InvoiceMark = H::GetNodeInt64(n, "invoiceMark", 0, ns);
    doc.ClassificationMark = H::GetNodeInt64(n, "classificationMark", 0, ns);
    doc.EntityVatNumber = H::GetNodeText(n, "entityVatNumber", ns);
    // A pointer to the member that takes the post mode, or null for a document type that has none.
    // The null test must stay, as the income call passes nullptr.
    if (postMode)
        doc.*postMode = H::GetNodeInt(n, "classificationPostMode", 0, ns);
    // A document has either a transaction mode or details. When the mode is present the function
    // returns early, so details in the same element are not read and the list stays empty. The
    // separate flag keeps a mode of 0 distinct from no mode at all.
    if (H::NodeExists(n, "transactionMode", ns)) {
        doc.HasTransactionMode = true;
        doc.TransactionMode = H::GetNodeInt(n, "transactionMode", 0, ns);
        return doc;
    }
    // One detail per invoice line, each with its own list of classifications. The same namespace
    // holds at both levels, so ns is passed on to readData unchanged.
    H::ForEachChild(n, detailsName, ns, [&](pugi::xml_node d) {
        Detail detail;
        detail.LineNumber = H::GetNodeInt(d, "lineNumber", 0, ns);
        H::ForEachChild(d, dataName, ns, [&](pugi::xml_node c) { detail.ClassificationData.push_back(readData(c, ns)); });
        doc.Details.push_back(std::move(detail));
    });
    return doc;
}

} // namespace

// Every response found directly below the root gives one entry, with or without errors. A root
// without any gives an empty list, not a failure.
TResponseDoc readResponseDoc(pugi::xml_node root)
{
    TResponseDoc doc;
    forEachOfAnyNamespace(root, "response", [&](pugi::xml_node r) {
        TAPIResponse a;
        // No namespace is named for these fields, because the response itself may have been
        // matched in any.
        a.Index = H::GetNodeInt(r, "index");
        a.InvoiceUid = H::GetNodeText(r, "invoiceUid");
        a.InvoiceMark = H::GetNodeInt64(r, "invoiceMark");
        a.ClassificationMark = H::GetNodeInt64(r, "classificationMark");
        a.CancellationMark = H::GetNodeInt64(r, "cancellationMark");
        a.PaymentMethodMark = H::GetNodeInt64(r, "paymentMethodMark");
        a.AuthenticationCode = H::GetNodeText(r, "authenticationCode");
        a.QrUrl = H::GetNodeText(r, "qrUrl");
        a.StatusCode = H::GetNodeText(r, "statusCode");
        // The errors hang below one enclosing element, and each is looked for in that element's
        // own namespace, which is not known in advance here.
        if (pugi::xml_node errors = H::FindNode(r, "errors"))
            H::ForEachChild(errors, "error", XmlNs::OfParent, [&](pugi::xml_node e) {
                // The members are filled by position: the first is left empty, then come the
                // message and the code. Reordering the members of the error type would silently
                // swap these texts.
                a.Errors.push_back({{}, H::GetNodeText(e, "message"), H::GetNodeText(e, "code")});
            });
        doc.Responses.push_back(std::move(a));
    });
    return doc;
}

// The five document groups are independent, and a page may lack any of them. Each group that is
// missing leaves its list empty.
TRequestedDoc readRequestedPage(pugi::xml_node root)
{
    TRequestedDoc page;
    // Without this element both keys keep their initial values, so the caller can tell from them
    // whether a token came with the page.
    if (pugi::xml_node t = H::FindNode(root, "continuationToken", Inv)) {
        page.ContinuationToken.NextPartitionKey = H::GetNodeText(t, "nextPartitionKey", Inv);
        page.ContinuationToken.NextRowKey = H::GetNodeText(t, "nextRowKey", Inv);
    }
    if (pugi::xml_node d = H::FindNode(root, "invoicesDoc", Inv))
        H::ForEachChild(d, "invoice", Inv, [&](pugi::xml_node n) {
            page.Invoices.push_back(readInvoice(n));
            // Refers to an element of the vector and is valid only until the next push_back, so it
            // must not be kept beyond this call.
            const TInvoice& inv = page.Invoices.back();
            // The three texts go into a single arg call, which replaces their places in one pass.
            // A series that itself contains "%4" is thus logged as it is and does not take in the
            // number.
            Logger().Debug(QStringLiteral("Parsed invoice: Mark=%1, Type=%2, Series=%3, AA=%4")
                               .arg(inv.Mark)
                               .arg(inv.Header.InvoiceType, inv.Header.Series, inv.Header.AA));
        });
    if (pugi::xml_node d = H::FindNode(root, "cancelledInvoicesDoc", Inv))
        H::ForEachChild(d, "cancelledInvoice", Inv, [&](pugi::xml_node n) {
            TCancelledInvoice c;
            c.InvoiceMark = H::GetNodeInt64(n, "invoiceMark", 0, Inv);
            c.CancellationMark = H::GetNodeInt64(n, "cancellationMark", 0, Inv);
            c.CancellationDate = H::GetNodeDate(n, "cancellationDate", Inv);
            page.CancelledInvoices.push_back(c);
        });
    // The group element is in the invoice namespace while its children are in the
    // classification's, so after loading the children are named "ic:incomeInvoiceClassification".
    if (pugi::xml_node d = H::FindNode(root, "incomeClassificationsDoc", Inv))
        H::ForEachChild(d, "incomeInvoiceClassification", XmlNs::IncomeClassification, [&](pugi::xml_node n) {
            page.IncomeClassifications.push_back(
                readClassificationDoc<TInvoiceIncomeClassification, TIncomeClassificationDetail, TIncomeClassification>(
                    n, XmlNs::IncomeClassification, "invoicesIncomeClassificationDetails",
                    "incomeClassificationDetailData", &readIncome, nullptr));
        });
    // As with income, but with a member pointer for the post mode. The reader function and the
    // record types must belong together, or the call does not compile.
    if (pugi::xml_node d = H::FindNode(root, "expensesClassificationsDoc", Inv))
        H::ForEachChild(d, "expensesInvoiceClassification", XmlNs::ExpensesClassification, [&](pugi::xml_node n) {
            page.ExpenseClassifications.push_back(
                readClassificationDoc<TInvoiceExpenseClassification, TExpenseClassificationDetail, TExpenseClassification>(
                    n, XmlNs::ExpensesClassification, "invoicesExpensesClassificationDetails",
                    "expensesClassificationDetailData", &readExpense, &TInvoiceExpenseClassification::ClassificationPostMode));
        });
    if (pugi::xml_node d = H::FindNode(root, "paymentMethodsDoc", Inv))
        H::ForEachChild(d, "paymentMethods", XmlNs::PaymentMethod, [&](pugi::xml_node n) {
            // Covers the document's own fields and, through readPaymentDetail, those of each
            // detail. Passing the invoice namespace there would look for names without the "pm:"
            // prefix.
            constexpr XmlNs Pm = XmlNs::PaymentMethod;
            TPaymentMethodDoc p;
            p.InvoiceMark = H::GetNodeInt64(n, "invoiceMark", 0, Pm);
            p.PaymentMethodMark = H::GetNodeInt64(n, "paymentMethodMark", 0, Pm);
            p.EntityVatNumber = H::GetNodeText(n, "entityVatNumber", Pm);
            H::ForEachChild(n, "paymentMethodDetails", Pm,
                            [&](pugi::xml_node x) { p.PaymentMethodDetails.push_back(readPaymentDetail(x, Pm)); });
            page.PaymentMethods.push_back(std::move(p));
        });
    return page;
}

} // namespace qv::purchases::xmlreply
