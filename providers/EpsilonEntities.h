#pragma once

// The document that e-invoicing provider 2 receives for each transmitted sales
// document, under the member "source" of its envelope; the classes write their
// members by the providers' common rules (providers/ProviderJson.h).

#include "providers/ProviderJson.h"

#include <QString>
#include <optional>
#include <vector>

namespace qv::epsilon {

struct TIssuerDTO {
    QString VatNumber;
    OptInt Branch;
    QString Country;
    OptText City;
    OptText Street;
    OptText StreetNumber;
    OptText PostalCode;
    Json toJson() const;
};

struct TCounterpartDTO {
    QString VatNumber;
    OptInt Branch;
    QString Name;
    QString Country;
    OptText City;
    OptText Street;
    OptText StreetNumber;
    OptText PostalCode;
    OptText Email;
    Json toJson() const;
};

struct TRepresentativeDTO {
    OptText VatNumber;
    OptText Name;
    Json toJson() const;
};

struct TDeliveryAddressDTO {
    OptText Country;
    OptText City;
    OptText Street;
    OptText StreetNumber;
    OptText PostalCode;
    OptText PartyName;
    Json toJson() const;
};

// The loading and the delivery place of a document that moves goods.
struct TOtherAddressDTO {
    OptText Street;
    OptText Number;
    OptText PostalCode;
    OptText City;
    Json toJson() const;
};
using TOtherLoadingAddressDTO = TOtherAddressDTO;
using TOtherDeliveryAddressDTO = TOtherAddressDTO;

struct TOtherDeliveryNoteHeaderDTO {
    TOtherLoadingAddressDTO OtherLoadingAddress;   // "loadingAddress", when not empty
    TOtherDeliveryAddressDTO OtherDeliveryAddress; // "deliveryAddress", when not empty
    OptInt StartShippingBranch;
    OptInt CompleteShippingBranch;
    Json toJson() const;
};

struct TInvoiceHeaderDTO {
    QString Series;
    int Aa = 0;
    QString IssueDate;
    OptText DueDate;
    OptText PaymentTerms;
    OptText DispatchDate;
    OptText InvoiceNote;
    OptText InvoiceCode;
    QString InvoiceType;
    QString InvoiceTypeUbl;
    QString Currency;
    std::optional<qint16> VatPaymentSuspension;
    OptBool SelfPricing;
    OptInt MovePurpose;
    OptText OtherMovePurposeTitle;
    OptBool FuelInvoice;
    OptText DespatchDocumentReference;
    OptText ActualDeliveryDate;
    OptBool IsDeliveryNote;
    OptBool ThirdPartyCollection;
    OptText VehicleNumber;
    OptBool ReverseDeliveryNote;
    OptText ReverseDeliveryNotePurpose;
    TOtherDeliveryNoteHeaderDTO OtherDeliveryNoteHeader; // when not empty
    Json toJson() const;
};

struct TTaxInfoDTO {
    OptInt TaxCategory;
    OptText TaxCategoryUbl;
    OptFloat UnderlyingValue;
    OptFloat TaxPercent;
    Json toJson() const;
};

// One line of the document.
struct TInvoiceDetailsDTO {
    OptInt LineNumber;
    OptInt RecType;
    double Quantity = 0;
    OptFloat Quantity15;
    QString EntityName;
    OptInt InvoiceDetailType;
    OptText FuelCode;
    double NetValue = 0;
    OptFloat TotalValue;
    int VatCategory = 0;
    QString VatCategoryUbl;
    OptInt VatExemption;
    OptText VatExemptionUbl;
    double VatAmount = 0;
    double VatPercent = 0;
    int MeasurementUnit = 0;
    OptInt OtherMeasurementUnitQuantity; // "OtherMeasurementUnitQuantity"
    OptText OtherMeasurementUnitTitle;   // "OtherMeasurementUnitTitle"
    QString MeasurementUnitUbl;
    OptText LineComments;
    OptText ClassificationCategory;
    OptText ClassificationType;
    OptText ClassificationVatType;
    OptText CpvCode;
    OptText TaricNo;  // "TaricNo"
    OptText ItemCode; // "ItemCode"
    TTaxInfoDTO TaxInfo; // when not empty
    Json toJson() const;
};

// One payment.
struct TPaymentMethodsDTO {
    int PaymentType = 0; // "type"
    double Amount = 0;
    OptText Signature;
    OptText TransactionId;
    OptFloat TipAmount;
    OptText TerminalId;
    OptText NspCode;
    Json toJson() const;
};

// One withheld tax, fee, other tax, stamp duty or deduction.
struct TTaxesTotalsDTO {
    OptInt TaxType;
    OptInt TaxCategory;
    OptText TaxCategoryUbl;
    OptFloat UnderlyingValue;
    OptFloat TaxAmount;
    OptFloat TaxPercent;
    Json toJson() const;
};

// One correlated document.
struct TCorrelatedInvoicesDTO {
    OptText ExtSystemId;
    OptInt64 Mark;
    Json toJson() const;
};

struct TInvoiceSummaryDTO {
    double TotalNetValue = 0;
    double TotalVatAmount = 0;
    double TotalValue = 0;
    Json toJson() const;
};

struct TBudgetDTO {
    OptInt BudgetType; // "type"
    OptText Identifier;
    Json toJson() const;
};

// The public-sector (B2G) details.
struct TPublishDetailsDTO {
    OptText ContractingAuthorityID;
    OptText ContractIdentifier;
    OptText OrganizationalUnitName;
    OptText OrganizationalUnitCode;
    TBudgetDTO Budget; // when not empty
    OptText PurchaseOrderReference;
    Json toJson() const;
};

// One e-mail the provider is asked to send.
struct TMessagesDTO {
    int MessageType = 0; // "type"
    QString Recipients;
    OptText Cc;
    OptText TemplateIdentifier;
    Json toJson() const;
};

struct TInvoiceDTO {
    TIssuerDTO Issuer;
    TCounterpartDTO Counterpart;
    TRepresentativeDTO Representative;   // when not empty
    TDeliveryAddressDTO DeliveryAddress; // when not empty
    TInvoiceHeaderDTO InvoiceHeader;
    std::vector<TInvoiceDetailsDTO> InvoiceDetails;
    std::vector<TPaymentMethodsDTO> PaymentMethods;
    std::vector<TTaxesTotalsDTO> TaxesTotals;               // when not empty
    std::vector<TCorrelatedInvoicesDTO> CorrelatedInvoices; // when not empty
    TInvoiceSummaryDTO InvoiceSummary;
    int PublishType = 0;
    TPublishDetailsDTO PublishDetails; // when not empty
    std::vector<TMessagesDTO> Messages; // when not empty
    OptText DelayedProcessCode;
    Json toJson() const;
};

struct TRootDTO {
    TInvoiceDTO Invoice;
    Json toJson() const;
};

} // namespace qv::epsilon
