#pragma once

#include "reports/Report.h"

namespace qv::reports {

// "Καρτέλα συναλλασσόμενου": the ledger of the chosen counterparty in one kind
// of account (ReportSelection::kind, 0 customers, 1 suppliers) over the
// period: first the sums of every earlier movement ("Από μεταφορά"), then each
// movement in date order (ledger id within a day) with its running balance.
ReportDefinition AccountStatement();

} // namespace qv::reports
