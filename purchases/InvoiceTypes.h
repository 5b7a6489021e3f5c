/*
 * Holds downloaded data in memory as trees of plain values, with no parsing, checking or database
 * access of its own. A download page is a TRequestedDoc: its documents, cancellations,
 * classifications and payment records go together to TInvoiceDAO::InsertRequestedDoc, and its
 * continuation token has the type that UpdateSyncState takes for a source. TResponseDoc is a
 * separate tree that carries errors per response. Nested records are held by value, so copying a
 * record copies all that hangs below it, and a type has to be defined above the records that
 * contain it.
 */
#pragma once

// The records into which the download module reads the myDATA replies: one
// value type per structure of the RequestedDoc and ResponseDoc documents.
// A missing element leaves its field at the default (empty text, 0, false,
// an invalid date, an empty array); Clear() puts a record back to that state.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

namespace qv::purchases {

// Every record clears by being assigned its default.
template <class T>
struct Clearable {
    // The cast is valid only if T is the very type that derives from this base, so a new record
    // must name itself as the argument. The assignment replaces the whole object, nested records
    // and arrays included, so a new field needs no extra line here. Give a new number or flag a
    // default initialiser all the same, or a record declared without braces starts with an
    // indeterminate value.
    void Clear() { static_cast<T&>(*this) = T{}; }
};

struct TAddress : Clearable<TAddress> {
    QString Street;
    QString Number;
    QString PostalCode;
    QString City;
};

// Issuer, counterpart, or the data of a correlated entity.
struct TParty : Clearable<TParty> {
    // Text, so that leading zeros survive: "012" would come back from a number as 12.
    QString VatNumber;
    QString Country;
    // A missing branch and an explicit 0 look the same here.
    int Branch = 0;
    QString Name;
    TAddress Address;
    QString DocumentIdNo;
    QString SupplyAccountNo;
    QString CountryDocumentId;
    // Tells an absent party from one whose fields are all at their defaults, which the fields
    // alone cannot do. Clear() sets it back to false too.
    bool HasData = false;
};

// The "dienergia" data of a line.
struct TShipInfo : Clearable<TShipInfo> {
    QString ApplicationId;
    // Test isValid() before formatting or comparing, since a missing date is an invalid QDate and
    // not some early day.
    QDate ApplicationDate;
    QString Doy;
    QString ShipId;
    bool HasData = false;
};

struct TProviderSignature : Clearable<TProviderSignature> {
    QString SigningAuthor;
    QString Signature;
    QString EndToEndReferenceID;
    bool HasData = false;
};

struct TECRToken : Clearable<TECRToken> {
    QString SigningAuthor;
    QString SessionNumber;
    bool HasData = false;
};

struct TIncomeClassification : Clearable<TIncomeClassification> {
    QString ClassificationType;
    QString ClassificationCategory;
    // Binary floating point, as are the other amounts here: 0.1 + 0.2 does not compare equal to
    // 0.3, so compare sums after rounding or with a tolerance.
    double Amount = 0;
    int Id = 0;
};

// A type of its own and not an extension of the income one, because it also carries VAT fields;
// the two cannot share an array.
struct TExpenseClassification : Clearable<TExpenseClassification> {
    QString ClassificationType;
    QString ClassificationCategory;
    double Amount = 0;
    double VatAmount = 0;
    int VatCategory = 0;
    int VatExemptionCategory = 0;
    int Id = 0;
};

// Used both inside a document and in TPaymentMethodDoc, so a change here affects both. The
// signature and the token are always present as members; their own HasData flags say whether they
// were filled.
struct TPaymentMethodDetail : Clearable<TPaymentMethodDetail> {
    int PaymentType = 0;
    double Amount = 0;
    QString PaymentMethodInfo;
    double TipAmount = 0;
    QString TransactionId;
    QString Tid;
    TProviderSignature ProvidersSignature;
    TECRToken ECRToken;
};

struct TTaxTotal : Clearable<TTaxTotal> {
    int TaxType = 0;
    int TaxCategory = 0;
    double UnderlyingValue = 0;
    double TaxAmount = 0;
    int Id = 0;
};

struct TEntityInfo : Clearable<TEntityInfo> {
    int EntityType = 0;
    TParty EntityData;
};

struct TOtherDeliveryNoteHeader : Clearable<TOtherDeliveryNoteHeader> {
    TAddress LoadingAddress;
    TAddress DeliveryAddress;
    int StartShippingBranch = 0;
    int CompleteShippingBranch = 0;
    bool HasData = false;
};

struct TInvoiceHeader : Clearable<TInvoiceHeader> {
    QString Series;
    QString AA;
    QDate IssueDate;
    QString InvoiceType;
    bool VatPaymentSuspension = false;
    QString Currency;
    // 0 means that no rate was given. Check for it before converting, as multiplying by it would
    // turn any amount into 0.
    double ExchangeRate = 0;
    std::vector<qint64> CorrelatedInvoices;
    bool SelfPricing = false;
    QDate DispatchDate;
    // Text, unlike DispatchDate, so it has to be parsed before the two can be joined into one
    // point in time.
    QString DispatchTime;
    QString VehicleNumber;
    int MovePurpose = 0;
    bool FuelInvoice = false;
    int SpecialInvoiceCategory = 0;
    int InvoiceVariationType = 0;
    std::vector<TEntityInfo> OtherCorrelatedEntities;
    TOtherDeliveryNoteHeader OtherDeliveryNoteHeader;
    bool IsDeliveryNote = false;
    QString OtherMovePurposeTitle;
    bool ThirdPartyCollection = false;
    std::vector<qint64> MultipleConnectedMarks;
    QString TableAA;
    bool TotalCancelDeliveryOrders = false;
    bool ReverseDeliveryNote = false;
    int ReverseDeliveryNotePurpose = 0;
    bool ToWeigh = false;
};

// One line of a document.
struct TInvoiceDetail : Clearable<TInvoiceDetail> {
    int LineNumber = 0;
    int RecType = 0;
    QString TaricNo;
    QString ItemCode;
    QString ItemDescr;
    QString FuelCode;
    double Quantity = 0;
    int MeasurementUnit = 0;
    int InvoiceDetailType = 0;
    double NetValue = 0;
    int VatCategory = 0;
    double VatAmount = 0;
    int VatExemptionCategory = 0;
    TShipInfo Dienergia;
    bool DiscountOption = false;
    double WithheldAmount = 0;
    int WithheldPercentCategory = 0;
    double StampDutyAmount = 0;
    int StampDutyPercentCategory = 0;
    double FeesAmount = 0;
    int FeesPercentCategory = 0;
    int OtherTaxesPercentCategory = 0;
    double OtherTaxesAmount = 0;
    double DeductionsAmount = 0;
    QString LineComments;
    std::vector<TIncomeClassification> IncomeClassifications;
    std::vector<TExpenseClassification> ExpenseClassifications;
    double Quantity15 = 0;
    int OtherMeasurementUnitQuantity = 0;
    QString OtherMeasurementUnitTitle;
    bool NotVAT195 = false;
    int MovePurposeLine = 0;
    QString OtherMovePurposeLineTitle;
};

// Stored values, not computed ones: changing a line in TInvoice::Details leaves these totals and
// classifications as they were.
struct TInvoiceSummary : Clearable<TInvoiceSummary> {
    double TotalNetValue = 0;
    double TotalVatAmount = 0;
    double TotalWithheldAmount = 0;
    double TotalFeesAmount = 0;
    double TotalStampDutyAmount = 0;
    double TotalOtherTaxesAmount = 0;
    double TotalDeductionsAmount = 0;
    double TotalGrossValue = 0;
    std::vector<TIncomeClassification> IncomeClassifications;
    std::vector<TExpenseClassification> ExpenseClassifications;
};

struct TPackagingDetail : Clearable<TPackagingDetail> {
    int PackagingType = 0;
    int Quantity = 0;
    QString OtherPackagingTypeTitle;
};

// TInvoice holds an array of these, so going through all packages takes two nested loops.
struct TPackingsDeclaration : Clearable<TPackingsDeclaration> {
    std::vector<TPackagingDetail> Packages;
};

struct TDeliveryEvent : Clearable<TDeliveryEvent> {
    QString EventType;
    QDateTime EventTimestamp;
    QString ActorVat;
    qint64 Mark = 0;
};

// One downloaded document.
struct TInvoice : Clearable<TInvoice> {
    QString Uid;
    // InvoiceExists and UpsertInvoice identify a document by this number. It needs 64 bits, since
    // a mark can exceed 2147483647, the largest 32-bit int.
    qint64 Mark = 0;
    // 0 when the document names no cancellation. A cancellation can thus be known from its
    // document alone, without a TCancelledInvoice record.
    qint64 CancelledByMark = 0;
    QString AuthenticationCode;
    int TransmissionFailure = 0;
    TParty Issuer;
    TParty Counterpart;
    TInvoiceHeader Header;
    std::vector<TPaymentMethodDetail> PaymentMethods;
    std::vector<TInvoiceDetail> Details;
    std::vector<TTaxTotal> TaxesTotals;
    TInvoiceSummary Summary;
    QString QrCodeUrl;
    QString DownloadingInvoiceUrl;
    std::vector<TPackingsDeclaration> PackingsDeclarations;
    int InvoiceDeliveryStatus = 0;
    std::vector<TDeliveryEvent> DeliveryLifecycle;
};

// Carries two different marks: that of the cancelled document and that of the cancellation itself.
// InsertCancelledInvoice stores once per CancellationMark, so mixing them up would break its
// duplicate check.
struct TCancelledInvoice : Clearable<TCancelledInvoice> {
    qint64 InvoiceMark = 0;
    qint64 CancellationMark = 0;
    QDate CancellationDate;
};

// Refers to a line by its LineNumber; match on that value and not on the position in the array.
struct TIncomeClassificationDetail : Clearable<TIncomeClassificationDetail> {
    int LineNumber = 0;
    std::vector<TIncomeClassification> ClassificationData;
};

// The income classification of one document.
struct TInvoiceIncomeClassification : Clearable<TInvoiceIncomeClassification> {
    qint64 InvoiceMark = 0;
    qint64 ClassificationMark = 0;
    QString EntityVatNumber;
    int TransactionMode = 0;
    // Separates a transaction mode of 0 from none at all. Check it before reading TransactionMode
    // or expecting entries in Details.
    bool HasTransactionMode = false;
    std::vector<TIncomeClassificationDetail> Details; // only without a transaction mode
};

struct TExpenseClassificationDetail : Clearable<TExpenseClassificationDetail> {
    int LineNumber = 0;
    std::vector<TExpenseClassification> ClassificationData;
};

struct TInvoiceExpenseClassification : Clearable<TInvoiceExpenseClassification> {
    qint64 InvoiceMark = 0;
    qint64 ClassificationMark = 0;
    QString EntityVatNumber;
    int TransactionMode = 0;
    bool HasTransactionMode = false;
    std::vector<TExpenseClassificationDetail> Details; // only without a transaction mode
    // Has no flag of its own, so a missing value and an explicit 0 cannot be told apart.
    int ClassificationPostMode = 0;
};

// The payment methods posted for one document.
struct TPaymentMethodDoc : Clearable<TPaymentMethodDoc> {
    qint64 InvoiceMark = 0;
    qint64 PaymentMethodMark = 0;
    QString EntityVatNumber;
    std::vector<TPaymentMethodDetail> PaymentMethodDetails;
};

// Where the next page of a paged download starts.
struct TContinuationToken : Clearable<TContinuationToken> {
    QString NextPartitionKey;
    QString NextRowKey;
    // One key is enough: an empty partition key with row key "r1" still gives true, and only two
    // empty keys end the paging. TSyncStateInfo::HasContinuation applies the same test to the
    // stored keys, so keep the two in step.
    bool HasMore() const { return !NextPartitionKey.isEmpty() || !NextRowKey.isEmpty(); }
};

struct TAPIError : Clearable<TAPIError> {
    QString Message;
    QString Code;
};

// One response of a ResponseDoc. Success is the absence of errors, whatever
// the status code says.
struct TAPIResponse : Clearable<TAPIResponse> {
    int Index = 0;
    QString InvoiceUid;
    qint64 InvoiceMark = 0;
    qint64 ClassificationMark = 0;
    qint64 CancellationMark = 0;
    qint64 PaymentMethodMark = 0;
    QString AuthenticationCode;
    QString QrUrl;
    QString StatusCode;
    std::vector<TAPIError> Errors;
    // A default or just cleared response also gives true, so the result means something only once
    // a reply has been read into the record.
    bool IsSuccess() const { return Errors.empty(); }
};

// With no responses at all, a loop that looks for a failed one finds nothing; check for an empty
// array before taking that as success.
struct TResponseDoc : Clearable<TResponseDoc> {
    std::vector<TAPIResponse> Responses;
};

// One page of a RequestDocs or RequestTransmittedDocs reply; the arrays keep
// the order of the page.
struct TRequestedDoc : Clearable<TRequestedDoc> {
    // Clear() on the page empties this as well, so copy the keys out before reusing the record for
    // the next request.
    TContinuationToken ContinuationToken;
    std::vector<TInvoice> Invoices;
    std::vector<TCancelledInvoice> CancelledInvoices;
    std::vector<TInvoiceIncomeClassification> IncomeClassifications;
    std::vector<TInvoiceExpenseClassification> ExpenseClassifications;
    std::vector<TPaymentMethodDoc> PaymentMethods;
};

} // namespace qv::purchases
