// Opening a document for each of the editor's commands, and the rules that
// fill the header when a customer, a series or a branch is chosen.
#include "documents/TDmNewInv.h"
#include "documents/TDmNewInvSupport.h"
#include "documents/TInvoiceRepository.h"
#include "documents/TTranformDocsService.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"

#include <algorithm>

namespace qv {

using namespace dmnewinv;

namespace {

const char* const kNotFound = "Το παραστατικό δεν βρέθηκε.";
const char* const kNoCustomer = "Το ΑΦΜ ή ο πελάτης δεν υπάρχει";

const char* const kSelectToCopy = "Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε αντιγραφή.";
const char* const kNoCopyOfCancellation = "Δεν επιτρέπεται η αντιγραφή ακυρωτικού.";
const char* const kCopyNoLines = "To παραστατικό που αντιγράφετε\r\nδεν έχει γραμμές.";

const char* const kSelectToCancel = "Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε ακύρωση.";
const char* const kCancelNotPrinted = "To παραστατικό που επιλέξατε για ακύρωση\r\nδεν έχει εκτυπωθεί.";
// %1 takes the InvCode of the source document through arg().
const char* const kAlreadyCancelled = "To παραστατικό %1 που επιλέξατε για ακύρωση\r\nέχει ήδη ακυρωθεί.";
const char* const kNoCancelSeries = "Δεν έχει οριστεί σειρά ακύρωσης.";
const char* const kCancelSeriesMissing = "Η σειρά ακύρωσης που έχει οριστεί δεν υπάρχει!";
const char* const kCancelSeriesInactive = "Η σειρά ακύρωσης που έχει οριστεί δεν είναι ενεργή!";
const char* const kCancelNoLines = "To παραστατικό που ακυρώνετε\r\nδεν έχει γραμμές.";

const char* const kSelectToTransform = "Πρέπει να επιλέξετε κάποιο παραστατικό\r\nγια να κάνετε μετασχηματισμό.";
const char* const kTransformNotPrinted = "To παραστατικό που επιλέξατε για μετασχηματισμό\r\nδεν έχει εκτυπωθεί.";
const char* const kTransformCancelled = "To παραστατικό %1 που επιλέξατε για μετασχηματισμό\r\nέχει ακυρωθεί.";
const char* const kTransformSeriesMissing = "Η σειρά μετασχηματισμού που έχει οριστεί δεν υπάρχει!";
const char* const kTransformSeriesInactive = "Η σειρά μετασχηματισμού που έχει οριστεί δεν είναι ενεργή!";
const char* const kTransformNoLines = "To παραστατικό που μετασχηματίζεται\r\nδεν έχει γραμμές.";

const char* const kTheirPremises = "Έδρα τους";
const char* const kByRoad = "Οδικώς";
const char* const kCancelCaption = "Ακύρωση παραστατικού ";
const char* const kTransformCaption = "Μετασχηματισμός παραστατικού ";
const char* const kTransformNotesCaption = "Μετασχηματισμός παραστατικών";

constexpr int kCashPayment = 1000; // the seeded "Τοίς Μετρητοίς"
// The movement purpose that comes with a text of its own, otherMovePurposeTitle.
constexpr int kOtherMovement = 19;
constexpr int kAcmdnTaxCommandType = 4;

// The literals above hold Greek text as UTF-8 bytes, so they are decoded here before they reach a
// message or a header field.
QString tr8(const char* text) { return QString::fromUtf8(text); }
// In Qt's format MM is the month and mm the minutes. An invalid date gives an empty text.
QString dayText(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy")); }

// Movement purposes a new document does not take over from its source.
bool purposeNotCopied(int purpose) { return purpose == 6 || (purpose >= 15 && purpose <= 18); }

// Amounts compared as the charge rows keep them: fixed point, four decimals.
qint64 fixed4(double v) { return qint64(std::llround(v * 10000.0)); }

} // namespace

// ---------------------------------------------------------------------------
// Set-up

void TDmNewInv::initializeVars()
{
    // The settings are read first because FpAutoSubmit is taken from them. The flags below belong
    // to one document and start again as false.
    FMyDataRec = m_lookups.MyDataRec();
    FpAutoSubmit = FMyDataRec.MyDataAutoSubmit;
    m_linesEdited = false;
    m_linesInserted = false;
    bCancelInvo = false;
    FIsPrinting = false;
}

// Starts a new document with the workstation's defaults. The commands that build on a source call
// this first and then overwrite the defaults with the source's values, so anything copied before
// this call would be lost.
void TDmNewInv::insertHeader(tInvCmd cmd)
{
    resetDocument();
    m_readOnly = false;
    // Set before applyHeaderDefaults, which reads the command to decide on the fee item and on the
    // recommended customer.
    m_cmd = cmd;
    m_headerState = TRecordState::Insert;
    applyHeaderDefaults();
}

void TDmNewInv::applyHeaderDefaults()
{
    const TWorkstationInfo ws = m_lookups.Workstation();

    // Series 0 stands for none chosen. It stays when the workstation names no series, or names one
    // that is missing or inactive.
    std::optional<int> series = 0;
    if (ws.SeriesID && *ws.SeriesID > 0) {
        const std::optional<TSeriesInfo> s = m_lookups.Series(*ws.SeriesID);
        if (s && s->IsActive)
            series = *ws.SeriesID;
    }
    setSeriesID(series);

    niUseRcmndCustm = ws.UseRcmndCustm;
    FniRepeatedInv = ws.RepeatedInv;
    niRepeatedInvLine = ws.RepeatedInvLine;
    niRcmndCustmId = ws.RcmndCustmId.value_or(0);

    if (int(m_cmd) == kAcmdnTaxCommandType && ws.AcmdnTaxSeriesID > 0) {
        FAcmdnTaxSeriesID = DmMain().GetTaxSeriesID(FqcmdnTaxSeriesID);
        const int seriesItem = DmMain().GetAcmdMtrlIdFromSeries(FAcmdnTaxSeriesID);
        // The item tied to the series wins, and the workstation's item is the fallback. With
        // neither, FAcmdnTaxMtrlID keeps its value, which is -1 after NewInvoice.
        if (seriesItem != 0)
            FAcmdnTaxMtrlID = seriesItem;
        else if (ws.AcmdnTaxMtrlID > 0)
            FAcmdnTaxMtrlID = ws.AcmdnTaxMtrlID;
    }

    // The clock is read once, so date and time belong to the same moment even around midnight. At
    // 14:35 InvDate becomes today at 00:00, and InvDispatchTime becomes 14:35 on day zero.
    const QDateTime now = Clock::current().now();
    m_header.InvDate = QDateTime(now.date(), QTime(0, 0));
    m_header.InvDispatchDate = m_header.InvDate;
    // A time of day alone is kept on day zero.
    m_header.InvDispatchTime = QDateTime(QDate(1899, 12, 30), now.time());
    m_header.PaymentID = kCashPayment;
    m_header.LowVat = 0;
    m_header.FullyTransfer = 0;
    // Without a usable series the type and the exemption category are emptied. A series without an
    // exemption category leaves that field as it is.
    if (m_header.SeriesID.value_or(0) > 0 && m_series) {
        m_header.MyData_invoiceTypeID = m_series->MyData_invoiceTypeID;
        if (m_series->MyData_vatExemptionCategory)
            m_header.MyData_vatExemptionCategory = m_series->MyData_vatExemptionCategory;
    } else {
        m_header.MyData_invoiceTypeID.reset();
        m_header.MyData_vatExemptionCategory.reset();
    }
    SetVatPercents();

    // FSeriesType follows the series set above, so setSeriesID has to come before this choice.
    // Type 2 documents carry no transport details; the others start with purpose 1 and the
    // company's place as the start.
    if (FSeriesType == 2) {
        m_header.FromLoc.clear();
        m_header.DestLoc.clear();
        m_header.ShipKind.clear();
        m_header.Shipment.clear();
    } else {
        m_header.DestLoc = tr8(kTheirPremises);
        m_header.MyData_movePerpose = 1;
        m_header.Shipment = tr8(kByRoad);
        SetDefaultBranchDetails();
    }

    // The recommended customer is for documents started from nothing. A derived command takes its
    // customer from the source, and filling one in here would also post the header too early. An
    // unknown customer id makes getCustDetails throw, and the new document with it.
    if (niUseRcmndCustm && m_series && (m_series->SrSaleMv == 120 || m_series->SrSaleMv == 150)
        && !IsDerivedCommand(m_cmd)) {
        {
            // The inner block ends the guard before postHeader runs. While the guard is held,
            // setCustBranchID does not refill the delivery place.
            GuardScope filling(FpCustNameCalc);
            getCustDetails(QStringLiteral("0"), niRcmndCustmId);
        }
        postHeader();
    }
}

// ---------------------------------------------------------------------------
// Commands

void TDmNewInv::NewInvoice(int invId, tInvCmd cmd)
{
    requireDatabase();
    m_cmd = cmd;
    // Cleared before insertHeader, since applyHeaderDefaults may fill both in for the new
    // document.
    FAcmdnTaxSeriesID = -1;
    FAcmdnTaxMtrlID = -1;
    if (invId < 0) {
        insertHeader(cmd);
        return;
    }
    if (const std::optional<TInvDocument> doc = m_repo->Load(invId)) {
        openDocument(cmd, *doc);
        loadStored(*doc);
    } else {
        resetDocument();
    }
}

// Opens a stored document for editing and settles whether it may still be changed. The price
// category is looked up on its own, because getCustDetails would replace stored header values with
// the customer's current ones.
void TDmNewInv::pEditInvo(int invId, tInvCmd cmd)
{
    requireDatabase();
    const std::optional<TInvDocument> doc = m_repo->Load(invId);
    if (!doc)
        throw Error(tr8(kNotFound));
    m_readOnly = false;
    openDocument(cmd, *doc);
    loadStored(*doc);
    GetCustPriceCatg(m_header.CustID.value_or(0));

    const bool saleMvCancel = m_series && m_series->SrSaleMv == 160;
    // A manual document without a mark stays editable whatever its number. Otherwise a number
    // above 0 locks it, and so does a cancellation series. For example, number 57 in a series that
    // is not manual is read-only, while the same document without a number is open.
    const bool manualWithoutMark = m_series && m_series->IsManual && !DmMain().checkIfMarkExists(invId);
    if (!manualWithoutMark && (m_header.InvNum.value_or(0) > 0 || saleMvCancel))
        m_readOnly = true;

    getVatAnal();
    getInvTotals();

    if (saleMvCancel) {
        // The value comes from the document that this one cancels. InvIDS holds that document's
        // id, as pCancelInvo stored it.
        if (m_header.InvIDS)
            if (const std::optional<int> send = m_repo->MyDataSendDocOf(*m_header.InvIDS))
                FMyDataSendDoc = send;
        bCancelInvo = true;
    }
}

// Does not throw for an unknown id. pCopyInvo then stops at the missing lines, and pCancelInvo and
// checkTransformSource stop at the missing number.
TSourceDocument TDmNewInv::requireSource(int invId)
{
    // A document the views do not list reads as an empty one, and is refused
    // by the first check that needs a value from it.
    return m_repo->LoadSource(invId).value_or(TSourceDocument{});
}

// Makes a new, independent document from an existing one. The source is checked before
// insertHeader, so a refusal there leaves the current document as it was.
void TDmNewInv::pCopyInvo(int invId, tInvCmd cmd)
{
    requireDatabase();
    if (invId < 1)
        throw Error(tr8(kSelectToCopy));
    const TSourceDocument src = requireSource(invId);
    if (!src.InvoiceType && src.SrSaleMv == 160)
        throw Error(tr8(kNoCopyOfCancellation));
    if (src.lines.isEmpty())
        throw Error(tr8(kCopyNoLines));

    insertHeader(cmd);
    // The series goes in before the customer, because getCustDetails looks at the series'
    // exemption category.
    setSeriesID(src.header.SeriesID);
    // The series list leaves out inactive and cancellation series.
    const bool positioned = m_series && m_series->IsActive && m_series->SrSaleMv != 160;
    // A source without a type takes the type of its series, provided that series can still be
    // chosen. Otherwise the source's own value is assigned, even when empty: a source of type 5
    // stays 5 though its series now says 11.
    if (!src.InvoiceType && positioned && m_series->MyData_invoiceTypeID.value_or(0) > 0)
        m_header.MyData_invoiceTypeID = m_series->MyData_invoiceTypeID;
    else
        m_header.MyData_invoiceTypeID = src.InvoiceType;

    copyCustomerFrom(src);
    // These three follow copyCustomerFrom, which sets them from the customer's current record; the
    // source's values must win.
    m_header.MyData_vatExemptionCategory = src.header.MyData_vatExemptionCategory;
    m_header.PaymentID = src.header.PaymentID;
    setLowVat(src.header.LowVat);

    copyTransportFrom(src, true);
    m_header.Remarks = src.header.Remarks;
    copyDocumentChargeFrom(src);

    // No source id is passed, so the lines of a copy are not linked to the document they came
    // from.
    copyLinesFrom(src.lines, std::nullopt);
    copyChargesFrom(src.charges);
    if (src.header.DiscPerc.value_or(0) > 0)
        setDiscPerc(src.header.DiscPerc);
}

// Builds the cancelling document in the series that the source's own series names for this. The
// checks on the source and on that series run before insertHeader; the customer and the materials
// are looked up afterwards and can still throw.
void TDmNewInv::pCancelInvo(int invId, tInvCmd cmd)
{
    requireDatabase();
    if (invId < 1)
        throw Error(tr8(kSelectToCancel));
    const TSourceDocument src = requireSource(invId);
    // A missing number and a number below 1 both count as not printed.
    if (src.header.InvNum.value_or(0) < 1)
        throw Error(tr8(kCancelNotPrinted));
    if (src.header.IsCancel)
        throw Error(tr8(kAlreadyCancelled).arg(src.InvCode));
    // No value and 0 both mean that no cancellation series is set.
    const int cnSeries = src.CnSeries.value_or(0);
    if (cnSeries == 0)
        throw Error(tr8(kNoCancelSeries));
    // 0 is a missing series and 1 an inactive one; 2 passes.
    switch (CheckCancelInvoSeries(cnSeries)) {
    case 0:
        throw Error(tr8(kCancelSeriesMissing));
    case 1:
        throw Error(tr8(kCancelSeriesInactive));
    default:
        break;
    }
    vPrevInvDate = src.header.InvDate;
    vPrevCancelDate = src.CancelDate;
    if (src.lines.isEmpty())
        throw Error(tr8(kCancelNoLines));

    bCancelInvo = true;
    insertHeader(cmd);
    setSeriesID(cnSeries);
    // The type tested is the source's, not that of the cancellation series.
    if (IsRetailInvoiceType(src.InvoiceType.value_or(0)))
        FCancelZeroAmnt = true;

    copyCustomerFrom(src);
    m_header.MyData_vatExemptionCategory = src.header.MyData_vatExemptionCategory;
    m_header.PaymentID = src.header.PaymentID;
    setLowVat(src.header.LowVat);
    copyTransportFrom(src, false);
    // Code, space and date are joined first and then cut to the field's width, so a long code
    // loses the end of the date rather than its own beginning.
    m_header.RelDoc = (src.InvCode + QLatin1Char(' ') + dayText(src.header.InvDate)).left(kRelDocWidth);
    m_header.Remarks = src.header.Remarks;
    // The link back to the cancelled document. pEditInvo follows it when the cancellation is
    // opened again, and the lines get the same id below.
    m_header.InvIDS = invId;
    copyDocumentChargeFrom(src);
    copyGuestFrom(src.header);

    copyLinesFrom(src.lines, invId);
    copyChargesFrom(src.charges);
    // Here the discount amount is taken over together with its percentage; pCopyInvo takes the
    // percentage alone.
    if (src.header.DiscPerc.value_or(0) > 0) {
        setDiscount(src.header.Discount);
        setDiscPerc(src.header.DiscPerc);
    }

    // Taken from the source, not from the new series as pTransformDaToInvo does.
    FMyDataSendDoc = src.MyData_sendDoc;
    FTransInvoCaption = tr8(kCancelCaption) + src.InvCode + QLatin1Char(' ') + dayText(src.header.InvDate);
}

// The checks shared by both transformations. The number comes first, so an unknown document, which
// reads as empty, is reported as not printed.
void TDmNewInv::checkTransformSource(const TSourceDocument& src, int aTrfSeries)
{
    if (src.header.InvNum.value_or(0) < 1)
        throw Error(tr8(kTransformNotPrinted));
    if (src.header.IsCancel)
        throw Error(tr8(kTransformCancelled).arg(src.InvCode));
    switch (CheckTransToInvoSeries(aTrfSeries)) {
    case 0:
        throw Error(tr8(kTransformSeriesMissing));
    case 1:
        throw Error(tr8(kTransformSeriesInactive));
    default:
        break;
    }
}

// Turns one printed document into a new one in series aTrfSeries. It follows the steps of
// pCancelInvo and adds branches, places, the correlated mark and the public-sector codes.
void TDmNewInv::pTransformToInvo(int invId, int aTrfSeries, tInvCmd cmd)
{
    requireDatabase();
    if (invId < 1)
        throw Error(tr8(kSelectToTransform));
    const TSourceDocument src = requireSource(invId);
    checkTransformSource(src, aTrfSeries);
    if (src.lines.isEmpty())
        throw Error(tr8(kTransformNoLines));

    bCancelInvo = true;
    insertHeader(cmd);
    setSeriesID(aTrfSeries);
    if (IsRetailInvoiceType(src.InvoiceType.value_or(0)))
        FCancelZeroAmnt = true;

    const TInvHeader& s = src.header;
    copyCustomerFrom(src);
    m_header.MyData_vatExemptionCategory = s.MyData_vatExemptionCategory;
    m_header.PaymentID = s.PaymentID;
    setLowVat(s.LowVat);
    copyTransportFrom(src, false);
    m_header.RelDoc = (src.InvCode + QLatin1Char(' ') + dayText(s.InvDate)).left(kRelDocWidth);
    m_header.Remarks = s.Remarks;
    m_header.InvIDS = invId;
    copyDocumentChargeFrom(src);
    copyGuestFrom(s);
    // Set after copyCustomerFrom, which empties CUSTBRANCHID. The fields are assigned directly
    // because setBranchID and setCustBranchID could replace the places just copied from the
    // source.
    if (s.BRANCHID)
        m_header.BRANCHID = s.BRANCHID;
    if (s.CUSTBRANCHID)
        m_header.CUSTBRANCHID = s.CUSTBRANCHID;
    if (m_series && m_series->isDeliveryNote)
        copyPlacesFrom(s);

    // The type is read from the new header, not from the source. The source's mark is recorded as
    // correlated unless the new type is 14 or a retail one.
    const int targetType = m_header.MyData_invoiceTypeID.value_or(0);
    if (!s.MyData_invoiceMark.isEmpty() && targetType != 14 && !IsRetailInvoiceType(targetType))
        m_header.MyData_DHcorrelatedInvoices = s.MyData_invoiceMark;

    // The codes count as one set: if one of the four is missing, none is taken here. Type 13 gets
    // "0" in place of the source's ADAMCode, and type 14 gets the source's value.
    const bool publicCodes = !s.ADAMCode.isEmpty() && !s.ADACode.isEmpty() && s.BudgetType && !s.AAITCode.isEmpty();
    if (publicCodes && targetType == 13) {
        m_header.ADAMCode = QStringLiteral("0");
        m_header.ADACode = s.ADACode;
        m_header.BudgetType = s.BudgetType;
        m_header.AAITCode = s.AAITCode;
    } else if (publicCodes && targetType == 14) {
        m_header.ADAMCode = s.ADAMCode;
        m_header.ADACode = s.ADACode;
        m_header.BudgetType = s.BudgetType;
        m_header.AAITCode = s.AAITCode;
    }
    // These depend on the source's AAITCode alone, not on the new type. Empty source fields leave
    // what getCustDetails took from the customer.
    if (!s.AAITCode.isEmpty()) {
        if (!s.B2GPartyName.isEmpty())
            m_header.B2GPartyName = s.B2GPartyName;
        if (!s.B2G_OrganizationalUnitName.isEmpty())
            m_header.B2G_OrganizationalUnitName = s.B2G_OrganizationalUnitName;
        if (!s.B2G_OrganizationalUnitCode.isEmpty())
            m_header.B2G_OrganizationalUnitCode = s.B2G_OrganizationalUnitCode;
    }

    m_header.TransferMode = 1;
    copyLinesFrom(src.lines, invId);
    copyChargesFrom(src.charges);
    if (s.DiscPerc.value_or(0) > 0) {
        setDiscount(s.Discount);
        setDiscPerc(s.DiscPerc);
    }
    FMyDataSendDoc = src.MyData_sendDoc;
    FTransInvoCaption = tr8(kTransformCaption) + src.InvCode + QLatin1Char(' ') + dayText(s.InvDate);
}

// Merges several documents into one. The first gives the header and brings in the lines of all of
// them; the later ones are checked and add their code and mark.
void TDmNewInv::pTransformDaToInvo(int aTrfSeries, tInvCmd cmd)
{
    requireDatabase();
    const TTranformDocsService& service = TTranformDocsService::GetInstance();
    QList<int> ids = service.InvList();
    // Sorted so that the document with the lowest id supplies the customer, the transport details
    // and the first code in RelDoc, whatever order they were selected in.
    std::sort(ids.begin(), ids.end());
    const bool keepPrices = service.NewDocKeepPrices();

    bool first = true;
    for (int id : ids) {
        const TSourceDocument src = requireSource(id);
        checkTransformSource(src, aTrfSeries);
        bCancelInvo = true;
        const TInvHeader& s = src.header;
        if (first) {
            insertHeader(cmd);
            setSeriesID(aTrfSeries);
            if (IsRetailInvoiceType(src.InvoiceType.value_or(0)))
                FCancelZeroAmnt = true;
            copyCustomerFrom(src);
            if (!s.ShipKind.isEmpty())
                m_header.ShipKind = s.ShipKind;
            if (s.MyData_movePerpose && !purposeNotCopied(*s.MyData_movePerpose)) {
                m_header.MyData_movePerpose = s.MyData_movePerpose;
                if (*s.MyData_movePerpose == kOtherMovement && !s.otherMovePurposeTitle.isEmpty())
                    m_header.otherMovePurposeTitle = s.otherMovePurposeTitle;
            }
            m_header.Shipment = s.Shipment;
            m_header.FromLoc = s.FromLoc;
            m_header.DestLoc = s.DestLoc;
            m_header.RelDoc = src.InvCode.left(kRelDocWidth);
            if (s.BRANCHID)
                m_header.BRANCHID = s.BRANCHID;
            if (s.CUSTBRANCHID)
                m_header.CUSTBRANCHID = s.CUSTBRANCHID;
            if (!s.ADAMCode.isEmpty() && !s.ADACode.isEmpty() && s.BudgetType && !s.AAITCode.isEmpty()) {
                m_header.ADAMCode = s.ADAMCode;
                m_header.ADACode = s.ADACode;
                m_header.BudgetType = s.BudgetType;
                m_header.AAITCode = s.AAITCode;
            }
            m_header.TransferMode = 1;
            // CombinedLines gets the whole id list, so this must run once, or the lines would be
            // entered again for each document. Line discounts are not carried over, and prices
            // only when the service says so.
            copyLinesFrom(m_repo->CombinedLines(ids, keepPrices), std::nullopt, keepPrices, false);
            first = false;
        } else {
            // Codes are listed while they fit; one that does not is left out.
            const QString longer = m_header.RelDoc.isEmpty() ? src.InvCode
                                                             : m_header.RelDoc + QLatin1Char(',') + src.InvCode;
            // If the width were 9, DA1 and DA12345 would make 11 characters, so the second is left
            // out; a following DA3 still fits as "DA1,DA3".
            if (longer.size() <= kRelDocWidth)
                m_header.RelDoc = longer;
        }
        // An empty or non-numeric mark fails the conversion, and such a document adds no
        // correlation. This runs for the first document too.
        bool numeric = false;
        const qint64 mark = s.MyData_invoiceMark.toLongLong(&numeric);
        if (numeric)
            addCorrelated(mark);
    }
    if (m_series)
        FMyDataSendDoc = m_series->MyData_sendDoc;
    FTransInvoCaption = tr8(kTransformNotesCaption);
}

// Fills a fee document for the source aFromINVID. It does not start a header itself: NewInvoice
// has to run before it, because FAcmdnTaxMtrlID is chosen while the header defaults are applied.
void TDmNewInv::NewAcmdnTaxInvo(int aFromINVID)
{
    requireDatabase();
    const TSourceDocument src = requireSource(aFromINVID);
    copyCustomerFrom(src);
    m_header.RelDoc = (src.InvCode + QLatin1Char(' ') + dayText(src.header.InvDate)).left(kRelDocWidth);

    const QString feeCode = m_repo->MaterialCode(FAcmdnTaxMtrlID);
    // Must come before the stay is tested below, as it brings in the hotel dates.
    copyGuestFrom(src.header);

    appendLine();
    getMtrlDetails(feeCode);
    // On a hotel workstation with both dates valid, the quantity is left as getMtrlDetails set it.
    // In other cases it is the source's total quantity.
    const bool stayDays = m_lookups.IsHotelWorkstation() && m_header.HotelStartDate.isValid()
                          && m_header.HotelEndDate.isValid();
    if (!stayDays)
        setLineQty(src.TotQty);
    postLine();
}

void TDmNewInv::RepeatedInv()
{
    if (!FniRepeatedInv)
        return;
    // Empties the document but does not put a header in insert state or apply defaults, as
    // insertHeader would.
    resetDocument();
    m_readOnly = false;
    bCancelInvo = false;
}

// ---------------------------------------------------------------------------
// What a new document takes from its source

void TDmNewInv::copyCustomerFrom(const TSourceDocument& src)
{
    // Besides the name, getCustDetails sets payment, low VAT, exemption category and delivery
    // place, and empties the customer's branch. Callers therefore copy those from the source after
    // this call. It throws when the customer no longer exists.
    GuardScope filling(FpCustNameCalc);
    getCustDetails(src.header.VatNum, src.header.CustID.value_or(0));
}

// Call it after the series and the customer are set: it reads FSeriesType and replaces the places
// they filled in. With copyMode false, branches, detailed places and public codes are left to the
// caller.
void TDmNewInv::copyTransportFrom(const TSourceDocument& src, bool copyMode)
{
    const TInvHeader& s = src.header;
    if (!s.ShipKind.isEmpty())
        m_header.ShipKind = s.ShipKind;
    if (FSeriesType == 2) {
        // A purpose that is not copied, such as 6 or 16, leaves the header's own purpose standing;
        // for series type 2 it is emptied.
        m_header.MyData_movePerpose.reset();
    } else if (s.MyData_movePerpose && !purposeNotCopied(*s.MyData_movePerpose)) {
        m_header.MyData_movePerpose = s.MyData_movePerpose;
        if (*s.MyData_movePerpose == kOtherMovement)
            m_header.otherMovePurposeTitle = s.otherMovePurposeTitle;
    }
    // Assigned even when empty, unlike ShipKind, so the texts match the source and no default
    // shows through.
    m_header.Shipment = s.Shipment;
    m_header.FromLoc = s.FromLoc;
    m_header.DestLoc = s.DestLoc;
    m_header.TruckNo = s.TruckNo;
    if (!copyMode)
        return;
    if (s.BRANCHID)
        m_header.BRANCHID = s.BRANCHID;
    if (s.CUSTBRANCHID)
        m_header.CUSTBRANCHID = s.CUSTBRANCHID;
    copyPlacesFrom(s);
    // A plain copy takes each code on its own, without asking for the full set as the
    // transformations do.
    if (!s.ADAMCode.isEmpty())
        m_header.ADAMCode = s.ADAMCode;
    if (!s.ADACode.isEmpty())
        m_header.ADACode = s.ADACode;
    if (s.BudgetType)
        m_header.BudgetType = s.BudgetType;
}

// Takes the charge and the tax kept in the header itself; the separate charge rows go through
// copyChargesFrom. A missing or zero amount brings neither its description nor its VAT category.
void TDmNewInv::copyDocumentChargeFrom(const TSourceDocument& src)
{
    const TInvHeader& s = src.header;
    if (s.Expences.value_or(0) > 0) {
        setExpDesc(s.ExpDesc);
        setExpences(s.Expences);
        setExpVatCat(s.ExpVatCat);
    }
    if (s.Tax.value_or(0) > 0) {
        m_header.TaxDesc = s.TaxDesc;
        setTax(s.Tax);
    }
}

void TDmNewInv::copyGuestFrom(const TInvHeader& s)
{
    // Only filled fields are taken, so an empty one in the source does not wipe what the header
    // already has.
    if (s.HotelStartDate.isValid())
        m_header.HotelStartDate = s.HotelStartDate;
    if (s.HotelEndDate.isValid())
        m_header.HotelEndDate = s.HotelEndDate;
    if (!s.HotelRoom.isEmpty())
        m_header.HotelRoom = s.HotelRoom;
    if (!s.AltCustName.isEmpty())
        m_header.AltCustName = s.AltCustName;
    if (!s.NationalID.isEmpty())
        m_header.NationalID = s.NationalID;
    if (!s.AltCustAddress.isEmpty())
        m_header.AltCustAddress = s.AltCustAddress;
}

// Enters each source line anew through the same steps as a typed one, so the line rules run again.
// Without keepPrice the price is whatever getMtrlDetails leaves.
void TDmNewInv::copyLinesFrom(const QList<TSourceLine>& lines, std::optional<int> invIds, bool keepPrice,
                              bool keepDiscount)
{
    for (const TSourceLine& source : lines) {
        appendLine();
        // Set while the line is still in the buffer, before postLine.
        if (invIds)
            m_lineBuffer.InvIDS = invIds;
        // The material as it is now: its current rules apply, and may refuse it.
        getMtrlDetails(source.MtrlCode);
        // The source's description, quantity and price follow the material lookup, so that they
        // stand over what it filled in.
        setLineMtrlDesc(source.MtrlDesc);
        setLineQty(source.Qty);
        if (keepPrice)
            setLinePrice(source.Price);
        if (keepDiscount && source.discperc > 0)
            setLineDiscount(source.discperc);
        postLine();
    }
}

// Call it after copyLinesFrom: posted lines can bring charges of their own, and those must already
// be in m_charges to be recognised here.
void TDmNewInv::copyChargesFrom(const QList<TInvCharge>& charges)
{
    if (charges.isEmpty())
        return;
    for (const TInvCharge& source : charges) {
        // The plastic-bag fee comes again with the bag lines.
        if (source.ExpType == 5)
            continue;
        // Amounts are compared as whole ten-thousandths, because doubles that look equal may
        // differ in their last bits. 1.23456 and 1.2346 both become 12346 and count as the same
        // charge.
        bool present = false;
        for (const TInvCharge& row : m_charges)
            present = present
                      || (row.ExpID == source.ExpID && row.ExpType == source.ExpType
                          && fixed4(row.ExpVal) == fixed4(source.ExpVal)
                          && fixed4(row.ExpVatVal) == fixed4(source.ExpVatVal));
        if (!present)
            appendCharge(source.ExpID, source.ExpVal, source.ExpType);
    }
    // Done once after the loop, not for each row added.
    RecalcExpAnal();
}

// ---------------------------------------------------------------------------
// Customer, branches and series

void TDmNewInv::getCustDetails(const QString& CustVat, int CustmId)
{
    // The lookup comes before any change, so an unknown customer leaves the header untouched.
    const std::optional<TCustomerInfo> found = m_lookups.Customer(CustVat, CustmId);
    if (!found)
        throw Error(tr8(kNoCustomer));
    const TCustomerInfo& c = *found;
    ensureHeaderEdit();
    m_header.VatNum = c.VatNum;
    m_header.CustID = c.CustID;
    m_header.CustName = c.CustName;
    setLowVat(c.LowVat);
    m_header.PaymentID = c.PaymentID;
    if (!c.RcptCardNum.isEmpty())
        m_header.RcptCardNum = c.RcptCardNum;
    if (!c.CustCode.isEmpty())
        m_header.CustCode = c.CustCode;
    // The series' category has priority: with a series that has one and a header already filled,
    // the customer's is ignored. Otherwise the customer's value is taken, even if empty. With 3
    // from the series and 7 on the customer the header stays 3; without a series category it
    // becomes 7.
    const bool seriesHasCategory = m_series && m_series->MyData_vatExemptionCategory;
    if (!(seriesHasCategory && m_header.MyData_vatExemptionCategory))
        m_header.MyData_vatExemptionCategory = c.MyData_vatExemptionCategory;
    FPriceCatg = c.PriceCatg.value_or(0);
    FCustAcnID = c.CustAcnID.value_or(0);
    if (!c.AAITCode.isEmpty())
        m_header.AAITCode = c.AAITCode;
    if (!c.B2GPartyName.isEmpty())
        m_header.B2GPartyName = c.B2GPartyName;
    if (!c.B2G_OrganizationalUnitName.isEmpty())
        m_header.B2G_OrganizationalUnitName = c.B2G_OrganizationalUnitName;
    if (!c.B2G_OrganizationalUnitCode.isEmpty())
        m_header.B2G_OrganizationalUnitCode = c.B2G_OrganizationalUnitCode;
    // The branches of the previous customer are not this one's.
    m_header.CUSTBRANCHID.reset();
    // Comes last because it reads the CustID and VatNum set above. With the branch just emptied,
    // it uses the customer's own address.
    SetDefaultCustBranchDetails();
}

// Needs the header's VatNum to be loaded already. An unknown customer gives category 0 and no
// error.
void TDmNewInv::GetCustPriceCatg(int custId)
{
    const std::optional<TCustomerInfo> c = m_lookups.Customer(m_header.VatNum, custId);
    FPriceCatg = c ? c->PriceCatg.value_or(0) : 0;
}

// Writes both the separate address fields and the one-line text made from them. FromLoc is cut to
// its width. For a start place the street number is left to the caller.
void TDmNewInv::setPlace(bool start, const TPlaceInfo& place)
{
    const QString text = PlaceText(place.Address, place.StreetNumber, place.Zip, place.City);
    if (start) {
        m_header.StartAddress = place.Address;
        m_header.StartBranchCode = place.BranchCode;
        m_header.StartZip = place.Zip;
        m_header.StartCity = place.City;
        m_header.FromLoc = text.left(kFromLocWidth);
    } else {
        m_header.DlvAddress = place.Address;
        m_header.DlvBranchCode = place.BranchCode;
        m_header.DlvStreetNum = place.StreetNumber;
        m_header.DlvZip = place.Zip;
        m_header.DlvCity = place.City;
        m_header.DestLoc = text;
    }
}

void TDmNewInv::SetDefaultBranchDetails()
{
    ensureHeaderEdit();
    // The chosen branch supplies the start place; with no branch, or one that is not found, the
    // company's address does.
    if (m_header.BRANCHID) {
        if (const std::optional<TPlaceInfo> branch = m_lookups.CompanyBranch(*m_header.BRANCHID)) {
            setPlace(true, *branch);
            if (!branch->StreetNumber.isEmpty())
                m_header.StartStreetNum = branch->StreetNumber;
            return;
        }
    }
    const TPlaceInfo company = m_lookups.CompanyAddress();
    setPlace(true, company);
    m_header.StartStreetNum = company.StreetNumber;
}

void TDmNewInv::SetDefaultCustBranchDetails()
{
    ensureHeaderEdit();
    std::optional<TPlaceInfo> place;
    // A branch that is not found does not fall back to the customer's address: the place stays
    // empty and the delivery fields keep their values.
    if (m_header.CUSTBRANCHID) {
        place = m_lookups.CustomerBranch(*m_header.CUSTBRANCHID, m_header.CustID.value_or(0));
    } else if (m_header.CustID) {
        if (const std::optional<TCustomerInfo> c = m_lookups.Customer(m_header.VatNum, *m_header.CustID))
            place = TPlaceInfo{c->MyData_branchCode, c->Address, c->StreetNumber, c->Zip, c->City};
    }
    if (place)
        setPlace(false, *place);
}

void TDmNewInv::setBranchID(std::optional<int> branchId)
{
    ensureHeaderEdit();
    m_header.BRANCHID = branchId;
    SetDefaultBranchDetails();
}

void TDmNewInv::setCustBranchID(std::optional<int> custBranchId)
{
    ensureHeaderEdit();
    m_header.CUSTBRANCHID = custBranchId;
    // While a customer is being filled in, getCustDetails sets the place itself, and series type 2
    // has no delivery place.
    if (!FpCustNameCalc && FSeriesType != 2)
        SetDefaultCustBranchDetails();
}

// Returns 0 for a missing series, 1 for an inactive one and 2 for one that can be used. The
// callers' switches rely on these numbers.
int TDmNewInv::CheckCancelInvoSeries(int seriesId)
{
    const std::optional<TSeriesInfo> s = m_lookups.Series(seriesId);
    if (!s)
        return 0;
    return s->IsActive ? 2 : 1;
}

int TDmNewInv::CheckTransToInvoSeries(int seriesId) { return CheckCancelInvoSeries(seriesId); }

// Copies field by field, so a part missing in the source keeps the header's value. The texts
// FromLoc and DestLoc are not touched here; copyTransportFrom takes those.
void TDmNewInv::copyPlacesFrom(const TInvHeader& s)
{
    if (s.StartBranchCode)
        m_header.StartBranchCode = s.StartBranchCode;
    if (!s.StartAddress.isEmpty())
        m_header.StartAddress = s.StartAddress;
    if (!s.StartStreetNum.isEmpty())
        m_header.StartStreetNum = s.StartStreetNum;
    if (!s.StartZip.isEmpty())
        m_header.StartZip = s.StartZip;
    if (!s.StartCity.isEmpty())
        m_header.StartCity = s.StartCity;
    if (s.DlvBranchCode)
        m_header.DlvBranchCode = s.DlvBranchCode;
    if (!s.DlvAddress.isEmpty())
        m_header.DlvAddress = s.DlvAddress;
    if (!s.DlvStreetNum.isEmpty())
        m_header.DlvStreetNum = s.DlvStreetNum;
    if (!s.DlvZip.isEmpty())
        m_header.DlvZip = s.DlvZip;
    if (!s.DlvCity.isEmpty())
        m_header.DlvCity = s.DlvCity;
}

} // namespace qv
