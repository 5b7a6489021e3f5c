#include "transmission/DocumentTransmission.h"

#include "mydata/MyDataInsert.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/MyDataSubmitFilter.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/SqlFilter.h"
#include "shell/db/StoredValues.h"

namespace qv {

namespace {

constexpr int CancellationSaleMv = 160;


} // namespace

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

// What the road after issuing reads of a document, its series and, for a
// cancellation, the document it cancels.
struct TDocumentTransmission::Document {
    bool found = false;
    int invId = 0;
    int invNum = 0;
    QDateTime invDate;
    int invIdS = 0;
    int srSaleMv = 0;
    int sendDoc = 0;            // the series': 1 sends to myDATA
    int seriesTypeId = 0;       // the series' myDATA type, 0 none
    bool goodsMovementSeries = false;
    QString typeCode;           // the document's myDATA type ("1.1", "9.3", ...)
    bool manual = false;        // the series is numbered by hand
    int cancelledSendDoc = 0;   // the series' of the document a cancellation cancels
    QDateTime cancelledDate;
    int cancelledSaleMv = 0;
    bool cancelledManual = false;

    bool cancellation() const { return srSaleMv == CancellationSaleMv; }
    // A cancellation whose own series neither sends nor has a myDATA type: it
    // travels as the cancellation of the document it cancels.
    bool cancelsThroughTheCancelled() const { return sendDoc == 0 && seriesTypeId == 0 && cancellation(); }
    int targetId() const { return cancelsThroughTheCancelled() ? invIdS : invId; }
    QDate targetDay() const { return (cancelsThroughTheCancelled() ? cancelledDate : invDate).date(); }
    int targetSaleMv() const { return cancelsThroughTheCancelled() ? cancelledSaleMv : srSaleMv; }
    bool targetManual() const { return cancelsThroughTheCancelled() ? cancelledManual : manual; }
    bool goodsMovement() const { return goodsMovementSeries || IsDeliveryNoteInvoiceType(typeCode); }
};

TDocumentTransmission::TDocumentTransmission(Database& db, TDmMain& dm, ProviderHandOff* provider,
                                             InvoiceBuilder builder)
    : m_db(db), m_dm(dm), m_provider(provider), m_builder(std::move(builder)), m_rec(dm.GetMyDataRec())
{
}

TDocumentTransmission::Document TDocumentTransmission::read(int invId) const
{
    const DbRow row = FirstRow(m_db.exec(
        QStringLiteral("SELECT i.InvID, i.InvNum, i.InvDate, i.InvIDS, s.SrSaleMv, s.MyData_sendDoc, "
                       "s.MyData_invoiceTypeID AS SeriesTypeID, s.isDeliveryNote, s.IsManual, t.MyData_invoiceTypeType, "
                       "cs.MyData_sendDoc AS CancelledSendDoc, ci.InvDate AS CancelledInvDate, "
                       "cs.SrSaleMv AS CancelledSaleMv, cs.IsManual AS CancelledIsManual "
                       "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID "
                       "LEFT JOIN AADE_InvoiceTypes t "
                       "ON t.MyData_invoiceTypeID = COALESCE(i.MyData_invoiceTypeID, s.MyData_invoiceTypeID) "
                       "LEFT JOIN INVOICES ci ON ci.InvID = i.InvIDS "
                       "LEFT JOIN SERIES cs ON cs.SeriesID = ci.SeriesID "
                       "WHERE i.InvID = ?"),
        {invId}));
    Document doc;
    if (!row.found())
        return doc;
    doc.found = true;
    doc.invId = row.integer("InvID");
    doc.invNum = row.integer("InvNum");
    doc.invDate = row.dateTime("InvDate");
    doc.invIdS = row.integer("InvIDS");
    doc.srSaleMv = row.integer("SrSaleMv");
    doc.sendDoc = row.integer("MyData_sendDoc");
    doc.seriesTypeId = row.integer("SeriesTypeID");
    doc.goodsMovementSeries = row.flag("isDeliveryNote");
    doc.typeCode = row.text("MyData_invoiceTypeType");
    doc.cancelledSendDoc = row.integer("CancelledSendDoc");
    doc.cancelledDate = row.dateTime("CancelledInvDate");
    doc.manual = row.flag("IsManual");
    doc.cancelledSaleMv = row.integer("CancelledSaleMv");
    doc.cancelledManual = row.flag("CancelledIsManual");
    return doc;
}

void TDocumentTransmission::SubmitInvoice(int invId)
{
    if (invId <= 0)
        return;
    const Document doc = read(invId);
    if (!doc.found)
        return;
    if (doc.invNum == 0)
        throw Error(MyDataStaging::NotPrinted);
    const bool sends = doc.sendDoc == 1 || (doc.sendDoc == 0 && doc.cancellation() && doc.cancelledSendDoc == 1);
    if (!sends)
        return;
    if (!doc.goodsMovementSeries && IsDeliveryNoteInvoiceType(doc.typeCode))
        return; // a goods-movement type on an ordinary series is never transmitted
    if (!m_dm.CheckMyDataInvDate(doc.invDate))
        throw Error(BeforeMyDataStart);
    if (doc.goodsMovement() && m_dm.CheckMyDataDiakInvDate(doc.invDate) > 0) {
        UserPrompt::current().inform(DeliveryStartDate);
        return;
    }
    InsertInvToMyData(m_db, doc.invId, true);
    route(doc, Editor);
}

void TDocumentTransmission::ResubmitInvoice(int invId)
{
    const Document doc = read(invId);
    if (!doc.found)
        throw Error(MyDataStaging::DocumentNotFound);
    if (doc.invNum == 0)
        throw Error(MyDataStaging::NotPrinted);
    if (doc.sendDoc == 0 && doc.cancellation())
        ResetMyDataCancelMark(m_db, doc.invIdS);
    else
        DeleteUnsentMyDataDoc(m_db, doc.invId);
    SyncInvVatExemption(m_db, doc.invId);
    InsertInvToMyData(m_db, doc.invId, true);
    if (m_rec.IsParoxos && !m_rec.ParoxosIsActive)
        throw Error(ProviderNotActive);
    route(doc, List);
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

void TDocumentTransmission::SendToMyData(int invId, int group)
{
    const Document doc = read(invId);
    if (!doc.found)
        return;
    // Group 1 is what provider type 2 leaves to myDATA, group 2 what type 1 leaves.
    const SqlFilter share = group == 0 ? SqlFilter() : MyDataDirectShare(group == 1 ? 2 : 1, m_rec.ParoxosStartDate.date());
    sendToMyData(doc, share, Editor);
}

void TDocumentTransmission::SendToParoxos(int invId, int group)
{
    const Document doc = read(invId);
    if (doc.found)
        sendToParoxos(doc, group, Editor);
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
    if (module.pMyData_StartDate().isValid())
        filter.add(QStringLiteral("(MyData_DHissueDate >= ?)"), {module.pMyData_StartDate()});
    module.setSelection(filter);
    if (caller.reportNothingToSend)
        module.setOnNoRecordToSumbit([](TMyDataSubmitDM&) { UserPrompt::current().inform(NoRecordsToSubmit); });
    module.Open();
    WriteDailyLog(m_rec.CompanyVatNum + caller.logTag + QString::number(caller.logsTheTarget ? doc.targetId() : doc.invId),
                  LogCategory::MyDataSubmissions);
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
    } else if (doc.cancelsThroughTheCancelled()) {
        submission.cancellation = true;
    } else {
        return; // the series neither sends nor cancels through the provider
    }
    m_provider->SendToParoxos(m_rec, submission);
}

} // namespace qv
