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
#include "shell/core/Errors.h"

#include <QStringList>
#include <functional>

namespace qv {

class Database;

// Builds the listed document's invoice into the request with the builder and
// answers why myDATA would refuse it, one sentence each (the customer named
// as the listing row names it); empty when it may be posted. Raises what the
// builder raises.
QStringList SendingRefusals(Database& db, const InvoiceBuilder& builder, const TMyDataListingRow& row,
                            mydata::TXMLInvoicesDoc& request,
                            mydata::TCheckedNumber number = mydata::TCheckedNumber::AsBuilt);

// The check before a write could not run (the database or the builder
// failed): its reason() is the failure's text. A check that cannot tell
// whether myDATA would take a document does not let it through.
class TSendingCheckFailed : public Error {
public:
    explicit TSendingCheckFailed(const QString& reason) : Error(reason) {}
    const QString& reason() const noexcept { return message(); }
};

// Runs a check made inside a write's transaction (the issue's, a
// hand-numbered document's save) so that it fails closed: whatever it raises
// becomes TSendingCheckFailed with its text (written to the daily log with
// the document), but a lock another connection holds, which passes as it is
// so that the write's RunWhenUnlocked waits for it on the panel and tries the
// write again, a wait ended, and Abort.
void CheckingClosed(Database& db, int invId, const std::function<void()>& check);

// The same as SendingRefusals for a document written inside the caller's
// transaction: staged into a savepoint as the road after the write stages it,
// built, checked, and the savepoint undone, so nothing of it stays. Nothing
// for a document that the staging gives no header of its own (a cancellation
// that travels through the document it cancels) or that is staged without a
// myDATA type (the send run stages it again from its series as the series
// then stands). Staging or building that fails raises TSendingCheckFailed
// (CheckingClosed). number: how the reasons name the document (before its
// number is drawn, or with the one typed by hand).
QStringList RefusalsBeforeIssue(Database& db, const InvoiceBuilder& builder, int invId,
                                mydata::TCheckedNumber number = mydata::TCheckedNumber::NotYetDrawn);

} // namespace qv
