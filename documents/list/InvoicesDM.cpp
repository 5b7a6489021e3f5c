#include "documents/list/InvoicesDM.h"

#include "documents/DeleteRefusals.h"
#include "documents/LockedDocument.h"
#include "documents/TDocumentIssuer.h"
#include "documents/Transformations.h"
#include "shell/app/ProviderHandOff.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {

bool oneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

bool TInvoicesDM::MustSendToParoxos(const TListedDocument& doc)
{
    const TMyDataRec rec = m_dm.FreshMyDataRec();
    if (!rec.IsParoxos || !rec.ParoxosIsActive || doc.MyData_sendDoc != 1)
        return false;
    switch (rec.ParoxosSubmitType) {
    case 0:
        return !oneOf(doc.SrSaleMv, {SaleKind::DeliveryNote, SaleKind::RetailDeliveryNote});
    case 1:
    case 2:
        return ProviderGroupTakes(rec.ParoxosSubmitType, doc.SrSaleMv);
    default:
        return false;
    }
}

bool TInvoicesDM::CheckCancel(const TListedDocument& doc, const QDate& today)
{
    const bool deliveryNote = doc.MyData_invoiceTypeID == InvoiceTypeId::DeliveryNote;
    if (IsSendedToParoxos(doc) && MustSendToParoxos(doc) && !deliveryNote)
        throw Error(CancelThroughProvider);
    // Also a note of a delivery series without myDATA type (before the series
    // was marked for goods movement): its cancellation's issue refuses it.
    if (IsDeliveryNote(doc.MyData_invoiceTypeID, doc.SrSaleMv) && doc.FullyTransfer != 0)
        throw Error(CancelTransformed);
    if (m_dm.CheckIfIManualSeriesFromInvId(doc.InvID) && !m_dm.checkIfMarkExists(doc.InvID)) {
        UserPrompt::current().inform(CancelManual);
        return false;
    }
    if (oneOf(doc.SrSaleMv, {120, 150}) && doc.Cashier_ZetaNum && doc.Cashier_ReceiptNum && doc.InvDate.date() != today)
        throw Error(CancelReceiptSameDay);
    TCancellations(m_db).RefuseSecond(doc.InvID, doc.InvCode);
    return true;
}

bool TInvoicesDM::CheckTransform(const TListedDocument& doc)
{
    if (doc.FullyTransfer == 1) {
        UserPrompt::current().inform(AlreadyTransformed);
        return false;
    }
    if (doc.MyData_invoiceTypeID == InvoiceTypeId::DeliveryNote)
        throw Error(DeliveryNotesTransform);
    return true;
}

void TInvoicesDM::CheckAcmdnTax(const TListedDocument& doc)
{
    if (!doc.issued())
        throw Error(AcmdnNotPrinted);
    const DbRow made = FirstRow(m_db.exec(
        QStringLiteral("SELECT s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) AS InvCode FROM INVOICES i "
                       "JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE i.AcmdnTaxPrevInvID = ? ORDER BY i.InvID"),
        {doc.InvID}));
    if (made.found())
        throw Error(AcmdnExists + made.text("InvCode"));
}

int TInvoicesDM::TransformedTo(const TListedDocument& doc)
{
    // The document made from it, as its delete and its cancellation see it;
    // else the cancellation that names it.
    const QList<TTransformations::TMade> made = TTransformations(m_db).MadeFrom(doc.InvID);
    if (!made.isEmpty())
        return made.front().InvID;
    const std::optional<TCancellationDocument> cancellation = TCancellations(m_db).Of(doc.InvID);
    return cancellation ? cancellation->InvID : 0;
}

QList<int> TInvoicesDM::CameFrom(const TListedDocument& doc)
{
    if (doc.TransferMode == 1)
        return TTransformations(m_db).SourcesOf(doc.InvID);
    // The document it names may have been deleted since (an offer made into
    // an invoice goes): only one that is there is opened.
    if (!doc.InvIDS || !FirstRow(m_db.exec(QStringLiteral("SELECT InvID FROM INVOICES WHERE InvID = ?"), {*doc.InvIDS})).found())
        return {};
    return {*doc.InvIDS};
}

std::pair<QString, QString> TInvoicesDM::stagedMarks(int invId)
{
    const DbRow r = FirstRow(m_db.exec(QStringLiteral("SELECT MyData_DHMark, MyData_DHCanceledMark FROM MyData_DocHeader "
                                                      "WHERE MyData_DHInvID = ?"),
                                       {invId}));
    return {r.text("MyData_DHMark").trimmed(), r.text("MyData_DHCanceledMark").trimmed()};
}

void TInvoicesDM::deleteLedgerRows(const TListedDocument& doc) { TDocumentIssuer(m_db).DeleteInvoiceTakings(doc.InvID); }

void TInvoicesDM::deleteUnsentStaging(int invId)
{
    m_db.exec(QStringLiteral("DELETE FROM MyData_DocHeader WHERE MyData_DHInvID = ? AND MyData_DHMark IS NULL"), {invId});
}

void TInvoicesDM::deleteRow(int invId) { m_db.exec(QStringLiteral("DELETE FROM INVOICES WHERE InvID = ?"), {invId}); }

void TInvoicesDM::restoreCancelled(int cancelledInvId, int cancellationInvId)
{
    // The cancelled document returns to its state before the cancellation,
    // unless another issued cancellation still cancels it.
    if (!TCancellations(m_db).Withdraw(cancelledInvId, cancellationInvId))
        return;
    m_db.exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHIsCancel = 0, MyData_DHresponseErrors = NULL "
                             "WHERE MyData_DHInvID = ? AND ((MyData_DHMark IS NULL) OR (MyData_DHMark IS NOT NULL "
                             "AND MyData_DHCanceledMark IS NULL)) AND MyData_DHIsCancel = 1"),
              {cancelledInvId});
}

template <class Work>
void TInvoicesDM::inDeleteTransaction(Work work)
{
    try {
        // A database another holds is waited for on the panel, stoppably:
        // the delete is one transaction, tried again whole.
        RunWhenUnlocked(m_db, [&] {
            Transaction tx(m_db);
            work();
            tx.commit();
        });
    } catch (const DbError& e) {
        throw Error(DeleteFailed.arg(errorClassName(e), errorText(e)));
    }
}

TInvoicesDM::TDeletion TInvoicesDM::deleteLocked(int invId, const QDate& today)
{
    TDeletion deletion;
    const std::optional<TLockedDocument> locked = LockDocument(m_db, invId);
    if (!locked)
        return deletion;
    deletion.doc = ReadListedDocument(m_db, invId);
    if (!deletion.doc)
        return deletion;
    const TListedDocument& doc = *deletion.doc;
    // A cancellation's source is locked before the series' counter, as the
    // issue of a cancellation takes them.
    if (doc.cancellation())
        LockDocument(m_db, *doc.InvIDS);

    if (!doc.issued()) {
        // Never issued: nothing was numbered or sent. A cancellation leaves
        // its source's mark as the source's issued cancellations say: it did
        // not mark the source, another may have.
        if (doc.cancellation())
            TCancellations(m_db).Withdraw(*doc.InvIDS, doc.InvID);
        deleteRow(doc.InvID);
        return deletion;
    }

    const auto [mark, cancelMark] = stagedMarks(doc.cancellation() ? *doc.InvIDS : doc.InvID);
    if (doc.cancellation() ? (!mark.isEmpty() && !cancelMark.isEmpty()) : !mark.isEmpty()) {
        deletion.inMyData = true;
        return deletion;
    }
    TDeleteRefusals(m_db).RefuseWhenStoodOn(*locked);

    deletion.ledger = doc.SrValMv != 0;
    if (m_dm.CheckIfIManualSeries(doc.SeriesID)) {
        // A manual number is the paper's: nothing is given back.
        if (deletion.ledger)
            deleteLedgerRows(doc);
        deleteUnsentStaging(doc.InvID);
        deleteRow(doc.InvID);
        return deletion;
    }
    if (doc.InvSigned)
        throw Error(DeleteSigned.arg(doc.InvNum));
    if (doc.SrQtyMv == 0 && doc.SrValMv == 0 && doc.MyData_sendDoc == 0) {
        // An offer or an order: its number is not given back.
        deleteUnsentStaging(doc.InvID);
        deleteRow(doc.InvID);
        return deletion;
    }
    // The counter is locked before the last number is checked, so no
    // workstation draws a number of the series while it is given back.
    const int counting = doc.countingSeries();
    const int counter =
        m_db.scalar(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = ?") + m_db.dialect().forUpdate(),
                    {counting})
            .toInt();
    const int yearsLast =
        m_db.scalar(QStringLiteral("SELECT MAX(InvNum) FROM INVOICES WHERE SeriesID = ? AND InvDate >= ? AND InvDate < ?"),
                    {doc.SeriesID, QDate(today.year(), 1, 1), QDate(today.year() + 1, 1, 1)})
            .toInt();
    if (doc.InvNum != yearsLast || doc.InvNum != counter)
        throw Error(DeleteNotLast.arg(doc.InvNum));
    if (doc.cancellation())
        restoreCancelled(*doc.InvIDS, doc.InvID);
    m_db.exec(QStringLiteral("UPDATE SERIES SET SeriesNum = ? WHERE SeriesID = ?"), {counter - 1, counting});
    if (deletion.ledger)
        deleteLedgerRows(doc);
    if (doc.TransferMode == 1) {
        deletion.givesNotesBack = true;
        deletion.notes = TTransformations(m_db).SourcesOf(doc.InvID);
    }
    deleteUnsentStaging(doc.InvID);
    deleteRow(doc.InvID);
    return deletion;
}

bool TInvoicesDM::DeleteInvoice(const TListedDocument& listed, const QDate& today)
{
    if (!ConfirmDelete())
        return false;
    TDeletion deletion;
    inDeleteTransaction([&] { deletion = deleteLocked(listed.InvID, today); });
    if (!deletion.doc) {
        // Deleted meanwhile on another workstation: the list shows it gone.
        BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
        return false;
    }
    if (deletion.inMyData) {
        UserPrompt::current().inform(DeleteInMyData);
        return false;
    }
    const TListedDocument& doc = *deletion.doc;
    if (deletion.givesNotesBack) {
        // The document is gone whatever happens to its notes now.
        try {
            TDocumentIssuer(m_db).RevertFullyTransfDa(deletion.notes, doc.InvID, doc.CustID);
        } catch (const std::exception& e) {
            UserPrompt::current().error(DeleteFailed.arg(errorClassName(e), errorText(e)));
        }
    }
    if (deletion.ledger)
        BroadcastFormMessage(Msg::WM_REFRESH_TAKINGS);
    BroadcastFormMessage(Msg::WM_REFRESH_INVOICES);
    return true;
}

QString TInvoicesDM::AddMissingInvPayment(const TListedDocument& doc)
{
    return TDocumentIssuer(m_db).AddMissingInvPayment(doc.InvID, doc.InvNum, doc.CustID) ? PaymentAdded
                                                                                          : PaymentCheckLog;
}

} // namespace qv
