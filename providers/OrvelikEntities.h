#pragma once

// The document that e-invoicing provider 1 receives for each transmitted sales
// document; the member names follow the myDATA InvoicesDoc wherever both carry
// the same item. The classes write their members by the providers' common
// rules (providers/ProviderJson.h).

#include "providers/ProviderJson.h"

#include <QString>
#include <optional>
#include <vector>

namespace qv::orvelik {

struct TAddressDT {
    OptText Street;
    OptText Number;
    QString PostalCode; // when not empty
    QString City;       // when not empty
    Json toJson() const;
};

struct TIssuerDT {
    QString VatNumber;
    QString Country;
    int Branch = 0;
    OptText Name;
    TAddressDT Address; // when not empty
    OptText DocumentIdNo;
    OptText SupplyAccountNo;
    OptText CountryDocumentId;
    Json toJson() const;
};

struct TCounterpartDT {
    OptText VatNumber;
    OptText Country;
    OptInt Branch;
    OptText Name;
    TAddressDT Address; // when not empty
    OptText DocumentIdNo;
    OptText SupplyAccountNo;
    OptText CountryDocumentId;
    Json toJson() const;
};

// The parties of the public-sector (UBL) fields: their address is always
// written, so none of them is ever empty.
struct TUblPartyDT {
    OptText Name;
    TAddressDT Address; // always
    Json toJson() const;
};
using TIssuerInfoDT = TUblPartyDT;
using TCounterInfoDT = TUblPartyDT;
using TDeliveryDT = TUblPartyDT;

struct TUblFieldsDT {
    OptText InvoiceTypeCode;
    TIssuerInfoDT IssuerInfo;   // when not empty
    TCounterInfoDT CounterInfo; // when not empty
    TDeliveryDT Delivery;       // when not empty
    Json toJson() const;
};

struct TProjectReferenceDT {
    OptInt PrjType; // "type"
    OptText PrjId;  // "id"
    Json toJson() const;
};

struct TBuyerReferenceDT {
    OptText OrgUnitName;
    OptText OrgUnitCode;
    Json toJson() const;
};

struct TB2GDT {
    OptText AccountingCustomerPartyId;
    OptText ContractDocumentId;
    TProjectReferenceDT ProjectReference; // when not empty
    TBuyerReferenceDT BuyerReference;     // when not empty
    Json toJson() const;
};

struct TOtherDeliveryNoteHeaderDT {
    TAddressDT LoadingAddress;  // when not empty
    TAddressDT DeliveryAddress; // when not empty
    OptInt StartShippingBranch;
    OptInt CompleteShippingBranch;
    Json toJson() const;
};

struct TInvoiceHeaderDT {
    QString Series;
    QString Aa;
    OptText ExternalSystemId;
    QString IssueDate;
    QString IssueTime;
    OptText DispatchDate;
    OptText DispatchTime;
    QString InvoiceType;
    OptBool VatPaymentSuspension;
    QString Currency; // when not empty
    OptFloat ExchangeRate;
    std::vector<qint64> CorrelatedInvoices; // when not empty
    OptBool SelfPricing;
    OptText VehicleNumber;
    OptInt MovePurpose;
    OptBool FuelInvoice;
    OptInt SpecialInvoiceCategory;
    TOtherDeliveryNoteHeaderDT OtherDeliveryNoteHeader; // when not empty
    OptBool IsDeliveryNote;
    OptText OtherMovePurposeTitle;
    std::vector<qint64> MultipleConnectedMarks; // when not empty
    OptBool ReverseDeliveryNote;
    OptInt ReverseDeliveryNotePurpose;
    Json toJson() const;
};

struct TPaymentMethodDetailsDT {
    TPaymentMethodDetailsDT() = default;
    TPaymentMethodDetailsDT(double amount, int type, const QString& info)
        : PmntType(type), PmntAmount(amount), PaymentMethodInfo(info) {}
    int PmntType = 0;          // "type"
    double PmntAmount = 0;     // "amount"
    QString PaymentMethodInfo; // when not empty
    Json toJson() const;
};

// The classification of a line or of the summary, as income or expenses.
struct TClassificationDT {
    OptText ClassificationType;
    QString ClassificationCategory;
    double Amount = 0;
    // Written as it stands: the row number of a summary above 127 is kept.
    int Id = 0;
    Json toJson() const;
};
using TIncomeClassificationDT = TClassificationDT;
using TExpensesClassificationDT = TClassificationDT;

struct TDienergiaDT {
    OptText ApplicationId;
    OptText ApplicationDate;
    OptText Doy;
    OptText ShipID;
    Json toJson() const;
};

struct TInvoiceDetailsDT {
    QString Name;
    OptText Code;
    int LineNumber = 0;
    OptInt RecType;
    OptText TaricNo;
    OptText ItemDescr;
    OptText ItemCode;
    OptText FuelCode;
    double Quantity = 0;
    OptInt MeasurementUnit;
    OptInt InvoiceDetailType;
    double NetValueBeforeDiscount = 0;
    double NetValue = 0;
    double VatAmount = 0;
    int VatCategory = 0;
    OptInt VatExemptionCategory;
    TDienergiaDT Dienergia; // when not empty
    OptBool DiscountOption;
    OptFloat WithheldAmount;
    OptInt WithheldPercentCategory;
    OptFloat StampDutyAmount;
    OptInt StampDutyPercentCategory;
    OptFloat FeesAmount;
    OptInt FeesPercentCategory;
    OptInt OtherTaxesPercentCategory;
    OptFloat OtherTaxesAmount;
    OptFloat DeductionsAmount;
    OptText LineComments;
    std::vector<TIncomeClassificationDT> IncomeClassification;     // when not empty
    std::vector<TExpensesClassificationDT> ExpensesClassification; // when not empty
    OptFloat Quantity15;
    double Price = 0;
    OptFloat DiscountAmount;
    OptFloat DiscountPercent;
    OptText MeasurementUnitName;
    double VatPercent = 0;
    int PriceIncludeVAT = 0;
    OptInt OtherMeasurementUnitQuantity;
    OptText OtherMeasurementUnitTitle;
    OptBool NotVat195;
    OptText UblVatCategory;
    OptText UblMeasurementUnit;
    OptText UblCpvCode;
    Json toJson() const;
};

struct TTaxesDT {
    TTaxesDT() = default;
    TTaxesDT(int taxType, int taxCategory, int id, double underlyingValue, double taxAmount,
             OptFloat ublMultiplierFactor = std::nullopt, OptText ublTaxCategory = std::nullopt)
        : TaxType(taxType), TaxCategory(taxCategory), UnderlyingValue(underlyingValue), TaxAmount(taxAmount), Id(id),
          UblMultiplierFactor(ublMultiplierFactor), UblTaxCategory(std::move(ublTaxCategory)) {}
    int TaxType = 0;
    int TaxCategory = 0;
    double UnderlyingValue = 0;
    double TaxAmount = 0;
    int Id = 0;
    OptFloat UblMultiplierFactor;
    OptText UblTaxCategory;
    Json toJson() const;
};

struct TTaxesDescriptionsDT {
    int LineId = 0;
    QString TaxDescription;
    double TaxAmount = 0;
    double TaxVatAmount = 0;
    int VatCategory = 0;
    int TaxType = 0;
    double TaxVatPercent = 0;
    int TaxCategoryId = 0;
    Json toJson() const;
};

struct TInvoiceSummaryDT {
    double TotalNetValue = 0;
    double TotalVatAmount = 0;
    double TotalWithheldAmount = 0;
    double TotalFeesAmount = 0;
    double TotalStampDutyAmount = 0;
    double TotalOtherTaxesAmount = 0;
    double TotalDeductionsAmount = 0;
    double TotalGrossValue = 0;
    double TotalPrintGrossValue = 0;
    std::vector<TIncomeClassificationDT> IncomeClassification;     // when not empty
    std::vector<TExpensesClassificationDT> ExpensesClassification; // when not empty
    Json toJson() const;
};

struct TInvoiceTotalDiscountDT {
    OptFloat TotalDiscountAmount;
    OptFloat TotalDiscountPercent;
    Json toJson() const;
};

// A row of the VAT analysis of the lines or of the charges.
struct TVatAnalysisDT {
    int VatCategory = 0;
    double VatPercent = 0;
    double NetValuePerVat = 0;
    double VatAmount = 0;
    Json toJson() const;
};
using TInvoiceVatAnalysisDT = TVatAnalysisDT;
using TInvoiceTaxVatAnalysisDT = TVatAnalysisDT;

struct TExtraDT {
    OptText InvoiceRemarks;
    OptText Time;
    OptBool CustomerSendEmail;
    QString SalerName;
    QString SalerActivity;
    QString SalerStreetName;
    OptText SalerAdditionalStreetName;
    QString SalerTk;
    QString SalerCity;
    OptText SalerPhone;
    OptText SalerEmail;
    OptText SalerWebsite;
    OptText SalerGemh;
    QString SalerVat;
    int SalerDoyCode = 0;
    QString SalerDoyName;
    OptText SalerRepresentative;
    OptText SalerRepresentativeVat;
    OptText CustomerCode;
    QString CustomerName;
    OptText CustomerActivity;
    OptText CustomerVat;
    OptInt CustomerDoyCode;
    OptText CustomerDoyName;
    OptText CustomerStreetName;
    OptText CustomerAdditionalStreetName;
    OptText CustomerTk;
    OptText CustomerCity;
    OptText CustomerPhone;
    OptText CustomerEmail;
    OptText ShipmentName;
    OptText LoadingAddress;
    OptText DestinationName;
    OptText DestinationAddress;
    OptText DestinationCity;
    OptText DestinationZipCode;
    QString PaymentMethodName;
    OptText MovePurpose;
    OptText VehicleNumber;
    OptText HotelStartDate;
    OptText HotelEndDate;
    OptText HotelRoom;
    OptText AltCustName;
    OptText NationalID;
    OptText VatExemptionCategoryName;
    QString InvoiceTypeName;
    OptText SalerTitle;
    OptText AltCustAddress;
    OptText Signature;
    OptFloat TipAmount;
    OptText TransactionId;
    OptText NspCode;
    Json toJson() const;
};

struct TInvoiceDT {
    // Working lists of the builder, never written: it moves each into its
    // keyed map (under "paymentMethodDetails" and "taxes") when not empty.
    std::vector<TPaymentMethodDetailsDT> PaymentMethodsList;
    std::vector<TTaxesDT> TaxesTotalsList;

    OptText TidNsp;
    OptBool IsUnsigned;
    OptText UId;
    OptInt64 Mark;
    OptInt64 CancelledByMark;
    OptText AuthenticationCode;
    OptInt TransmissionFailure;
    TIssuerDT Issuer;
    TCounterpartDT Counterpart; // when not empty
    TUblFieldsDT UblFields;     // when not empty (never: its parties always have an address)
    TB2GDT B2G;                 // when not empty
    TInvoiceHeaderDT InvoiceHeader;
    JsonKeyedLists<TPaymentMethodDetailsDT> PaymentMethods; // when not empty
    std::vector<TInvoiceDetailsDT> InvoiceDetails;
    JsonKeyedLists<TTaxesDT> TaxesTotals;                   // when not empty
    std::vector<TTaxesDescriptionsDT> TaxesDescriptions;    // when not empty
    TInvoiceSummaryDT InvoiceSummary;
    TInvoiceTotalDiscountDT InvoiceTotalDiscount;           // when not empty
    std::vector<TInvoiceVatAnalysisDT> InvoiceVatAnalysis;
    std::vector<TInvoiceTaxVatAnalysisDT> InvoiceTaxVatAnalysis; // when not empty
    TExtraDT Extra;

    // The working lists moved into their maps (each left empty).
    void movePaymentMethods();
    void moveTaxesTotals();

    Json toJson() const;
};

struct TRootDT {
    std::vector<TInvoiceDT> Invoices; // "invoice"
    Json toJson() const;
};

// The document's text as it is posted and archived.
QByteArray DocumentText(const TRootDT& root);

} // namespace qv::orvelik
