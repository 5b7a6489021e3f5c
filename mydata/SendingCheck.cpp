#include "mydata/SendingCheck.h"

#include "mydata/MyDataInsert.h"
#include "shell/core/DailyLog.h"
#include "shell/core/ErrorKind.h"
#include "shell/core/LogCategories.h"
#include "shell/db/Transaction.h"

namespace qv {

QStringList SendingRefusals(Database& db, const InvoiceBuilder& builder, const TMyDataListingRow& row,
                            mydata::TXMLInvoicesDoc& request, mydata::TCheckedNumber number)
{
    builder(db, row, request);
    QStringList problems;
    for (const QStringList& invoiceProblems : mydata::CheckInvoicesDocBeforeSend(request, number))
        problems += invoiceProblems;
    return problems;
}

QStringList RefusalsBeforeIssue(Database& db, const InvoiceBuilder& builder, int invId)
{
    // Never committed: what is staged here goes when the scope ends.
    Transaction trial(db);
    try {
        builder.startRun(); // built as the reference tables stand at the issue
        if (!StageInvToMyData(db, invId))
            return {};
        const std::optional<TMyDataListingRow> row = ReadMyDataListingRow(db, invId);
        if (!row || !row->MyData_DHinvoiceTypeID)
            return {};
        mydata::TXMLDocument requestDoc;
        mydata::TXMLInvoicesDoc request = mydata::GetInvoicesDoc(requestDoc);
        return SendingRefusals(db, builder, *row, request, mydata::TCheckedNumber::NotYetDrawn);
    } catch (const std::exception& e) {
        WriteDailyLog(QStringLiteral("Check before issue of %1: %2").arg(invId).arg(ErrorWithKind(e)),
                      LogCategory::MyDataSubmissions);
        return {};
    }
}

} // namespace qv
