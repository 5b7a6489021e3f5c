#include "transmission/DocumentTransmission.h"

#include "mydata/IssuedDocuments.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/MyDataSubmitFilter.h"
#include "mydata/SendingCheck.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/SqlFilter.h"

#include <optional>

namespace qv {

// Where a transmission was started from: the editor after issuing, or the
// documents list's recalculation, which also tells when myDATA or the
// provider has nothing to send.
struct TDocumentTransmission::Caller {
    QString logTag;
    bool logsTheTarget = false; // else the document itself
    bool reportNothingToSend = false;
};

const TDocumentTransmission::Caller TDocumentTransmission::Editor{QStringLiteral(" NewInvoice: "), true, false};
const TDocumentTransmission::Caller TDocumentTransmission::List{QStringLiteral(" ReCalc_Invoice: "), false, true};

TDocumentTransmission::TDocumentTransmission(Database& db, TDmMain& dm, ProviderHandOff* provider,
                                             InvoiceBuilder builder)
    : TDocumentTransmission(db, dm, dm.FreshMyDataRec(), provider, std::move(builder))
{
}

TDocumentTransmission::TDocumentTransmission(Database& db, TDmMain& dm, TMyDataRec readAtTheAct,
                                             ProviderHandOff* provider, InvoiceBuilder builder)
    : m_db(db), m_dm(dm), m_provider(provider), m_builder(std::move(builder)), m_rec(std::move(readAtTheAct))
{
}

void TDocumentTransmission::SubmitInvoice(int invId)
{
    if (invId <= 0)
        return;
    const std::optional<Document> doc = ReadIssuedDocument(m_db, invId);
    if (!doc)
        return;
    if (doc->invNum == 0)
        throw Error(MyDataStaging::NotPrinted);
    switch (StagingVerdictOf(m_rec, *doc)) {
    case TStagingVerdict::NotTransmitted:
        return;
    case TStagingVerdict::BeforeMyDataStart:
        throw Error(BeforeMyDataStart);
    case TStagingVerdict::BeforeGoodsMovementStart:
        UserPrompt::current().inform(DeliveryStartDate);
        return;
    case TStagingVerdict::Stage:
        break;
    }
    InsertInvToMyData(m_db, doc->invId, true);
    route(*doc, Editor);
}

QStringList TDocumentTransmission::refusalsOfWritten(int invId, mydata::TCheckedNumber number)
{
    // Without the company's myDATA start the road after the write refuses
    // the sending, as it always has.
    if (!m_rec.MyDataStartDate.isValid())
        return {};
    QStringList reasons;
    CheckingClosed(m_db, invId, [&] {
        const std::optional<Document> doc = ReadIssuedDocument(m_db, invId);
        if (doc && StagingVerdictOf(m_rec, *doc) == TStagingVerdict::Stage)
            reasons = RefusalsBeforeIssue(m_db, m_builder, invId, number);
    });
    return reasons;
}

void TDocumentTransmission::CheckBeforeIssue(int invId)
{
    QStringList reasons;
    try {
        reasons = refusalsOfWritten(invId, mydata::TCheckedNumber::NotYetDrawn);
    } catch (const TSendingCheckFailed& e) {
        throw Error(NotIssuedUnchecked + e.reason());
    }
    if (!reasons.isEmpty())
        throw Error(NotIssuedRefused + reasons.join(QStringLiteral("\r\n")));
}

QStringList TDocumentTransmission::RefusalsOfHandNumbered(int invId)
{
    try {
        return refusalsOfWritten(invId, mydata::TCheckedNumber::AsBuilt);
    } catch (const TSendingCheckFailed& e) {
        return {NotChecked + e.reason()};
    }
}

void TDocumentTransmission::ResubmitInvoice(int invId)
{
    const std::optional<Document> doc = ReadIssuedDocument(m_db, invId);
    if (!doc)
        throw Error(MyDataStaging::DocumentNotFound);
    if (doc->invNum == 0)
        throw Error(MyDataStaging::NotPrinted);
    if (doc->specialCancellingDocument())
        ResetMyDataCancelMark(m_db, doc->invIdS);
    else
        DeleteUnsentMyDataDoc(m_db, doc->invId);
    SyncInvVatExemption(m_db, doc->invId);
    InsertInvToMyData(m_db, doc->invId, true);
    if (m_rec.IsParoxos && !m_rec.ParoxosIsActive)
        throw Error(ProviderNotActive);
    route(*doc, List);
}

void TDocumentTransmission::route(const Document& doc, const Caller& caller)
{
    if (!m_rec.IsParoxos) {
        if (m_rec.MyDataAutoSubmit)
            sendToMyData(doc, SqlFilter(), caller);
        return;
    }
    const int type = m_rec.ParoxosSubmitType;
    if (type < 0 || type > 2)
        return;
    // The provider takes its group (every kind, the wholesale or the retail
    // ones); myDATA, with auto-submit, what the provider does not take.
    sendToParoxos(doc, type, caller);
    if (m_rec.MyDataAutoSubmit)
        sendToMyData(doc, MyDataDirectShare(type, m_rec.ParoxosStartDate.date()), caller);
}

void TDocumentTransmission::sendToMyData(const Document& doc, const SqlFilter& share, const Caller& caller)
{
    TMyDataSubmitDM module(m_db, m_builder);
    const QDate day = doc.targetDay();
    SqlFilter filter;
    filter.add(QStringLiteral("(MyData_DHissueDate >= ?) AND (MyData_DHissueDate < ?)"), {day, day.addDays(1)});
    filter.add(QStringLiteral("(MyData_DHInvID = ?)"), {doc.targetId()});
    filter.add(QStringLiteral("(MyData_sendDoc = 1)"));
    filter.add(share);
    // The act's myDATA start, as its staging verdict had it (the module reads
    // its own when it is made).
    if (m_rec.MyDataStartDate.isValid())
        filter.add(QStringLiteral("(MyData_DHissueDate >= ?)"), {m_rec.MyDataStartDate});
    module.setSelection(filter);
    if (caller.reportNothingToSend)
        module.setOnNoRecordToSumbit([](TMyDataSubmitDM&) { UserPrompt::current().inform(NoRecordsToSubmit); });
    module.setRunOutside(m_runOutside);
    module.Open();
    WriteDailyLog(m_rec.CompanyVatNum + caller.logTag + QString::number(caller.logsTheTarget ? doc.targetId() : doc.invId),
                  LogCategory::MyDataSubmissions);
    // The panel steps aside for the runs' boxes and comes back after them.
    std::optional<WaitMessageScope> wait;
    if (module.RecordCount() > 0)
        wait.emplace(SendingWait);
    module.aSendTo_myDATA();
    module.aCancel_myDATA();
}

void TDocumentTransmission::sendToParoxos(const Document& doc, int group, const Caller& caller)
{
    if (m_rec.ParoxosId == Provider::Epsilon) {
        EpsilonSession* session = m_dm.EpsilonConnection();
        if (!session)
            throw Error(NoProviderConnection);
        if (!session->IsSessionValid())
            throw Error(NoProviderConnection + session->LoginMessage());
    }
    if (!m_provider)
        throw Error(NoProviderConnection);

    TProviderSubmission submission;
    submission.invId = doc.targetId();
    submission.day = doc.targetDay();
    submission.group = group;
    // The editor hands every document to the provider and the listing leaves
    // out what the provider does not take (the other group, a series numbered
    // by hand): only a document it takes says that nothing went.
    submission.reportEmptyListing = caller.reportNothingToSend
                                    || (ProviderGroupTakes(group, doc.targetSaleMv()) && !doc.targetManual());
    if (doc.sendDoc == 1 && doc.seriesTypeId > 0 && !doc.cancellation()) {
        submission.cancellation = false;
    } else if (doc.specialCancellingDocument()) {
        submission.cancellation = true;
    } else {
        return; // the series neither sends nor cancels through the provider
    }
    m_provider->SendToParoxos(m_rec, submission);
}

} // namespace qv
