/*
 * Gives each node class the order and prefix of its children, writes dates and times as schema
 * text, and binds the root of a document. The layouts are what lets callers set elements in any
 * order, so a name that is moved here changes where its element is written. GetInvoicesDoc is the
 * entry: it makes the root with its namespaces in an empty document, or accepts an existing one by
 * its name.
 */
#include "mydata/InvoicesDocv1012.h"

#include "shell/core/DateTexts.h"
#include "shell/core/Errors.h"

#include <cstdio>
#include <cstring>

namespace qv::mydata {

// Children of each complex type in the order of its schema sequence.
#define QV_LAYOUT(Class, prefix, ...)                                                                  \
    NodeLayout Class::Layout()                                                                         \
    {                                                                                                  \
        static constexpr const char* order[] = {__VA_ARGS__};                                          \
        return NodeLayout{order, prefix};                                                              \
    }

// The second argument is the namespace prefix of the children, nullptr for none. The names must be
// spelled exactly as the elements are, capitals included, since XML names are case-sensitive. The
// array is static, so it outlives the call that returns the layout.
QV_LAYOUT(TXMLInvoicesDoc, nullptr, "invoice")

QV_LAYOUT(TXMLAadeBookInvoiceType, nullptr, "uid", "mark", "cancelledByMark", "authenticationCode",
          "transmissionFailure", "issuer", "counterpart", "invoiceHeader", "paymentMethods", "invoiceDetails",
          "taxesTotals", "invoiceSummary", "qrCodeUrl", "otherTransportDetails", "downloadingInvoiceUrl")

QV_LAYOUT(TXMLPartyType, nullptr, "vatNumber", "country", "branch", "name", "address", "documentIdNo",
          "supplyAccountNo", "countryDocumentId")

QV_LAYOUT(TXMLAddressType, nullptr, "street", "number", "postalCode", "city")

// specialInvoiceCategory comes after fuelInvoice, not after selfPricing.
QV_LAYOUT(TXMLInvoiceHeaderType, nullptr, "series", "aa", "issueDate", "invoiceType", "vatPaymentSuspension",
          "currency", "exchangeRate", "correlatedInvoices", "selfPricing", "dispatchDate", "dispatchTime",
          "vehicleNumber", "movePurpose", "fuelInvoice", "specialInvoiceCategory", "invoiceVariationType",
          "otherCorrelatedEntities", "otherDeliveryNoteHeader", "isDeliveryNote", "otherMovePurposeTitle",
          "thirdPartyCollection", "multipleConnectedMarks", "tableAA", "totalCancelDeliveryOrders",
          "reverseDeliveryNote", "reverseDeliveryNotePurpose")

QV_LAYOUT(TXMLEntityType, nullptr, "type", "entityData")

QV_LAYOUT(TXMLOtherDeliveryNoteHeaderType, nullptr, "loadingAddress", "deliveryAddress", "startShippingBranch",
          "completeShippingBranch")

QV_LAYOUT(TXMLAadeBookInvoiceType_paymentMethods, nullptr, "paymentMethodDetails")

QV_LAYOUT(TXMLPaymentMethodDetailType, nullptr, "type", "amount", "paymentMethodInfo", "tipAmount",
          "transactionId", "tid", "ProvidersSignature", "ECRToken")

QV_LAYOUT(TXMLProviderSignatureType, nullptr, "SigningAuthor", "Signature")

QV_LAYOUT(TXMLECRTokenType, nullptr, "SigningAuthor", "SessionNumber")

// notVAT195 is the last child of a line, after all its classification entries.
QV_LAYOUT(TXMLInvoiceRowType, nullptr, "lineNumber", "recType", "TaricNo", "itemCode", "itemDescr", "fuelCode",
          "quantity", "measurementUnit", "invoiceDetailType", "netValue", "vatCategory", "vatAmount",
          "vatExemptionCategory", "dienergia", "discountOption", "withheldAmount", "withheldPercentCategory",
          "stampDutyAmount", "stampDutyPercentCategory", "feesAmount", "feesPercentCategory",
          "otherTaxesPercentCategory", "otherTaxesAmount", "deductionsAmount", "lineComments",
          "incomeClassification", "expensesClassification", "quantity15", "otherMeasurementUnitQuantity",
          "otherMeasurementUnitTitle", "notVAT195")

QV_LAYOUT(TXMLShipType, nullptr, "applicationId", "applicationDate", "doy", "shipId")

QV_LAYOUT(TXMLIncomeClassificationType_icls, kIncomeClassificationPrefix, "classificationType",
          "classificationCategory", "amount", "id")

QV_LAYOUT(TXMLExpensesClassificationType_ecls, kExpensesClassificationPrefix, "classificationType",
          "classificationCategory", "amount", "vatAmount", "vatCategory", "vatExemptionCategory", "id")

QV_LAYOUT(TXMLAadeBookInvoiceType_taxesTotals, nullptr, "taxes")

QV_LAYOUT(TXMLTaxTotalsType, nullptr, "taxType", "taxCategory", "underlyingValue", "taxAmount", "id")

QV_LAYOUT(TXMLInvoiceSummaryType, nullptr, "totalNetValue", "totalVatAmount", "totalWithheldAmount",
          "totalFeesAmount", "totalStampDutyAmount", "totalOtherTaxesAmount", "totalDeductionsAmount",
          "totalGrossValue", "incomeClassification", "expensesClassification")

QV_LAYOUT(TXMLTransportDetailType, nullptr, "vehicleNumber")

#undef QV_LAYOUT

QString TXMLInvoiceHeaderType::XmlDate(const QDate& date)
{
    // Without this test an invalid date would reach the digit writer; the empty text is what the
    // setters then write.
    if (!date.isValid())
        return {};
    char text[16];
    // The end pointer gives the length, so the text needs no terminator: ten characters for a date
    // such as 2024-03-05. When the writer returns null, the Qt formatting below does the work.
    if (const char* end = WriteDayDigits(text, date, '-'))
        return QString::fromLatin1(text, end - text);
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TXMLInvoiceHeaderType::XmlTime(const QTime& time)
{
    // The hour, minute and second of an invalid QTime are -1, which would otherwise be printed as
    // digits.
    if (!time.isValid())
        return {};
    // Eight characters and the terminator fit in the buffer. Five past nine and seven seconds
    // gives 09:05:07; milliseconds are dropped, not rounded.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return QString::fromLatin1(buf);
}

// A second call on the same document finds the root the first one made and binds it again, so
// nothing is added twice.
TXMLInvoicesDoc GetInvoicesDoc(TXMLDocument& document)
{
    pugi::xml_node root = document.root();
    if (root.empty()) {
        root = document.tree().append_child("InvoicesDoc");
        // The default namespace covers the elements without a prefix. The two prefixes declared
        // after it must be the same as kIncomeClassificationPrefix and
        // kExpensesClassificationPrefix, which the classification layouts use; they are spelled
        // out here, so a change to either constant needs one here too.
        root.append_attribute("xmlns").set_value(kInvoiceNamespace);
        root.append_attribute("xmlns:icls").set_value(kIncomeClassificationNamespace);
        root.append_attribute("xmlns:ecls").set_value(kExpensesClassificationNamespace);
    } else if (std::strcmp(LocalName(root.name()), "InvoicesDoc") != 0) {
        // The comparison is on the local name, so a root that carries a prefix is accepted too.
        // The message quotes the full name, and the document is left unchanged.
        throw Error(QStringLiteral("Το έγγραφο XML δεν είναι InvoicesDoc (ρίζα «%1»).")
                        .arg(QString::fromUtf8(root.name())));
    }
    return TXMLInvoicesDoc(root);
}

} // namespace qv::mydata
