/*
 * Gathers the reasons a document would be refused, either from a staging that is already stored or
 * from a trial one made inside the caller's transaction and undone afterwards. Both roads build
 * and check through SendingRefusals; the trial runs inside CheckingClosed, which sorts failures
 * into those passed on and those wrapped.
 */
#include "mydata/SendingCheck.h"

#include "mydata/MyDataInsert.h"
#include "shell/core/DailyLog.h"
#include "shell/core/ErrorKind.h"
#include "shell/core/LogCategories.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"

namespace qv {

QStringList SendingRefusals(Database& db, const InvoiceBuilder& builder, const TMyDataListingRow& row,
                            mydata::TXMLInvoicesDoc& request, mydata::TCheckedNumber number)
{
    builder(db, row, request);
    QStringList problems;
    // The lists are joined into one, so an empty result means that none of them held a reason.
    for (const QStringList& invoiceProblems : mydata::CheckInvoicesDocBeforeSend(request, number, row.CustName))
        problems += invoiceProblems;
    return problems;
}

void CheckingClosed(Database& db, int invId, const std::function<void()>& check)
{
    const auto failed = [&](const std::exception& e) {
        // The error text is put in last, so a %1 inside it is left as it stands.
        WriteDailyLog(QStringLiteral("Check before issue of %1: %2").arg(invId).arg(ErrorWithKind(e)),
                      LogCategory::MyDataSubmissions);
        return TSendingCheckFailed(errorText(e));
    };
    try {
        check();
    } catch (const TSendingCheckFailed&) {
        // Stands before the general handler so that a failure already wrapped is not logged and
        // wrapped again.
        throw;
    } catch (const LockWaitEnded&) {
        throw;
    } catch (const Abort&) {
        throw;
    } catch (const DbError& e) {
        // Waited for where every write waits: not a failure of the check.
        if (db.dialect().lockedByAnother(e))
            throw;
        throw failed(e);
    } catch (const std::exception& e) {
        throw failed(e);
    }
}

QStringList RefusalsBeforeIssue(Database& db, const InvoiceBuilder& builder, int invId, mydata::TCheckedNumber number)
{
    QStringList refusals;
    CheckingClosed(db, invId, [&] {
        // Never committed: what is staged here goes when the scope ends.
        Transaction trial(db);
        builder.startRun(); // built as the reference tables stand at the issue
        if (!StageInvToMyData(db, invId))
            return;
        const std::optional<TMyDataListingRow> row = ReadMyDataListingRow(db, invId);
        if (!row || !row->MyData_DHinvoiceTypeID)
            return;
        mydata::TXMLDocument requestDoc;
        mydata::TXMLInvoicesDoc request = mydata::GetInvoicesDoc(requestDoc);
        refusals = SendingRefusals(db, builder, *row, request, number);
    });
    // Filled by reference, so the reasons outlive the undone staging. Both early returns leave it
    // empty.
    return refusals;
}

} // namespace qv
