// Opening a document for each of the editor's commands.
#include "documents/TDocumentOpening.h"

#include "documents/Cancellations.h"
#include "documents/DocumentWriteChecks.h"
#include "documents/TDocumentCalculator.h"
#include "documents/TDmNewInvSupport.h"
#include "documents/TInvoiceRepository.h"
#include "documents/TTranformDocsService.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"

#include <algorithm>

namespace qv {

using namespace dmnewinv;

namespace {






constexpr int kCashPayment = 1000; // the seeded "Τοίς Μετρητοίς"
// Compared with the numeric value of the open command in applyHeaderDefaults, so it has to follow
// tInvCmd if that enumeration is renumbered; no other command looks up the fee series and its
// material.
constexpr int kAcmdnTaxCommandType = 4;

// Fills the customer as a source document has it, without the rules of typing it in.
class CustomerFill {
public:
    // The flag is raised for the lifetime of the object and lowered by the destructor, so it also
    // comes down when getCustDetails raises an error. The destructor sets it to false whatever it
    // was before, so one fill must not be nested in another.
    explicit CustomerFill(TDocumentCalculator& doc) : m_doc(doc) { m_doc.setCustNameCalc(true); }
    ~CustomerFill() { m_doc.setCustNameCalc(false); }
    CustomerFill(const CustomerFill&) = delete;
    CustomerFill& operator=(const CustomerFill&) = delete;

private:
    TDocumentCalculator& m_doc;
};
QString dayText(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy")); }

// Movement purposes a new document does not take over from its source.
bool purposeNotCopied(int purpose) { return purpose == 6 || (purpose >= 15 && purpose <= 18); }

// Amounts compared as the charge rows keep them: fixed point, four decimals.
qint64 fixed4(double v) { return qint64(std::llround(v * 10000.0)); }

} // namespace

// ---------------------------------------------------------------------------
// Set-up

void TDocumentOpening::resetIssueState() { FbCancelInvo = false; }

// The header has to exist before the defaults are written into it, and the stored state is emptied
// because nothing of the new document is saved yet. Commands that build from a source call this
// first and then write the source's values over the defaults; called later, it would undo them.
void TDocumentOpening::startNew(tInvCmd cmd)
{
    m_doc.insertHeader(cmd);
    m_stored = TStoredDocument{};
    applyHeaderDefaults();
}

// Unlike startNew it inserts no header and applies no defaults, so the editor is left without a
// document until the next command opens one.
void TDocumentOpening::clear()
{
    m_doc.resetDocument();
    m_stored = TStoredDocument{};
}

// The series comes first, because the myDATA type, the exemption category, the transport texts and
// the proposed customer further down are all decided by it. The values are only a starting point:
// a copy, cancellation or transformation replaces many of them afterwards.
void TDocumentOpening::applyHeaderDefaults()
{
    const TWorkstationInfo ws = m_lookups.Workstation();

    // Stays 0 when the workstation has no series or its series is missing or inactive; the header
    // then gets no myDATA type below.
    std::optional<int> series = 0;
    if (ws.SeriesID && *ws.SeriesID > 0) {
        const std::optional<TSeriesInfo> s = m_lookups.Series(*ws.SeriesID);
        if (s && s->IsActive)
            series = *ws.SeriesID;
    }
    m_doc.setSeriesID(series);
    const TDocumentEdition& edition = m_doc.edition();

    // In other editions these members keep their initial false and 0, so OfferRecommendedCustomer
    // returns at once and RepeatedInv does nothing.
    if (edition.workstationRepeats) {
        niUseRcmndCustm = ws.UseRcmndCustm;
        FniRepeatedInv = ws.RepeatedInv;
        m_doc.setRepeatedInvLine(ws.RepeatedInvLine);
        niRcmndCustmId = ws.RcmndCustmId.value_or(0);
    }

    // FqcmdnTaxSeriesID holds the key of the source document, despite its name, and must be set
    // before the command opens the document. It leads to the fee series, and that series to its
    // material. A material found for the series wins over the workstation's; with neither,
    // FAcmdnTaxMtrlID keeps the -1 that NewInvoice gave it.
    if (int(m_doc.vInvCmd()) == kAcmdnTaxCommandType && ws.AcmdnTaxSeriesID > 0) {
        FAcmdnTaxSeriesID = m_lookups.AccommodationTaxSeries(FqcmdnTaxSeriesID);
        const int seriesItem = m_lookups.AccommodationTaxMaterial(FAcmdnTaxSeriesID);
        if (seriesItem != 0)
            FAcmdnTaxMtrlID = seriesItem;
        else if (ws.AcmdnTaxMtrlID > 0)
            FAcmdnTaxMtrlID = ws.AcmdnTaxMtrlID;
    }

    // The clock is read once, so the date and the time belong to the same moment even around
    // midnight. Opened at 14:35, the document gets today at 00:00 as its date and 14:35 on day
    // zero as its dispatch time.
    const QDateTime now = Clock::current().now();
    head().InvDate = QDateTime(now.date(), QTime(0, 0));
    if (!edition.plainTransport) {
        head().InvDispatchDate = m_doc.header().InvDate;
        // A time of day alone is kept on day zero.
        head().InvDispatchTime = QDateTime(QDate(1899, 12, 30), now.time());
    }
    head().PaymentID = kCashPayment;
    head().LowVat = 0;
    head().FullyTransfer = 0;
    // The type is cleared when there is no series, but a series without an exemption category
    // leaves the header's category as it is.
    if (m_doc.header().SeriesID.value_or(0) > 0 && m_doc.series()) {
        head().MyData_invoiceTypeID = m_doc.series()->MyData_invoiceTypeID;
        if (m_doc.series()->MyData_vatExemptionCategory)
            head().MyData_vatExemptionCategory = m_doc.series()->MyData_vatExemptionCategory;
    } else {
        head().MyData_invoiceTypeID.reset();
        head().MyData_vatExemptionCategory.reset();
    }
    m_doc.refreshVatPercents();

    if (edition.plainTransport) {
        head();
        m_doc.applyTransportDefaults();
    } else if (m_doc.pSeriesType() == 2) {
        head().FromLoc.clear();
        head().DestLoc.clear();
        head().ShipKind.clear();
        head().Shipment.clear();
    } else {
        head().DestLoc = TheirPremises;
        head().MyData_movePerpose = 1;
        head().Shipment = TDocumentCalculator::ByRoad;
        m_doc.SetDefaultBranchDetails();
    }

    // Runs last because it needs the series in place and looks at the customer, number and
    // read-only state of the finished header.
    OfferRecommendedCustomer();
}

void TDocumentOpening::OfferRecommendedCustomer()
{
    // Derived commands are left out because their customer comes from the source document. A
    // customer already chosen, a number already drawn or a read-only document also stops it, so
    // calling it again when the user changes the series does not replace a customer.
    if (!niUseRcmndCustm || !m_doc.series() || (m_doc.series()->SrSaleMv != 120 && m_doc.series()->SrSaleMv != 150)
        || IsDerivedCommand(m_doc.vInvCmd()) || m_doc.header().CustID.value_or(0) > 0 || m_doc.readOnly()
        || m_doc.header().InvNum.value_or(0) > 0)
        return;
    {
        // The inner block ends the fill, and with it the flag, before the header is posted.
        CustomerFill filling(m_doc);
        m_doc.getCustDetails(QStringLiteral("0"), niRcmndCustmId);
    }
    m_doc.postHeader();
}

TInvHeader& TDocumentOpening::head() { return m_doc.headerForEdit(); }

// ---------------------------------------------------------------------------
// Commands

void TDocumentOpening::NewInvoice(int invId, tInvCmd cmd)
{
    // The fee series and material are put back to -1 on each call, so those found for an earlier
    // fee document cannot carry over to this one; startNew finds them again when the command needs
    // them.
    m_doc.setInvCmd(cmd);
    FAcmdnTaxSeriesID = -1;
    FAcmdnTaxMtrlID = -1;
    if (invId < 0) {
        startNew(cmd);
        return;
    }
    // A key that is not found gives an empty editor here, whereas pEditInvo raises NotFound.
    if (const std::optional<TInvDocument> doc = m_repo.Load(invId)) {
        m_doc.openDocument(cmd, *doc);
        m_stored = StoredOf(*doc);
    } else {
        clear();
    }
}

void TDocumentOpening::pEditInvo(int invId, tInvCmd cmd)
{
    const std::optional<TInvDocument> doc = m_repo.Load(invId);
    if (!doc)
        throw Error(NotFound);
    // The previous document may have left the calculator read-only, so the lock is lifted before
    // opening and decided afresh below from the number, the series and the mark.
    m_doc.setReadOnly(false);
    m_doc.openDocument(cmd, *doc);
    m_stored = StoredOf(*doc);
    m_doc.GetCustPriceCatg(m_doc.header().CustID.value_or(0));

    // A cancellation stays editable only while its series is manual and it has no mark; one of an
    // automatic series is read-only even without a number. MarkExists is asked only for manual
    // series, so marked is false for the others and must not be read as "has no mark".
    const bool saleMvCancel = m_doc.series() && m_doc.series()->SrSaleMv == SaleKind::Cancellation;
    const bool manual = m_doc.series() && m_doc.series()->IsManual;
    const bool marked = manual && m_lookups.MarkExists(invId);
    if (ClosedToSaves(m_doc.header().InvNum.value_or(0), manual, marked) || (saleMvCancel && (!manual || marked)))
        m_doc.setReadOnly(true);

    m_doc.getVatAnal();
    m_doc.getInvTotals();

    // Restores for a reopened cancellation what pCancelInvo set when it was made: the send setting
    // follows the cancelled document, found through InvIDS, and not the cancellation's own series.
    if (saleMvCancel) {
        if (m_doc.header().InvIDS)
            if (const std::optional<int> send = m_repo.MyDataSendDocOf(*m_doc.header().InvIDS))
                FMyDataSendDoc = send;
        FbCancelInvo = true;
    }
}

TSourceDocument TDocumentOpening::requireSource(int invId)
{
    // A document the views do not list reads as an empty one, and is refused
    // by the first check that needs a value from it.
    return m_repo.LoadSource(invId).value_or(TSourceDocument{});
}

void TDocumentOpening::pCopyInvo(int invId, tInvCmd cmd)
{
    if (invId < 1)
        throw Error(SelectToCopy);
    const TSourceDocument src = requireSource(invId);
    // Only a source without a myDATA type is refused as a cancellation; one that has a type goes
    // on to the next check.
    if (!src.InvoiceType && src.SrSaleMv == SaleKind::Cancellation && !m_doc.edition().copiesCancellations)
        throw Error(NoCopyOfCancellation);
    if (src.lines.isEmpty())
        throw Error(CopyNoLines);

    startNew(cmd);
    m_doc.setSeriesID(src.header.SeriesID);
    // The series list leaves out inactive and cancellation series.
    const bool positioned = m_doc.series() && m_doc.series()->IsActive && m_doc.series()->SrSaleMv != SaleKind::Cancellation;
    // A source without a type takes the one of its series, provided the series is active, not a
    // cancellation series and has a type above 0. Otherwise the source's own value is written,
    // also when it is empty, and so replaces the default from applyHeaderDefaults.
    if (!src.InvoiceType && positioned && m_doc.series()->MyData_invoiceTypeID.value_or(0) > 0)
        head().MyData_invoiceTypeID = m_doc.series()->MyData_invoiceTypeID;
    else
        head().MyData_invoiceTypeID = src.InvoiceType;

    copyCustomerFrom(src);
    head().MyData_vatExemptionCategory = src.header.MyData_vatExemptionCategory;
    head().PaymentID = src.header.PaymentID;
    m_doc.setLowVat(src.header.LowVat);

    copyTransportFrom(src, true);
    head().Remarks = src.header.Remarks;
    copyDocumentChargeFrom(src);

    // The lines carry no source key, since a copy stands on its own: unlike a cancellation or
    // transformation it sets neither InvIDS nor RelDoc.
    copyLinesFrom(src.lines, std::nullopt);
    if (!m_doc.edition().copiesChargesAndDiscount)
        return;
    copyChargesFrom(src.charges);
    if (src.header.DiscPerc.value_or(0) > 0)
        m_doc.setDiscPerc(src.header.DiscPerc);
}

void TDocumentOpening::pCancelInvo(int invId, tInvCmd cmd)
{
    if (invId < 1)
        throw Error(SelectToCancel);
    const TSourceDocument src = requireSource(invId);
    if (src.header.InvNum.value_or(0) < 1)
        throw Error(CancelNotPrinted);
    // A document is cancelled once: not beside a cancellation saved or issued.
    TCancellations(m_repo.database()).RefuseSecond(invId, src.InvCode);
    if (src.header.IsCancel)
        throw Error(AlreadyCancelled.arg(src.InvCode));
    const int cnSeries = src.CnSeries.value_or(0);
    if (cnSeries == 0)
        throw Error(NoCancelSeries);
    // The check answers 0 for a missing series and 1 for an inactive one; other answers are
    // accepted. checkTransformSource reads its own check the same way.
    switch (m_doc.CheckCancelInvoSeries(cnSeries)) {
    case 0:
        throw Error(CancelSeriesMissing);
    case 1:
        throw Error(CancelSeriesInactive);
    default:
        break;
    }
    FvPrevInvDate = src.header.InvDate;
    FvPrevCancelDate = src.CancelDate;
    if (src.lines.isEmpty())
        throw Error(CancelNoLines);

    FbCancelInvo = true;
    startNew(cmd);
    m_doc.setSeriesID(cnSeries);
    if (IsRetailInvoiceType(src.InvoiceType.value_or(0)))
        m_doc.setCancelZeroAmnt(true);

    copyCustomerFrom(src);
    head().MyData_vatExemptionCategory = src.header.MyData_vatExemptionCategory;
    head().PaymentID = src.header.PaymentID;
    m_doc.setLowVat(src.header.LowVat);
    copyTransportFrom(src, false);
    head().RelDoc = (src.InvCode + QLatin1Char(' ') + dayText(src.header.InvDate)).left(kRelDocWidth);
    head().Remarks = src.header.Remarks;
    // The link to the cancelled document is kept twice: here on the header, which pEditInvo
    // follows later, and on each line through copyLinesFrom.
    head().InvIDS = invId;
    copyDocumentChargeFrom(src);
    copyGuestFrom(src.header);

    copyLinesFrom(src.lines, invId);
    if (m_doc.edition().copiesChargesAndDiscount) {
        copyChargesFrom(src.charges);
        // Both the amount and the percentage are taken, the percentage last, while pCopyInvo takes
        // the percentage alone. A source with only a discount amount and no percentage above 0
        // passes on neither.
        if (src.header.DiscPerc.value_or(0) > 0) {
            m_doc.setDiscount(src.header.Discount);
            m_doc.setDiscPerc(src.header.DiscPerc);
        }
    }

    FMyDataSendDoc = src.MyData_sendDoc;
    FTransInvoCaption = CancelCaption + src.InvCode + QLatin1Char(' ') + dayText(src.header.InvDate);
}

void TDocumentOpening::checkTransformSource(const TSourceDocument& src, int aTrfSeries)
{
    if (src.header.InvNum.value_or(0) < 1)
        throw Error(TransformNotPrinted);
    if (src.header.IsCancel)
        throw Error(TransformCancelled.arg(src.InvCode));
    switch (m_doc.CheckTransToInvoSeries(aTrfSeries)) {
    case 0:
        throw Error(TransformSeriesMissing);
    case 1:
        throw Error(TransformSeriesInactive);
    default:
        break;
    }
}

void TDocumentOpening::pTransformToInvo(int invId, int aTrfSeries, tInvCmd cmd)
{
    if (invId < 1)
        throw Error(SelectToTransform);
    const TSourceDocument src = requireSource(invId);
    checkTransformSource(src, aTrfSeries);
    if (src.lines.isEmpty())
        throw Error(TransformNoLines);

    // Set for transformations too, so bCancelInvo alone does not tell a cancellation from a
    // transformation.
    FbCancelInvo = true;
    startNew(cmd);
    m_doc.setSeriesID(aTrfSeries);
    if (IsRetailInvoiceType(src.InvoiceType.value_or(0)))
        m_doc.setCancelZeroAmnt(true);

    const TInvHeader& s = src.header;
    copyCustomerFrom(src);
    head().MyData_vatExemptionCategory = s.MyData_vatExemptionCategory;
    head().PaymentID = s.PaymentID;
    m_doc.setLowVat(s.LowVat);
    copyTransportFrom(src, false);
    head().RelDoc = (src.InvCode + QLatin1Char(' ') + dayText(s.InvDate)).left(kRelDocWidth);
    head().Remarks = s.Remarks;
    head().InvIDS = invId;
    copyDocumentChargeFrom(src);
    copyGuestFrom(s);
    // copyTransportFrom was called without its copy mode and returned before the branches and
    // places, so they are taken here; the places go only to a target that is itself a delivery
    // note.
    if (s.BRANCHID)
        head().BRANCHID = s.BRANCHID;
    if (s.CUSTBRANCHID)
        head().CUSTBRANCHID = s.CUSTBRANCHID;
    if (m_doc.series() && m_doc.series()->isDeliveryNote)
        copyPlacesFrom(s);

    // Read from the new header after the target series is set, since the type of the new document,
    // not the source's, decides which links and codes it may carry.
    const int targetType = m_doc.header().MyData_invoiceTypeID.value_or(0);
    if (!s.MyData_invoiceMark.isEmpty() && targetType != 14 && !IsRetailInvoiceType(targetType))
        head().MyData_DHcorrelatedInvoices = s.MyData_invoiceMark;

    // The four codes count only as a complete set; with one missing none is copied. Type 13 gets
    // "0" in place of the source's ADAMCode, type 14 gets the source's own, and another target
    // type gets none of them.
    const bool publicCodes = !s.ADAMCode.isEmpty() && !s.ADACode.isEmpty() && s.BudgetType && !s.AAITCode.isEmpty();
    if (publicCodes && targetType == 13) {
        head().ADAMCode = QStringLiteral("0");
        head().ADACode = s.ADACode;
        head().BudgetType = s.BudgetType;
        head().AAITCode = s.AAITCode;
    } else if (publicCodes && targetType == 14) {
        head().ADAMCode = s.ADAMCode;
        head().ADACode = s.ADACode;
        head().BudgetType = s.BudgetType;
        head().AAITCode = s.AAITCode;
    }
    if (!s.AAITCode.isEmpty()) {
        if (!s.B2GPartyName.isEmpty())
            head().B2GPartyName = s.B2GPartyName;
        if (!s.B2G_OrganizationalUnitName.isEmpty())
            head().B2G_OrganizationalUnitName = s.B2G_OrganizationalUnitName;
        if (!s.B2G_OrganizationalUnitCode.isEmpty())
            head().B2G_OrganizationalUnitCode = s.B2G_OrganizationalUnitCode;
    }

    head().TransferMode = 1;
    copyLinesFrom(src.lines, invId);
    copyChargesFrom(src.charges);
    if (s.DiscPerc.value_or(0) > 0) {
        m_doc.setDiscount(s.Discount);
        m_doc.setDiscPerc(s.DiscPerc);
    }
    FMyDataSendDoc = src.MyData_sendDoc;
    FTransInvoCaption = TransformCaption + src.InvCode + QLatin1Char(' ') + dayText(s.InvDate);
}

void TDocumentOpening::pTransformDaToInvo(int aTrfSeries, tInvCmd cmd)
{
    const TTranformDocsService& service = TTranformDocsService::GetInstance();
    QList<int> ids = service.InvList();
    // Sorting makes the result independent of the order of selection: the note with the lowest key
    // fills the header. For 31, 12, 20 the customer, transport and places come from 12, while 20
    // and 31 add only their code and mark. With an empty list no document is started.
    std::sort(ids.begin(), ids.end());
    const bool keepPrices = service.NewDocKeepPrices();

    bool first = true;
    for (int id : ids) {
        const TSourceDocument src = requireSource(id);
        checkTransformSource(src, aTrfSeries);
        FbCancelInvo = true;
        const TInvHeader& s = src.header;
        if (first) {
            startNew(cmd);
            m_doc.setSeriesID(aTrfSeries);
            if (IsRetailInvoiceType(src.InvoiceType.value_or(0)))
                m_doc.setCancelZeroAmnt(true);
            copyCustomerFrom(src);
            if (!s.ShipKind.isEmpty())
                head().ShipKind = s.ShipKind;
            if (s.MyData_movePerpose && !purposeNotCopied(*s.MyData_movePerpose)) {
                head().MyData_movePerpose = s.MyData_movePerpose;
                if (*s.MyData_movePerpose == kOtherMovement && !s.otherMovePurposeTitle.isEmpty())
                    head().otherMovePurposeTitle = s.otherMovePurposeTitle;
            }
            head().Shipment = s.Shipment;
            head().FromLoc = s.FromLoc;
            head().DestLoc = s.DestLoc;
            head().RelDoc = src.InvCode.left(kRelDocWidth);
            if (s.BRANCHID)
                head().BRANCHID = s.BRANCHID;
            if (s.CUSTBRANCHID)
                head().CUSTBRANCHID = s.CUSTBRANCHID;
            if (!s.ADAMCode.isEmpty() && !s.ADACode.isEmpty() && s.BudgetType && !s.AAITCode.isEmpty()) {
                head().ADAMCode = s.ADAMCode;
                head().ADACode = s.ADACode;
                head().BudgetType = s.BudgetType;
                head().AAITCode = s.AAITCode;
            }
            head().TransferMode = 1;
            // The lines of all the notes are added at once on the first pass, so later passes must
            // not add any. They get no source key, because they are read for the whole list and
            // not note by note, and no line discount is carried over.
            copyLinesFrom(m_repo.CombinedLines(ids, keepPrices), std::nullopt, keepPrices, false);
            first = false;
        } else {
            // Codes are listed while they fit; one that does not is left out.
            const QString longer = m_doc.header().RelDoc.isEmpty() ? src.InvCode
                                                             : m_doc.header().RelDoc + QLatin1Char(',') + src.InvCode;
            // With a width of 10, "DA 12" followed by "DA 13" would need 11 characters, so the
            // second is left out; a later "D 7" makes 9 and is still added.
            if (longer.size() <= kRelDocWidth)
                head().RelDoc = longer;
        }
        bool numeric = false;
        // An empty or non-numeric mark fails the conversion, so that note is not correlated; this
        // runs for the first note as well as the others.
        const qint64 mark = s.MyData_invoiceMark.toLongLong(&numeric);
        if (numeric)
            m_doc.addCorrelated(mark);
    }
    // The notes may differ in their send setting, so the target series decides it, unlike in
    // pTransformToInvo, which takes the source's.
    if (m_doc.series())
        FMyDataSendDoc = m_doc.series()->MyData_sendDoc;
    FTransInvoCaption = TransformNotesCaption;
}

void TDocumentOpening::NewAcmdnTaxInvo(int aFromINVID)
{
    const TSourceDocument src = requireSource(aFromINVID);
    copyCustomerFrom(src);
    head().RelDoc = (src.InvCode + QLatin1Char(' ') + dayText(src.header.InvDate)).left(kRelDocWidth);

    const QString feeCode = m_repo.MaterialCode(FAcmdnTaxMtrlID);
    // Has to come before the quantity is decided, because the stay dates it brings into the header
    // are tested below.
    copyGuestFrom(src.header);

    m_doc.appendLine();
    m_doc.getMtrlDetails(feeCode);
    // With both stay dates on a hotel workstation the quantity is not set here; otherwise the
    // source's total quantity is used.
    const bool stayDays = m_lookups.IsHotelWorkstation() && m_doc.header().HotelStartDate.isValid()
                          && m_doc.header().HotelEndDate.isValid();
    if (!stayDays)
        m_doc.setLineQty(src.TotQty);
    m_doc.postLine();
}

void TDocumentOpening::RepeatedInv()
{
    if (!FniRepeatedInv)
        return;
    // Nothing is opened after this: the editor stays empty and writable, and the next command
    // inserts the header and its defaults.
    clear();
    m_doc.setReadOnly(false);
    FbCancelInvo = false;
}

// ---------------------------------------------------------------------------
// What a new document takes from its source

void TDocumentOpening::copyCustomerFrom(const TSourceDocument& src)
{
    CustomerFill filling(m_doc);
    m_doc.getCustDetails(src.header.VatNum, src.header.CustID.value_or(0));
}

void TDocumentOpening::copyTransportFrom(const TSourceDocument& src, bool copyMode)
{
    const TInvHeader& s = src.header;
    // Without the edition's setting, an empty text in the source leaves the header's own text in
    // place.
    if (!s.ShipKind.isEmpty() || m_doc.edition().copiesEmptyTransport)
        head().ShipKind = s.ShipKind;
    // An edition of plain transport texts has no movement purpose, places or branches.
    const bool movements = !m_doc.edition().plainTransport;
    // A series of type 2 has its purpose cleared. For the others purposes 6 and 15 to 18 are
    // skipped and the header keeps what it had, while 14 or 19 would be copied.
    if (movements && m_doc.pSeriesType() == 2) {
        head().MyData_movePerpose.reset();
    } else if (movements && s.MyData_movePerpose && !purposeNotCopied(*s.MyData_movePerpose)) {
        head().MyData_movePerpose = s.MyData_movePerpose;
        if (*s.MyData_movePerpose == kOtherMovement)
            head().otherMovePurposeTitle = s.otherMovePurposeTitle;
    }
    head().Shipment = s.Shipment;
    head().FromLoc = s.FromLoc;
    head().DestLoc = s.DestLoc;
    head().TruckNo = s.TruckNo;
    if (!copyMode || !movements)
        return;
    if (s.BRANCHID)
        head().BRANCHID = s.BRANCHID;
    if (s.CUSTBRANCHID)
        head().CUSTBRANCHID = s.CUSTBRANCHID;
    copyPlacesFrom(s);
    if (!s.ADAMCode.isEmpty())
        head().ADAMCode = s.ADAMCode;
    if (!s.ADACode.isEmpty())
        head().ADACode = s.ADACode;
    if (s.BudgetType)
        head().BudgetType = s.BudgetType;
}

void TDocumentOpening::copyDocumentChargeFrom(const TSourceDocument& src)
{
    const TInvHeader& s = src.header;
    // A charge that is absent, zero or negative brings neither its amount nor its description, so
    // the new document gets no description without an amount. The tax below follows the same rule.
    if (s.Expences.value_or(0) > 0) {
        m_doc.setExpDesc(s.ExpDesc);
        m_doc.setExpences(s.Expences);
        m_doc.setExpVatCat(s.ExpVatCat);
    }
    if (s.Tax.value_or(0) > 0) {
        head().TaxDesc = s.TaxDesc;
        m_doc.setTax(s.Tax);
    }
}

void TDocumentOpening::copyGuestFrom(const TInvHeader& s)
{
    if (s.HotelStartDate.isValid())
        head().HotelStartDate = s.HotelStartDate;
    if (s.HotelEndDate.isValid())
        head().HotelEndDate = s.HotelEndDate;
    if (!s.HotelRoom.isEmpty())
        head().HotelRoom = s.HotelRoom;
    if (!s.AltCustName.isEmpty())
        head().AltCustName = s.AltCustName;
    if (!s.NationalID.isEmpty())
        head().NationalID = s.NationalID;
    if (!s.AltCustAddress.isEmpty())
        head().AltCustAddress = s.AltCustAddress;
}

void TDocumentOpening::copyLinesFrom(const QList<TSourceLine>& lines, std::optional<int> invIds, bool keepPrice,
                              bool keepDiscount)
{
    for (const TSourceLine& source : lines) {
        m_doc.appendLine();
        if (invIds)
            m_doc.lineForEdit().InvIDS = invIds;
        // The material as it is now: its current rules apply, and may refuse it.
        m_doc.getMtrlDetails(source.MtrlCode);
        // Written after the material is looked up, so that the source's description, quantity,
        // price and discount replace what the lookup put on the line. Without keepPrice the price
        // stays as the lookup left it. The line is posted only once all of them are in place.
        m_doc.setLineMtrlDesc(source.MtrlDesc);
        m_doc.setLineQty(source.Qty);
        if (keepPrice)
            m_doc.setLinePrice(source.Price);
        if (keepDiscount && source.discperc > 0)
            m_doc.setLineDiscount(source.discperc);
        m_doc.postLine();
    }
}

void TDocumentOpening::copyChargesFrom(const QList<TInvCharge>& charges)
{
    if (charges.isEmpty())
        return;
    for (const TInvCharge& source : charges) {
        // The plastic-bag fee comes again with the bag lines.
        if (source.ExpType == 5)
            continue;
        // Copying the lines may already have brought a charge, which must not be counted twice. A
        // row is the same when its key, type, value and VAT value agree to four decimals: 1.23456
        // and 1.2346 both become 12346 and match, while 1.2344 becomes 12344 and does not.
        bool present = false;
        for (const TInvCharge& row : m_doc.charges())
            present = present
                      || (row.ExpID == source.ExpID && row.ExpType == source.ExpType
                          && fixed4(row.ExpVal) == fixed4(source.ExpVal)
                          && fixed4(row.ExpVatVal) == fixed4(source.ExpVatVal));
        if (!present)
            m_doc.appendCharge(source.ExpID, source.ExpVal, source.ExpType);
    }
    // Recalculated once after the whole list; a source without charges returns earlier and does
    // not reach it.
    m_doc.RecalcExpAnal();
}

void TDocumentOpening::copyPlacesFrom(const TInvHeader& s)
{
    // Each part the source has replaces the new document's.
    const auto take = [](TPlaceInfo& to, const TPlaceInfo& from) {
        if (from.BranchCode)
            to.BranchCode = from.BranchCode;
        // Each part is taken on its own, so a source that has only a city changes the city and
        // leaves the street and postcode already in the header.
        for (auto part : {&TPlaceInfo::Address, &TPlaceInfo::StreetNumber, &TPlaceInfo::Zip, &TPlaceInfo::City})
            if (!(from.*part).isEmpty())
                to.*part = from.*part;
    };
    take(head().Start, s.Start);
    take(head().Dlv, s.Dlv);
}

} // namespace qv
