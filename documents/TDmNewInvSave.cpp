// Saving, issuing, the card-payment exchange logs and the editor's queries.
#include "shell/db/StoredValues.h"
#include "documents/TDmNewInv.h"
#include "documents/TDmNewInvSupport.h"
#include "documents/TDocumentIssuer.h"
#include "documents/TExchangeLog.h"
#include "documents/TInvoiceRepository.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <QSqlQuery>

namespace qv {

using namespace dmnewinv;

namespace {

// Carries a sales document from its edited state in memory to the database and, once a series
// number is drawn, to an issued document. doPost closes the open line and the header, whose
// posting rules validate and normalise the fields, and then applyInvoicesUpdates writes the result
// against the snapshot in m_stored. printInvoice wraps that same path in an outer transaction
// together with the number, the ledger rows and the cancellation mark. m_changeCount links the
// steps: at zero nothing is saved, and a successful save resets it. The remaining methods pass
// exchange logs and issuing tasks to helper objects or answer the editor's queries.
const char* const kNoSeries = "Παρακαλώ καταχωρήστε σειρά παραστατικού!";
const char* const kNoCustomer = "Παρακαλώ καταχωρήστε πελάτη!";
const char* const kNoPayment = "Παρακαλώ καταχωρήστε τρόπο πληρωμης!";
const char* const kNoLines = "Το παραστατικό δεν έχει γραμμές.";
const char* const kCheckSeriesAndItems = "Προσοχή ελέγξτε τη σειρά και τα είδη που έχετε καταχωρήσει.";
const char* const kNoOtherPurposeTitle =
    "Ο Τίτλος Λοιπής Αιτίας Διακίνησης συμπληρώνεται\r\nόταν έχετε επιλέξει Λοιπές Διακινήσεις!";
const char* const kNoNumber = "Παρακαλώ καταχωρήστε Αριθμό Παραστατικού.";
const char* const kManualNumberUsed = "Υπάρχει χειρόγραφο παραστατικό με αυτό το νούμενο!!";
const char* const kNoReversePurpose = "Έχετε επιλέξει αντίστροφη διακίνηση\r\nαλλά δεν επιλέξατε την αιτία!";
const char* const kCancelOtherDate =
    "ΠΡΟΣΟΧΗ!!! Ημερομηνία διαφορετική\r\nαπό αυτή του προς ακύρωση παραστατικού.";
// The placeholders are filled in the order kind of operation, dataset, error message.
const char* const kReconcile = "Λάθος κατά την ενέργεια %1 στον πινακα %2.\r\nΜήνυμα λάθους: %3";

constexpr int kOtherMovement = 19;
// The MyData_invoiceTypeID under which a reverse movement purpose may be kept; any other type
// clears it.
constexpr int kReverseDeliveryType = 28;
// This and the next constant are values of MyData_paymentMethodType, which paymentIdOf matches
// together with the payment's name.
constexpr int kCardMethod = 7;
constexpr int kIrisMethod = 8;

// The Greek literals are UTF-8 bytes, so they must be decoded as such; a Latin-1 conversion would
// garble them.
QString tr8(const char* text) { return QString::fromUtf8(text); }

} // namespace

// ---------------------------------------------------------------------------
// Posting the header

int TDmNewInv::CountSeriesTypeMismatches()
{
    // An item the lookup does not find is not counted as a mismatch. An item entered on two lines
    // counts twice and is listed twice.
    int count = 0;
    QStringList codes;
    for (const TInvLine& line : m_lines) {
        const std::optional<TMaterialInfo> m = m_lookups.FindMaterial(line.MtrlCode);
        if (m && m->Kind != FSeriesType) {
            ++count;
            codes << line.MtrlCode;
        }
    }
    // Besides the count, the offending codes are left in FChkSeriesTypeMtrls for the error text.
    // Codes A1 and A2 give "A1,A2" and a line break, so the message that follows starts on its own
    // line; without mismatches the field is emptied.
    FChkSeriesTypeMtrls = codes.isEmpty() ? QString() : codes.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    return count;
}

// Checks the header and brings its dependent fields into line, throwing at the first rule broken.
// Changes are made directly in m_header, so those made before a throw, such as a new InvID, stay
// there unless the caller restores the header.
void TDmNewInv::runHeaderPostRules()
{
    TInvHeader& h = m_header;
    if (h.SeriesID.value_or(0) == 0)
        throw Error(tr8(kNoSeries));
    if (h.CustID.value_or(0) == 0)
        throw Error(tr8(kNoCustomer));
    if (h.PaymentID.value_or(0) == 0)
        throw Error(tr8(kNoPayment));

    // The id is drawn once, when the document first passes the three checks above. A later attempt
    // after a failed rule finds it set and draws no other.
    if (h.InvID == 0) {
        h.InvID = m_lookups.NextVal(QStringLiteral("InvID"));
        // Lines and charge rows entered before carry the document's id.
        for (TInvLine& line : m_lines)
            line.InvID = h.InvID;
        // The line being typed is outside m_lines, so it needs the id separately.
        m_lineBuffer.InvID = h.InvID;
        for (TInvCharge& row : m_charges)
            row.InvId = h.InvID;
        for (TInvCorrelated& mark : m_correlated)
            mark.InvID = h.InvID;
    }

    // Lines are demanded only once something has been changed. With no change counted yet, the
    // header can be posted before the first line is entered.
    const bool pending = m_changeCount > 0;
    if (pending && m_lines.isEmpty())
        throw Error(tr8(kNoLines));
    // Counted even when nothing is pending, because the call also refreshes FChkSeriesTypeMtrls.
    const int mismatches = CountSeriesTypeMismatches();
    if (pending && !m_lines.isEmpty() && mismatches > 0)
        throw Error(QStringLiteral(" changecount %1\r\nInvLines %2- CheckSeriesType %3\r\n")
                        .arg(m_changeCount)
                        .arg(m_lines.size())
                        .arg(mismatches)
                    + FChkSeriesTypeMtrls + tr8(kCheckSeriesAndItems));

    // isEmpty holds for both a null and an empty QString, so this turns empty texts into null ones
    // and leaves a single form of "no text" in these fields.
    for (QString* text : {&h.ShipKind, &h.Shipment, &h.FromLoc, &h.DestLoc, &h.TruckNo, &h.AAITCode, &h.ADAMCode,
                          &h.ADACode, &h.B2GPartyName, &h.B2G_OrganizationalUnitName, &h.B2G_OrganizationalUnitCode})
        if (text->isEmpty())
            *text = QString();

    // The title and purpose 19 go together: with purpose 1 a typed title is dropped, and with 19 a
    // missing title stops the posting.
    if (h.MyData_movePerpose.value_or(0) != kOtherMovement)
        h.otherMovePurposeTitle = QString();
    else if (h.otherMovePurposeTitle.isEmpty())
        throw Error(tr8(kNoOtherPurposeTitle));

    // A manual series takes its number from the user, so the number must be present and not
    // already used. A missing number is treated as 0.
    if (m_series && m_series->IsManual) {
        const bool noNumber = h.InvNum.value_or(0) == 0;
        if (noNumber && m_cmd != tInvCmd::cmcopyInvo)
            throw Error(tr8(kNoNumber));
        // SeriesID can be dereferenced here because an absent or zero series was refused at the
        // top.
        if (DmMain().chkInvExistPerYear(h.InvID, h.InvDate.date(), *h.SeriesID, h.InvNum.value_or(0)))
            throw Error(tr8(kManualNumberUsed));
        // A copied document gets past the first number check, so that it can be inserted before
        // its number is known. Once its header is being edited, the number is required of it too.
        if (noNumber && m_headerState == TRecordState::Edit)
            throw Error(tr8(kNoNumber));
    }

    const int type = h.MyData_invoiceTypeID.value_or(0);
    // The purpose must lie from 1 to 5 unless the document is being copied. Type 28 in a series
    // without the ReverseDeliveryNote flag reaches neither branch, and its purpose stays as it is.
    if (type == kReverseDeliveryType && m_series && m_series->ReverseDeliveryNote) {
        const int purpose = h.ReverseDeliveryNotePurpose.value_or(0);
        if ((purpose < 1 || purpose > 5) && m_cmd != tInvCmd::cmcopyInvo)
            throw Error(tr8(kNoReversePurpose));
    } else if (type != kReverseDeliveryType) {
        h.ReverseDeliveryNotePurpose.reset();
    }

    if (h.StartStreetNum.isEmpty())
        h.StartStreetNum = QString();
    if (h.DlvStreetNum.isEmpty())
        h.DlvStreetNum = QString();
    // With a start address present, FromLoc is rebuilt from the address parts and anything typed
    // there is overwritten; without one, the typed text remains. The result is cut to 50
    // characters.
    if (!h.StartAddress.isEmpty())
        h.FromLoc = PlaceText(h.StartAddress, h.StartStreetNum, h.StartZip, h.StartCity).left(kFromLocWidth);
    if (!h.DlvAddress.isEmpty())
        h.DestLoc = PlaceText(h.DlvAddress, h.DlvStreetNum, h.DlvZip, h.DlvCity);
}

// ---------------------------------------------------------------------------
// Saving

void TDmNewInv::loadStored(const TInvDocument& document)
{
    m_stored->header = document.header;
    m_stored->lines.clear();
    for (const TInvLine& line : document.lines)
        m_stored->lines.insert(line.InvLineID, line);
    m_stored->charges = document.charges;
    m_stored->marks.clear();
    for (const TInvCorrelated& mark : document.correlated)
        m_stored->marks.insert(mark.MARK);
    // The document now equals its baseline, so no change is pending.
    m_changeCount = 0;
}

TInvDocument TDmNewInv::currentDocument() const
{
    // The ids are stamped on a copy, so this const method leaves the lists being edited alone;
    // applyInvoicesUpdates takes the stamped lists over after a successful save.
    TInvDocument doc{m_header, m_lines, m_charges, m_correlated};
    for (TInvLine& line : doc.lines)
        line.InvID = m_header.InvID;
    for (TInvCharge& row : doc.charges)
        row.InvId = m_header.InvID;
    for (TInvCorrelated& mark : doc.correlated)
        mark.InvID = m_header.InvID;
    return doc;
}

// Posts what is open in memory and, with bApply, also writes it to the database. The order
// matters: lines first, then the header, then the date check, then the save.
void TDmNewInv::doPost(bool bApply)
{
    DoCalcTotals = bApply;
    // The header's rules examine m_lines and m_changeCount, so an open line has to be posted
    // before them.
    if (m_lineState != TRecordState::Browse)
        postLine();
    // Skipped while issuing, when printInvoice holds FIsPrinting, and for LowVat 2, under which
    // the VAT percentages are all 0 and a zero VAT is correct.
    if (!FIsPrinting && m_header.LowVat.value_or(0) != 2) {
        // A line without VAT is valued again, in case its VAT came out 0 by mistake.
        const int current = m_curLine;
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].LnVatAmount != 0)
                continue;
            editLine(i);
            // Setting the price to the value it already has is deliberate: it runs the line's
            // calculation again.
            setLinePrice(m_lineBuffer.Price);
            postLine();
        }
        // The loop moves through the lines, so the user's current line is put back, provided it
        // still exists.
        if (current >= 0 && current < m_lines.size())
            m_curLine = current;
    }
    if (m_headerState != TRecordState::Browse)
        postHeader();
    // With vPrevCancelDate at 1, a cancelling document must bear the date of the one it cancels.
    // Only the days are compared, so 09:00 and 17:00 of one day agree. The check precedes the
    // save, so a mismatch writes nothing here.
    if (bCancelInvo && vPrevCancelDate == 1 && m_header.InvDate.date() != vPrevInvDate.date())
        throw Error(tr8(kCancelOtherDate));
    if (bApply)
        applyInvoicesUpdates();
}

void TDmNewInv::applyInvoicesUpdates()
{
    requireDatabase();
    // A document without pending changes is not written, so a header change must be posted and
    // counted before this call.
    if (m_changeCount == 0)
        return;
    const TInvDocument doc = currentDocument();
    try {
        // Under printInvoice this transaction is opened inside another on the same database, and
        // the outer commit comes later.
        Transaction tx(*m_db);
        m_repo->Save(doc, *m_stored);
        tx.commit();
    } catch (const TReconcileError& e) {
        // The three-argument form of arg fills all the places in one pass, so a percent sign
        // inside the database's message is not taken for a placeholder. The text is also kept in
        // UE.
        UE = tr8(kReconcile).arg(e.kind(), e.dataset(), e.message());
        throw Error(UE);
    }
    // Memory is updated only after the commit. If the save throws, the lists, the baseline and the
    // change count stay as they were, and the save can be tried again.
    m_lines = doc.lines;
    m_charges = doc.charges;
    m_correlated = doc.correlated;
    loadStored(doc);
    calculateTotals = true;
}

void TDmNewInv::AddZeroInvNumAndDate()
{
    // A header already being edited is left alone, since posting it here would close the user's
    // edit.
    if (m_headerState != TRecordState::Browse)
        return;
    ensureHeaderEdit();
    // Only an absent number becomes 0; an existing one is kept.
    if (!m_header.InvNum)
        m_header.InvNum = 0;
    // The clock is read once, so the day compared and the time used belong to the same moment,
    // even around midnight. At 14:20 on 5 March, a document of 3 March gets 3 March 14:20, while
    // one of 7 March gets 7 March 00:00.
    const QDateTime now = Clock::current().now();
    const QDate day = m_header.InvDate.date();
    // A document dated ahead keeps its day alone.
    setInvDate(day <= now.date() ? QDateTime(day, now.time()) : QDateTime(day, QTime(0, 0)));
    postHeader();
}

bool TDmNewInv::Modified() const
{
    // An open header or line counts as a modification even if nothing has been posted yet.
    return m_changeCount > 0 || m_headerState != TRecordState::Browse || m_lineState != TRecordState::Browse;
}

void TDmNewInv::pDeleteInvo()
{
    requireDatabase();
    // A document that was never stored has no row to delete, and it is left open in the editor.
    if (!m_stored->header)
        return;
    try {
        Transaction tx(*m_db);
        // The id comes from the stored snapshot, not from the header being edited.
        m_repo->Delete(m_stored->header->InvID);
        tx.commit();
    } catch (const TReconcileError& e) {
        UE = tr8(kReconcile).arg(e.kind(), e.dataset(), e.message());
        throw Error(UE);
    }
    // Reached only after the commit, so a failed deletion keeps the document in memory.
    resetDocument();
}

bool TDmNewInv::AddPOSCorrelatedToDB(int aInvID, qint64 aMark)
{
    requireDatabase();
    // Goes straight to the database; neither m_correlated nor m_changeCount is touched here.
    return m_repo->AddCorrelated(aInvID, aMark);
}

// Removes the link to a card payment only while the invoice shows no trace of transmission or
// issue. An invoice that does not exist is left alone as well.
void TDmNewInv::DeleteNotPostedPOSCorrelated(int aInvID, qint64 aMark)
{
    requireDatabase();
    try {
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT Paroxos_userRequestID, EpsilonProcessId, MyData_invoiceUid, "
                                                "MyData_invoiceMark, MyData_authenticationCode, InvNum "
                                                "FROM INVOICES WHERE InvID = ?"),
                                 {aInvID});
        if (!q.next())
            return;
        // Columns 0 to 4 are the request, process, uid, mark and authentication values; one that
        // is filled is enough to keep the link.
        for (int i = 0; i < 5; ++i)
            if (!dbv::toText(q.value(i)).isEmpty())
                return;
        // A null number converts to 0 and so counts as not issued.
        if (q.value(5).toInt() != 0)
            return;
        // Releases the finished SELECT before the deletion runs on the same database.
        q.finish();
        m_repo->DeleteCorrelated(aInvID, aMark);
    } catch (const std::exception&) {
        // Rolled back and not reported, as a failed clean-up changes nothing.
    }
}

QString TDmNewInv::NewExternalSystemId() const
{
    const QDateTime now = Clock::current().now();
    const quint32 random = Clock::current().randomBounded(65535);
    // Document 125 on 5 March 2024 at 14:07:09.031 with random value 42 gives
    // "125.2024.03.05.14.07.09.031.00042". The random part tells apart ids made in the same
    // millisecond, and five digits hold any value below its bound.
    return QStringLiteral("%1.%2.%3")
        .arg(m_header.InvID)
        .arg(now.toString(QStringLiteral("yyyy.MM.dd.HH.mm.ss.zzz")))
        .arg(random, 5, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// Issuing

bool TDmNewInv::printInvoice()
{
    requireDatabase();
    // A series with SrSaleMv 160 may be issued from a read-only document, whose header has to be
    // edited below.
    if (m_series && m_series->SrSaleMv == 160)
        m_readOnly = false;
    // A stored number means the document was issued before. The method then returns false without
    // an error, and FInvoicePrinted tells this case apart.
    if (m_repo->StoredInvNum(m_header.InvID) > 0) {
        FInvoicePrinted = true;
        return false;
    }
    // Makes doPost skip the revaluation of lines without VAT, so issuing does not alter them. The
    // guard clears the flag on every way out.
    GuardScope printing(FIsPrinting);

    // The number, the saved document, its ledger rows and the mark on the
    // cancelled document are one transaction: a failure anywhere leaves no
    // gap in the series, no half-issued document and no missing ledger row.
    const TInvHeader header = m_header;
    // doPost replaces the baseline and zeroes the change count before the outer commit. These
    // copies let a later failure undo that in memory, as the rollback does in the database.
    const TRecordState headerState = m_headerState;
    const int changeCount = m_changeCount;
    const TStoredDocument stored = *m_stored;
    bool issued = false;
    try {
        Transaction tx(*m_db);
        const int number = m_issuer->NextNumber(m_header.InvID);
        // Without a usable number the method leaves before the commit and before the header is
        // touched.
        if (number <= 0)
            return false;
        ensureHeaderEdit();
        m_header.InvNum = number;
        // Joins the document's own day with the present time: dated 3 March and issued on 5 March
        // at 14:20, it reads 3 March 14:20.
        m_header.InvStTime = QDateTime(m_header.InvDate.date(), Clock::current().now().time());
        // Posting runs the header rules with the number in place, before doPost saves.
        postHeader();
        doPost(true);
        // Reading the number back confirms that it reached the stored row; the result is true only
        // if both agree.
        issued = number >= 1 && number == m_repo->StoredInvNum(m_header.InvID);
        // Ledger rows are written only for a series whose SrValMv is not 0; an absent customer is
        // passed as 0.
        if (m_series && m_series->SrValMv != 0)
            m_issuer->WriteInvoiceTakings(m_header.InvID, number, m_header.InvDate, m_header.CustID.value_or(0));
        // The cancelled document, whose id is in InvIDS, is marked in the same transaction, so it
        // cannot be marked without its cancelling document being issued.
        if (bCancelInvo && m_series && m_series->SrSaleMv == 160 && m_header.InvIDS)
            m_issuer->MarkCancelled(*m_header.InvIDS);
        tx.commit();
    } catch (...) {
        // Puts the header, its state, the change count and the baseline back, so memory does not
        // claim a number the database has rolled back. The exception then goes on to the caller.
        m_header = header;
        m_headerState = headerState;
        m_changeCount = changeCount;
        *m_stored = stored;
        throw;
    }
    // Only after the commit is the document closed to editing. Series A with number 125 shows as
    // "A-125".
    m_readOnly = true;
    FInvCode = (m_series ? m_series->SeriesCode : QString()) + QLatin1Char('-') + QString::number(*m_header.InvNum);
    return issued;
}

void TDmNewInv::ProcessInvPaymentManual(int AInvId, int AInvNum, int ACustId, const QDateTime& AInvDate)
{
    requireDatabase();
    m_issuer->ProcessInvPaymentManual(AInvId, AInvNum, ACustId, AInvDate);
}

bool TDmNewInv::CheckPrevInvDate(int SeriesID, const QDateTime& PrevInvDate)
{
    requireDatabase();
    return m_issuer->CheckPrevInvDate(SeriesID, PrevInvDate);
}

void TDmNewInv::UpdateFullyTransfDa(int aInvID, int aCustID)
{
    requireDatabase();
    m_issuer->UpdateFullyTransfDa(aInvID, aCustID);
}

// ---------------------------------------------------------------------------
// Exchange logs

void TDmNewInv::WriteProviderRequestToDB(int aProviderId, const QString& aURL, const QString& aUniqueRequestID,
                                         const QString& aRequestData)
{
    requireDatabase();
    m_log->WriteProviderRequestToDB(aProviderId, aURL, aUniqueRequestID, aRequestData);
}

void TDmNewInv::WriteProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID,
                                          const QString& aUserRequestID, const QString& aResponseStatus,
                                          const QString& aResponseData)
{
    requireDatabase();
    m_log->WriteProviderResponseToDB(aProviderId, aUniqueRequestID, aUserRequestID, aResponseStatus, aResponseData);
}

void TDmNewInv::UpdateProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID,
                                           const QString& aPOSTempUid, const QString& aSignature)
{
    requireDatabase();
    m_log->UpdateProviderResponseToDB(aProviderId, aUniqueRequestID, aPOSTempUid, aSignature);
}

void TDmNewInv::WritePOSRequestToDB(QObject* Sender, const QString& aURL, const QString& aData,
                                    const QString& aSessionID, const QString& aPOSTerminalId,
                                    const QString& aPOSTempUID, const QString& aSignature)
{
    requireDatabase();
    m_log->WritePOSRequestToDB(Sender, aURL, aData, aSessionID, aPOSTerminalId, aPOSTempUID, aSignature);
}

void TDmNewInv::WritePOSResponseToDB(QObject* Sender, const QString& aData, const QString& aSessionID,
                                     const QString& aTransactionID, double aTipAmount, int aError)
{
    requireDatabase();
    m_log->WritePOSResponseToDB(Sender, aData, aSessionID, aTransactionID, aTipAmount, aError);
}

// Without a log object there has been no exchange to refer to, and the id is 0, as for the card
// terminal below.
int TDmNewInv::ProvTransDBID() const { return m_log ? m_log->ProvTransDBID() : 0; }
int TDmNewInv::POSTransDBID() const { return m_log ? m_log->POSTransDBID() : 0; }

// ---------------------------------------------------------------------------
// Queries

int TDmNewInv::GetCashierType() { return m_lookups.CashierType(); }

bool TDmNewInv::CheckIsHotel() { return m_lookups.IsHotelWorkstation(); }

bool TDmNewInv::HasActivePOS()
{
    return database().scalar(QStringLiteral("SELECT COUNT(*) FROM PosTerminals WHERE IsActive = 1")).toInt() > 0;
}

bool TDmNewInv::pIsPOSActive() { return HasActivePOS(); }

namespace {
int paymentIdOf(Database& db, int methodType, const QString& name)
{
    // Both the method type and the exact name must match. If several rows do, the lowest PaymentID
    // wins, so the answer is stable.
    const int id = db.scalar(QStringLiteral("SELECT PaymentID FROM PAYMENT WHERE MyData_paymentMethodType = ? "
                                            "AND Name = ? ORDER BY PaymentID")
                                 + db.dialect().limit(1),
                             {methodType, name})
                       .toInt();
    // An id below 1 is reported as -1, which callers must treat as "no such payment".
    return id >= 1 ? id : -1;
}
} // namespace

// The name is compared with the stored text, so renaming that payment in the PAYMENT table makes
// this return -1. The same holds for the IRIS payment below.
int TDmNewInv::GetPOSPaymentId() { return paymentIdOf(database(), kCardMethod, QStringLiteral("Πιστωτική Κάρτα")); }

int TDmNewInv::GetIRISPaymentId() { return paymentIdOf(database(), kIrisMethod, QStringLiteral("Πληρωμές IRIS")); }

int TDmNewInv::GetInvTypeOfCanceled(int invId)
{
    requireDatabase();
    return m_repo->InvTypeOfCanceled(invId);
}

int TDmNewInv::GetLinesWithZeroAmnt() const
{
    int count = 0;
    // Only a total of exactly 0 counts; an amount such as 0.001 does not.
    for (const TInvLine& line : m_lines)
        if (line.LnTotalAmount == 0)
            ++count;
    return count;
}

bool TDmNewInv::pMarkExists() { return DmMain().checkIfMarkExists(m_header.InvID); }

bool TDmNewInv::pInvInMyData() { return DmMain().ChkInvIdInMyDAtaHeader(m_header.InvID); }

bool TDmNewInv::pMyDataInvDate() { return DmMain().CheckMyDataInvDate(m_header.InvDate); }

nlohmann::ordered_json TDmNewInv::GetBranches()
{
    // Starting from an explicit array makes a company without branches yield an empty list instead
    // of null. The ordered type keeps the keys in the order written.
    nlohmann::ordered_json branches = nlohmann::ordered_json::array();
    QSqlQuery q = database().exec(
        QStringLiteral("SELECT BRANCHID, TITLE, MYDATA_BRANCHCODE FROM BRANCH WHERE COMPANY = ? ORDER BY BRANCHID"),
        {FMyDataRec.Company});
    while (q.next())
        branches.push_back({{"ID", q.value(0).toInt()},
                            {"Name", q.value(1).toString().toStdString()},
                            {"BranchCode", q.value(2).toInt()}});
    return nlohmann::ordered_json{{"Branches", branches}};
}

QList<TCorrelatedDocument> TDmNewInv::GetInvCorrelatedRecords(int aInvID, int aCustID)
{
    Database& db = database();
    QList<TCorrelatedDocument> rows;
    // The mark is cast to text to match the view's column. Only numbered documents that are not
    // cancelled qualify, and a null IsCancel counts as not cancelled. The customer is bound first,
    // the reverse of the method's parameters.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT v.InvID, v.InvDate, v.InvCode, v.MyData_invoiceMark FROM V_INVOICES v "
                       "WHERE v.CustID = ? AND v.InvNum > 0 AND COALESCE(v.IsCancel, 0) = 0 "
                       "AND v.MyData_invoiceMark IN (SELECT CAST(c.MARK AS VARCHAR(30)) FROM InvCorrelatedInvoices c "
                       "WHERE c.InvID = ?) ORDER BY v.InvDate, v.InvID"),
        {aCustID, aInvID});
    while (q.next())
        rows.append(TCorrelatedDocument{q.value(0).toInt(), dbv::toDateTime(q.value(1)).date(), q.value(2).toString(),
                                        q.value(3).toString()});
    return rows;
}

QList<TPOSCorrelated> TDmNewInv::GetPOSCorrelatedRecords(int aCustID, int aInvID)
{
    Database& db = database();
    QList<TPOSCorrelated> rows;
    // Card prepayments exist only where the card-payment tables are installed.
    if (!db.tableExists(QStringLiteral("V_CUST_POSPAYMENTS")))
        return rows;
    // Here the document is bound first and the customer second, again the reverse of the
    // parameters, which are themselves swapped compared with GetInvCorrelatedRecords. Both are
    // plain ints, so the compiler would not notice a mix-up.
    QSqlQuery q = db.exec(QStringLiteral("SELECT p.POSPmntID, p.POSPmntDate, p.POSPmntCode, p.MyData_invoiceMark, "
                                         "p.POSPmntAmount FROM V_CUST_POSPAYMENTS p "
                                         "INNER JOIN InvCorrelatedInvoices c ON c.MARK = p.MyData_invoiceMark "
                                         "WHERE c.InvID = ? AND p.CustID = ? AND p.IsPrepayment = 1 "
                                         "AND p.MyData_invoiceMark IS NOT NULL AND p.POSTempUid IS NOT NULL "
                                         "ORDER BY p.POSPmntDate"),
                          {aInvID, aCustID});
    while (q.next())
        rows.append(TPOSCorrelated{q.value(0).toInt(), dbv::toDateTime(q.value(1)).date(), q.value(2).toString(),
                                   q.value(3).toString(), q.value(4).toDouble()});
    return rows;
}

double TDmNewInv::GetPOSCorrelatedAmount(int aInvId, int aCustId)
{
    requireDatabase();
    return m_issuer->GetPOSCorrelatedAmount(aInvId, aCustId);
}

} // namespace qv
