-- The tables of the background myDATA download: one header row per
-- downloaded document, its child rows keyed by its MARK, the cancellations,
-- the paging state of each download source, the cross-workstation locks of
-- the background jobs. Run by upgrade command 43 and by the download's own
-- schema set-up on a database of its own; every
-- statement may run again on a database that has it.
CREATE TABLE IF NOT EXISTS mdx_SyncState (
    Id INTEGER NOT NULL PRIMARY KEY,
    SchemaVersion INTEGER DEFAULT 1,
    LastMark BIGINT DEFAULT 0,
    NextPartitionKey {TEXT:255},
    NextRowKey {TEXT:255},
    LastSyncDate {DATETIME},
    Status {TEXT:50},
    Source INTEGER DEFAULT 0
)
GO
CREATE TABLE IF NOT EXISTS mdx_Invoice (
    Id {IDENTITY},
    Mark BIGINT NOT NULL UNIQUE,
    Uid {TEXT:255},
    CancelledByMark BIGINT,
    AuthenticationCode {TEXT:255},
    TransmissionFailure INTEGER,
    IssuerVatNumber {TEXT:50},
    IssuerCountry {TEXT:10},
    IssuerBranch INTEGER,
    IssuerName {TEXT:500},
    IssuerStreet {MEMO},
    IssuerNumber {MEMO},
    IssuerPostalCode {MEMO},
    IssuerCity {MEMO},
    IssuerDocumentIdNo {TEXT:255},
    IssuerSupplyAccountNo {TEXT:255},
    IssuerCountryDocumentId {TEXT:255},
    CounterpartVatNumber {TEXT:50},
    CounterpartCountry {TEXT:10},
    CounterpartBranch INTEGER,
    CounterpartName {TEXT:500},
    CounterpartStreet {MEMO},
    CounterpartNumber {MEMO},
    CounterpartPostalCode {MEMO},
    CounterpartCity {MEMO},
    CounterpartDocumentIdNo {TEXT:255},
    CounterpartSupplyAccountNo {TEXT:255},
    CounterpartCountryDocumentId {TEXT:255},
    Series {TEXT:100},
    AA {TEXT:100},
    IssueDate DATE,
    InvoiceType {TEXT:20},
    VatPaymentSuspension INTEGER,
    Currency {TEXT:10} DEFAULT 'EUR',
    ExchangeRate DOUBLE PRECISION,
    SelfPricing INTEGER,
    DispatchDate DATE,
    DispatchTime {TEXT:20},
    VehicleNumber {TEXT:50},
    MovePurpose INTEGER,
    FuelInvoice INTEGER,
    SpecialInvoiceCategory INTEGER,
    InvoiceVariationType INTEGER,
    IsDeliveryNote INTEGER,
    ThirdPartyCollection INTEGER,
    OtherMovePurposeTitle {TEXT:500},
    TableAA {TEXT:100},
    TotalCancelDeliveryOrders INTEGER,
    ReverseDeliveryNote INTEGER,
    ReverseDeliveryNotePurpose INTEGER,
    ToWeigh INTEGER,
    LoadingStreet {MEMO},
    LoadingNumber {MEMO},
    LoadingPostalCode {MEMO},
    LoadingCity {MEMO},
    DeliveryStreet {MEMO},
    DeliveryNumber {MEMO},
    DeliveryPostalCode {MEMO},
    DeliveryCity {MEMO},
    StartShippingBranch INTEGER,
    CompleteShippingBranch INTEGER,
    TotalNetValue DOUBLE PRECISION,
    TotalVatAmount DOUBLE PRECISION,
    TotalWithheldAmount DOUBLE PRECISION,
    TotalFeesAmount DOUBLE PRECISION,
    TotalStampDutyAmount DOUBLE PRECISION,
    TotalOtherTaxesAmount DOUBLE PRECISION,
    TotalDeductionsAmount DOUBLE PRECISION,
    TotalGrossValue DOUBLE PRECISION,
    QrCodeUrl {MEMO},
    DownloadingInvoiceUrl {MEMO},
    InvoiceDeliveryStatus INTEGER,
    Source INTEGER DEFAULT 0,
    BridgeProcessed {BOOL} DEFAULT 0,
    BridgeProcessedDate {DATETIME} NULL,
    RawXml {MEMO},
    CreatedAt {DATETIME} DEFAULT {CURRENT_TIMESTAMP},
    LastUpdatedAt {DATETIME}
)
GO
CREATE TABLE IF NOT EXISTS mdx_InvoiceDetail (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL REFERENCES mdx_Invoice (Mark) ON DELETE CASCADE,
    LineNumber INTEGER NOT NULL,
    RecType INTEGER,
    TaricNo {TEXT:50},
    ItemCode {TEXT:255},
    ItemDescr {MEMO},
    FuelCode {TEXT:50},
    Quantity DOUBLE PRECISION,
    MeasurementUnit INTEGER,
    InvoiceDetailType INTEGER,
    NetValue DOUBLE PRECISION NOT NULL,
    VatCategory INTEGER NOT NULL,
    VatAmount DOUBLE PRECISION NOT NULL,
    VatExemptionCategory INTEGER,
    DiscountOption INTEGER,
    WithheldAmount DOUBLE PRECISION,
    WithheldPercentCategory INTEGER,
    StampDutyAmount DOUBLE PRECISION,
    StampDutyPercentCategory INTEGER,
    FeesAmount DOUBLE PRECISION,
    FeesPercentCategory INTEGER,
    OtherTaxesPercentCategory INTEGER,
    OtherTaxesAmount DOUBLE PRECISION,
    DeductionsAmount DOUBLE PRECISION,
    LineComments {MEMO},
    Quantity15 DOUBLE PRECISION,
    OtherMeasurementUnitQuantity INTEGER,
    OtherMeasurementUnitTitle {TEXT:255},
    NotVAT195 INTEGER,
    MovePurposeLine INTEGER,
    OtherMovePurposeLineTitle {TEXT:500},
    DiEnergiaApplicationId {TEXT:255},
    DiEnergiaApplicationDate DATE,
    DiEnergiaDoy {TEXT:50},
    DiEnergiaShipId {TEXT:50}
)
GO
CREATE TABLE IF NOT EXISTS mdx_DetailClassification (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL REFERENCES mdx_Invoice (Mark) ON DELETE CASCADE,
    LineNumber INTEGER,
    ClassificationType {TEXT:50} NOT NULL,
    ClassificationCode {TEXT:50},
    ClassificationCategory {TEXT:50},
    Amount DOUBLE PRECISION NOT NULL,
    VatAmount DOUBLE PRECISION,
    VatCategory INTEGER,
    VatExemptionCategory INTEGER,
    ClassificationId INTEGER
)
GO
CREATE TABLE IF NOT EXISTS mdx_InvoicePayment (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL REFERENCES mdx_Invoice (Mark) ON DELETE CASCADE,
    PaymentType INTEGER NOT NULL,
    Amount DOUBLE PRECISION NOT NULL,
    PaymentMethodInfo {TEXT:500},
    TipAmount DOUBLE PRECISION,
    TransactionId {TEXT:255},
    Tid {TEXT:255},
    ProviderSigningAuthor {TEXT:255},
    ProviderSignature {MEMO},
    ProviderEndToEndReferenceId {TEXT:255},
    ECRSigningAuthor {TEXT:255},
    ECRSessionNumber {TEXT:255}
)
GO
CREATE TABLE IF NOT EXISTS mdx_InvoiceTax (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL REFERENCES mdx_Invoice (Mark) ON DELETE CASCADE,
    TaxType INTEGER NOT NULL,
    TaxCategory INTEGER,
    UnderlyingValue DOUBLE PRECISION,
    TaxAmount DOUBLE PRECISION NOT NULL,
    TaxId INTEGER
)
GO
CREATE TABLE IF NOT EXISTS mdx_CancelledInvoice (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL,
    CancellationMark BIGINT NOT NULL UNIQUE,
    CancellationDate DATE NOT NULL,
    CreatedAt {DATETIME} DEFAULT {CURRENT_TIMESTAMP},
    DateSupplied {BOOL} NOT NULL DEFAULT 0
)
GO
CREATE TABLE IF NOT EXISTS mdx_InvoiceCorrelation (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL REFERENCES mdx_Invoice (Mark) ON DELETE CASCADE,
    CorrelatedMark BIGINT NOT NULL,
    CorrelationType {TEXT:50} NOT NULL
)
GO
CREATE TABLE IF NOT EXISTS mdx_OtherCorrelatedEntity (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL REFERENCES mdx_Invoice (Mark) ON DELETE CASCADE,
    EntityType INTEGER NOT NULL,
    VatNumber {TEXT:50},
    Country {TEXT:10},
    Branch INTEGER,
    Name {TEXT:500},
    Street {TEXT:255},
    Number {TEXT:50},
    PostalCode {TEXT:20},
    City {TEXT:255},
    DocumentIdNo {TEXT:255},
    SupplyAccountNo {TEXT:255},
    CountryDocumentId {TEXT:255}
)
GO
CREATE TABLE IF NOT EXISTS mdx_DeliveryEvent (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL REFERENCES mdx_Invoice (Mark) ON DELETE CASCADE,
    EventType {TEXT:50},
    EventTimestamp {DATETIME},
    ActorVat {TEXT:50},
    EventMark BIGINT
)
GO
CREATE TABLE IF NOT EXISTS mdx_PackingsDeclaration (
    Id {IDENTITY},
    InvoiceMark BIGINT NOT NULL REFERENCES mdx_Invoice (Mark) ON DELETE CASCADE,
    PackagingType INTEGER NOT NULL,
    Quantity INTEGER NOT NULL,
    OtherPackagingTypeTitle {TEXT:255}
)
GO
CREATE TABLE IF NOT EXISTS mdx_ProcessLock (
    Id INTEGER NOT NULL PRIMARY KEY,
    Name {TEXT:50} NOT NULL,
    IsRunning {BOOL} NOT NULL DEFAULT 0,
    LockedAt {DATETIME} NULL,
    LockedBy {TEXT:255} NULL
)
GO
CREATE INDEX IF NOT EXISTS idx_invoice_uid ON mdx_Invoice (Uid)
GO
CREATE INDEX IF NOT EXISTS idx_invoice_issuer_vat ON mdx_Invoice (IssuerVatNumber)
GO
CREATE INDEX IF NOT EXISTS idx_invoice_counterpart_vat ON mdx_Invoice (CounterpartVatNumber)
GO
CREATE INDEX IF NOT EXISTS idx_invoice_issue_date ON mdx_Invoice (IssueDate)
GO
CREATE INDEX IF NOT EXISTS idx_invoice_type ON mdx_Invoice (InvoiceType)
GO
CREATE INDEX IF NOT EXISTS idx_invoice_series_aa ON mdx_Invoice (Series, AA)
GO
CREATE INDEX IF NOT EXISTS idx_invoice_source ON mdx_Invoice (Source)
GO
CREATE INDEX IF NOT EXISTS idx_invoice_bridge ON mdx_Invoice (BridgeProcessed, Source)
GO
CREATE INDEX IF NOT EXISTS idx_detail_mark ON mdx_InvoiceDetail (InvoiceMark)
GO
CREATE INDEX IF NOT EXISTS idx_detail_mark_line ON mdx_InvoiceDetail (InvoiceMark, LineNumber)
GO
CREATE INDEX IF NOT EXISTS idx_classification_mark ON mdx_DetailClassification (InvoiceMark)
GO
CREATE INDEX IF NOT EXISTS idx_classification_type ON mdx_DetailClassification (ClassificationType)
GO
CREATE INDEX IF NOT EXISTS idx_payment_mark ON mdx_InvoicePayment (InvoiceMark)
GO
CREATE INDEX IF NOT EXISTS idx_tax_mark ON mdx_InvoiceTax (InvoiceMark)
GO
CREATE INDEX IF NOT EXISTS idx_correlation_mark ON mdx_InvoiceCorrelation (InvoiceMark)
GO
CREATE INDEX IF NOT EXISTS idx_cancelled_mark ON mdx_CancelledInvoice (InvoiceMark)
GO
CREATE INDEX IF NOT EXISTS idx_entity_mark ON mdx_OtherCorrelatedEntity (InvoiceMark)
GO
CREATE INDEX IF NOT EXISTS idx_delivery_event_mark ON mdx_DeliveryEvent (InvoiceMark)
GO
CREATE INDEX IF NOT EXISTS idx_packing_mark ON mdx_PackingsDeclaration (InvoiceMark)
GO
INSERT INTO mdx_SyncState (Id, SchemaVersion, LastMark, Source, Status)
SELECT 1, 10, 0, 0, 'idle' WHERE NOT EXISTS (SELECT 1 FROM mdx_SyncState WHERE Id = 1)
GO
INSERT INTO mdx_SyncState (Id, SchemaVersion, LastMark, Source, Status)
SELECT 2, 10, 0, 1, 'idle' WHERE NOT EXISTS (SELECT 1 FROM mdx_SyncState WHERE Id = 2)
GO
INSERT INTO mdx_SyncState (Id, SchemaVersion, LastMark, Source, Status)
SELECT 3, 10, 0, 2, 'idle' WHERE NOT EXISTS (SELECT 1 FROM mdx_SyncState WHERE Source = 2)
GO
INSERT INTO mdx_ProcessLock (Id, Name, IsRunning) SELECT 1, 'MyDataSync', 0
WHERE NOT EXISTS (SELECT 1 FROM mdx_ProcessLock WHERE Id = 1)
GO
INSERT INTO mdx_ProcessLock (Id, Name, IsRunning) SELECT 2, 'MyDataBridge', 0
WHERE NOT EXISTS (SELECT 1 FROM mdx_ProcessLock WHERE Id = 2)
GO
INSERT INTO mdx_ProcessLock (Id, Name, IsRunning) SELECT 3, 'MyDataExpense', 0
WHERE NOT EXISTS (SELECT 1 FROM mdx_ProcessLock WHERE Id = 3)
