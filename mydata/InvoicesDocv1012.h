/*
 * Binds the elements of an invoice request to typed accessors over the XML tree itself. The
 * classes nest as the elements do: the root holds invoices, an invoice holds its parties, header,
 * payment methods, lines, taxes and summary. The macros name an element once for its reader and
 * once for its setter, while the order of writing comes from each class's Layout(), defined in the
 * .cpp. A new element therefore needs both an accessor here and its place in that layout.
 */
#pragma once

// Data binding of the myDATA request InvoicesDoc, schema version 1.0.12.
// One node class per complex type; accessors are named as the elements.
// Callers fill an invoice in any order: each element goes to its place in the
// schema sequence, and an element that is never set is never written.

#include "mydata/XmlAccessors.h"

#include <QDate>
#include <QTime>

namespace qv::mydata {

// This name begins with http and the two below with https. Namespace names are compared character
// by character, so making them alike would put the elements in another namespace.
inline constexpr char kInvoiceNamespace[] = "http://www.aade.gr/myDATA/invoice/v1.0";
// The authority's own spelling ("Classificaton") is part of the URIs.
inline constexpr char kIncomeClassificationNamespace[] = "https://www.aade.gr/myDATA/incomeClassificaton/v1.0";
inline constexpr char kExpensesClassificationNamespace[] = "https://www.aade.gr/myDATA/expensesClassificaton/v1.0";
// Used by the layouts of the classification types. GetInvoicesDoc declares the same prefixes on
// the root as literal attribute names, and a prefix that isn't declared there makes the XML
// ill-formed for a namespace-aware reader.
inline constexpr char kIncomeClassificationPrefix[] = "icls";
inline constexpr char kExpensesClassificationPrefix[] = "ecls";

// Shared by the address of a party and by the loading and delivery addresses of a delivery note,
// so a change here reaches all three.
class TXMLAddressType : public TXMLNode {
    // The constructors macro also declares the static Layout() of the class, as no other line here
    // does. A new class needs its QV_LAYOUT entry in the .cpp to go with it.
    QV_XML_NODE_CONSTRUCTORS(TXMLAddressType, TXMLNode)
    QV_XML_TEXT(street, Street)
    QV_XML_TEXT(number, Number)
    QV_XML_TEXT(postalCode, PostalCode)
    QV_XML_TEXT(city, City)
};

// One type serves the issuer, the counterpart and the entityData of a correlated entity. An
// element added for one of them becomes available on the others as well.
class TXMLPartyType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLPartyType, TXMLNode)
    QV_XML_TEXT(vatNumber, VatNumber)
    QV_XML_TEXT(country, Country)
    QV_XML_INT(branch, Branch)
    QV_XML_TEXT(name, Name)
    QV_XML_CHILD(TXMLAddressType, address)
    QV_XML_TEXT(documentIdNo, DocumentIdNo)
    QV_XML_TEXT(supplyAccountNo, SupplyAccountNo)
    QV_XML_TEXT(countryDocumentId, CountryDocumentId)
};

// Pairs a kind of entity with a full party. The header holds these as a list, one element
// otherCorrelatedEntities for each entity, with no element around them all.
class TXMLEntityType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLEntityType, TXMLNode)
    QV_XML_INT(type, Type)
    QV_XML_CHILD(TXMLPartyType, entityData)
};
using TXMLEntityTypeList = TXMLNodeList<TXMLEntityType>;

// Holds the two ends of a shipment, each as an address and a branch number. Both addresses use the
// same type and are told apart only by the element name.
class TXMLOtherDeliveryNoteHeaderType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLOtherDeliveryNoteHeaderType, TXMLNode)
    QV_XML_CHILD(TXMLAddressType, loadingAddress)
    QV_XML_CHILD(TXMLAddressType, deliveryAddress)
    QV_XML_INT(startShippingBranch, StartShippingBranch)
    QV_XML_INT(completeShippingBranch, CompleteShippingBranch)
};

// Dates and times are kept as text in the tree, and the typed setters further down only format
// into the text setters. correlatedInvoices and multipleConnectedMarks are lists of long numbers,
// where the element itself repeats for each number.
class TXMLInvoiceHeaderType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLInvoiceHeaderType, TXMLNode)
    QV_XML_TEXT(series, Series)
    QV_XML_TEXT(aa, Aa)
    QV_XML_TEXT(issueDate, IssueDate)
    QV_XML_TEXT(invoiceType, InvoiceType)
    QV_XML_BOOL(vatPaymentSuspension, VatPaymentSuspension)
    QV_XML_TEXT(currency, Currency)
    double exchangeRate() const { return readDecimal("exchangeRate"); }
    // Written by hand because a rate keeps five decimals where an amount keeps two: 1.08345 would
    // lose its last three digits as an amount.
    void setExchangeRate(double value) { writeDecimal("exchangeRate", value, 5); }
    QV_XML_LIST(TXMLLongList, correlatedInvoices)
    QV_XML_BOOL(selfPricing, SelfPricing)
    QV_XML_TEXT(dispatchDate, DispatchDate)
    QV_XML_TEXT(dispatchTime, DispatchTime)
    QV_XML_TEXT(vehicleNumber, VehicleNumber)
    QV_XML_INT(movePurpose, MovePurpose)
    QV_XML_BOOL(fuelInvoice, FuelInvoice)
    QV_XML_INT(specialInvoiceCategory, SpecialInvoiceCategory)
    QV_XML_INT(invoiceVariationType, InvoiceVariationType)
    QV_XML_LIST(TXMLEntityTypeList, otherCorrelatedEntities)
    QV_XML_CHILD(TXMLOtherDeliveryNoteHeaderType, otherDeliveryNoteHeader)
    QV_XML_BOOL(isDeliveryNote, IsDeliveryNote)
    QV_XML_TEXT(otherMovePurposeTitle, OtherMovePurposeTitle)
    QV_XML_BOOL(thirdPartyCollection, ThirdPartyCollection)
    QV_XML_LIST(TXMLLongList, multipleConnectedMarks)
    QV_XML_TEXT(tableAA, TableAA)
    QV_XML_BOOL(totalCancelDeliveryOrders, TotalCancelDeliveryOrders)
    QV_XML_BOOL(reverseDeliveryNote, ReverseDeliveryNote)
    QV_XML_INT(reverseDeliveryNotePurpose, ReverseDeliveryNotePurpose)

    // Dates as yyyy-MM-dd and times as HH:mm:ss; an invalid date or time
    // writes an empty text, which the pre-send check refuses.
    void setIssueDate(const QDate& date) { setIssueDate(XmlDate(date)); }
    // Overloads the text setter of the same name. The QDate argument picks this one, and the
    // QString from XmlDate picks the text setter, so the call doesn't recurse.
    void setDispatchDate(const QDate& date) { setDispatchDate(XmlDate(date)); }
    void setDispatchTime(const QTime& time) { setDispatchTime(XmlTime(time)); }

    // Static, so a date can be formatted without a header node. Both return an empty string for an
    // invalid value instead of raising an error.
    static QString XmlDate(const QDate& date);
    static QString XmlTime(const QTime& time);
};

// The accessors begin with a capital because the elements do; in lower case they would name other
// elements.
class TXMLProviderSignatureType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLProviderSignatureType, TXMLNode)
    QV_XML_TEXT(SigningAuthor, SigningAuthor)
    QV_XML_TEXT(Signature, Signature)
};

// Has a SigningAuthor of its own, apart from the one in the provider signature. Each is a separate
// child node of the payment, so setting one leaves the other alone.
class TXMLECRTokenType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLECRTokenType, TXMLNode)
    QV_XML_TEXT(SigningAuthor, SigningAuthor)
    QV_XML_TEXT(SessionNumber, SessionNumber)
};

// One payment of the invoice. The tip has its own element next to the amount, and the signature
// and the token are child nodes, not texts.
class TXMLPaymentMethodDetailType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLPaymentMethodDetailType, TXMLNode)
    QV_XML_INT(type, Type)
    QV_XML_AMOUNT(amount, Amount)
    QV_XML_TEXT(paymentMethodInfo, PaymentMethodInfo)
    QV_XML_AMOUNT(tipAmount, TipAmount)
    QV_XML_TEXT(transactionId, TransactionId)
    QV_XML_TEXT(tid, Tid)
    QV_XML_CHILD(TXMLProviderSignatureType, ProvidersSignature)
    QV_XML_CHILD(TXMLECRTokenType, ECRToken)
};

// The container element paymentMethods; its layout allows the single child name
// paymentMethodDetails, repeated once for each payment.
class TXMLAadeBookInvoiceType_paymentMethods : public TXMLNodeCollection<TXMLPaymentMethodDetailType> {
    using Base = TXMLNodeCollection<TXMLPaymentMethodDetailType>;
    QV_XML_NODE_CONSTRUCTORS(TXMLAadeBookInvoiceType_paymentMethods, Base)
};

// The type of the element dienergia in an invoice line. applicationDate is plain text here: unlike
// the header's dates, it has no QDate setter, so the caller formats it.
class TXMLShipType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLShipType, TXMLNode)
    QV_XML_TEXT(applicationId, ApplicationId)
    QV_XML_TEXT(applicationDate, ApplicationDate)
    QV_XML_TEXT(doy, Doy)
    QV_XML_TEXT(shipId, ShipId)
};

// The children are written with the prefix icls, in the income-classification
// namespace; the incomeClassification element itself is in the invoice namespace.
class TXMLIncomeClassificationType_icls : public TXMLNode {
    // The same type is used on the lines and in the summary. Its layout carries the prefix icls,
    // which is why the accessor names here have none.
    QV_XML_NODE_CONSTRUCTORS(TXMLIncomeClassificationType_icls, TXMLNode)
    QV_XML_TEXT(classificationType, ClassificationType)
    QV_XML_TEXT(classificationCategory, ClassificationCategory)
    QV_XML_AMOUNT(amount, Amount)
    QV_XML_BYTE(id, Id)
};
using TXMLIncomeClassificationType_iclsList = TXMLNodeList<TXMLIncomeClassificationType_icls>;

// The same with the prefix ecls, in the expenses-classification namespace.
class TXMLExpensesClassificationType_ecls : public TXMLNode {
    // Adds the VAT elements that the income entry doesn't have. They stand between amount and id
    // in the sequence, so the id comes last in both types.
    QV_XML_NODE_CONSTRUCTORS(TXMLExpensesClassificationType_ecls, TXMLNode)
    QV_XML_TEXT(classificationType, ClassificationType)
    QV_XML_TEXT(classificationCategory, ClassificationCategory)
    QV_XML_AMOUNT(amount, Amount)
    QV_XML_AMOUNT(vatAmount, VatAmount)
    QV_XML_INT(vatCategory, VatCategory)
    QV_XML_INT(vatExemptionCategory, VatExemptionCategory)
    QV_XML_BYTE(id, Id)
};
using TXMLExpensesClassificationType_eclsList = TXMLNodeList<TXMLExpensesClassificationType_ecls>;

// One line of the invoice. checkSums adds up netValue, vatAmount and the five charge amounts
// (withheld, fees, stamp duty, other taxes, deductions) over all lines and compares them with the
// summary. Four of the charges have a percent category, deductions have none. The category follows
// its amount except for other taxes, where it comes first, as in the layout.
class TXMLInvoiceRowType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLInvoiceRowType, TXMLNode)
    QV_XML_INT(lineNumber, LineNumber)
    QV_XML_INT(recType, RecType)
    QV_XML_TEXT(TaricNo, TaricNo)
    QV_XML_TEXT(itemCode, ItemCode)
    QV_XML_TEXT(itemDescr, ItemDescr)
    QV_XML_TEXT(fuelCode, FuelCode)
    QV_XML_DECIMAL(quantity, Quantity)
    QV_XML_INT(measurementUnit, MeasurementUnit)
    QV_XML_INT(invoiceDetailType, InvoiceDetailType)
    QV_XML_AMOUNT(netValue, NetValue)
    QV_XML_INT(vatCategory, VatCategory)
    QV_XML_AMOUNT(vatAmount, VatAmount)
    QV_XML_INT(vatExemptionCategory, VatExemptionCategory)
    QV_XML_CHILD(TXMLShipType, dienergia)
    QV_XML_BOOL(discountOption, DiscountOption)
    QV_XML_AMOUNT(withheldAmount, WithheldAmount)
    QV_XML_INT(withheldPercentCategory, WithheldPercentCategory)
    QV_XML_AMOUNT(stampDutyAmount, StampDutyAmount)
    QV_XML_INT(stampDutyPercentCategory, StampDutyPercentCategory)
    QV_XML_AMOUNT(feesAmount, FeesAmount)
    QV_XML_INT(feesPercentCategory, FeesPercentCategory)
    QV_XML_INT(otherTaxesPercentCategory, OtherTaxesPercentCategory)
    QV_XML_AMOUNT(otherTaxesAmount, OtherTaxesAmount)
    QV_XML_AMOUNT(deductionsAmount, DeductionsAmount)
    QV_XML_TEXT(lineComments, LineComments)
    QV_XML_LIST(TXMLIncomeClassificationType_iclsList, incomeClassification)
    QV_XML_LIST(TXMLExpensesClassificationType_eclsList, expensesClassification)
    QV_XML_DECIMAL(quantity15, Quantity15)
    QV_XML_INT(otherMeasurementUnitQuantity, OtherMeasurementUnitQuantity)
    QV_XML_TEXT(otherMeasurementUnitTitle, OtherMeasurementUnitTitle)
    QV_XML_BOOL(notVAT195, NotVAT195)
};
using TXMLInvoiceRowTypeList = TXMLNodeList<TXMLInvoiceRowType>;

// One tax of the invoice as a whole. taxType decides which charge total of the summary the
// taxAmount counts towards in checkSums, where it is added to the lines' amounts of the same
// charge.
class TXMLTaxTotalsType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLTaxTotalsType, TXMLNode)
    QV_XML_BYTE(taxType, TaxType)
    QV_XML_INT(taxCategory, TaxCategory)
    QV_XML_AMOUNT(underlyingValue, UnderlyingValue)
    // Text, as the caller formats it; the double overload writes two decimals.
    QV_XML_TEXT(taxAmount, TaxAmount)
    void setTaxAmount(double value) { writeAmount("taxAmount", value); }
    // Last in the layout, after taxAmount, though it identifies the entry.
    QV_XML_BYTE(id, Id)
};

// The container element taxesTotals. checkSums takes its child name from the front of this class's
// layout, so "taxes" has to stay first there.
class TXMLAadeBookInvoiceType_taxesTotals : public TXMLNodeCollection<TXMLTaxTotalsType> {
    using Base = TXMLNodeCollection<TXMLTaxTotalsType>;
    QV_XML_NODE_CONSTRUCTORS(TXMLAadeBookInvoiceType_taxesTotals, Base)
};

// The stated totals of the invoice. Nothing here computes them: the caller sets each one, and
// checkSums compares them with the lines and taxes. The gross value is compared with the other
// stated totals, so it has to be set to agree with them.
class TXMLInvoiceSummaryType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLInvoiceSummaryType, TXMLNode)
    QV_XML_AMOUNT(totalNetValue, TotalNetValue)
    QV_XML_AMOUNT(totalVatAmount, TotalVatAmount)
    QV_XML_AMOUNT(totalWithheldAmount, TotalWithheldAmount)
    QV_XML_AMOUNT(totalFeesAmount, TotalFeesAmount)
    QV_XML_AMOUNT(totalStampDutyAmount, TotalStampDutyAmount)
    QV_XML_AMOUNT(totalOtherTaxesAmount, TotalOtherTaxesAmount)
    QV_XML_AMOUNT(totalDeductionsAmount, TotalDeductionsAmount)
    QV_XML_AMOUNT(totalGrossValue, TotalGrossValue)
    QV_XML_LIST(TXMLIncomeClassificationType_iclsList, incomeClassification)
    QV_XML_LIST(TXMLExpensesClassificationType_eclsList, expensesClassification)
};

// Has a vehicleNumber like the header's, but repeats under the invoice as otherTransportDetails,
// so it can name further vehicles.
class TXMLTransportDetailType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLTransportDetailType, TXMLNode)
    QV_XML_TEXT(vehicleNumber, VehicleNumber)
};
using TXMLTransportDetailTypeList = TXMLNodeList<TXMLTransportDetailType>;

// Lines and transport details repeat directly under the invoice, while payments and taxes sit
// inside a container element. Code that walks them must follow this: checkSums goes through
// invoiceDetails on the invoice itself, but fetches taxesTotals first and then goes through its
// children.
class TXMLAadeBookInvoiceType : public TXMLNode {
    QV_XML_NODE_CONSTRUCTORS(TXMLAadeBookInvoiceType, TXMLNode)
    QV_XML_TEXT(uid, Uid)
    QV_XML_LONG(mark, Mark)
    QV_XML_LONG(cancelledByMark, CancelledByMark)
    QV_XML_TEXT(authenticationCode, AuthenticationCode)
    QV_XML_BYTE(transmissionFailure, TransmissionFailure)
    QV_XML_CHILD(TXMLPartyType, issuer)
    QV_XML_CHILD(TXMLPartyType, counterpart)
    QV_XML_CHILD(TXMLInvoiceHeaderType, invoiceHeader)
    QV_XML_CHILD(TXMLAadeBookInvoiceType_paymentMethods, paymentMethods)
    QV_XML_LIST(TXMLInvoiceRowTypeList, invoiceDetails)
    QV_XML_CHILD(TXMLAadeBookInvoiceType_taxesTotals, taxesTotals)
    QV_XML_CHILD(TXMLInvoiceSummaryType, invoiceSummary)
    QV_XML_TEXT(qrCodeUrl, QrCodeUrl)
    QV_XML_LIST(TXMLTransportDetailTypeList, otherTransportDetails)
    QV_XML_TEXT(downloadingInvoiceUrl, DownloadingInvoiceUrl)
};

// The root: a collection of invoice elements.
class TXMLInvoicesDoc : public TXMLNodeCollection<TXMLAadeBookInvoiceType> {
    using Base = TXMLNodeCollection<TXMLAadeBookInvoiceType>;
    // The root can hold several invoices in one request; GetInvoicesDoc below is how callers get
    // it with the namespaces declared.
    QV_XML_NODE_CONSTRUCTORS(TXMLInvoicesDoc, Base)
};

// Binds the root of a request document. An empty document gets its root
// InvoicesDoc with the invoice namespace as default and the prefixes icls and
// ecls declared, so every classification element resolves; a document whose
// root is anything else raises qv::Error.
TXMLInvoicesDoc GetInvoicesDoc(TXMLDocument& document);

// The names callers know the node types by.
using IXMLInvoicesDoc = TXMLInvoicesDoc;
using IXMLAadeBookInvoiceType = TXMLAadeBookInvoiceType;
using IXMLPartyType = TXMLPartyType;
using IXMLAddressType = TXMLAddressType;
using IXMLInvoiceHeaderType = TXMLInvoiceHeaderType;
using IXMLEntityType = TXMLEntityType;
using IXMLOtherDeliveryNoteHeaderType = TXMLOtherDeliveryNoteHeaderType;
using IXMLAadeBookInvoiceType_paymentMethods = TXMLAadeBookInvoiceType_paymentMethods;
using IXMLPaymentMethodDetailType = TXMLPaymentMethodDetailType;
using IXMLProviderSignatureType = TXMLProviderSignatureType;
using IXMLECRTokenType = TXMLECRTokenType;
using IXMLInvoiceRowType = TXMLInvoiceRowType;
using IXMLShipType = TXMLShipType;
using IXMLIncomeClassificationType_icls = TXMLIncomeClassificationType_icls;
using IXMLExpensesClassificationType_ecls = TXMLExpensesClassificationType_ecls;
using IXMLAadeBookInvoiceType_taxesTotals = TXMLAadeBookInvoiceType_taxesTotals;
using IXMLTaxTotalsType = TXMLTaxTotalsType;
using IXMLInvoiceSummaryType = TXMLInvoiceSummaryType;
using IXMLTransportDetailType = TXMLTransportDetailType;
using IXMLInvoiceRowTypeList = TXMLInvoiceRowTypeList;
using IXMLTransportDetailTypeList = TXMLTransportDetailTypeList;
using IXMLEntityTypeList = TXMLEntityTypeList;
using IXMLLongList = TXMLLongList;
using IXMLIncomeClassificationType_iclsList = TXMLIncomeClassificationType_iclsList;
using IXMLExpensesClassificationType_eclsList = TXMLExpensesClassificationType_eclsList;

} // namespace qv::mydata
