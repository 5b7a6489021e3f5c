#pragma once

#include "documents/DocumentRecords.h"
#include "documents/IDocumentLookups.h"

#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace qv {

class Database;
class TDocumentIssuer;
class TExchangeLog;
class TInvoiceRepository;
struct TStoredDocument;

// A document of the customer correlated with the current one, as the editor
// lists it.
struct TCorrelatedDocument {
    int InvID = 0;
    QDate FInvDate;
    QString InvCode;
    QString MARK;
};

// A card prepayment of the customer correlated with the current document.
struct TPOSCorrelated {
    int POSPmntID = 0;
    QDate FPmntDate;
    QString POSPmntCode;
    QString MyData_invoiceMark;
    double POSPmntAmount = 0;
};

// The six line sums of the last summation.
struct TLineTotals {
    double lnsTotNetAmnt = 0;    // net after the document discount
    double lnsTotVat = 0;
    double lnsTotAmnt = 0;       // gross
    double lnsTotQty = 0;
    double lnsTotNetAmntPre = 0; // net before the document discount
    double lnsTotAmntPre = 0;    // gross before the document discount
};

// The document totals as numbers (the texts the editor shows are made from them).
struct TInvTotals {
    double net = 0;
    double vat = 0;
    double charges = 0;
    double total = 0;
    double qty = 0;
};

// One sales document in memory (header, lines, charge rows, correlated marks)
// and the computation of its lines, VAT and totals. Every change goes through
// the operations below, which run the rules a change triggers and announce the
// recomputed totals with WM_INVOICE_TOTALS.
//
// Lines and charge rows are edited one at a time like records: append or edit,
// set fields, post. Posted lines are what the sums see.
//
// Given a database, the module also opens documents for the editor's commands,
// saves the whole document in one transaction, issues it with its series
// number and ledger rows, and logs card-payment exchanges. Without one it only
// computes (the lookups give it what it reads).
class TDmNewInv {
public:
    explicit TDmNewInv(IDocumentLookups& lookups);
    TDmNewInv(IDocumentLookups& lookups, Database& db);
    ~TDmNewInv();
    TDmNewInv(const TDmNewInv&) = delete;
    TDmNewInv& operator=(const TDmNewInv&) = delete;

    // Copies the company settings and resets the issue state; the editor
    // calls it once after creating the module.
    void initializeVars();

    // ---- opening ------------------------------------------------------------
    // Starts a new document (header in insert state) from the given header.
    void newDocument(tInvCmd cmd, const TInvHeader& header);
    // Loads a stored document in browse state; the stored VAT analysis stays
    // closed until getVatAnal().
    void openDocument(tInvCmd cmd, const TInvDocument& document);

    // The editor's commands. Each refusal is a qv::Error with the user's text.
    void NewInvoice(int invId, tInvCmd cmd);
    void pEditInvo(int invId, tInvCmd cmd);
    void pCopyInvo(int invId, tInvCmd cmd);
    void pCancelInvo(int invId, tInvCmd cmd);
    // After NewInvoice with cmnewAcmdnTaxInvo, once the editor has set the
    // series and AcmdnTaxPrevInvID.
    void NewAcmdnTaxInvo(int aFromINVID);
    void pTransformToInvo(int invId, int aTrfSeries, tInvCmd cmd);
    // The delivery notes chosen in the transformation service, into one document.
    void pTransformDaToInvo(int aTrfSeries, tInvCmd cmd);
    // Clears the module for the next document after an issue, on workstations
    // that issue documents in a row.
    void RepeatedInv();

    void getCustDetails(const QString& CustVat, int CustmId);
    void GetCustPriceCatg(int custId);
    void SetDefaultBranchDetails();
    void SetDefaultCustBranchDetails();
    // Choosing a branch of the company or of the customer.
    void setBranchID(std::optional<int> branchId);
    void setCustBranchID(std::optional<int> custBranchId);
    // 0 no such series, 1 inactive, 2 active.
    int CheckCancelInvoSeries(int seriesId);
    int CheckTransToInvoSeries(int seriesId);

    bool bCancelInvo = false; // a cancellation or a transformation
    bool readOnly() const { return m_readOnly; }
    int FqcmdnTaxSeriesID = 0; // source of an accommodation-fee document, set by the editor
    int pAcmdnTaxSeriesID() const { return FAcmdnTaxSeriesID; }
    int acmdnTaxMtrlID() const { return FAcmdnTaxMtrlID; }
    QString pTransInvoCaption() const { return FTransInvoCaption; }
    QString pInvFormCaption() const { return FinvFormCaption; }
    void setInvFormCaption(const QString& caption) { FinvFormCaption = caption; }
    std::optional<int> pMyDataSendDoc() const { return FMyDataSendDoc; }
    const TMyDataRec& lMyDataRec() const { return FMyDataRec; }
    bool pAutoSubmit() const { return FpAutoSubmit; }
    void setAutoSubmit(bool on) { FpAutoSubmit = on; }
    bool pniRepeatedInv() const { return FniRepeatedInv; }
    bool pUseRcmndCustm() const { return FUseRcmndCustm; }
    void setUseRcmndCustm(bool on) { FUseRcmndCustm = on; }
    QDateTime vPrevInvDate;
    int vPrevCancelDate = 0;

    // ---- saving -------------------------------------------------------------
    // Posts what is being edited and checks the document; with bApply also
    // writes the whole document in one transaction.
    void doPost(bool bApply);
    // Only the transactional write.
    void applyInvoicesUpdates();
    // Number 0 and the time of saving, before the first save.
    void AddZeroInvNumAndDate();
    // The document has unsaved changes, or its header or current line is being edited.
    bool Modified() const;
    // Posts of the header since the document was last written.
    int ChangeCount() const { return m_changeCount; }
    void pDeleteInvo();
    bool AddPOSCorrelatedToDB(int aInvID, qint64 aMark);
    void DeleteNotPostedPOSCorrelated(int aInvID, qint64 aMark);
    // The document's external id: InvID, the time as yyyy.MM.dd.HH.mm.ss.zzz
    // and a random number of five digits, joined by points.
    QString NewExternalSystemId() const;
    QString pChkSeriesTypeMtrls() const { return FChkSeriesTypeMtrls; }
    // The message of the last record the database refused.
    QString UE;

    // ---- issuing ------------------------------------------------------------
    // Gives the saved document its number and ledger rows; false when it had
    // one already (pInvoicePrinted) or none was drawn.
    bool printInvoice();
    void ProcessInvPaymentManual(int AInvId, int AInvNum, int ACustId, const QDateTime& AInvDate);
    bool CheckPrevInvDate(int SeriesID, const QDateTime& PrevInvDate);
    void UpdateFullyTransfDa(int aInvID, int aCustID);
    bool pInvoicePrinted() const { return FInvoicePrinted; }
    QString pInvCode() const { return FInvCode; }
    bool isPrinting() const { return FIsPrinting; }

    // ---- card-payment exchange logs -----------------------------------------
    void WriteProviderRequestToDB(int aProviderId, const QString& aURL, const QString& aUniqueRequestID,
                                  const QString& aRequestData);
    void WriteProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID, const QString& aUserRequestID,
                                   const QString& aResponseStatus, const QString& aResponseData);
    void UpdateProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID, const QString& aPOSTempUid,
                                    const QString& aSignature);
    void WritePOSRequestToDB(QObject* Sender, const QString& aURL, const QString& aData, const QString& aSessionID,
                             const QString& aPOSTerminalId, const QString& aPOSTempUID, const QString& aSignature);
    void WritePOSResponseToDB(QObject* Sender, const QString& aData, const QString& aSessionID,
                              const QString& aTransactionID, double aTipAmount, int aError);
    int ProvTransDBID() const;
    int POSTransDBID() const;

    // ---- queries the editor asks --------------------------------------------
    int GetCashierType();
    bool CheckIsHotel();
    bool HasActivePOS();
    bool pIsPOSActive();
    int GetPOSPaymentId();
    int GetIRISPaymentId();
    int GetInvTypeOfCanceled(int invId);
    int GetLinesWithZeroAmnt() const;
    bool pMarkExists();
    bool pInvInMyData();
    bool pMyDataInvDate();
    nlohmann::ordered_json GetBranches();
    QList<TCorrelatedDocument> GetInvCorrelatedRecords(int aInvID, int aCustID);
    QList<TPOSCorrelated> GetPOSCorrelatedRecords(int aCustID, int aInvID);
    double GetPOSCorrelatedAmount(int aInvId, int aCustId);

    tInvCmd vInvCmd() const { return m_cmd; }
    void setInvCmd(tInvCmd cmd) { m_cmd = cmd; }

    // ---- header -------------------------------------------------------------
    const TInvHeader& header() const { return m_header; }
    TRecordState headerState() const { return m_headerState; }
    void editHeader();
    void postHeader();
    // Fields without rules of their own are changed here (the header is put into edit).
    TInvHeader& headerForEdit();

    // Runs the series rules: type and exemption from the series, transport
    // defaults, and every line valued again.
    void setSeriesID(std::optional<int> seriesId);
    void setInvDate(const QDateTime& date);
    void setLowVat(std::optional<int> lowVat);
    void setDiscPerc(std::optional<double> percent);
    void setDiscount(std::optional<double> amount);
    void setExpences(std::optional<double> amount);
    void setExpDesc(const QString& text);
    void setExpVatCat(std::optional<int> vatCat);
    void setTax(std::optional<double> amount);

    // Customer data the rules read (set when a customer is chosen).
    int pPriceCatg() const { return FPriceCatg; }
    void setPriceCatg(int zone) { FPriceCatg = zone; }
    int custAcnID() const { return FCustAcnID; }
    void setCustAcnID(int category) { FCustAcnID = category; }

    const std::optional<TSeriesInfo>& series() const { return m_series; }
    int pSeriesType() const { return FSeriesType; }
    // Retail series that prices with VAT.
    bool vatInclusive() const;
    double vatPercent(int vatCat) const;

    // ---- lines --------------------------------------------------------------
    const QList<TInvLine>& lines() const { return m_lines; }
    TRecordState lineState() const { return m_lineState; }
    // The line being edited, or the current posted line.
    const TInvLine& currentLine() const;
    int currentLineIndex() const { return m_curLine; }

    void appendLine();
    void editLine(int index);
    void cancelLine();
    void postLine();
    // The line being edited (for the fields without rules of their own).
    TInvLine& lineForEdit();
    void deleteLine(int index);

    // Field changes of the line being edited, each with its handler.
    void setLineMtrlCode(const QString& code);
    void getMtrlDetails(const QString& code);
    void setLineQty(double qty);
    void setLinePrice(double price);
    void setLineAmount(double amount);
    void setLineDiscount(std::optional<double> percent);
    void setLineMtrlDesc(const QString& text);

    // ---- charge rows --------------------------------------------------------
    const QList<TInvCharge>& charges() const { return m_charges; }
    // Adds a row for the charge with the given amount (kept only by charges
    // valued on the document) and posts it.
    void appendCharge(int expId, double expVal = 0);
    // The same with the kind of charge given instead of the charge's own.
    void appendCharge(int expId, double expVal, int expType);
    // Changes a row's charge and amount and posts it.
    void editCharge(int index, int expId, double expVal);
    void deleteCharge(int index);
    void RecalcExpAnal();
    int expAnalLineNum() const { return FExpAnalLineNum; }

    // ---- correlated documents -----------------------------------------------
    const QList<TInvCorrelated>& correlated() const { return m_correlated; }
    void addCorrelated(qint64 mark);

    // ---- totals -------------------------------------------------------------
    void getInvTotals();
    void getVatAnal();
    bool vatAnalOpen() const { return m_vatAnal.has_value(); }
    QList<TVatAnalRow> vatAnal() const { return m_vatAnal.value_or(QList<TVatAnalRow>{}); }
    const TLineTotals& lineTotals() const { return m_lns; }
    const TInvTotals& totals() const { return m_totals; }

    QString pInvNetAmnt() const { return FInvNetAmnt; }
    QString pInvVatAmnt() const { return FInvVatAmnt; }
    QString pInvTaxAmnt() const { return FInvTaxAmnt; }
    QString pInvTotAmnt() const { return FInvTotAmnt; }
    QString pInvTotalQty() const { return FInvTotalQty; }

    // ---- flags the editor and the opening set or read ------------------------
    bool pLowVatChanged() const { return FLowVatChanged; }
    bool FCancelZeroAmnt = false; // zero-value lines allowed (documents derived from a retail one)
    bool CheckZeroPrice = true;   // zero-value lines refused
    bool DoCalcTotals = true;     // header changes recompute the totals
    bool niRepeatedInvLine = false;
    bool calculateTotals = false;
    bool pCustNameCalc() const { return FpCustNameCalc; }
    void setCustNameCalc(bool on) { FpCustNameCalc = on; }
    bool vInvLinesInserted() const { return m_linesInserted; }
    bool vInvLinesEdited() const { return m_linesEdited; }

private:
    struct TIssueSnapshot;

    Database& database() const;
    void requireDatabase() const;
    void resetDocument();
    void insertHeader(tInvCmd cmd);
    void applyHeaderDefaults();
    void seriesRules(const std::optional<TSeriesInfo>& previous, std::optional<int> previousId);
    void runHeaderPostRules();
    int CountSeriesTypeMismatches();
    void loadStored(const TInvDocument& document);
    TInvDocument currentDocument() const;
    void copyLinesFrom(const QList<TSourceLine>& lines, std::optional<int> invIds, bool keepPrice = true,
                       bool keepDiscount = true);
    void copyChargesFrom(const QList<TInvCharge>& charges);
    void copyCustomerFrom(const TSourceDocument& src);
    void copyTransportFrom(const TSourceDocument& src, bool withBranchesAndAddresses);
    void copyDocumentChargeFrom(const TSourceDocument& src);
    void copyGuestFrom(const TInvHeader& src);
    // The loading and delivery places of a source, where it has them.
    void copyPlacesFrom(const TInvHeader& src);
    // After a quantity, price or discount of the line changed: the line's own
    // fields, then (unless a valuation is already running) its amount and discount.
    void lineValueChanged(TInvLine& line, bool revalueAmount);
    TSourceDocument requireSource(int invId);
    void checkTransformSource(const TSourceDocument& src, int aTrfSeries);
    void setPlace(bool start, const TPlaceInfo& place);

    void LoadVatPercents();
    void SetVatPercents();
    void refreshAllLineFields();
    void calcLineFields(TInvLine& line);
    void CalcLineAmount(TInvLine& line);
    void applyLineDiscount(TInvLine& line);
    void SumLineTotals();
    void SumStoredTotals();
    void publishTotals(const TInvTotals& t);

    TInvLine& editedLine();
    void requireLineEdit(const char* what) const;
    void revalueLines(bool runDiscountHandler);
    void afterLinePosted(bool inserted);
    void beforeLineDeleted(const TInvLine& line);
    void afterLinesChanged();

    bool withholdingApplies(const TInvLine& line) const;
    static bool isWithholding(const TChargeInfo& charge);
    int findChargeRow(int expId) const;
    void AddLineFeeCharge(int expId, double expVal);
    void AddLineCharge(int expId, double expVal);
    void postChargeRow(TInvCharge& row);
    void CalcChargeValue(TInvCharge& row);
    void removeChargeRow(int index);
    void ensureHeaderEdit();
    int seriesInvoiceType() const;
    double discountBase() const;

    IDocumentLookups& m_lookups;
    Database* m_db = nullptr;
    std::unique_ptr<TInvoiceRepository> m_repo;
    std::unique_ptr<TDocumentIssuer> m_issuer;
    std::unique_ptr<TExchangeLog> m_log;
    std::unique_ptr<TStoredDocument> m_stored;
    int m_changeCount = 0;
    bool m_readOnly = false;

    TMyDataRec FMyDataRec;
    bool FpAutoSubmit = false;
    bool FUseRcmndCustm = false;
    bool niUseRcmndCustm = false;
    int niRcmndCustmId = 0;
    bool FniRepeatedInv = false;
    int FAcmdnTaxSeriesID = -1;
    int FAcmdnTaxMtrlID = -1;
    std::optional<int> FMyDataSendDoc;
    QString FTransInvoCaption;
    QString FinvFormCaption;
    QString FChkSeriesTypeMtrls;
    QString FInvCode;
    bool FInvoicePrinted = false;
    bool FIsPrinting = false;

    tInvCmd m_cmd = tInvCmd::cmnewInvo;
    TInvHeader m_header;
    TRecordState m_headerState = TRecordState::Browse;
    std::optional<TSeriesInfo> m_series;

    QList<TInvLine> m_lines;
    TRecordState m_lineState = TRecordState::Browse;
    TInvLine m_lineBuffer;
    int m_editIndex = -1; // posted line being edited, -1 while inserting
    int m_curLine = -1;

    QList<TInvCharge> m_charges;
    QList<TInvCorrelated> m_correlated;
    std::optional<QList<TVatAnalRow>> m_vatAnal; // closed when empty

    QList<TVatRate> m_vatRates; // current rates, loaded once
    std::array<double, 6> fVatPerc{};

    int FSeriesType = 0;
    int FPriceCatg = 0;
    int FCustAcnID = 0;
    int FExpAnalLineNum = 0;
    bool FLowVatChanged = false;
    bool m_linesInserted = false;
    bool m_linesEdited = false;

    // Re-entrance guards of the field handlers.
    bool fLineCalc = false;
    bool fLineAmountCalc = false;
    bool fInvDiscCalc = false;
    bool FEditExpAnal = false;
    bool FpCustNameCalc = false;
    bool vMyDataInvType = false;

    TLineTotals m_lns;
    TInvTotals m_totals;
    QString FInvNetAmnt;
    QString FInvVatAmnt;
    QString FInvTaxAmnt;
    QString FInvTotAmnt;
    QString FInvTotalQty;
};

} // namespace qv
