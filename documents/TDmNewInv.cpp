#include "documents/TDmNewInv.h"

#include "documents/Cancellations.h"
#include "documents/DeleteRefusals.h"
#include "documents/DocumentWriteChecks.h"
#include "documents/IDocumentLookups.h"
#include "documents/LedgerRowOwners.h"
#include "documents/LockedDocument.h"
#include "documents/TDmNewInvSupport.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/Clock.h"
#include "shell/core/DateTexts.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/Numbering.h"
#include "shell/db/Transaction.h"

#include <algorithm>
#include <charconv>

namespace qv {

using dmnewinv::GuardScope;

namespace {


constexpr int kCardMethod = 7;
constexpr int kIrisMethod = 8;

} // namespace

TDmNewInv::TDmNewInv(IDocumentLookups& lookups, Database& db, TDocumentEdition edition)
    : m_lookups(lookups),
      m_db(db),
      m_repo(db),
      m_issuer(db),
      m_doc(lookups, std::move(edition)),
      m_opening(lookups, m_repo, m_doc, m_stored)
{
}

void TDmNewInv::initializeVars()
{
    m_doc.setMyDataRec(m_lookups.MyDataRec());
    FpAutoSubmit = m_doc.lMyDataRec().MyDataAutoSubmit;
    m_doc.clearLineMarks();
    m_opening.resetIssueState();
    FIsPrinting = false;
}

// ---------------------------------------------------------------------------
// Saving

template <class Work>
void TDmNewInv::inTransaction(Work work)
{
    try {
        if (FIsPrinting) {
            // The issue's own transaction holds the save: no savepoint, a
            // failure ends the whole issue.
            work();
            return;
        }
        Transaction tx(m_db);
        work();
        tx.commit();
    } catch (const TReconcileError& e) {
        FUE = Reconcile.arg(e.kind(), e.dataset(), e.message());
        throw Error(FUE);
    }
}

void TDmNewInv::doPost(bool bApply)
{
    m_doc.setDoCalcTotals(bApply);
    m_doc.postAll(!FIsPrinting);
    if (m_opening.bCancelInvo() && m_opening.vPrevCancelDate() == 1
        && m_doc.header().InvDate.date() != m_opening.vPrevInvDate().date())
        throw Error(m_doc.edition().cancelOtherDate);
    if (bApply)
        applyInvoicesUpdates();
}

void TDmNewInv::applyInvoicesUpdates()
{
    if (m_doc.ChangeCount() == 0)
        return;
    TInvDocument written = m_doc.currentDocument();
    // The totals go with the header, so that lists need not add up lines.
    const TStoredTotals totals = m_doc.storedTotals();
    // What the program cannot hold to the cent is not written, whatever
    // road filled the document (TAmountBounds).
    m_doc.checkBounds(totals);
    written.header.DocNetAmount = totals.net;
    written.header.DocVatAmount = totals.vat;
    written.header.DocTotAmount = totals.total;
    // Every save advances the version the document was read with; the stored
    // one is compared with it in the transaction, under the row's lock.
    written.header.InvVersion = m_stored.header ? VersionOf(*m_stored.header) + 1 : 1;
    m_repo.ReserveKeys(written); // before the transaction (inside one it does nothing)
    inTransaction([&] {
        // Before anything is locked or written: what the caller asks of a
        // stored document (a staging no run may be posting is locked before
        // the document, as the runs lock them).
        if (FSaveCheck && m_stored.header)
            FSaveCheck(m_stored.header->InvID);
        // Before anything is written: the issue that holds this save checked
        // already, in the same transaction.
        TDocumentWriteChecks checks(m_db);
        if (!FIsPrinting)
            if (const std::optional<TSeriesSettings> now = checks.BeforeSave(m_stored.header, written.header,
                                                                              m_doc.seriesSettings()))
                takeSeriesSettings(*now, &written.header);
        m_repo.DrawKeys(written);
        if (FStampOnSave)
            written.header.ExternalSystemId = ExternalSystemIdOf(written.header.InvID);
        // Rows written without the document's key are found by its number,
        // customer and date as stored, before the save changes them.
        if (FManualLedgerOnSave && m_stored.header)
            TLedgerRowOwners(m_db).GiveKeylessRowsTheirDocuments(written.header.InvID);
        saveWritten(checks, written);
        if (FManualLedgerOnSave) {
            const TInvHeader& h = written.header;
            m_issuer.ProcessInvPaymentManual(h.InvID, h.InvNum.value_or(0), h.CustID.value_or(0), h.InvDate);
        }
        if (FWrittenCheck)
            FWrittenCheck(written.header.InvID);
    });
    m_doc.markSaved(written);
    m_stored = StoredOf(written);
    if (FManualLedgerOnSave)
        BroadcastFormMessage(Msg::WM_REFRESH_TAKINGS);
}

void TDmNewInv::saveWritten(TDocumentWriteChecks& checks, TInvDocument& written)
{
    if (m_stored.header) {
        m_repo.Save(written, m_stored);
        return;
    }
    // A new document's header goes in only while its customer is there and
    // its series stands as the document took it, in the insert itself. When
    // the series changed meanwhile, the document takes its settings as they
    // stand and goes in under them; a customer or a series gone refuses the save.
    for (;;) {
        try {
            m_repo.Save(written, m_stored, checks.NewHeaderCondition(written.header, m_doc.seriesSettings()));
            return;
        } catch (const TNewHeaderRefused&) {
            const std::optional<TSeriesSettings> now = checks.WhyNewHeaderRefused(written.header);
            if (!now)
                throw Error(SeriesGone);
            if (!ChangedSettings(now, m_doc.seriesSettings()))
                throw TReconcileError(TInvoiceRepository::Insertion, TInvoiceRepository::Headers,
                                      TInvoiceRepository::RowGone);
            takeSeriesSettings(*now, &written.header);
        }
    }
}

void TDmNewInv::takeSeriesSettings(const TSeriesSettings& now, TInvHeader* written)
{
    m_doc.takeSeriesSettings(now);
    if (written) {
        written->MyData_invoiceTypeID = m_doc.header().MyData_invoiceTypeID;
        written->MyData_vatExemptionCategory = m_doc.header().MyData_vatExemptionCategory;
    }
    // The next editors of this workstation read the series as it stands.
    if (const std::optional<int> series = m_doc.header().SeriesID)
        m_lookups.ForgetSeries(*series);
}

void TDmNewInv::AddZeroInvNumAndDate()
{
    if (m_doc.headerState() != TRecordState::Browse)
        return;
    TInvHeader& header = m_doc.headerForEdit();
    if (!header.InvNum)
        header.InvNum = 0;
    const QDateTime now = Clock::current().now();
    const QDate day = header.InvDate.date();
    // A document dated ahead keeps its day alone.
    m_doc.setInvDate(day <= now.date() ? QDateTime(day, now.time()) : QDateTime(day, QTime(0, 0)));
    m_doc.postHeader();
}

void TDmNewInv::pDeleteInvo()
{
    if (!m_stored.header)
        return;
    const int invId = m_stored.header->InvID;
    const int opened = VersionOf(*m_stored.header);
    inTransaction([&] {
        // Decided on the document as stored now, under its row lock: another
        // workstation may have issued, cancelled, invoiced, changed or deleted
        // it since this editor read it.
        const std::optional<TLockedDocument> now = LockDocument(m_db, invId);
        if (!now)
            throw TDeletedElsewhere();
        TDeleteRefusals refusals(m_db);
        refusals.RefuseWhenStoodOn(*now);
        refusals.RefuseIssued(*now);
        // Saved elsewhere since it was opened: that work is not deleted unseen.
        if (now->Version != opened)
            throw TChangedElsewhere();
        m_repo.Delete(invId);
    });
    m_doc.resetDocument();
    m_stored = TStoredDocument{};
}

bool TDmNewInv::AddPOSCorrelatedToDB(int aInvID, qint64 aMark)
{
    bool added = false;
    writeCorrelation(aInvID, [&] { added = m_repo.AddCorrelated(aInvID, aMark); });
    return added;
}

void TDmNewInv::DeleteNotPostedPOSCorrelated(int aInvID, qint64 aMark)
{
    try {
        writeCorrelation(aInvID, [&] {
            if (m_repo.UntouchedByTransmission(aInvID))
                m_repo.DeleteCorrelated(aInvID, aMark);
        });
    } catch (const TChangedElsewhere&) {
        throw;
    } catch (const TDeletedElsewhere&) {
        throw;
    } catch (const std::exception&) {
        // Rolled back and not reported, as a failed clean-up changes nothing.
    }
}

void TDmNewInv::writeCorrelation(int invId, const std::function<void()>& work)
{
    const bool ours = m_stored.header && m_stored.header->InvID == invId;
    const int version = ours ? VersionOf(*m_stored.header) + 1 : 0;
    inTransaction([&] {
        // As a save: under the document's row lock, over the version this
        // editor read, while the document is open to saves. The version
        // advances, so a workstation that read the document before the change
        // does not write over it unseen.
        const std::optional<TLockedDocument> now = LockDocument(m_db, invId);
        if (!now)
            throw TDeletedElsewhere();
        if ((ours && now->Version != version - 1) || ClosedToSaves(now->InvNum, now->manual, now->marked))
            throw TChangedElsewhere();
        work();
        if (ours)
            m_db.exec(QStringLiteral("UPDATE INVOICES SET InvVersion = ? WHERE InvID = ?"), {version, invId});
    });
    if (ours)
        m_stored.header->InvVersion = version;
}

QString TDmNewInv::ExternalSystemIdOf(int invId) const
{
    const QDateTime now = Clock::current().now();
    const quint32 random = Clock::current().randomBounded(65535);
    // "<id>.yyyy.MM.dd.HH.mm.ss.zzz.<random, five digits at least>", written
    // digit by digit (every save stamps one; toString and three arg() took
    // 14,000 instructions).
    char text[64];
    char* p = std::to_chars(text, text + 16, invId).ptr;
    *p++ = '.';
    const QTime time = now.time();
    char* end = time.isValid() ? WriteDayDigits(p, now.date(), '.') : nullptr;
    if (!end)
        return QStringLiteral("%1.%2.%3")
            .arg(invId)
            .arg(now.toString(QStringLiteral("yyyy.MM.dd.HH.mm.ss.zzz")))
            .arg(random, 5, 10, QLatin1Char('0'));
    *end++ = '.';
    end = WriteTimeDigits(end, time, '.', '.');
    *end++ = '.';
    char digits[16];
    const char* last = std::to_chars(digits, digits + sizeof digits, random).ptr;
    for (qsizetype n = last - digits; n < 5; ++n)
        *end++ = '0';
    end = std::copy(static_cast<const char*>(digits), last, end);
    return QString::fromLatin1(text, end - text);
}

// ---------------------------------------------------------------------------
// Issuing

bool TDmNewInv::printInvoice(const IssueCheck& beforeNumber)
{
    const std::optional<TSeriesInfo>& series = m_doc.series();
    if (series && series->SrSaleMv == SaleKind::Cancellation)
        m_doc.setReadOnly(false);
    const bool newToDatabase = !m_stored.header;
    FInvoicePrinted = false;
    GuardScope printing(FIsPrinting);

    // The number, what is pending of the document (all of it for a new one,
    // its keys drawn here), its ledger rows and the mark on the cancelled
    // document are one transaction: a failure anywhere leaves no gap in the
    // series, no half-issued document, no missing ledger row and no key in
    // memory that the database does not hold.
    const TDocumentCalculator::TDocumentState before = m_doc.documentSnapshot();
    const TStoredDocument stored = m_stored;
    bool issued = false;
    bool ledgerWritten = false;
    // The keys the document lacks come from what the connection keeps, drawn
    // before the transaction: nothing it holds makes another workstation wait.
    m_repo.ReserveKeys(m_doc.currentDocument());
    try {
        Transaction tx(m_db);
        // Decided on the document as stored now, under its row lock, before
        // a number is drawn or anything written: one issued elsewhere
        // meanwhile is issued once (pInvoicePrinted, pInvCode its code); one
        // saved elsewhere since it was read, or whose customer is gone, is
        // refused. Another workstation's issue under way ends first. (A
        // document gone is the record refused, as the save names it.)
        TDocumentWriteChecks::TIssueCheck now;
        inTransaction([&] {
            now = TDocumentWriteChecks(m_db).BeforeIssue(m_stored.header, m_doc.header(), m_doc.seriesSettings());
        });
        if (now.stored && now.stored->issued()) {
            FInvoicePrinted = true;
            FInvCode = now.stored->InvCode;
            return false;
        }
        // The series' settings as they stand go with the header written below.
        if (now.seriesNow)
            takeSeriesSettings(*now.seriesNow);
        // What the ledger reads comes first and the number as late as it can:
        // the series' counter stays locked from its draw to the commit.
        const auto ledgerSeries = [&](const TInvHeader& h) {
            return series && series->SrValMv != 0
                       ? m_issuer.LedgerSeriesOf(h.SeriesID.value_or(0), h.PaymentID.value_or(0))
                       : std::nullopt;
        };
        const std::optional<int> ledgerSeriesId = m_doc.header().SeriesID;
        const std::optional<int> ledgerPaymentId = m_doc.header().PaymentID;
        std::optional<TDocumentIssuer::LedgerSeries> ledger = ledgerSeries(m_doc.header());
        // The document is written first and numbered after it, its ledger
        // rows written by the draw, so that only the commit follows the
        // counter's lock. A manual
        // series' document is written with its number, as its rules ask, and
        // so is every document where one writer works at a time.
        const bool numberedAfter = !(series && series->IsManual) && !NumbersBeforeWriting(m_db);
        int number = 0;
        if (!numberedAfter) {
            number = m_issuer.NextNumber(m_doc.header().SeriesID.value_or(0), m_doc.header().InvDate);
            if (number <= 0)
                return false;
        }
        TInvHeader& edited = m_doc.headerForEdit();
        // Numbered after it is written, the header carries the number it will
        // most likely draw (the draw writes it again only when that is not
        // the one drawn): nobody sees it before the commit.
        edited.InvNum = numberedAfter ? LikelyNumber(m_db, edited.SeriesID.value_or(0), edited.InvDate.date().year())
                                      : number;
        edited.InvStTime = QDateTime(edited.InvDate.date(), Clock::current().now().time());
        m_doc.postHeader();
        doPost(true); // a header that is not written raises
        {
            const TInvHeader& written = m_doc.header();
            if (written.SeriesID != ledgerSeriesId || written.PaymentID != ledgerPaymentId)
                ledger = ledgerSeries(written);
            // Nothing of the cancellation waits for the number. A document is
            // cancelled once: another cancellation issued first refuses this one.
            if (m_opening.bCancelInvo() && series && series->SrSaleMv == SaleKind::Cancellation && written.InvIDS)
                TCancellations(m_db).MarkCancelledBy(*written.InvIDS, written.InvID);
            // The notes a transformed document was made from are taken by its
            // issue: whatever fails after it (the transmission, the print)
            // leaves them taken, an issue that fails leaves them to invoice.
            if (written.TransferMode.value_or(0) == 1)
                m_issuer.UpdateFullyTransfDa(written.InvID, written.CustID.value_or(0));
            // Before the draw (where the number comes first, the draw is
            // undone with the rest): a refusal leaves no gap and no ledger row.
            if (beforeNumber)
                beforeNumber(written.InvID);
        }
        // The ledger takes the document's own total, the one just stored.
        const auto ledgerEntry = [&](const TInvHeader& h) {
            TDocumentIssuer::LedgerEntry entry = ledger->entryFor(h.InvID, m_doc.storedTotals().total);
            entry.prepaymentsPossible = !newToDatabase || !m_doc.correlated().isEmpty();
            return entry;
        };
        if (numberedAfter) {
            // The draw writes the header's number and the ledger rows in its
            // own statement where it can, the commit sent with it: nothing
            // of the issue is left to do in the transaction.
            const TInvHeader& written = m_doc.header();
            number = ledger ? m_issuer.NumberDocumentWithTakings(ledgerEntry(written), written.InvID,
                                                                 written.SeriesID.value_or(0), written.InvDate,
                                                                 written.CustID.value_or(0),
                                                                 m_doc.edition().creditWholeAmount, &tx)
                            : m_issuer.NumberDocument(written.InvID, written.SeriesID.value_or(0), written.InvDate);
            if (number <= 0) { // no such series: nothing of the issue stays
                m_doc.restoreDocument(before);
                m_stored = stored;
                return false;
            }
            TInvHeader numbered = written;
            numbered.InvNum = number;
            m_doc.restoreHeader({numbered, TRecordState::Browse, m_doc.ChangeCount()});
            if (m_stored.header)
                m_stored.header->InvNum = number;
            ledgerWritten = ledger.has_value();
        }
        // The number is stored.
        const TInvHeader& h = m_doc.header();
        issued = number >= 1;
        if (ledger && !numberedAfter) {
            m_issuer.WriteInvoiceTakings(ledgerEntry(h), h.InvID, number, h.InvDate, h.CustID.value_or(0),
                                         m_doc.edition().creditWholeAmount);
            ledgerWritten = true;
        }
        if (!tx.ended())
            tx.commit();
    } catch (...) {
        m_doc.restoreDocument(before);
        m_stored = stored;
        throw;
    }
    if (ledgerWritten)
        BroadcastFormMessage(Msg::WM_REFRESH_TAKINGS);
    m_doc.setReadOnly(true);
    FInvCode = (series ? series->SeriesCode : QString()) + QLatin1Char('-') + QString::number(*m_doc.header().InvNum);
    return issued;
}

bool TDmNewInv::SaveAndIssue()
{
    doPost(false);
    AddZeroInvNumAndDate();
    GuardScope stamping(FStampOnSave);
    return printInvoice();
}

void TDmNewInv::RefreshHeader()
{
    const int invId = m_doc.header().InvID;
    if (invId <= 0)
        return;
    const std::optional<TInvDocument> stored = m_repo.Load(invId);
    if (!stored)
        return;
    m_doc.restoreHeader({stored->header, TRecordState::Browse, 0});
    m_stored.header = stored->header;
    m_paperPrinted.reset();
}

bool TDmNewInv::pPaperPrinted()
{
    const int invId = m_doc.header().InvID;
    if (invId <= 0)
        return false;
    if (!m_paperPrinted || m_paperPrinted->first != invId)
        m_paperPrinted = std::pair{
            invId, m_db.scalar(QStringLiteral("SELECT IsPrinted FROM INVOICES WHERE InvID = ?"), {invId}).toInt() != 0};
    return m_paperPrinted->second;
}

void TDmNewInv::MarkPrinted()
{
    const int invId = m_doc.header().InvID;
    if (invId <= 0)
        return;
    m_db.exec(QStringLiteral("UPDATE INVOICES SET IsPrinted = 1 WHERE InvID = ?"), {invId});
    m_paperPrinted = std::pair{invId, true};
}

bool TDmNewInv::CheckPrevInvDate(int SeriesID, const QDateTime& PrevInvDate)
{
    return m_doc.edition().dateOrderByLastNumber ? m_issuer.CheckDateAfterLastNumber(SeriesID, PrevInvDate)
                                                 : m_issuer.CheckPrevInvDate(SeriesID, PrevInvDate);
}


// ---------------------------------------------------------------------------
// Queries

int TDmNewInv::GetCashierType() { return m_lookups.CashierType(); }

bool TDmNewInv::SignedSeriesWithoutDevice()
{
    const auto& series = m_doc.series();
    if (!series || !series->InvSigned)
        return false;
    const TWorkstationInfo ws = m_lookups.Workstation();
    if (m_lookups.CashierType() > 0)
        return false;
    return ws.DriverB < 0 || ws.Printer.isEmpty();
}

bool TDmNewInv::CheckIsHotel() { return m_lookups.IsHotelWorkstation(); }

bool TDmNewInv::HasActivePOS() { return m_repo.HasActivePosTerminal(); }

int TDmNewInv::PaymentMethodType()
{
    const std::optional<int> payment = m_doc.header().PaymentID;
    return payment ? m_repo.PaymentMethodType(*payment) : 0;
}

int TDmNewInv::GetPOSPaymentId() { return m_repo.PaymentIdOf(kCardMethod, QStringLiteral("Πιστωτική Κάρτα")); }

int TDmNewInv::GetIRISPaymentId() { return m_repo.PaymentIdOf(kIrisMethod, QStringLiteral("Πληρωμές IRIS")); }

int TDmNewInv::GetInvTypeOfCanceled(int invId) { return m_repo.InvTypeOfCanceled(invId); }

bool TDmNewInv::pMarkExists() { return m_lookups.MarkExists(m_doc.header().InvID); }

bool TDmNewInv::pInvInMyData() { return m_lookups.StagedForMyData(m_doc.header().InvID); }

bool TDmNewInv::pMyDataInvDate() { return m_doc.lMyDataRec().CheckMyDataInvDate(m_doc.header().InvDate); }

nlohmann::ordered_json TDmNewInv::GetBranches()
{
    nlohmann::ordered_json branches = nlohmann::ordered_json::array();
    for (const TCompanyBranch& b : m_repo.CompanyBranches(m_doc.lMyDataRec().Company))
        branches.push_back({{"ID", b.BRANCHID}, {"Name", b.TITLE.toStdString()}, {"BranchCode", b.MYDATA_BRANCHCODE}});
    return nlohmann::ordered_json{{"Branches", branches}};
}

QList<TCorrelatedDocument> TDmNewInv::GetInvCorrelatedRecords(int aInvID, int aCustID)
{
    return m_repo.CorrelatedDocuments(aInvID, aCustID);
}

QList<TPOSCorrelated> TDmNewInv::GetPOSCorrelatedRecords(int aCustID, int aInvID)
{
    return m_repo.CorrelatedPrepayments(aCustID, aInvID);
}

double TDmNewInv::GetPOSCorrelatedAmount(int aInvId, int aCustId)
{
    return m_issuer.GetPOSCorrelatedAmount(aInvId, aCustId);
}

} // namespace qv
