/*
 * Runs one provider operation over a single document: each entry point picks a module by
 * rec.ParoxosId, lists that document in it through open, and starts the module's own action only
 * if the listing has a row. Sending and cancelling share run, while fetching and resending drive
 * the module themselves. Modules live for one call, so settings made on them do not carry over to
 * the next. An Epsilon module passes requireSession before anything is listed.
 */
#include "providers/ParoxosHandOff.h"

#include "providers/ProviderListing.h"
#include "providers/QebJSONDM.h"
#include "providers/QebJSONDMEpsilon.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"

namespace qv {

void TParoxosHandOff::SendToParoxos(const TMyDataRec& rec, const TProviderSubmission& submission)
{
    switch (rec.ParoxosId) {
    case Provider::Own: {
        TQebJSONDM module(m_db);
        run(module, rec, submission);
        break;
    }
    case Provider::Epsilon: {
        // The session source may have been left out at construction; null is then passed instead
        // of calling an empty function.
        TQebJSONDMEpsilon module(m_db, m_epsilonSession ? m_epsilonSession() : nullptr);
        module.requireSession();
        run(module, rec, submission);
        break;
    }
    default:
        throw Error(NoConnection);
    }
}

void TParoxosHandOff::open(TProviderModule& module, const TMyDataRec& rec, const TProviderSubmission& submission,
                           const SqlFilter& more)
{
    TProviderSelection selection;
    selection.invId = submission.invId;
    selection.paroxosStartDate = rec.ParoxosStartDate.date();
    selection.fromDate = submission.day;
    selection.toDate = submission.day.addDays(1);
    if (const QString group = ProviderGroupCondition(submission.group); !group.isEmpty())
        selection.conditions.add(group);
    selection.conditions.add(QStringLiteral("(InvID = ?)"), {submission.invId});
    selection.conditions.add(QStringLiteral("(IsManual = 0)"));
    // Empty for a plain send, cancel or fetch; ResendRejected passes its extra conditions here.
    selection.conditions.add(more);
    module.setProviderSettings(rec);
    module.setSelection(selection);
    const QString nothing = nothingToSend(submission);
    // The text is captured by value because the module can call this after open has returned, when
    // the local string no longer exists.
    module.setOnNoRecordToSumbit([nothing](TProviderModule&) { UserPrompt::current().inform(nothing); });
    module.Open();
}

QString TParoxosHandOff::nothingToSend(const TProviderSubmission& submission)
{
    return submission.cancellation ? NoCancelsToSubmit : NoRecordsToSubmit;
}

bool TParoxosHandOff::listsAnything(const TProviderModule& module, const TProviderSubmission& submission)
{
    if (module.RecordCount() > 0)
        return true;
    // An empty listing stays silent unless the submission asks, but the answer is false either
    // way.
    if (submission.reportEmptyListing)
        UserPrompt::current().inform(nothingToSend(submission));
    return false;
}

void TParoxosHandOff::run(TProviderModule& module, const TMyDataRec& rec, const TProviderSubmission& submission)
{
    open(module, rec, submission);
    if (!listsAnything(module, submission))
        return;
    WaitMessageScope wait(SendingWait);
    if (submission.cancellation)
        module.aCancelTo_Paroxos();
    else
        module.aSendTo_Paroxos();
}

bool TParoxosHandOff::FetchOutcome(const TMyDataRec& rec, const TProviderSubmission& submission)
{
    switch (rec.ParoxosId) {
    case Provider::Own: {
        TQebJSONDM module(m_db);
        open(module, rec, submission);
        // An empty listing answers false without a message, whatever reportEmptyListing says.
        if (module.RecordCount() == 0)
            return false;
        WaitMessageScope wait(FetchingWait);
        // Row 0 exists because of the count check above, and has to be current before the fetch
        // starts.
        module.setCurrentRow(0);
        module.aGetRespFrom_Paroxos();
        return true;
    }
    case Provider::Epsilon: {
        TQebJSONDMEpsilon module(m_db, m_epsilonSession ? m_epsilonSession() : nullptr);
        module.requireSession();
        open(module, rec, submission);
        if (module.RecordCount() == 0)
            return false;
        WaitMessageScope wait(FetchingWait);
        module.setCurrentRow(0);
        module.GetNotReceived();
        return true;
    }
    default:
        throw Error(NoConnection);
    }
}

void TParoxosHandOff::ResendRejected(const TMyDataRec& rec, const TProviderSubmission& submission)
{
    // Refused before a module is built; Provider::Own ends here too, unlike in the other two
    // calls.
    if (rec.ParoxosId != Provider::Epsilon)
        throw Error(NoConnection);
    TQebJSONDMEpsilon module(m_db, m_epsilonSession ? m_epsilonSession() : nullptr);
    module.requireSession();
    // Accepted by myDATA, known to the provider, with both public-sector codes.
    SqlFilter rejected;
    rejected.add(QStringLiteral("(MyData_invoiceMark IS NOT NULL) AND (EpsilonProcessId IS NOT NULL) "
                                "AND (AAITCode IS NOT NULL) AND (ADAMCode IS NOT NULL)"));
    open(module, rec, submission, rejected);
    if (!listsAnything(module, submission))
        return;
    WaitMessageScope wait(SendingWait);
    // Has to be set before the send starts; the flag goes away with this local module.
    module.setPResendRejected(true);
    module.aSendTo_Paroxos();
}

} // namespace qv
