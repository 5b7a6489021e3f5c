/*
 * Turns the tree of provider document structures into JSON text. Each toJson() chains its members
 * onto a new JsonObjectWriter, calling the nested structures' toJson() on the way, and take()
 * hands the finished object to the caller; DocumentText() starts this at the root and renders the
 * result. The choice between always, whenSet and whenNotEmpty decides whether a member appears
 * when it has no data. Before an invoice is written, movePaymentMethods() and moveTaxesTotals()
 * must have moved its collected lists into the containers that toJson() reads.
 */
#include "providers/OrvelikEntities.h"

namespace qv::orvelik {

// Street and number depend on being set, postal code and city on having text. With none of the
// four the object is empty, which lets the issuer and counterpart drop their "address".
Json TAddressDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("street", Street)
        .whenSet("number", Number)
        .whenNotEmpty("postalCode", PostalCode)
        .whenNotEmpty("city", City)
        .take();
}

// VAT number, country and branch are written unconditionally, so this object is never empty. The
// address is converted first and then judged by its JSON, not by a flag.
Json TIssuerDT::toJson() const
{
    return JsonObjectWriter()
        .always("vatNumber", VatNumber)
        .always("country", Country)
        .always("branch", Branch)
        .whenSet("name", Name)
        .whenNotEmpty("address", Address.toJson())
        .whenSet("documentIdNo", DocumentIdNo)
        .whenSet("supplyAccountNo", SupplyAccountNo)
        .whenSet("countryDocumentId", CountryDocumentId)
        .take();
}

// Has the issuer's members, but every one is conditional. A counterpart without data therefore
// becomes an empty object, and TInvoiceDT::toJson() leaves it out.
Json TCounterpartDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("vatNumber", VatNumber)
        .whenSet("country", Country)
        .whenSet("branch", Branch)
        .whenSet("name", Name)
        .whenNotEmpty("address", Address.toJson())
        .whenSet("documentIdNo", DocumentIdNo)
        .whenSet("supplyAccountNo", SupplyAccountNo)
        .whenSet("countryDocumentId", CountryDocumentId)
        .take();
}

// The address is written through always, so a party keeps an "address" member even when the
// address itself has nothing in it.
Json TUblPartyDT::toJson() const
{
    return JsonObjectWriter().whenSet("name", Name).always("address", Address.toJson()).take();
}

// The three parties are converted by the same TUblPartyDT code and differ only in the member name
// they are stored under.
Json TUblFieldsDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("invoiceTypeCode", InvoiceTypeCode)
        .whenNotEmpty("issuerInfo", IssuerInfo.toJson())
        .whenNotEmpty("counterInfo", CounterInfo.toJson())
        .whenNotEmpty("delivery", Delivery.toJson())
        .take();
}

// The JSON names are the plain "type" and "id", without the prefix of the C++ members. With
// neither set, TB2GDT drops the whole reference.
Json TProjectReferenceDT::toJson() const
{
    return JsonObjectWriter().whenSet("type", PrjType).whenSet("id", PrjId).take();
}

// Both parts are optional; an object with neither is dropped by TB2GDT.
Json TBuyerReferenceDT::toJson() const
{
    return JsonObjectWriter().whenSet("orgUnitName", OrgUnitName).whenSet("orgUnitCode", OrgUnitCode).take();
}

// Emptiness passes upwards: with no ids and two empty references this object is empty too, and the
// invoice then has no "b2g" member.
Json TB2GDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("accountingCustomerPartyId", AccountingCustomerPartyId)
        .whenSet("contractDocumentId", ContractDocumentId)
        .whenNotEmpty("projectReference", ProjectReference.toJson())
        .whenNotEmpty("buyerReference", BuyerReference.toJson())
        .take();
}

// Either place can be missing on its own. A branch number of 0 that has been set is still a value,
// and differs from an unset one.
Json TOtherDeliveryNoteHeaderDT::toJson() const
{
    return JsonObjectWriter()
        .whenNotEmpty("loadingAddress", LoadingAddress.toJson())
        .whenNotEmpty("deliveryAddress", DeliveryAddress.toJson())
        .whenSet("startShippingBranch", StartShippingBranch)
        .whenSet("completeShippingBranch", CompleteShippingBranch)
        .take();
}

// Series, number, issue date, issue time and invoice type are the fixed core; the rest appears
// only when there is something to send. Date and time are separate members for both issue and
// dispatch, so they have to be filled separately.
Json TInvoiceHeaderDT::toJson() const
{
    return JsonObjectWriter()
        .always("series", Series)
        .always("aa", Aa)
        .whenSet("externalSystemId", ExternalSystemId)
        .always("issueDate", IssueDate)
        .always("issueTime", IssueTime)
        .whenSet("dispatchDate", DispatchDate)
        .whenSet("dispatchTime", DispatchTime)
        .always("invoiceType", InvoiceType)
        .whenSet("vatPaymentSuspension", VatPaymentSuspension)
        .whenNotEmpty("currency", Currency)
        .whenSet("exchangeRate", ExchangeRate)
        .list("correlatedInvoices", CorrelatedInvoices, true)
        .whenSet("selfPricing", SelfPricing)
        .whenSet("vehicleNumber", VehicleNumber)
        .whenSet("movePurpose", MovePurpose)
        .whenSet("fuelInvoice", FuelInvoice)
        .whenSet("specialInvoiceCategory", SpecialInvoiceCategory)
        .whenNotEmpty("otherDeliveryNoteHeader", OtherDeliveryNoteHeader.toJson())
        .whenSet("isDeliveryNote", IsDeliveryNote)
        .whenSet("otherMovePurposeTitle", OtherMovePurposeTitle)
        .list("multipleConnectedMarks", MultipleConnectedMarks, true)
        .whenSet("reverseDeliveryNote", ReverseDeliveryNote)
        .whenSet("reverseDeliveryNotePurpose", ReverseDeliveryNotePurpose)
        .take();
}

// Type and amount are written even when they are 0. The info text is tested for content, not for
// being set.
Json TPaymentMethodDetailsDT::toJson() const
{
    return JsonObjectWriter()
        .always("type", PmntType)
        .always("amount", PmntAmount)
        .whenNotEmpty("paymentMethodInfo", PaymentMethodInfo)
        .take();
}

// The classification type may be missing, but category, amount and id are always written, so a
// classification without a type is still a complete entry.
Json TClassificationDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("classificationType", ClassificationType)
        .always("classificationCategory", ClassificationCategory)
        .always("amount", Amount)
        .always("id", Id)
        .take();
}

// All four members are optional, so a line without this data yields an empty object and
// TInvoiceDetailsDT leaves out "dienergia".
Json TDienergiaDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("applicationId", ApplicationId)
        .whenSet("applicationDate", ApplicationDate)
        .whenSet("doy", Doy)
        .whenSet("shipID", ShipID)
        .take();
}

// Quantity, price, net values, VAT amount, category and percentage are written even when zero, so
// a zero amount on a line is visible to the receiver. Optional amounts such as withheldAmount
// behave differently: unset leaves them out, while a set 0 is written. A new member needs the same
// choice.
Json TInvoiceDetailsDT::toJson() const
{
    return JsonObjectWriter()
        .always("name", Name)
        .whenSet("code", Code)
        .always("lineNumber", LineNumber)
        .whenSet("recType", RecType)
        .whenSet("taricNo", TaricNo)
        .whenSet("itemDescr", ItemDescr)
        .whenSet("itemCode", ItemCode)
        .whenSet("fuelCode", FuelCode)
        .always("quantity", Quantity)
        .whenSet("measurementUnit", MeasurementUnit)
        .whenSet("invoiceDetailType", InvoiceDetailType)
        .always("netValueBeforeDiscount", NetValueBeforeDiscount)
        .always("netValue", NetValue)
        .always("vatAmount", VatAmount)
        .always("vatCategory", VatCategory)
        .whenSet("vatExemptionCategory", VatExemptionCategory)
        .whenNotEmpty("dienergia", Dienergia.toJson())
        .whenSet("discountOption", DiscountOption)
        .whenSet("withheldAmount", WithheldAmount)
        .whenSet("withheldPercentCategory", WithheldPercentCategory)
        .whenSet("stampDutyAmount", StampDutyAmount)
        .whenSet("stampDutyPercentCategory", StampDutyPercentCategory)
        .whenSet("feesAmount", FeesAmount)
        .whenSet("feesPercentCategory", FeesPercentCategory)
        .whenSet("otherTaxesPercentCategory", OtherTaxesPercentCategory)
        .whenSet("otherTaxesAmount", OtherTaxesAmount)
        .whenSet("deductionsAmount", DeductionsAmount)
        .whenSet("lineComments", LineComments)
        .list("incomeClassification", IncomeClassification, true)
        .list("expensesClassification", ExpensesClassification, true)
        .whenSet("quantity15", Quantity15)
        .always("price", Price)
        .whenSet("discountAmount", DiscountAmount)
        .whenSet("discountPercent", DiscountPercent)
        .whenSet("measurementUnitName", MeasurementUnitName)
        .always("vatPercent", VatPercent)
        .always("priceIncludeVAT", PriceIncludeVAT)
        .whenSet("otherMeasurementUnitQuantity", OtherMeasurementUnitQuantity)
        .whenSet("otherMeasurementUnitTitle", OtherMeasurementUnitTitle)
        .whenSet("notVat195", NotVat195)
        .whenSet("ublVatCategory", UblVatCategory)
        .whenSet("ublMeasurementUnit", UblMeasurementUnit)
        .whenSet("ublCpvCode", UblCpvCode)
        .take();
}

// The five members up to the id are written for every tax, zero or not; only the two UBL members
// may be absent.
Json TTaxesDT::toJson() const
{
    return JsonObjectWriter()
        .always("taxType", TaxType)
        .always("taxCategory", TaxCategory)
        .always("underlyingValue", UnderlyingValue)
        .always("taxAmount", TaxAmount)
        .always("id", Id)
        .whenSet("ublMultiplierFactor", UblMultiplierFactor)
        .whenSet("ublTaxCategory", UblTaxCategory)
        .take();
}

// Every member is unconditional, so the caller has to fill all eight; a forgotten one goes out
// with whatever value the structure holds.
Json TTaxesDescriptionsDT::toJson() const
{
    return JsonObjectWriter()
        .always("lineId", LineId)
        .always("taxDescription", TaxDescription)
        .always("taxAmount", TaxAmount)
        .always("taxVatAmount", TaxVatAmount)
        .always("vatCategory", VatCategory)
        .always("taxType", TaxType)
        .always("taxVatPercent", TaxVatPercent)
        .always("taxCategoryId", TaxCategoryId)
        .take();
}

// All nine totals are written, including those that are 0. They are taken as they stand: nothing
// is added up or checked against the invoice lines here.
Json TInvoiceSummaryDT::toJson() const
{
    return JsonObjectWriter()
        .always("totalNetValue", TotalNetValue)
        .always("totalVatAmount", TotalVatAmount)
        .always("totalWithheldAmount", TotalWithheldAmount)
        .always("totalFeesAmount", TotalFeesAmount)
        .always("totalStampDutyAmount", TotalStampDutyAmount)
        .always("totalOtherTaxesAmount", TotalOtherTaxesAmount)
        .always("totalDeductionsAmount", TotalDeductionsAmount)
        .always("totalGrossValue", TotalGrossValue)
        .always("totalPrintGrossValue", TotalPrintGrossValue)
        .list("incomeClassification", IncomeClassification, true)
        .list("expensesClassification", ExpensesClassification, true)
        .take();
}

// Amount and percentage are independent. With neither set the object is empty and the invoice
// carries no "invoiceTotalDiscount".
Json TInvoiceTotalDiscountDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("totalDiscountAmount", TotalDiscountAmount)
        .whenSet("totalDiscountPercent", TotalDiscountPercent)
        .take();
}

// One entry per VAT rate, with nothing optional: a zero-rated entry still shows its percentage and
// VAT amount as 0.
Json TVatAnalysisDT::toJson() const
{
    return JsonObjectWriter()
        .always("vatCategory", VatCategory)
        .always("vatPercent", VatPercent)
        .always("netValuePerVat", NetValuePerVat)
        .always("vatAmount", VatAmount)
        .take();
}

// The seller's core details, the customer name, the payment method name and the invoice type name
// are unconditional, so they must be filled for every document. The other members are sent only
// when set. The values are plain copies for the receiver and are not compared with the issuer,
// counterpart or header.
Json TExtraDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("invoiceRemarks", InvoiceRemarks)
        .whenSet("time", Time)
        .whenSet("customerSendEmail", CustomerSendEmail)
        .always("salerName", SalerName)
        .always("salerActivity", SalerActivity)
        .always("salerStreetName", SalerStreetName)
        .whenSet("salerAdditionalStreetName", SalerAdditionalStreetName)
        .always("salerTk", SalerTk)
        .always("salerCity", SalerCity)
        .whenSet("salerPhone", SalerPhone)
        .whenSet("salerEmail", SalerEmail)
        .whenSet("salerWebsite", SalerWebsite)
        .whenSet("salerGemh", SalerGemh)
        .always("salerVat", SalerVat)
        .always("salerDoyCode", SalerDoyCode)
        .always("salerDoyName", SalerDoyName)
        .whenSet("salerRepresentative", SalerRepresentative)
        .whenSet("salerRepresentativeVat", SalerRepresentativeVat)
        .whenSet("customerCode", CustomerCode)
        .always("customerName", CustomerName)
        .whenSet("customerActivity", CustomerActivity)
        .whenSet("customerVat", CustomerVat)
        .whenSet("customerDoyCode", CustomerDoyCode)
        .whenSet("customerDoyName", CustomerDoyName)
        .whenSet("customerStreetName", CustomerStreetName)
        .whenSet("customerAdditionalStreetName", CustomerAdditionalStreetName)
        .whenSet("customerTk", CustomerTk)
        .whenSet("customerCity", CustomerCity)
        .whenSet("customerPhone", CustomerPhone)
        .whenSet("customerEmail", CustomerEmail)
        .whenSet("shipmentName", ShipmentName)
        .whenSet("loadingAddress", LoadingAddress)
        .whenSet("destinationName", DestinationName)
        .whenSet("destinationAddress", DestinationAddress)
        .whenSet("destinationCity", DestinationCity)
        .whenSet("destinationZipCode", DestinationZipCode)
        .always("paymentMethodName", PaymentMethodName)
        .whenSet("movePurpose", MovePurpose)
        .whenSet("vehicleNumber", VehicleNumber)
        .whenSet("hotelStartDate", HotelStartDate)
        .whenSet("hotelEndDate", HotelEndDate)
        .whenSet("hotelRoom", HotelRoom)
        .whenSet("altCustName", AltCustName)
        .whenSet("nationalID", NationalID)
        .whenSet("vatExemptionCategoryName", VatExemptionCategoryName)
        .always("invoiceTypeName", InvoiceTypeName)
        .whenSet("salerTitle", SalerTitle)
        .whenSet("altCustAddress", AltCustAddress)
        .whenSet("signature", Signature)
        .whenSet("tipAmount", TipAmount)
        .whenSet("transactionId", TransactionId)
        .whenSet("nspCode", NspCode)
        .take();
}

// Call it after the last payment has been added and before toJson(), which reads PaymentMethods
// and never looks at PaymentMethodsList. With an empty list PaymentMethods is left untouched.
void TInvoiceDT::movePaymentMethods()
{
    if (!PaymentMethodsList.empty())
        PaymentMethods.set(QStringLiteral("paymentMethodDetails"), std::move(PaymentMethodsList));
    // A moved-from vector is valid but its content is unspecified, so it is cleared explicitly. A
    // second call then finds an empty list and keeps what the first one stored.
    PaymentMethodsList.clear();
}

// The same step for taxes: entries still waiting in TaxesTotalsList when toJson() runs would not
// reach the output.
void TInvoiceDT::moveTaxesTotals()
{
    if (!TaxesTotalsList.empty())
        TaxesTotals.set(QStringLiteral("taxes"), std::move(TaxesTotalsList));
    TaxesTotalsList.clear();
}

// Issuer, header, summary and extra are always present, while the other nested objects vanish when
// they convert to nothing. Payments and taxes come from the containers filled by the two move
// methods. The last argument of list() is not the same for all lists, so keep it when moving or
// copying a line.
Json TInvoiceDT::toJson() const
{
    return JsonObjectWriter()
        .whenSet("tidNsp", TidNsp)
        .whenSet("isUnsigned", IsUnsigned)
        .whenSet("uId", UId)
        .whenSet("mark", Mark)
        .whenSet("cancelledByMark", CancelledByMark)
        .whenSet("authenticationCode", AuthenticationCode)
        .whenSet("transmissionFailure", TransmissionFailure)
        .always("issuer", Issuer.toJson())
        .whenNotEmpty("counterpart", Counterpart.toJson())
        .whenNotEmpty("ublFields", UblFields.toJson())
        .whenNotEmpty("b2g", B2G.toJson())
        .always("invoiceHeader", InvoiceHeader.toJson())
        .whenNotEmpty("paymentMethods", PaymentMethods.toJson())
        .list("invoiceDetails", InvoiceDetails, false)
        .whenNotEmpty("taxesTotals", TaxesTotals.toJson())
        .list("taxesDescriptions", TaxesDescriptions, true)
        .always("invoiceSummary", InvoiceSummary.toJson())
        .whenNotEmpty("invoiceTotalDiscount", InvoiceTotalDiscount.toJson())
        .list("invoiceVatAnalysis", InvoiceVatAnalysis, false)
        .list("invoiceTaxVatAnalysis", InvoiceTaxVatAnalysis, true)
        .always("extra", Extra.toJson())
        .take();
}

// The invoices sit in a list under "invoice", so even a single document is sent as an array of
// one.
Json TRootDT::toJson() const
{
    return JsonObjectWriter().list("invoice", Invoices, false).take();
}

// Converts the whole tree on each call and leaves the root unchanged, but it does not call the
// move methods; that has to be done for each invoice beforehand.
QByteArray DocumentText(const TRootDT& root)
{
    return JsonTextOf(root.toJson(), JsonLayout::document());
}

} // namespace qv::orvelik
