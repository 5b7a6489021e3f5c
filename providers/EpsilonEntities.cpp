/*
 * Turns the invoice data into JSON, with one toJson() per object, nested the way the objects nest.
 * TRootDTO starts the descent, TInvoiceDTO calls the parts below it, and each part builds its own
 * object through a chain of JsonObjectWriter calls that ends in take(). Nothing is calculated or
 * compared here and no object is changed, so the values must be complete and agree with each other
 * before the root is converted.
 */
#include "providers/EpsilonEntities.h"

namespace qv::epsilon {

// The issuer has no name or e-mail member, unlike the counterpart, whose name is written always.
Json TIssuerDTO::toJson() const
{
    return JsonObjectWriter()
        .always("vatNumber", VatNumber)
        .whenSet("branch", Branch)
        .always("country", Country)
        .whenSet("city", City)
        .whenSet("street", Street)
        .whenSet("streetNumber", StreetNumber)
        .whenSet("postalCode", PostalCode)
        .take();
}

Json TCounterpartDTO::toJson() const
{
    return JsonObjectWriter()
        .always("vatNumber", VatNumber)
        .whenSet("branch", Branch)
        .always("name", Name)
        .always("country", Country)
        .whenSet("city", City)
        .whenSet("street", Street)
        .whenSet("streetNumber", StreetNumber)
        .whenSet("postalCode", PostalCode)
        .whenSet("email", Email)
        .take();
}

// Both members are optional, so the result can be an empty object, and TInvoiceDTO passes it
// through whenNotEmpty. A member written with always would keep it from ever being empty, and
// every invoice would then carry a representative.
Json TRepresentativeDTO::toJson() const
{
    return JsonObjectWriter().whenSet("vatNumber", VatNumber).whenSet("name", Name).take();
}

Json TDeliveryAddressDTO::toJson() const
{
    return JsonObjectWriter()
        .whenSet("country", Country)
        .whenSet("city", City)
        .whenSet("street", Street)
        .whenSet("streetNumber", StreetNumber)
        .whenSet("postalCode", PostalCode)
        .whenSet("partyName", PartyName)
        .take();
}

// The house number is called "number" here, not "streetNumber" as in the issuer, counterpart and
// delivery address, so the address writers are not interchangeable.
Json TOtherAddressDTO::toJson() const
{
    return JsonObjectWriter()
        .whenSet("street", Street)
        .whenSet("number", Number)
        .whenSet("postalCode", PostalCode)
        .whenSet("city", City)
        .take();
}

Json TOtherDeliveryNoteHeaderDTO::toJson() const
{
    // The two addresses are converted first and judged as finished JSON. With nothing set in
    // either address and no branch set, this object is empty as well, and TInvoiceHeaderDTO can
    // leave it out in turn.
    return JsonObjectWriter()
        .whenNotEmpty("loadingAddress", OtherLoadingAddress.toJson())
        .whenNotEmpty("deliveryAddress", OtherDeliveryAddress.toJson())
        .whenSet("startShippingBranch", StartShippingBranch)
        .whenSet("completeShippingBranch", CompleteShippingBranch)
        .take();
}

// The invoice type and its Ubl twin are separate fields and both are written always. Neither is
// derived from the other, so whoever fills the header must set the two to matching values.
Json TInvoiceHeaderDTO::toJson() const
{
    return JsonObjectWriter()
        .always("series", Series)
        .always("aa", Aa)
        .always("issueDate", IssueDate)
        .whenSet("dueDate", DueDate)
        .whenSet("paymentTerms", PaymentTerms)
        .whenSet("dispatchDate", DispatchDate)
        .whenSet("invoiceNote", InvoiceNote)
        .whenSet("invoiceCode", InvoiceCode)
        .always("invoiceType", InvoiceType)
        .always("invoiceTypeUbl", InvoiceTypeUbl)
        .always("currency", Currency)
        .whenSet("vatPaymentSuspension", VatPaymentSuspension)
        .whenSet("selfPricing", SelfPricing)
        .whenSet("movePurpose", MovePurpose)
        .whenSet("otherMovePurposeTitle", OtherMovePurposeTitle)
        .whenSet("fuelInvoice", FuelInvoice)
        .whenSet("despatchDocumentReference", DespatchDocumentReference)
        .whenSet("actualDeliveryDate", ActualDeliveryDate)
        .whenSet("isDeliveryNote", IsDeliveryNote)
        .whenSet("thirdPartyCollection", ThirdPartyCollection)
        .whenSet("vehicleNumber", VehicleNumber)
        .whenSet("reverseDeliveryNote", ReverseDeliveryNote)
        .whenSet("reverseDeliveryNotePurpose", ReverseDeliveryNotePurpose)
        .whenNotEmpty("otherDeliveryNoteHeader", OtherDeliveryNoteHeader.toJson())
        .take();
}

// Describes the tax inside one invoice line. It has no tax type or amount, which TTaxesTotalsDTO
// carries for the invoice's own list.
Json TTaxInfoDTO::toJson() const
{
    return JsonObjectWriter()
        .whenSet("taxCategory", TaxCategory)
        .whenSet("taxCategoryUbl", TaxCategoryUbl)
        .whenSet("underlyingValue", UnderlyingValue)
        .whenSet("taxPercent", TaxPercent)
        .take();
}

Json TInvoiceDetailsDTO::toJson() const
{
    // OtherMeasurementUnitQuantity, OtherMeasurementUnitTitle, TaricNo and ItemCode begin with a
    // capital while their neighbours do not. JSON names are case-sensitive, so making them uniform
    // would change the message.
    return JsonObjectWriter()
        .whenSet("lineNumber", LineNumber)
        .whenSet("recType", RecType)
        .always("quantity", Quantity)
        .whenSet("quantity15", Quantity15)
        .always("entityName", EntityName)
        .whenSet("invoiceDetailType", InvoiceDetailType)
        .whenSet("fuelCode", FuelCode)
        .always("netValue", NetValue)
        .whenSet("totalValue", TotalValue)
        .always("vatCategory", VatCategory)
        .always("vatCategoryUbl", VatCategoryUbl)
        .whenSet("vatExemption", VatExemption)
        .whenSet("vatExemptionUbl", VatExemptionUbl)
        .always("vatAmount", VatAmount)
        .always("vatPercent", VatPercent)
        .always("measurementUnit", MeasurementUnit)
        .whenSet("OtherMeasurementUnitQuantity", OtherMeasurementUnitQuantity)
        .whenSet("OtherMeasurementUnitTitle", OtherMeasurementUnitTitle)
        .always("measurementUnitUbl", MeasurementUnitUbl)
        .whenSet("lineComments", LineComments)
        .whenSet("classificationCategory", ClassificationCategory)
        .whenSet("classificationType", ClassificationType)
        .whenSet("classificationVatType", ClassificationVatType)
        .whenSet("cpvCode", CpvCode)
        .whenSet("TaricNo", TaricNo)
        .whenSet("ItemCode", ItemCode)
        .whenNotEmpty("taxInfo", TaxInfo.toJson())
        .take();
}

// The type and the amount are written for every payment; the signature, transaction, tip, terminal
// and nspCode members appear only when they are set.
Json TPaymentMethodsDTO::toJson() const
{
    return JsonObjectWriter()
        .always("type", PaymentType)
        .always("amount", Amount)
        .whenSet("signature", Signature)
        .whenSet("transactionId", TransactionId)
        .whenSet("tipAmount", TipAmount)
        .whenSet("terminalId", TerminalId)
        .whenSet("nspCode", NspCode)
        .take();
}

Json TTaxesTotalsDTO::toJson() const
{
    return JsonObjectWriter()
        .whenSet("taxType", TaxType)
        .whenSet("taxCategory", TaxCategory)
        .whenSet("taxCategoryUbl", TaxCategoryUbl)
        .whenSet("underlyingValue", UnderlyingValue)
        .whenSet("taxAmount", TaxAmount)
        .whenSet("taxPercent", TaxPercent)
        .take();
}

Json TCorrelatedInvoicesDTO::toJson() const
{
    return JsonObjectWriter().whenSet("extSystemId", ExtSystemId).whenSet("mark", Mark).take();
}

// The totals go out as given, zeros included. Net 100, VAT 24 and total 124 are written as those
// three numbers, and a total of 120 would be written just the same, because nothing adds them up
// here.
Json TInvoiceSummaryDTO::toJson() const
{
    return JsonObjectWriter()
        .always("totalNetValue", TotalNetValue)
        .always("totalVatAmount", TotalVatAmount)
        .always("totalValue", TotalValue)
        .take();
}

Json TBudgetDTO::toJson() const
{
    return JsonObjectWriter().whenSet("type", BudgetType).whenSet("identifier", Identifier).take();
}

// The budget is converted before it is tested, so one without type and identifier counts as empty.
// If no other member is set either, the whole object is empty and TInvoiceDTO drops it.
Json TPublishDetailsDTO::toJson() const
{
    return JsonObjectWriter()
        .whenSet("contractingAuthorityID", ContractingAuthorityID)
        .whenSet("contractIdentifier", ContractIdentifier)
        .whenSet("organizationalUnitName", OrganizationalUnitName)
        .whenSet("organizationalUnitCode", OrganizationalUnitCode)
        .whenNotEmpty("budget", Budget.toJson())
        .whenSet("purchaseOrderReference", PurchaseOrderReference)
        .take();
}

Json TMessagesDTO::toJson() const
{
    return JsonObjectWriter()
        .always("type", MessageType)
        .always("recipients", Recipients)
        .whenSet("cc", Cc)
        .whenSet("templateIdentifier", TemplateIdentifier)
        .take();
}

Json TInvoiceDTO::toJson() const
{
    // Parts that contain always members (issuer, counterpart, header and summary) are written
    // always, while parts made only of optional members go through whenNotEmpty. A new part should
    // follow the same split, or an empty object could end up in the invoice.
    return JsonObjectWriter()
        .always("issuer", Issuer.toJson())
        .always("counterpart", Counterpart.toJson())
        .whenNotEmpty("representative", Representative.toJson())
        .whenNotEmpty("deliveryAddress", DeliveryAddress.toJson())
        .always("invoiceHeader", InvoiceHeader.toJson())
        .list("invoiceDetails", InvoiceDetails, false)
        .list("paymentMethods", PaymentMethods, false)
        .list("taxesTotals", TaxesTotals, true)
        .list("correlatedInvoices", CorrelatedInvoices, true)
        .always("invoiceSummary", InvoiceSummary.toJson())
        .always("publishType", PublishType)
        .whenNotEmpty("publishDetails", PublishDetails.toJson())
        .list("messages", Messages, true)
        .whenSet("delayedProcessCode", DelayedProcessCode)
        .take();
}

// Wraps the invoice in an outer object whose single member is "invoice". Converting TInvoiceDTO
// directly gives the same content without this envelope.
Json TRootDTO::toJson() const { return JsonObjectWriter().always("invoice", Invoice.toJson()).take(); }

} // namespace qv::epsilon
