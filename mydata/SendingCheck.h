#pragma once

// The check a document passes before it goes to myDATA: its invoice built
// from its staging as the send run posts it, and every value the schema would
// refuse named in a Greek sentence (CheckInvoicesDocBeforeSend). The send run
// posts nothing it refuses; the issue runs the same check before the number is
// drawn, so a document the sending would refuse is never issued, and the two
// cannot disagree.

#include "mydata/InvoiceBuilder.h"
#include "mydata/InvoicesDocCheck.h"
#include "mydata/InvoicesDocv1012.h"
#include "mydata/MyDataListingRow.h"

#include <QStringList>

namespace qv {

class Database;

// Builds the listed document's invoice into the request with the builder and
// answers why myDATA would refuse it, one sentence each; empty when it may be
// posted. Raises what the builder raises.
QStringList SendingRefusals(Database& db, const InvoiceBuilder& builder, const TMyDataListingRow& row,
                            mydata::TXMLInvoicesDoc& request,
                            mydata::TCheckedNumber number = mydata::TCheckedNumber::AsBuilt);

// The same for a document written but not yet numbered, inside the caller's
// transaction: staged into a savepoint as the road after the issue stages it,
// built, checked, and the savepoint undone, so nothing of it stays. Nothing
// for a document that the staging gives no header of its own (a cancellation
// that travels through the document it cancels), that is staged without a
// myDATA type (the send run stages it again from its series as the series
// then stands), or whose staging or construction fails (the road after the
// issue reports that, as it always has).
QStringList RefusalsBeforeIssue(Database& db, const InvoiceBuilder& builder, int invId);

} // namespace qv
