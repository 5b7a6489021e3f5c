/*
 * Decides whether one listed document may be recalculated for myDATA, fetched from the provider,
 * sent to it again or marked as a failed transmission, then hands the work on. Recalculation goes
 * through a TDocumentTransmission made for that call. The two provider commands read the company's
 * settings afresh and pass them with a TProviderSubmission to the hand-off, which may be null. The
 * failure mark works on the database alone: it updates INVOICES and MyData_DocHeader in one
 * transaction and reads both back after the commit.
 */
#include "documents/list/ListTransmission.h"

#include "mydata/MyDataInsert.h"
#include "shell/app/ProviderHandOff.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "shell/security/AdminCode.h"
#include "transmission/DocumentTransmission.h"

namespace qv {

namespace {

constexpr int FirstRetailTypeId = 20; // 11.1 .. 11.5 may carry zero values
constexpr int LastRetailTypeId = 24;
// Mark writes this value, and its read-back query tests for a literal 1, so the two must change
// together.
constexpr int HandMarkedFailure = 1;
constexpr int ProviderLostMyDataFailure = 2;

// The provider's group of a document by the company's submit type: 0 all,
// 1 wholesale, 2 retail; nothing when the provider does not take it.
std::optional<int> providerGroup(const TMyDataRec& rec, int srSaleMv)
{
    const int group = rec.ParoxosSubmitType;
    // The range is tested first, so ProviderGroupTakes is asked only about groups 0 to 2; a submit
    // type of 3 gives nothing whatever the sale kind.
    if (group < 0 || group > 2 || !ProviderGroupTakes(group, srSaleMv))
        return std::nullopt;
    return group;
}

TProviderSubmission submissionOf(const TListedDocument& doc, int group)
{
    TProviderSubmission s;
    s.invId = doc.InvID;
    s.day = doc.InvDate.date();
    s.group = group;
    return s;
}

} // namespace

TListTransmission::TListTransmission(Database& db, TDmMain& dm, ProviderHandOff* provider, InvoiceBuilder builder)
    : m_db(db), m_dm(dm), m_provider(provider), m_builder(std::move(builder))
{
}

bool TListTransmission::RecalcMyData(const std::optional<TListedDocument>& listed)
{
    if (listed) {
        const TListedDocument& doc = *listed;
        if (doc.sentThroughProvider())
            throw Error(ThroughProvider);
        // Failure 2 with a provider request ID but no UID, mark or authentication code means the
        // outcome must be fetched, so a rebuild is refused. A null failure counts as 0 and passes.
        if (doc.MyData_invoiceUid.isEmpty() && doc.MyData_invoiceMark.isEmpty()
            && doc.MyData_authenticationCode.isEmpty()
            && doc.MyData_TransmissionFailure.value_or(0) == ProviderLostMyDataFailure
            && !doc.Paroxos_userRequestID.isEmpty())
            throw Error(ProviderLostMyData);
        const bool retail = doc.MyData_invoiceTypeID >= FirstRetailTypeId && doc.MyData_invoiceTypeID <= LastRetailTypeId;
        // With a total of 0, type ID 20 passes as retail and type ID 25 is refused unless its type
        // is a delivery note one.
        if (doc.TotAmount == 0 && !retail && !IsDeliveryNoteInvoiceType(doc.MyData_invoiceTypeType))
            throw Error(ZeroValue);
        const bool transmitted =
            doc.MyData_sendDoc == 1 || (doc.MyData_sendDoc == 0 && doc.SrSaleMv == SaleKind::Cancellation);
        // Send flag 1 goes on for every sale kind, flag 0 only for a cancellation; the rest stop
        // before the question is asked.
        if (!transmitted)
            return false;
        if (IsDeliveryNoteInvoiceType(doc.MyData_invoiceTypeType) && !doc.isDeliveryNote)
            return false; // a goods-movement type on an ordinary series is never transmitted
    }
    // An empty list skips the checks above, so it still gets the question, and NoDocument is
    // raised only after Ok.
    if (UserPrompt::current().ask(RecalcQuestion, PromptKind::Warning, {PromptButton::Ok, PromptButton::Cancel})
        != PromptButton::Ok)
        return false;
    if (!listed)
        throw Error(NoDocument);
    const TListedDocument& doc = *listed;
    if (!doc.issued())
        throw Error(NotPrinted);
    // Made first: it reads the company's settings as they stand now, which
    // the start dates below are checked against too.
    TDocumentTransmission transmission(m_db, m_dm, m_provider, m_builder);
    // A goods movement has to pass two start dates, the delivery one here and the general one
    // below. Results other than 1 and 2 let it go on.
    if (doc.goodsMovement()) {
        switch (transmission.settings().CheckMyDataDiakInvDate(doc.InvDate)) {
        case 2:
            throw Error(NoDeliveryStart);
        case 1:
            throw Error(BeforeDeliveryStart);
        default:
            break;
        }
        if (!doc.MyData_invoiceUid.isEmpty() && !doc.MyData_invoiceMark.isEmpty())
            throw Error(DeliverySent);
    }
    if (!transmission.settings().CheckMyDataInvDate(doc.InvDate))
        throw Error(BeforeMyDataStart);
    transmission.ResubmitInvoice(doc.InvID);
    return true;
}

bool TListTransmission::FetchFromProvider(const TListedDocument& doc)
{
    const TMyDataRec rec = m_dm.FreshMyDataRec();
    if (!doc.issued())
        throw Error(FetchNotPrinted);
    if (!rec.IsParoxos)
        throw Error(NoProvider);
    if (!rec.ParoxosIsActive)
        throw Error(ProviderInactive);
    const std::optional<int> group = providerGroup(rec, doc.SrSaleMv);
    if (!group)
        throw Error(NotProviders);
    // Any one of the three values counts as fetched, so the provider is not asked again even when
    // the other two are empty.
    if (!doc.MyData_invoiceMark.isEmpty() || !doc.MyData_invoiceUid.isEmpty()
        || !doc.MyData_authenticationCode.isEmpty()) {
        UserPrompt::current().inform(AlreadyFetched);
        return false;
    }
    if (!m_provider)
        throw Error(ProviderHandOff::NoConnection);
    const bool asked = m_provider->FetchOutcome(rec, submissionOf(doc, *group));
    // A false answer is explained to the user here only for Epsilon; for other providers it is
    // just returned.
    if (!asked && rec.ParoxosId == Provider::Epsilon)
        UserPrompt::current().inform(NothingToFetch);
    return asked;
}

void TListTransmission::ResendRejected(const TListedDocument& doc)
{
    const TMyDataRec rec = m_dm.FreshMyDataRec();
    if (!rec.IsParoxos || rec.ParoxosId != Provider::Epsilon) {
        UserPrompt::current().inform(WrongProvider);
        return;
    }
    if (!m_provider)
        throw Error(ProviderHandOff::NoConnection);
    // The group is fixed at 0 here, whatever the company's submit type, and the sale kind is not
    // tested as it is for a fetch.
    TProviderSubmission submission = submissionOf(doc, 0);
    submission.reportEmptyListing = true;
    m_provider->ResendRejected(rec, submission);
}

void TransmissionFailureMark::CheckAdminCode(Database& db, const QString& code)
{
    if (code.isEmpty())
        throw Error(EmptyCode);
    if (!AdminCode(db).verify(code))
        throw Error(WrongCode);
}

bool TransmissionFailureMark::Mark(Database& db, int invId)
{
    try {
        // Both rows or neither: a half mark would print as a failure that
        // the transmission does not know of, or the other way round.
        Transaction tx(db);
        // The IS NULL conditions do the checking inside the update itself: a document already
        // marked, or holding a UID or mark, matches no row and counts 0.
        const int onDocument =
            db.exec(QStringLiteral("UPDATE INVOICES SET MyData_TransmissionFailure = ? WHERE InvID = ? "
                                   "AND MyData_TransmissionFailure IS NULL AND MyData_invoiceUid IS NULL "
                                   "AND MyData_invoiceMark IS NULL"),
                    {HandMarkedFailure, invId})
                .numRowsAffected();
        const int onStaging =
            db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtransmissionFailure = ? WHERE MyData_DHInvID = ? "
                                   "AND MyData_DHtransmissionFailure IS NULL AND MyData_DHUID IS NULL "
                                   "AND MyData_DHMark IS NULL"),
                    {HandMarkedFailure, invId})
                .numRowsAffected();
        // A document without a staging header gives 1 + 0 = 1, so the function leaves before the
        // commit and the first update is undone too.
        if (onDocument + onStaging != 2)
            return false; // rolled back
        tx.commit();
    } catch (const DbError& e) {
        throw Error(InsertFailed.arg(errorClassName(e), errorText(e)));
    }
    try {
        // This runs after the commit, so a database failure here raises CheckFailed while the
        // marks are already stored.
        return db.scalar(QStringLiteral("SELECT i.InvID FROM INVOICES i INNER JOIN MyData_DocHeader m "
                                        "ON m.MyData_DHInvID = i.InvID WHERE i.InvID = ? "
                                        "AND i.MyData_TransmissionFailure = 1 AND m.MyData_DHtransmissionFailure = 1"),
                         {invId})
                   .toInt()
               == invId;
    } catch (const DbError& e) {
        throw Error(CheckFailed.arg(errorClassName(e), errorText(e)));
    }
}

} // namespace qv
