#pragma once

#include "documents/DocumentRecords.h"
#include "documents/IDocumentLookups.h"
#include "documents/LockedDocument.h"
#include "documents/TDocumentEdition.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace qv {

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

// The totals as the editor's boxes show them.
struct TTotalTexts {
    QString net;
    QString vat;
    QString charges;
    QString total;
    QString qty;
};

// The totals a document stores on its header, added up as the documents'
// views add them: per VAT category the lines, the charge rows and the
// document's own charge, the document discount on the lines, and the VAT of
// each part rounded apart.
struct TStoredTotals {
    double net = 0;   // the views' NetAmount: the lines after the document discount
    double vat = 0;   // VatAmount
    double total = 0; // TotAmount: what is due (lines, charge rows but withholdings, the document's charge) + VatAmount
};

// One sales document in memory (header, lines, charge rows, correlated marks)
// and the computation of its lines, VAT and totals. Every change goes through
// the operations below, which run the rules a change triggers and announce the
// recomputed totals with WM_INVOICE_TOTALS. It reads only through
// IDocumentLookups: opening, saving and issuing belong to TDmNewInv.
//
// Lines and charge rows are edited one at a time like records: append or edit,
// set fields, post. Posted lines are what the sums see.
class TDocumentCalculator {
public:
    explicit TDocumentCalculator(IDocumentLookups& lookups, TDocumentEdition edition = TDocumentEdition::General());

    // What the edition computes and fills differently.
    const TDocumentEdition& edition() const { return m_edition; }

    // The company's myDATA and provider settings the series rules follow.
    void setMyDataRec(const TMyDataRec& rec) { FMyDataRec = rec; }
    const TMyDataRec& lMyDataRec() const { return FMyDataRec; }

    // ---- the document as a whole --------------------------------------------
    // Empties the document (no header, lines, charges or series).
    void resetDocument();
    // Starts a new document (header in insert state) from the given header.
    void newDocument(tInvCmd cmd, const TInvHeader& header);
    // Starts an empty new document for the command, header in insert state.
    void insertHeader(tInvCmd cmd);
    // Loads a stored document in browse state; the stored VAT analysis stays
    // closed until getVatAnal().
    void openDocument(tInvCmd cmd, const TInvDocument& document);
    // The document as it is written: lines, charge rows and marks carry its id.
    TInvDocument currentDocument() const;
    // After a save: what was written is the document (with the keys the save
    // drew and the external id it gave), and nothing is pending.
    void markSaved(const TInvDocument& written);
    // Posts what is being edited: the current line, every line whose VAT came
    // out 0 (unless revalueZeroVat is false, as while issuing), the header.
    void postAll(bool revalueZeroVat);

    tInvCmd vInvCmd() const { return m_cmd; }
    void setInvCmd(tInvCmd cmd) { m_cmd = cmd; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // The document has unsaved changes, or its header or current line is being edited.
    bool Modified() const;
    // A new document as the editor offers it (its series, date and defaults),
    // noted once it is set up: left as it was, with no line, charge or
    // correlation, it holds nothing to keep (Untouched), and closing it asks
    // nothing. Forgotten when another document is opened or it is saved.
    void markOffered();
    bool Untouched() const;
    // Posts of the header since the document was last written.
    int ChangeCount() const { return m_changeCount; }

    // The header, its state and the posts counted, to be put back when an
    // issue fails.
    struct THeaderState {
        TInvHeader header;
        TRecordState state = TRecordState::Browse;
        int changeCount = 0;
    };
    THeaderState headerSnapshot() const { return {m_header, m_headerState, m_changeCount}; }
    void restoreHeader(const THeaderState& saved);
    // The whole document with the keys it carries, to be put back when a save
    // and issue in one transaction fails (the keys drawn in it are undone).
    struct TDocumentState {
        THeaderState header;
        QList<TInvLine> lines;
        QList<TInvCharge> charges;
        QList<TInvCorrelated> correlated;
    };
    TDocumentState documentSnapshot() const { return {headerSnapshot(), m_lines, m_charges, m_correlated}; }
    void restoreDocument(const TDocumentState& saved);

    // ---- header -------------------------------------------------------------
    const TInvHeader& header() const { return m_header; }
    TRecordState headerState() const { return m_headerState; }
    // Puts the header into edit (refused while the document is read-only).
    void editHeader();
    // Checks the header and completes it (its id, the place texts); counts the post.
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

    // The customer with its defaults: VAT regime, payment, exemption, codes, place of delivery.
    void getCustDetails(const QString& CustVat, int CustmId);
    void GetCustPriceCatg(int custId);
    void SetDefaultBranchDetails();
    void SetDefaultCustBranchDetails();
    // Choosing a branch of the company or of the customer.
    void setBranchID(std::optional<int> branchId);
    void setCustBranchID(std::optional<int> custBranchId);
    // 0 no such series, 1 inactive, 2 active.
    int CheckCancelInvoSeries(int seriesId);
    int CheckTransToInvoSeries(int seriesId) { return CheckCancelInvoSeries(seriesId); }

    // Customer data the rules read (set when a customer is chosen).
    int pPriceCatg() const { return FPriceCatg; }
    void setPriceCatg(int zone) { FPriceCatg = zone; }
    int custAcnID() const { return FCustAcnID; }
    void setCustAcnID(int category) { FCustAcnID = category; }

    const std::optional<TSeriesInfo>& series() const { return m_series; }
    // What the document took of its series (none: no series).
    std::optional<TSeriesSettings> seriesSettings() const;
    // The series' settings as they stand, read where the document is
    // written: its myDATA type (also one never given) and exemption category
    // follow them where they followed those taken, and the series shows
    // them from now on. Its prices stay as they were worked out.
    void takeSeriesSettings(const TSeriesSettings& now);
    int pSeriesType() const { return FSeriesType; }
    // Retail series that prices with VAT.
    bool vatInclusive() const;
    double vatPercent(int vatCat) const;
    // The VAT percentages of the document's date and regime again, after the
    // header was filled without the rules of its fields.
    void refreshVatPercents() { SetVatPercents(); }
    // The codes of the lines whose kind is not the series', after the last post of the header.
    QString pChkSeriesTypeMtrls() const { return FChkSeriesTypeMtrls; }

    // ---- lines --------------------------------------------------------------
    const QList<TInvLine>& lines() const { return m_lines; }
    TRecordState lineState() const { return m_lineState; }
    // The line being edited, or the current posted line.
    const TInvLine& currentLine() const;
    int currentLineIndex() const { return m_curLine; }
    int GetLinesWithZeroAmnt() const;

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
    // The nights of an accommodation stay: the calendar days from its start
    // to its end, whatever the hours (a day of summer time's start or end
    // has 23 or 25); none while either date is missing.
    std::optional<int> stayNights() const;
    // Every line's quantity becomes the nights of the stay (a stay of no
    // night changes nothing).
    void setLinesQtyToStay();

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
    // The totals the document stores, as its views compute them (lists and
    // reports read these instead of adding up lines).
    TStoredTotals storedTotals();
    // Raises the text of TAmountBounds for a line, a charge or a total of the
    // document (totals: its stored ones) past what the program holds to the
    // cent: what every road that writes it checks before it writes.
    void checkBounds(const TStoredTotals& totals) const;

    QString pInvNetAmnt() const { return FInvNetAmnt; }
    QString pInvVatAmnt() const { return FInvVatAmnt; }
    QString pInvTaxAmnt() const { return FInvTaxAmnt; }
    QString pInvTotAmnt() const { return FInvTotAmnt; }
    QString pInvTotalQty() const { return FInvTotalQty; }
    // The totals of the lines as they read, the line being typed counted as
    // its post would make it, so that the editor shows them as the line
    // changes; a line its post refuses (a price or quantity of 0) counts as it
    // reads, never as it was before, so the totals are always the sums of the
    // lines shown. What every view of the editor's totals shows.
    TTotalTexts totalTextsAsTyped() const;

    // ---- switches of the rules ----------------------------------------------
    bool pLowVatChanged() const { return FLowVatChanged; }
    // Zero-value lines allowed (documents derived from a retail one).
    bool cancelZeroAmnt() const { return FCancelZeroAmnt; }
    void setCancelZeroAmnt(bool on) { FCancelZeroAmnt = on; }
    // Zero-value lines refused.
    bool checkZeroPrice() const { return FCheckZeroPrice; }
    void setCheckZeroPrice(bool on) { FCheckZeroPrice = on; }
    // Header changes recompute the totals.
    bool doCalcTotals() const { return FDoCalcTotals; }
    void setDoCalcTotals(bool on) { FDoCalcTotals = on; }
    // A chosen material comes with quantity 1 (workstations that enter lines in a row).
    bool repeatedInvLine() const { return FRepeatedInvLine; }
    void setRepeatedInvLine(bool on) { FRepeatedInvLine = on; }
    // The totals were last taken from what is stored (a save, or a saved document shown).
    bool calculateTotals() const { return FCalculateTotals; }
    bool pCustNameCalc() const { return FpCustNameCalc; }
    void setCustNameCalc(bool on) { FpCustNameCalc = on; }
    bool vInvLinesInserted() const { return m_linesInserted; }
    bool vInvLinesEdited() const { return m_linesEdited; }
    void clearLineMarks() { m_linesInserted = m_linesEdited = false; }

    // The texts it raises or writes.
    static inline const QString ManualToProvider =
        QStringLiteral("Δεν επιτρέπεται η αποστολή χειρόγραφων παραστατικών\r\n\r\nσε πάροχο ηλεκτρ. τιμολόγησης!");
    static inline const QString ByRoad = QStringLiteral("Οδικώς");
    static inline const QString ReadOnly = QStringLiteral("Το παραστατικό είναι μόνο για ανάγνωση και δεν αλλάζει.");
    static inline const QString NoSuchCode = QStringLiteral("Ο κωδικός δεν υπάρχει.");
    static inline const QString InactiveMaterial = QStringLiteral("Το είδος δεν είναι ενεργό!");
    static inline const QString WrongKind = QStringLiteral("Επιλέξατε υπηρεσία αντί για είδος\r\nή το αντίθετο!");
    static inline const QString NoCashierDept =
        QStringLiteral("Πρέπει να καταχωρήσετε τμήμα ταμειακής\rστο επιλεγμένο είδος\rγια να εκτυπωθεί στην ταμειακή!");
    static inline const QString NoQuantity = QStringLiteral("Παρακαλώ καταχωρήστε ποσότητα");
    static inline const QString NoMaterial =
        QStringLiteral("Πρέπει να επιλέξετε κάποιο είδος\r\nγια να καταχωρηθεί η γραμμή.");
    static inline const QString ZeroLine =
        QStringLiteral("Προσοχή η αξία της γραμμής είναι μηδέν.\r\nΕλέγξτε την τιμή.");
    static inline const QString NoSeries = QStringLiteral("Παρακαλώ καταχωρήστε σειρά παραστατικού!");
    static inline const QString NoCustomer = QStringLiteral("Παρακαλώ καταχωρήστε πελάτη!");
    static inline const QString NoPayment = QStringLiteral("Παρακαλώ καταχωρήστε τρόπο πληρωμης!");
    static inline const QString NoLines = QStringLiteral("Το παραστατικό δεν έχει γραμμές.");
    static inline const QString CheckSeriesAndItems =
        QStringLiteral("Προσοχή ελέγξτε τη σειρά και τα είδη που έχετε καταχωρήσει.");
    static inline const QString NoOtherPurposeTitle =
        QStringLiteral("Ο Τίτλος Λοιπής Αιτίας Διακίνησης συμπληρώνεται\r\nόταν έχετε επιλέξει Λοιπές Διακινήσεις!");
    static inline const QString NoNumber = QStringLiteral("Παρακαλώ καταχωρήστε Αριθμό Παραστατικού.");
    static inline const QString ManualNumberUsed =
        QStringLiteral("Υπάρχει χειρόγραφο παραστατικό με αυτό το νούμενο!!");
    static inline const QString NoReversePurpose =
        QStringLiteral("Έχετε επιλέξει αντίστροφη διακίνηση\r\nαλλά δεν επιλέξατε την αιτία!");
    // Withholdings and deductions cannot take more than the document is worth:
    // its amount due and its gross value for myDATA are never below zero.
    static inline const QString ChargesBeyondValue = QStringLiteral(
        "Οι παρακρατήσεις και οι κρατήσεις υπερβαίνουν την αξία του παραστατικού.");
    static inline const QString UnknownCustomer = QStringLiteral("Το ΑΦΜ ή ο πελάτης δεν υπάρχει");
    static inline const QString UnknownPatient = QStringLiteral("Ο ασθενής δεν υπάρχει");
    // The transport texts of a goods series in the doctors' edition.
    static inline const QString OurPremises = QStringLiteral("Έδρα μας");
    static inline const QString TheirPremises = QStringLiteral("Έδρα τους");
    static inline const QString ForSale = QStringLiteral("Προς πώληση");

    // The transport a new or edited document takes from its series' kind.
    void applyTransportDefaults();

private:
    void refillLinesFromItems();
    // What every counterparty gives the header: its ids, name, VAT regime, payment and card.
    void fillCounterparty(const TCustomerInfo& c);
    void fillPatient(const TCustomerInfo& c);
    TInvTotals totalsOfDocumentSum();
    // The item on the edited line without the general edition's checks and fees.
    void fillItemOnly(const TMaterialInfo& m, const QString& code);
    // The item's price by the series' pricing and the customer's price zone.
    double itemPrice(const TMaterialInfo& m) const;
    void seriesRules(const std::optional<TSeriesInfo>& previous, std::optional<int> previousId);
    void runHeaderPostRules();
    bool takesMoreThanItIsWorth();
    int CountSeriesTypeMismatches();
    void setPlace(bool start, const TPlaceInfo& place);
    // After a quantity, price or discount of the line changed: the line's own
    // fields, then (unless a valuation is already running) its amount and discount.
    void lineValueChanged(TInvLine& line, bool revalueAmount);
    // A line's quantity, price, value and discount past what the program
    // holds to the cent (TAmountBounds) raise, before anything changes.
    static void refuseBeyondBounds(double qty, double price, std::optional<double> discount);
    // Whether the document's total with the line as it now reads would pass
    // MaxAmount (the caller puts the line back and raises TotalBeyond).
    bool totalBeyondBounds(const TInvLine& line) const;
    // The document's total, just worked out, past MaxAmount: what changed is
    // put back (putBack), the totals worked out again, and it raises.
    void refuseTotalBeyondBounds(const std::function<void()>& putBack);

    void LoadVatPercents();
    void SetVatPercents();
    void refreshAllLineFields();
    void calcLineFields(TInvLine& line);
    void CalcLineAmount(TInvLine& line);
    // A line's value with VAT less its discount, to the cent (prices with VAT).
    static double inclusiveGross(const TInvLine& line);
    void applyLineDiscount(TInvLine& line);
    void SumLineTotals();
    TInvTotals totalsOfLines();
    void SumStoredTotals();
    void publishTotals(const TInvTotals& t);

    TInvLine& editedLine();
    void requireLineEdit(const char* what) const;
    void revalueLines(bool runDiscountHandler);
    // A line's post in its two steps: the rules that may change or refuse
    // the line being edited, then the line taken into the document.
    void checkEditedLine();
    void placeEditedLine();
    void afterLinePosted(bool inserted);
    void beforeLineDeleted(int index);
    void afterLinesChanged();

    bool withholdingApplies(const TInvLine& line) const;
    static bool isWithholding(const TChargeInfo& charge);
    // The charge rows of a charge, and the lines (by index) that bring it:
    // the lines of the charge's item, for the withholding on services only
    // those it applies to. The k-th row goes with the k-th line.
    QList<int> chargeRowsOf(int expId) const;
    QList<int> carriersOf(const TChargeInfo& charge) const;
    void postChargeRow(TInvCharge& row);
    void CalcChargeValue(TInvCharge& row);
    void removeChargeRow(int index);
    int seriesInvoiceType() const;
    double discountBase() const;

    IDocumentLookups& m_lookups;
    TDocumentEdition m_edition;
    TMyDataRec FMyDataRec;
    int m_changeCount = 0;
    std::optional<QVariantList> m_offered; // the header's stored values as offered (markOffered)
    bool m_readOnly = false;
    QString FChkSeriesTypeMtrls;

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
    bool FCancelZeroAmnt = false;
    bool FCheckZeroPrice = true;
    bool FDoCalcTotals = true;
    bool FRepeatedInvLine = false;
    bool FCalculateTotals = false;
    bool m_quietTotals = false; // totals worked out aside are not announced

    // Re-entrance guards of the field handlers.
    bool fLineCalc = false;
    bool fLineAmountCalc = false;
    bool fInvDiscCalc = false;
    // Values the rules work out rather than the user types (every line valued
    // again, the charges a posted line brings): the document's total is
    // checked where they are saved, not at a field.
    bool fNotTyped = false;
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
