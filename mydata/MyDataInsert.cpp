#include "mydata/MyDataInsert.h"

#include "mydata/DocumentClaims.h"
#include "mydata/Staging.h"
#include "mydata/StagingReads.h"
#include "shell/app/DocumentKinds.h"
#include "shell/app/MyDataRec.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {

void report(const QString& text, PromptKind kind, bool showMessages)
{
    try {
        if (showMessages)
            UserPrompt::current().ask(text, kind, {PromptButton::Ok});
        else
            WriteDailyLog(text, LogCategory::General);
    } catch (...) {
        // Staging never raises, not even when its report cannot be written.
    }
}

} // namespace

bool IsDeliveryNoteInvoiceType(const QString& invoiceTypeCode) { return DeliveryNoteInvoiceTypes.contains(invoiceTypeCode); }

QString SentTypeAssignment()
{
    return QStringLiteral("MyData_invoiceTypeID = COALESCE(MyData_invoiceTypeID, (SELECT sh.MyData_DHinvoiceTypeID "
                          "FROM MyData_DocHeader sh WHERE sh.MyData_DHID = ?))");
}

void ResetMyDataCancelMark(Database& db, int invId)
{
    // Under the check every staging write makes: a run posting the
    // cancellation now stores its answer over a mark cleared under it.
    RunWhenUnlocked(db, [&] {
        Transaction tx(db);
        TDocumentClaims::RefuseWhileBeingSent(db, invId);
        db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHCanceledMark = NULL WHERE MyData_DHInvID = ? "
                               "AND EXISTS (SELECT * FROM MyData_DocHeader h WHERE h.MyData_DHInvID = ? "
                               "AND h.MyData_DHCanceledMark IS NOT NULL AND h.MyData_DHIsCancel = 1)"),
                {invId, invId});
        tx.commit();
    });
}

void DeleteUnsentMyDataDoc(Database& db, int invId, const QString& ownRun, const QString& refusal)
{
    // A staging a run is posting now is not rebuilt under it: its answer
    // would find the staging gone, and the new one would be posted again.
    RunWhenUnlocked(db, [&] {
        Transaction tx(db);
        TDocumentClaims::RefuseWhileBeingSent(db, invId, ownRun, refusal);
        const QString oldMark = db.scalar(QStringLiteral("SELECT MyData_DHMark FROM MyData_DocHeader "
                                                         "WHERE MyData_DHInvID = ? ORDER BY MyData_DHID")
                                              + db.dialect().limit(1),
                                          {invId})
                                    .toString();
        // Lines, classifications and charge lines go with the header.
        db.exec(QStringLiteral("DELETE FROM MyData_DocHeader WHERE MyData_DHInvID = ? AND EXISTS "
                               "(SELECT * FROM MyData_DocHeader h WHERE h.MyData_DHInvID = ? "
                               "AND h.MyData_DHCanceledMark IS NULL AND h.MyData_DHIsCancel IN (0, 1))"),
                {invId, invId});
        // The accommodation-tax document of this one no longer refers to its old MARK.
        db.exec(QStringLiteral("UPDATE INVOICES SET MyData_DHcorrelatedInvoices = NULL WHERE AcmdnTaxPrevInvID = ? "
                               "AND MyData_DHcorrelatedInvoices = ? AND MyData_invoiceTypeID = 19"),
                {invId, oldMark});
        tx.commit();
    });
}

void SyncInvVatExemption(Database& db, int invId)
{
    // Only a document without a category takes one: what the document or its
    // series gave it is the user's, and emptying it for a customer without
    // one left a 0 % line that myDATA refuses at every send. It takes the one
    // the editor gives a document: its series' first (a new document opens
    // with it, and a customer picked keeps it), then its customer's.
    RunWhenUnlocked(db, [&] {
        db.exec(QStringLiteral("UPDATE INVOICES SET MyData_vatExemptionCategory = COALESCE("
                               "(SELECT s.MyData_vatExemptionCategory FROM SERIES s WHERE s.SeriesID = INVOICES.SeriesID), "
                               "(SELECT cs.MyData_vatExemptionCategory FROM CUSTOMERS cs WHERE cs.CustID = INVOICES.CustID)) "
                               "WHERE InvID = ? AND MyData_vatExemptionCategory IS NULL AND (EXISTS (SELECT 1 FROM SERIES s "
                               "WHERE s.SeriesID = INVOICES.SeriesID AND s.MyData_vatExemptionCategory IS NOT NULL) "
                               "OR EXISTS (SELECT 1 FROM CUSTOMERS cs WHERE cs.CustID = INVOICES.CustID "
                               "AND cs.MyData_vatExemptionCategory IS NOT NULL))"),
                {invId});
    });
}

QString StagingAnalysisSql(const Dialect& dialect) { return staging::analysisSql(dialect); }

bool StageInvToMyData(Database& db, int invId)
{
    // One document goes the way of a batch: two reads, then a statement
    // per table written.
    Transaction tx(db);
    staging::StagingSource source(db, {invId});
    staging::StagingWriter writer(db, source);
    switch (staging::Staging(source, writer, invId).run()) {
    case staging::Staging::Outcome::Staged:
        writer.flush();
        tx.commit();
        return true;
    case staging::Staging::Outcome::AlreadyStaged:
        return true;
    case staging::Staging::Outcome::CancelledNotStaged:
        break;
    }
    return false;
}

QString InsertInvToMyData(Database& db, int invId, bool showMessages)
{
    QString message;
    PromptKind kind = PromptKind::Error;
    try {
        bool staged = false;
        RunWhenUnlocked(db, [&] { staged = StageInvToMyData(db, invId); });
        if (!staged) {
            message = MyDataStaging::CancelledNotStaged;
            kind = PromptKind::Warning;
        }
    } catch (const std::exception& e) {
        message = MyDataStaging::ErrorReport.arg(errorClassName(e), errorText(e));
        kind = PromptKind::Error;
    }
    // Shown once the transaction is over, so no lock is held while the user reads.
    if (!message.isEmpty())
        report(message, kind, showMessages);
    return message;
}

QList<TStagingFailure> InsertInvsToMyData(Database& db, const QList<int>& invIds, bool showMessages)
{
    QList<TStagingFailure> failures;
    for (qsizetype from = 0; from < invIds.size(); from += staging::kBatchDocuments) {
        const QList<int> batch = invIds.mid(from, staging::kBatchDocuments);
        QList<int> notCancelled;
        try {
            Transaction tx(db);
            staging::StagingSource source(db, batch);
            staging::StagingWriter writer(db, source);
            for (int invId : batch)
                if (staging::Staging(source, writer, invId).run() == staging::Staging::Outcome::CancelledNotStaged)
                    notCancelled << invId;
            writer.flush();
            tx.commit();
        } catch (const std::exception&) {
            // A failure stays with its document, reported as its own staging
            // reports it: the batch, rolled back, is staged document by document.
            for (int invId : batch) {
                const QString failed = InsertInvToMyData(db, invId, showMessages);
                if (!failed.isEmpty())
                    failures.append({invId, failed});
            }
            continue;
        }
        // Shown once the transaction is over, so no lock is held while the user reads.
        for (int invId : notCancelled) {
            report(MyDataStaging::CancelledNotStaged, PromptKind::Warning, showMessages);
            failures.append({invId, MyDataStaging::CancelledNotStaged});
        }
    }
    return failures;
}

TMyDataRecalcResult RecalcMyDataInvoice(Database& db, const TMyDataRec& rec, int invId)
{
    const DbRow doc = FirstRow(db.exec(
        QStringLiteral("SELECT vi.InvID, vi.InvNum, vi.InvDate, vi.MyData_IsErp, vi.MyData_invoiceUid, vi.MyData_invoiceMark, "
                       "vi.MyData_authenticationCode, vi.isDeliveryNote, vi.MyData_sendDoc, vi.SrSaleMv, "
                       "t.MyData_invoiceTypeType FROM V_INVOICES vi "
                       "LEFT JOIN AADE_InvoiceTypes t ON t.MyData_invoiceTypeID = vi.MyData_invoiceTypeID WHERE vi.InvID = ?"),
        {invId}));
    if (!doc.found())
        return TMyDataRecalcResult::NoDocument;
    if (doc.integer("InvNum") == 0)
        throw Error(MyDataStaging::NotPrinted);
    const QDateTime invDate = StoredDateTime(doc.value("InvDate"));
    if (!rec.CheckMyDataInvDate(invDate))
        return TMyDataRecalcResult::BeforeStartDate;
    const bool hasUid = !doc.text("MyData_invoiceUid").isEmpty();
    const bool hasMark = !doc.text("MyData_invoiceMark").isEmpty();
    if (!doc.isNull("MyData_IsErp") && doc.integer("MyData_IsErp") == 0 && hasUid && hasMark
        && !doc.text("MyData_authenticationCode").isEmpty())
        return TMyDataRecalcResult::SentThroughProvider;
    if (IsDeliveryNoteInvoiceType(doc.text("MyData_invoiceTypeType")) || doc.flag("isDeliveryNote")) {
        if (hasUid && hasMark)
            return TMyDataRecalcResult::SentDeliveryNote;
        if (rec.CheckMyDataDiakInvDate(invDate) > 0)
            return TMyDataRecalcResult::BeforeDeliveryStartDate;
    }
    DeleteUnsentMyDataDoc(db, invId);
    const int sendDoc = doc.integer("MyData_sendDoc");
    if (sendDoc == 1 || (sendDoc == 0 && doc.integer("SrSaleMv") == SaleKind::Cancellation)) {
        SyncInvVatExemption(db, invId);
        InsertInvToMyData(db, invId, true);
        return TMyDataRecalcResult::Restaged;
    }
    return TMyDataRecalcResult::Unstaged;
}

} // namespace qv
