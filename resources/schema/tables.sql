-- Tables of the company database, in an order that lets every foreign key
-- name a table that already exists. Types and other engine differences are
-- placeholders filled in by the Dialect (see DatabaseSchema.h). Statements are
-- separated by lines holding GO alone.
CREATE TABLE VATSTATUS (
    LowVat SMALLINT NOT NULL,
    LowVatDescription {TEXT:100} NOT NULL,
    CONSTRAINT PK_VATSTATUS PRIMARY KEY (LowVat)
)
GO
CREATE TABLE DOYDATA (
    DOYDATA SMALLINT NOT NULL,
    ISACTIVE SMALLINT NOT NULL DEFAULT 1,
    DOYNAME {TEXT:100} NOT NULL,
    CONSTRAINT PK_DOYDATA PRIMARY KEY (DOYDATA)
)
GO
CREATE TABLE COUNTRY (
    CountryID SMALLINT NOT NULL,
    CountryName {TEXT:64} NOT NULL,
    CountryInterName {TEXT:64} NOT NULL,
    CountryInterCode {TEXT:5} NOT NULL,
    IsActive {BOOL} NOT NULL DEFAULT 1,
    CONSTRAINT PK_COUNTRY PRIMARY KEY (CountryID)
)
GO
CREATE TABLE CUSTACNCATEGS (
    CustAcnID SMALLINT NOT NULL,
    CustAcnCode {TEXT:10} NOT NULL,
    CustAcnName {TEXT:50} NOT NULL,
    IsActive {BOOL} NOT NULL DEFAULT 1,
    CONSTRAINT PK_CUSTACNCATEGS PRIMARY KEY (CustAcnID)
)
GO
CREATE TABLE MTRACNCATEGS (
    MtrlAcnID SMALLINT NOT NULL,
    MtrlAcnCode {TEXT:10} NOT NULL,
    MtrlAcnName {TEXT:50} NOT NULL,
    IsActive {BOOL} NOT NULL DEFAULT 1,
    CONSTRAINT PK_MTRACNCATEGS PRIMARY KEY (MtrlAcnID)
)
GO
CREATE TABLE GSISSERIES (
    GsisSeriesID INTEGER NOT NULL,
    GsisSeriesCode SMALLINT NOT NULL,
    GsisSeriesName {TEXT:300} NOT NULL,
    GsisSign {TEXT:20},
    CONSTRAINT PK_GSISSERIES PRIMARY KEY (GsisSeriesID),
    CONSTRAINT UC_GsisSeriesCode UNIQUE (GsisSeriesCode)
)
GO
CREATE TABLE AADE_InvoiceTypes (
    MyData_invoiceTypeID SMALLINT NOT NULL,
    MyData_invoiceTypeType {TEXT:10} NOT NULL,
    MyData_invoiceTypeName {TEXT:300} NOT NULL,
    CONSTRAINT PK_AADE_InvoiceTypes PRIMARY KEY (MyData_invoiceTypeID)
)
GO
CREATE TABLE AADE_VatCategories (
    MyData_VatCategID SMALLINT NOT NULL,
    MyData_VatCategName {TEXT:200} NOT NULL,
    MyData_VatCategPercent {TEXT:5} NOT NULL,
    CONSTRAINT PK_AADE_VatCategID PRIMARY KEY (MyData_VatCategID)
)
GO
CREATE TABLE AADE_VatExemptionCategory (
    MyData_vatExemptionCategory SMALLINT NOT NULL,
    MyData_vatExemptionCategoryName {TEXT:200} NOT NULL,
    MyData_vatExemptionCategoryNum {TEXT:10} NOT NULL,
    CONSTRAINT PK_AADE_VatExemptionCategory PRIMARY KEY (MyData_vatExemptionCategory)
)
GO
CREATE TABLE AADE_PaymentMethodTypes (
    MyData_paymentMethodType SMALLINT NOT NULL,
    MyData_paymentMethodName {TEXT:200} NOT NULL,
    CONSTRAINT PK_AADE_paymentMethodType PRIMARY KEY (MyData_paymentMethodType)
)
GO
CREATE TABLE AADE_MovePerpose (
    MyData_movePerpose SMALLINT NOT NULL,
    MyData_movePerposeName {TEXT:200} NOT NULL,
    CONSTRAINT PK_AADE_MovePerpose PRIMARY KEY (MyData_movePerpose)
)
GO
CREATE TABLE AADE_MeasurmentUnit (
    MyData_measurementUnit SMALLINT NOT NULL,
    MyData_measurementUnitName {TEXT:200} NOT NULL,
    CONSTRAINT PK_AADE_MyData_measurementUnit PRIMARY KEY (MyData_measurementUnit)
)
GO
CREATE TABLE AADE_EXPENSES_TYPES (
    MyData_ExpType SMALLINT NOT NULL,
    MyData_ExpTypeName {TEXT:100} NOT NULL,
    CONSTRAINT PK_AADE_EXPENSES_TYPES PRIMARY KEY (MyData_ExpType)
)
GO
CREATE TABLE AADE_EXPENSES_CATEGORIES (
    MyData_ExpCatId {IDENTITY},
    MyData_ExpType SMALLINT NOT NULL,
    MyData_ExpCategory SMALLINT NOT NULL,
    MyData_ExpCategoryName {TEXT:300} NOT NULL,
    MyData_ExpValue DOUBLE PRECISION,
    CONSTRAINT FK_EXPENSES_CATEGORIES_ExpType FOREIGN KEY (MyData_ExpType) REFERENCES AADE_EXPENSES_TYPES (MyData_ExpType) ON DELETE CASCADE
)
GO
CREATE TABLE AADE_CharsCategory (
    MyData_CharsCategoryID INTEGER NOT NULL,
    MyData_CharsCategoryCode {TEXT:25},
    MyData_CharsCategoryName {TEXT:200} NOT NULL,
    CONSTRAINT PK_AADE_CharsCategory PRIMARY KEY (MyData_CharsCategoryID)
)
GO
CREATE TABLE AADE_CharsType (
    MyData_CharsTypeID INTEGER NOT NULL,
    MyData_CharsTypeCode {TEXT:25},
    MyData_CharsTypeName {TEXT:200} NOT NULL,
    CONSTRAINT PK_AADE_CharsType PRIMARY KEY (MyData_CharsTypeID)
)
GO
CREATE TABLE VAT (
    VatID SMALLINT NOT NULL,
    VatPercent DOUBLE PRECISION NOT NULL,
    VatLowPercent DOUBLE PRECISION NOT NULL,
    EndDate {DATETIME},
    ACNESEX {TEXT:10},
    ACNESEXLOW {TEXT:10},
    MyData_VatId SMALLINT,
    MyData_LowPerc_VatId SMALLINT,
    VatName {TEXT:50} NOT NULL
)
GO
CREATE TABLE COMPANY (
    COMPANY {IDENTITY},
    ISACTIVE {BOOL} NOT NULL DEFAULT 1,
    NAME {TEXT:128} NOT NULL,
    NAME2 {TEXT:64},
    TITLE {TEXT:64},
    ACTIVITY {TEXT:128} NOT NULL,
    AFM {TEXT:15} NOT NULL,
    DOYDATA SMALLINT,
    ADDRESS {TEXT:100} NOT NULL,
    DISTRICT {TEXT:100},
    CITY {TEXT:30} NOT NULL,
    ZIP {TEXT:10},
    PHONE1 {TEXT:20},
    PHONE2 {TEXT:20},
    PHONE3 {TEXT:20},
    FAX {TEXT:20},
    EMAIL {TEXT:64},
    EMAIL1 {TEXT:64},
    WEBSITE {TEXT:64},
    Remarks {MEMO},
    NAMEENG {TEXT:128},
    ACTIVITYENG {TEXT:128},
    AFMENG {TEXT:15},
    ADDRESSENG {TEXT:100},
    DISTRICTENG {TEXT:100},
    CITYENG {TEXT:30},
    REMARKSENG {MEMO},
    CHKAFMUSRNAME {TEXT:50},
    CHKAFMPASSWD {MEMO},
    COMPANYCHECKAFM {BOOL} NOT NULL,
    MyData_AADE_UserId {TEXT:100},
    MyData_Email {TEXT:50},
    MyData_SubscriptionKey {MEMO},
    MyData_StartDate {DATETIME},
    CountryID SMALLINT,
    MyData_branchCode SMALLINT,
    MyData_autoSubmit {BOOL} DEFAULT 0,
    MyData_IsProdUrl {BOOL} DEFAULT 1,
    CONSTRAINT FK_COMPANY_CountryID FOREIGN KEY (CountryID) REFERENCES COUNTRY (CountryID)
)
GO
CREATE TABLE APPLPARAMS (
    DriverB SMALLINT CHECK (DriverB BETWEEN 0 AND 255) NOT NULL,
    PrintCopies SMALLINT CHECK (PrintCopies BETWEEN 0 AND 255) NOT NULL,
    Printer {TEXT:80},
    FooterMessage {MEMO},
    LogoPath {TEXT:300},
    PrintForm {TEXT:30} NOT NULL DEFAULT 'A4P',
    SeriesID SMALLINT,
    PrintInvTime {BOOL} DEFAULT 0,
    Sver {TEXT:15},
    EsExPNum SMALLINT DEFAULT 0,
    EsExSepr {TEXT:1} DEFAULT '-',
    PrintCopiesNoSig SMALLINT CHECK (PrintCopiesNoSig BETWEEN 0 AND 255),
    PrinterNoSig {TEXT:80},
    FooterMessageEng {MEMO},
    IsClnt SMALLINT,
    ClntSer {TEXT:8},
    ProgramType SMALLINT,
    RepeatedInv {BOOL},
    RepeatedInvLine {BOOL},
    UseRcmndCustm {BOOL},
    RcmndCustmId INTEGER,
    PrintCustBalance {BOOL},
    CreditPrintForm {TEXT:50},
    CheckAfmExists {BOOL} DEFAULT 1,
    IsHotel {BOOL} DEFAULT 0,
    AcmdnTaxSeriesID SMALLINT,
    AcmdnTaxMtrlID INTEGER
)
GO
CREATE TABLE SENDMAILPARAMS (
    SenderName {TEXT:200} NOT NULL,
    SenderMail {TEXT:200} NOT NULL,
    CCMail {TEXT:200},
    BCMail {TEXT:200},
    SMTPServer {TEXT:100} NOT NULL,
    SMTPPort INTEGER NOT NULL,
    UseTLS SMALLINT CHECK (UseTLS BETWEEN 0 AND 255) NOT NULL,
    SMTPUsername {TEXT:100} NOT NULL,
    SMTPPassword {MEMO} NOT NULL,
    SendReceipt {BOOL} NOT NULL,
    AutoSend {BOOL} NOT NULL,
    MailSubject {TEXT:100} NOT NULL,
    PdfFolder {TEXT:100} NOT NULL,
    KfasMessage {MEMO},
    EnableDebug {BOOL} DEFAULT 0
)
GO
CREATE TABLE SQNS (
    SEQID {TEXT:10} NOT NULL,
    SEQVAL INTEGER NOT NULL DEFAULT 0,
    CONSTRAINT PK_SQNS PRIMARY KEY (SEQID)
)
GO
CREATE TABLE DBVersion (
    VersionId INTEGER NOT NULL
)
GO
CREATE TABLE NewMyDataSeries (
    LastInvID INTEGER NOT NULL
)
GO
CREATE TABLE EXPENSES (
    ExpID {IDENTITY},
    ExpName {TEXT:300} NOT NULL,
    MyData_ExpType SMALLINT,
    MyData_ExpCatId INTEGER,
    ExpVatCat SMALLINT,
    ExpVal DOUBLE PRECISION NOT NULL,
    ExpCalcMethod SMALLINT NOT NULL,
    ExpType SMALLINT NOT NULL,
    ExpIsActive {BOOL} NOT NULL
)
GO
CREATE TABLE CUSTOMERS (
    CustID {IDENTITY},
    CustName {TEXT:200} NOT NULL,
    VatNum {TEXT:30},
    Address {TEXT:200},
    Zip {TEXT:10},
    City {TEXT:50},
    Phone {TEXT:20},
    Phone1 {TEXT:20},
    Mobile {TEXT:20},
    Fax {TEXT:20},
    JobType {TEXT:200},
    Email {TEXT:100},
    Email1 {TEXT:100},
    Webpage {TEXT:100},
    DOYDATA SMALLINT,
    Remarks {MEMO},
    LowVat SMALLINT NOT NULL,
    PaymentID SMALLINT,
    RcptCardNum {TEXT:20},
    NoVatArticle {TEXT:6},
    CustCode {TEXT:100},
    MyData_branchCode SMALLINT,
    PriceCatg SMALLINT,
    CustAcnID SMALLINT DEFAULT 1101,
    CountryID SMALLINT,
    MyData_vatExemptionCategory SMALLINT,
    CONSTRAINT FK_CUSTOMERS_CustAcnID FOREIGN KEY (CustAcnID) REFERENCES CUSTACNCATEGS (CustAcnID),
    CONSTRAINT FK_CUSTOMERS_CountryID FOREIGN KEY (CountryID) REFERENCES COUNTRY (CountryID),
    CONSTRAINT FK_CUSTOMERS_vatExemptionCategory FOREIGN KEY (MyData_vatExemptionCategory) REFERENCES AADE_VatExemptionCategory (MyData_vatExemptionCategory)
)
GO
CREATE TABLE MTRLS (
    MtrlID {IDENTITY},
    Kind SMALLINT NOT NULL,
    MtrlCode {TEXT:50} NOT NULL,
    MtrlDesc {TEXT:1000} NOT NULL,
    VatCat SMALLINT CHECK (VatCat BETWEEN 0 AND 255) NOT NULL,
    MtrunitID SMALLINT CHECK (MtrunitID BETWEEN 0 AND 255) NOT NULL,
    Price DOUBLE PRECISION,
    Remarks {MEMO},
    Barcode {TEXT:50},
    PriceRet DOUBLE PRECISION,
    MtrlDesc2 {TEXT:1000},
    MtrType INTEGER,
    ExpID INTEGER,
    MtrExpVal DOUBLE PRECISION,
    Price01 DOUBLE PRECISION,
    Price02 DOUBLE PRECISION,
    Price03 DOUBLE PRECISION,
    Price04 DOUBLE PRECISION,
    Price05 DOUBLE PRECISION,
    Price06 DOUBLE PRECISION,
    Price07 DOUBLE PRECISION,
    Price08 DOUBLE PRECISION,
    Price09 DOUBLE PRECISION,
    Price10 DOUBLE PRECISION,
    Price11 DOUBLE PRECISION,
    Price12 DOUBLE PRECISION,
    PriceRet01 DOUBLE PRECISION,
    PriceRet02 DOUBLE PRECISION,
    PriceRet03 DOUBLE PRECISION,
    PriceRet04 DOUBLE PRECISION,
    PriceRet05 DOUBLE PRECISION,
    PriceRet06 DOUBLE PRECISION,
    PriceRet07 DOUBLE PRECISION,
    PriceRet08 DOUBLE PRECISION,
    PriceRet09 DOUBLE PRECISION,
    PriceRet10 DOUBLE PRECISION,
    PriceRet11 DOUBLE PRECISION,
    PriceRet12 DOUBLE PRECISION,
    MtrlAcnID SMALLINT NOT NULL DEFAULT 101,
    IsActive {BOOL} DEFAULT 1,
    CONSTRAINT FK_MTRLS_ExpId FOREIGN KEY (ExpID) REFERENCES EXPENSES (ExpID) ON DELETE CASCADE,
    CONSTRAINT FK_MTRLS_MtrlAcnID FOREIGN KEY (MtrlAcnID) REFERENCES MTRACNCATEGS (MtrlAcnID)
)
GO
CREATE TABLE MTRUNITS (
    MtrunitID SMALLINT NOT NULL,
    Shortcut {TEXT:5} NOT NULL,
    Name {TEXT:100} NOT NULL,
    InterCode {TEXT:5},
    MyData_measurementUnit SMALLINT,
    CONSTRAINT PK_MTRUNITS PRIMARY KEY (MtrunitID),
    CONSTRAINT FK_MTRUNITS_measurementUnit FOREIGN KEY (MyData_measurementUnit) REFERENCES AADE_MeasurmentUnit (MyData_measurementUnit)
)
GO
CREATE TABLE PAYMENT (
    PaymentID SMALLINT NOT NULL,
    Name {TEXT:100} NOT NULL,
    MyData_paymentMethodType SMALLINT,
    isAutoPayment {BOOL},
    CONSTRAINT PK_PAYMENT PRIMARY KEY (PaymentID),
    CONSTRAINT FK_PAYMENT_paymentMethodType FOREIGN KEY (MyData_paymentMethodType) REFERENCES AADE_PaymentMethodTypes (MyData_paymentMethodType)
)
GO
CREATE TABLE SHIPKINDS (
    ShipKindId SMALLINT NOT NULL,
    ShipKindName {TEXT:200} NOT NULL,
    MyData_movePerpose SMALLINT NOT NULL,
    CONSTRAINT PK_SHIPKINDS_ShipKindId PRIMARY KEY (ShipKindId),
    CONSTRAINT FK_SHIPKINDS_movePerpose FOREIGN KEY (MyData_movePerpose) REFERENCES AADE_MovePerpose (MyData_movePerpose)
)
GO
CREATE TABLE SRPRINTFORMS (
    SrFormID SMALLINT NOT NULL,
    SrFileName {TEXT:15} NOT NULL,
    SrName {TEXT:100} NOT NULL,
    CONSTRAINT PK_SRPRINTFORMS PRIMARY KEY (SrFormID),
    CONSTRAINT IX_SRPRINTFORMS_FileName UNIQUE (SrFileName)
)
GO
CREATE TABLE SERIES (
    SeriesID SMALLINT NOT NULL,
    SeriesCode {TEXT:10} NOT NULL,
    SeriesName {TEXT:100} NOT NULL,
    SeriesNum INTEGER NOT NULL DEFAULT 0,
    SeriesType SMALLINT,
    PrintName {TEXT:100} NOT NULL,
    PrintForm {TEXT:100},
    SeriesSr {TEXT:15},
    IsActive {BOOL} DEFAULT 1,
    SSeries SMALLINT,
    CancelDate SMALLINT DEFAULT 1,
    SrQtyMv SMALLINT DEFAULT 0,
    SrValMv SMALLINT DEFAULT 0,
    SrSaleMv SMALLINT DEFAULT 0,
    CnSeries SMALLINT,
    InvSigned {BOOL},
    UseSrForm {BOOL},
    SrPrintForm INTEGER,
    UseSndForm {BOOL},
    SndPrintForm INTEGER,
    UsePrice SMALLINT,
    RetailVatMode SMALLINT,
    GsisSeriesID INTEGER,
    MyData_invoiceTypeID SMALLINT,
    MyData_sendDoc SMALLINT,
    UseMtrlDesc2 {BOOL},
    SrMyData_branchCode SMALLINT,
    MyData_vatExemptionCategory SMALLINT,
    IsManual {BOOL},
    Cseriesid SMALLINT,
    CONSTRAINT PK_SERIES PRIMARY KEY (SeriesID),
    CONSTRAINT FK_GSISSERIES_GsisSeriesID FOREIGN KEY (GsisSeriesID) REFERENCES GSISSERIES (GsisSeriesID),
    CONSTRAINT FK_SERIES_invoiceTypeID FOREIGN KEY (MyData_invoiceTypeID) REFERENCES AADE_InvoiceTypes (MyData_invoiceTypeID),
    CONSTRAINT FK_Series_vatExemptionCategory FOREIGN KEY (MyData_vatExemptionCategory) REFERENCES AADE_VatExemptionCategory (MyData_vatExemptionCategory)
)
GO
CREATE TABLE PriceCategs (
    PriceCatg INTEGER NOT NULL,
    PriceCatgName {TEXT:50} NOT NULL,
    IsActive {BOOL},
    CONSTRAINT PK_PriceCategs PRIMARY KEY (PriceCatg)
)
GO
CREATE TABLE TAKINGSTYPES (
    TKTypeID SMALLINT NOT NULL,
    TKTypeName {TEXT:128} NOT NULL,
    TKTypeSrValMv SMALLINT NOT NULL,
    IsActive {BOOL} NOT NULL DEFAULT 1,
    CONSTRAINT PK_TAKINGSTYPES PRIMARY KEY (TKTypeID)
)
GO
CREATE TABLE INVOICES (
    InvID INTEGER NOT NULL,
    SeriesID SMALLINT NOT NULL,
    InvNum INTEGER NOT NULL,
    InvDate {DATETIME} NOT NULL,
    InvStTime {DATETIME},
    CustID INTEGER NOT NULL,
    RelDoc {TEXT:150},
    ShipKind {TEXT:100},
    Shipment {TEXT:100},
    PaymentID SMALLINT,
    FromLoc {TEXT:50},
    DestLoc {TEXT:100},
    TruckNo {TEXT:50},
    Discount DOUBLE PRECISION,
    Tax DOUBLE PRECISION,
    TaxDesc {TEXT:100},
    Expences DOUBLE PRECISION,
    ExpDesc {TEXT:100},
    ExpVatCat SMALLINT CHECK (ExpVatCat BETWEEN 0 AND 255),
    Remarks {MEMO},
    LowVat SMALLINT NOT NULL,
    IsCancel {BOOL} DEFAULT 0,
    InvIDS INTEGER,
    RcptCardNum {TEXT:20},
    NoVatArticle {TEXT:6},
    TaxWithVat SMALLINT,
    MyData_invoiceUid {TEXT:100},
    MyData_invoiceMark {TEXT:100},
    MyData_cancelledByMark {TEXT:100},
    DiscPerc DOUBLE PRECISION,
    MyData_vatExemptionCategory SMALLINT,
    MyData_invoiceTypeID SMALLINT,
    MyData_DHcorrelatedInvoices {TEXT:200},
    AcmdnTaxPrevInvID INTEGER,
    CONSTRAINT PK_INVOICES PRIMARY KEY (InvID),
    CONSTRAINT FK_INVOICES_vatExemptionCategory FOREIGN KEY (MyData_vatExemptionCategory) REFERENCES AADE_VatExemptionCategory (MyData_vatExemptionCategory)
)
GO
CREATE TABLE INVLINES (
    InvLineID INTEGER NOT NULL,
    InvID INTEGER NOT NULL,
    MtrlID INTEGER NOT NULL,
    Qty DOUBLE PRECISION NOT NULL,
    Price DOUBLE PRECISION NOT NULL,
    Amount DOUBLE PRECISION NOT NULL,
    MtrlDesc {TEXT:1000},
    VatCat SMALLINT CHECK (VatCat BETWEEN 0 AND 255) NOT NULL,
    InvIDS INTEGER,
    LnDiscAmount DOUBLE PRECISION,
    MtrType INTEGER,
    CONSTRAINT PK_INVLINES PRIMARY KEY (InvLineID),
    CONSTRAINT FK_INVLINES_INVID FOREIGN KEY (InvID) REFERENCES INVOICES (InvID) ON DELETE CASCADE
)
GO
CREATE TABLE EXPENSESANAL (
    ExpAnalLineID INTEGER NOT NULL,
    InvId INTEGER NOT NULL,
    ExpID INTEGER NOT NULL,
    ExpVal DOUBLE PRECISION NOT NULL,
    ExpVatVal DOUBLE PRECISION,
    ExpType SMALLINT NOT NULL,
    CONSTRAINT PK_EXPENSESANAL PRIMARY KEY (ExpAnalLineID, InvId),
    CONSTRAINT FK_EXPENSESANAL_InvId FOREIGN KEY (InvId) REFERENCES INVOICES (InvId) ON DELETE CASCADE,
    CONSTRAINT FK_EXPENSESANAL_ExpId FOREIGN KEY (ExpId) REFERENCES EXPENSES (ExpId)
)
GO
CREATE TABLE INVSIGNATURES (
    InvSignID {IDENTITY},
    InvID INTEGER NOT NULL,
    Signature {TEXT:100} NOT NULL,
    CopyNum SMALLINT CHECK (CopyNum BETWEEN 0 AND 255) NOT NULL,
    CONSTRAINT FK_INVSIGNATURES_INVID FOREIGN KEY (InvID) REFERENCES INVOICES (InvID) ON DELETE CASCADE
)
GO
CREATE TABLE TAKINGS (
    TakingsId {IDENTITY},
    CustID INTEGER NOT NULL,
    TakingsDate {DATETIME} NOT NULL,
    TakingsNum INTEGER NOT NULL,
    TkngsDebit DOUBLE PRECISION NOT NULL,
    TkngsCredit DOUBLE PRECISION NOT NULL,
    Remarks {TEXT:255},
    IsInvoice {BOOL},
    Comments {MEMO},
    TKTypeID SMALLINT,
    CONSTRAINT FK_Takings_CustID FOREIGN KEY (CustID) REFERENCES CUSTOMERS (CustID) ON DELETE CASCADE,
    CONSTRAINT FK_TAKINGS_TKTypeID FOREIGN KEY (TKTypeID) REFERENCES TAKINGSTYPES (TKTypeID)
)
GO
CREATE TABLE SENDMAIL (
    SendMailID {IDENTITY},
    SendDate {DATETIME} NOT NULL,
    SendStatus SMALLINT NOT NULL,
    InvID INTEGER NOT NULL,
    CustID INTEGER NOT NULL,
    ReceiptName {TEXT:200} NOT NULL,
    ReceiptMail {TEXT:200} NOT NULL,
    CCMail {TEXT:400},
    BCMail {TEXT:400},
    PdfName {TEXT:100} NOT NULL,
    a_txt {TEXT:200},
    b_txt {TEXT:200},
    CONSTRAINT IX_SENDMAIL1 UNIQUE (InvID, CustID),
    CONSTRAINT FK_SENDMAIL_CustID FOREIGN KEY (CustID) REFERENCES CUSTOMERS (CustID),
    CONSTRAINT FK_SENDMAIL_InvID FOREIGN KEY (InvID) REFERENCES INVOICES (InvID) ON DELETE CASCADE
)
GO
CREATE TABLE MyData_DocHeader (
    MyData_DHID {IDENTITY},
    MyData_DHInvID INTEGER,
    MyData_DHUID {TEXT:100},
    MyData_DHMark {TEXT:100},
    MyData_DHCanceledMark {TEXT:100},
    MyData_DHCustID INTEGER,
    MyData_DHVatNum {TEXT:30},
    MyData_DHCustBranchCode INTEGER,
    MyData_DHSeriesSr {TEXT:15} NOT NULL,
    MyData_DHinvAA INTEGER NOT NULL,
    MyData_DHissueDate {DATETIME} NOT NULL,
    MyData_DHinvoiceTypeID INTEGER,
    MyData_DHvatPaymentSuspension SMALLINT,
    MyData_DHcurrency {TEXT:10},
    MyData_DHpaymentMethodType SMALLINT,
    MyData_DHexchangeRate DOUBLE PRECISION,
    MyData_DHcorrelatedInvoices {TEXT:200},
    MyData_DHselfPricing SMALLINT,
    MyData_DHdispatchDate {DATETIME},
    MyData_DHdispatchTime {DATETIME},
    MyData_DHvehicleNumber {TEXT:10},
    MyData_DHmovePurpose SMALLINT,
    MyData_DHtotalNetValue DOUBLE PRECISION NOT NULL DEFAULT 0,
    MyData_DHtotalVatAmount DOUBLE PRECISION NOT NULL DEFAULT 0,
    MyData_DHtotalWithheldAmount DOUBLE PRECISION NOT NULL DEFAULT 0,
    MyData_DHtotalFeesAmount DOUBLE PRECISION NOT NULL DEFAULT 0,
    MyData_DHtotalStampDutyAmount DOUBLE PRECISION NOT NULL DEFAULT 0,
    MyData_DHtotalOtherTaxesAmount DOUBLE PRECISION NOT NULL DEFAULT 0,
    MyData_DHtotalDeductionsAmount DOUBLE PRECISION NOT NULL DEFAULT 0,
    MyData_DHtotalGrossValue DOUBLE PRECISION NOT NULL DEFAULT 0,
    MyData_DHIsCancel SMALLINT DEFAULT 0,
    MyData_DHresponseErrors {TEXT:4000},
    MyData_DHInsDate {DATETIME},
    MyData_DHUpdDate {DATETIME},
    MyData_DHinvCode {TEXT:30}
)
GO
CREATE TABLE MyData_DocLines (
    MyData_DHID INTEGER NOT NULL,
    MyData_DLID INTEGER NOT NULL,
    MyData_DLlineNum INTEGER NOT NULL,
    MyData_DLquantity DOUBLE PRECISION,
    MyData_DLmeasurementUnit INTEGER,
    MyData_DLinvoiceDetailType INTEGER,
    MyData_DLnetValue DOUBLE PRECISION,
    MyData_DLvatCategory SMALLINT,
    MyData_DLvatAmount DOUBLE PRECISION,
    MyData_DLvatExemptionCategory INTEGER,
    MyData_DLlineComments {TEXT:200},
    CONSTRAINT PK_MyData_DocLines PRIMARY KEY (MyData_DHID, MyData_DLID),
    CONSTRAINT FK_MyData_DocLines_DHID FOREIGN KEY (MyData_DHID) REFERENCES MyData_DocHeader (MyData_DHID) ON DELETE CASCADE
)
GO
CREATE TABLE MyData_DocExpLines (
    MyData_DHID INTEGER NOT NULL,
    MyData_DELID INTEGER NOT NULL,
    MyData_DELlineNum INTEGER NOT NULL,
    MyData_DELExpType SMALLINT,
    MyData_DELExpCatId INTEGER,
    MyData_DELundValue DOUBLE PRECISION,
    MyData_DELtaxAmount DOUBLE PRECISION,
    MyData_DELlineComments {TEXT:200},
    CONSTRAINT PK_MyData_DocExpLines PRIMARY KEY (MyData_DHID, MyData_DELID),
    CONSTRAINT FK_MyData_DocExpLines_DHID FOREIGN KEY (MyData_DHID) REFERENCES MyData_DocHeader (MyData_DHID) ON DELETE CASCADE
)
GO
CREATE TABLE MyData_DocClass (
    MyData_DHID INTEGER NOT NULL,
    MyData_DLID INTEGER NOT NULL,
    MyData_DCID INTEGER NOT NULL,
    MyData_DCclassificationMark {TEXT:100},
    MyData_DClineNum INTEGER NOT NULL,
    MyData_DCclassificationType INTEGER,
    MyData_DCclassificationCategory INTEGER,
    MyData_DCamount DOUBLE PRECISION,
    CONSTRAINT PK_MyData_DocClass PRIMARY KEY (MyData_DHID, MyData_DCID),
    CONSTRAINT FK_MyData_DocClass_DHID FOREIGN KEY (MyData_DHID) REFERENCES MyData_DocHeader (MyData_DHID) ON DELETE CASCADE
)
GO
CREATE TABLE DB_Errors (
    ErrorID {IDENTITY},
    UserName {TEXT:100},
    ErrorNumber INTEGER,
    ErrorState INTEGER,
    ErrorSeverity INTEGER,
    ErrorLine INTEGER,
    ErrorProcedure {MEMO},
    ErrorMessage {MEMO},
    ErrorDateTime {DATETIME}
)
GO
{UNIQUE_NULLS_EQUAL:IX_VAT:VAT:VatID,EndDate}
GO
CREATE UNIQUE INDEX IX_MTRLS1 ON MTRLS (MtrlCode)
GO
CREATE INDEX IX_TAKINGS_TakingsDate ON TAKINGS (TakingsDate)
GO
{COMMENT:AADE_InvoiceTypes:MyData_invoiceTypeType:ΚΩΔΙΚΟΣ ΕΙΔΟΥΣ ΠΑΡΑΣΤΑΤΙΚΟΥ MYDATA}
GO
{COMMENT:AADE_VatExemptionCategory:MyData_vatExemptionCategory:ΚΑΤΗΓΟΡΙΑ ΑΙΤΙΑΣ ΕΞΑΙΡΕΣΗΣ ΦΠΑ MYDATA}
GO
{COMMENT:AADE_PaymentMethodTypes:MyData_paymentMethodType:ΤΡΟΠΟΣ ΠΛΗΡΩΜΗΣ MYDATA}
GO
{COMMENT:AADE_MovePerpose:MyData_movePerpose:ΣΚΟΠΟΣ ΔΙΑΚΙΝΗΣΗΣ MYDATA}
GO
{COMMENT:AADE_MeasurmentUnit:MyData_measurementUnit:ΕΙΔΟΣ ΠΟΣΟΤΗΤΑΣ MYDATA}
GO
{COMMENT:AADE_EXPENSES_TYPES:MyData_ExpType:ΕΙΔΟΣ ΦΟΡΟΥ MYDATA}
GO
{COMMENT:AADE_EXPENSES_CATEGORIES:MyData_ExpCategory:ΚΑΤΗΓΟΡΙΑ ΦΟΡΟΥ ΑΝΑ ΕΙΔΟΣ ΦΟΡΟΥ MYDATA}
GO
{COMMENT:COMPANY:MyData_AADE_UserId:ΟΝΟΜΑ ΧΡΗΣΤΗ MYDATA}
GO
{COMMENT:COMPANY:MyData_Email:EMAIL ΧΡΗΣΤΗ MYDATA}
GO
{COMMENT:COMPANY:MyData_SubscriptionKey:SUBSCRIPTION KEY ΧΡΗΣΤΗ MYDATA}
GO
{COMMENT:COMPANY:MyData_StartDate:ΗΜΕΡΟΜΗΝΙΑ ΕΝΑΡΞΗΣ ΑΠΟΣΤΟΛΗΣ MYDATA}
GO
{COMMENT:COMPANY:MyData_IsProdUrl:ΑΠΟΣΤΟΛΗ ΣΕ ΠΑΡΑΓΩΓΙΚΟ ΠΕΡΙΒΑΛΛΟΝ MYDATA Η ΟΧΙ}
GO
{COMMENT:APPLPARAMS:PrintCopies:ΑΝΤΙΓΡΑΦΑ ΘΕΩΡΗΜΕΝΩΝ ΤΙΜΟΛΟΓΙΩΝ}
GO
{COMMENT:APPLPARAMS:Printer:ΕΚΤΥΠΩΤΗΣ ΘΕΩΡΗΜΕΝΩΝ ΤΙΜΟΛΟΓΙΩΝ}
GO
{COMMENT:APPLPARAMS:FooterMessage:ΚΕΙΜΕΝΟ ΣΤΟ ΤΕΛΟΣ ΤΟΥ ΠΑΡΑΣΤΑΤΙΚΟΥ ΣΧΕΤΙΚΑ ΜΕ ΤΡΑΠΕΖΕΣ, ΜΕΤΑΦΟΡΑ.}
GO
{COMMENT:APPLPARAMS:PrintInvTime:ΕΚΤΥΠΩΣΗ ΩΡΑΣ ΑΠΟΣΤΟΛΗΣ ΣΤΑ ΠΑΡΑΣΤΑΤΙΚΑ}
GO
{COMMENT:APPLPARAMS:EsExPNum:ΑΡΙΘΜΟΣ ΒΑΘΜΩΝ ΛΟΓΙΣΤΙΚΟΥ ΣΧΕΔΙΟΥ}
GO
{COMMENT:APPLPARAMS:EsExSepr:ΔΙΑΧΩΡΙΣΤΙΚΟ ΛΟΓΑΡΙΑΣΜΩΝ ΛΟΓΙΣΤΙΚΟΥ ΣΧΕΔΙΟΥ}
GO
{COMMENT:APPLPARAMS:PrintCopiesNoSig:ΑΝΤΙΓΡΑΦΑ AΘΕΩΡΗTΩΝ ΤΙΜΟΛΟΓΙΩΝ}
GO
{COMMENT:APPLPARAMS:PrinterNoSig:ΕΚΤΥΠΩΤΗΣ AΘΕΩΡΗTΩΝ ΤΙΜΟΛΟΓΙΩΝ}
GO
{COMMENT:APPLPARAMS:FooterMessageEng:ΞΕΝΟΓΛΩΣΣΟ ΚΕΙΜΕΝΟ ΣΤΟ ΤΕΛΟΣ ΤΟΥ ΠΑΡΑΣΤΑΤΙΚΟΥ ΣΧΕΤΙΚΑ ΜΕ ΤΡΑΠΕΖΕΣ, ΜΕΤΑΦΟΡΑ}
GO
{COMMENT:CUSTOMERS:MyData_branchCode:ΑΡΙΘΜΟΣ ΕΓΚΑΤΑΣΤΑΣΗΣ (0 ΑΝ ΕΙΝΑΙ ΕΔΡΑ) MYDATA}
GO
{COMMENT:SRPRINTFORMS:SrFileName:ΟΝΟΜΑ ΑΡΧΕΙΟΥ ΕΙΔΙΚΗΣ ΦΟΡΜΑΣ ΕΚΤΥΠΩΣΗΣ}
GO
{COMMENT:SRPRINTFORMS:SrName:ΠΕΡΙΓΡΑΦΗ ΕΙΔΙΚΗΣ ΦΟΡΜΑΣ ΕΚΤΥΠΩΣΗΣ}
GO
{COMMENT:SERIES:SeriesNum:ΑΥΞΟΥΣΑ ΑΡΙΘΜΗΣΗ ΓΙΑ ΤΑ ΤΙΜΟΛΟΓΙΑ}
GO
{COMMENT:SERIES:SeriesType:ΠΡΟΙΟΝ Η ΥΠΗΡΕΣΙΑ ΓΙΑ ΤΟ ΑΝΤΙΣΤΟΙΧΟ ΤΙΜΟΛΟΓΙΟ}
GO
{COMMENT:SERIES:PrintName:Η ΠΕΡΙΓΡΑΦΗ ΠΟΥ ΕΚΤΥΠΩΝΕΤΑΙ ΣΤΑ ΤΙΜΟΛΟΓΙΑ}
GO
{COMMENT:SERIES:SeriesSr:ΚΩΔΙΚΟΣ ΣΕΙΡΑΣ ΘΕΩΡΗΣΗΣ}
GO
{COMMENT:SERIES:SSeries:ΙΔΙΑ ΑΡΙΘΜΗΣΗ ΜΕ ΑΥΤΗ ΤΗ ΣΕΙΡΑ}
GO
{COMMENT:SERIES:CancelDate:ΑΚΥΡΩΣΗ ΑΥΘΗΜΕΡΟΝ Η ΟΠΟΙΑΔΗΠΟΤΕ ΗΜΕΡΑ}
GO
{COMMENT:SERIES:SrQtyMv:ΕΙΔΟΣ ΚΙΝΗΣΗΣ ΠΟΣΟΤΗΤΑΣ}
GO
{COMMENT:SERIES:SrValMv:ΕΙΔΟΣ ΚΙΝΗΣΗΣ ΑΞΙΑΣ}
GO
{COMMENT:SERIES:SrSaleMv:ΕΙΔΟΣ ΚΙΝΗΣΗΣ ΠΑΡΑΣΤΑΤΙΚΟΥ}
GO
{COMMENT:SERIES:CnSeries:ΣΕΙΡΑ ΑΚΥΡΩΣΗΣ}
GO
{COMMENT:SERIES:InvSigned:ΘΕΩΡΗΜΕΝΟ Η AΘΕΩΡΗTΟ ΤΙΜΟΛΟΓΙΟ}
GO
{COMMENT:SERIES:UseSrForm:ΧΡΗΣΗ ΤΗΣ ΕΠΙΛΕΓΜΕΝΗΣ ΦΟΡΜΑΣ Η ΤΗΣ ΓΕΝΙΚΗΣ}
GO
{COMMENT:SERIES:SrPrintForm:ΕΠΙΛΟΓΗ ΕΙΔΙΚΗΣ ΦΟΡΜΑΣ ΕΚΤΥΠΩΣΗΣ}
GO
{COMMENT:SERIES:UseSndForm:ΕΚΤΥΠΩΣΗ ΔΕΥΤΕΡΗΣ ΦΟΡΜΑΣ (ΠΧ. ΤΙΜΟΛΟΓΙΟ ΓΙΑ ΤΡΙΤΕΣ ΧΩΡΕΣ ΧΩΡΙΣ ΚΩΔΙΚΟΥΣ ΤΕΛΩΝΙΟΥ)}
GO
{COMMENT:SERIES:SndPrintForm:ΕΠΙΛΟΓΗ ΔΕΥΤΕΡΗΣ ΦΟΡΜΑΣ ΕΚΤΥΠΩΣΗΣ}
GO
{COMMENT:SERIES:UsePrice:ΠΟΙΑ ΤΙΜΗ ΧΡΗΣΙΜΟΠΟΙΕΙ ΧΟΝΔΡΙΚΗΣ-ΛΙΑΝΙΚΗΣ}
GO
{COMMENT:SERIES:RetailVatMode:ΑΝ ΧΡΗΣΙΜΟΠΟΙΕΙ ΤΙΜΗ ΛΙΑΝΙΚΗΣ Η ΤΙΜΗ ΘΑ ΠΕΡΙΛΑΜΒΑΝΕΙ Η ΟΧΙ ΤΟ ΦΠΑ}
GO
{COMMENT:SERIES:MyData_invoiceTypeID:ΕΙΔΟΣ ΠΑΡΑΣΤΑΤΙΚΟΥ MYDATA}
GO
{COMMENT:INVOICES:MyData_invoiceUid:ΑΝΑΓΝΩΡΙΣΤΙΚΟ ΠΑΡΑΣΤΑΤΙΚΟΥ MYDATA}
GO
{COMMENT:INVOICES:MyData_invoiceMark:ΜΟΝΑΔΙΚΟΣ ΑΡΙΘΜΟΣ ΚΑΤΑΧΩΡΗΣΗΣ ΠΑΡΑΣΤΑΤΙΚΟΥ MYDATA}
GO
{COMMENT:INVOICES:MyData_cancelledByMark:ΜΟΝΑΔΙΚΟΣ ΑΡΙΘΜΟΣ ΚΑΤΑΧΩΡΗΣΗΣ ΑΚΥΡΩΤΙΚΟΥ MYDATA}
