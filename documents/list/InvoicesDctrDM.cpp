/*
 * Guards two commands on one listed receipt, its cancellation and its myDATA recalculation, by
 * running checks in a fixed order and stopping at the first that fails. A failed check either
 * raises Error or returns false. True from MayCancel only permits the cancellation, while true
 * from RecalculateMyData means ResubmitInvoice has already run.
 */
#include "documents/list/InvoicesDctrDM.h"

#include "documents/Cancellations.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "transmission/DocumentTransmission.h"

namespace qv {

bool TInvoicesDctrDM::MayCancel(const TListedDocument& doc)
{
    if (doc.sentThroughProvider())
        throw Error(ProviderNoCancel);
    // A document of a manual series still goes on when a mark exists for it; without one the user
    // is told and nothing is raised.
    if (m_dm.CheckIfIManualSeriesFromInvId(doc.InvID) && !m_dm.checkIfMarkExists(doc.InvID)) {
        UserPrompt::current().inform(ManualNoCancel);
        return false;
    }
    TCancellations(m_db).RefuseSecond(doc.InvID, doc.InvCode);
    return true;
}

bool TInvoicesDctrDM::RecalculateMyData(const std::optional<TListedDocument>& listed, ProviderHandOff* provider)
{
    if (listed && listed->sentThroughProvider())
        throw Error(ProviderNoChange);
    // A receipt of a series that sends, or a cancellation of one that does not.
    const bool sends = listed
                       && (listed->MyData_sendDoc == 1
                           || (listed->MyData_sendDoc == 0 && listed->SrSaleMv == SaleKind::Cancellation));
    // An empty list also ends here, without a message, so listed can be dereferenced below.
    if (!sends)
        return false;
    if (UserPrompt::current().ask(RecalculateQuestion, PromptKind::Warning, {PromptButton::Ok, PromptButton::Cancel})
        != PromptButton::Ok)
        return false;
    const TListedDocument& doc = *listed;
    if (doc.InvID <= 0)
        throw Error(NoDocument);
    if (!doc.issued())
        throw Error(NotPrinted);
    // Made first: it reads the company's settings as they stand now.
    TDocumentTransmission transmission(m_db, m_dm, provider);
    if (!transmission.settings().CheckMyDataInvDate(doc.InvDate))
        throw Error(BeforeStart);
    transmission.ResubmitInvoice(doc.InvID);
    return true;
}

} // namespace qv
