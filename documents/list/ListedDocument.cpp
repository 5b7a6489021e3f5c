/*
 * Loads one document with its series, customer and myDATA type in a single query and answers
 * questions about how it was transmitted and what kind it is. ReadListedDocument copies the row
 * into a plain TListedDocument, so the two predicates work on that snapshot and never go back to
 * the database. A caller that changes the document has to read it again to see the new state.
 */
#include "documents/list/ListedDocument.h"

#include "mydata/MyDataInsert.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

bool TListedDocument::sentThroughProvider() const
{
    // A missing MyData_IsErp becomes -1, so a null is not mistaken for a stored 0. All three texts
    // must be filled as well: a document with a UID and MARK but no authentication code gives
    // false.
    return MyData_IsErp.value_or(-1) == 0 && !MyData_invoiceUid.isEmpty() && !MyData_invoiceMark.isEmpty()
           && !MyData_authenticationCode.isEmpty();
}

bool TListedDocument::goodsMovement() const
{
    // Either source is enough, so a document whose own type is not a goods-movement one still
    // counts when its series is flagged.
    return isDeliveryNote || IsDeliveryNoteInvoiceType(MyData_invoiceTypeType);
}

std::optional<TListedDocument> ReadListedDocument(Database& db, int invId)
{
    // The type is the document's own, or the series' one when the document has none; both COALESCE
    // expressions must stay alike, or TypeID and its type text would describe different types.
    // Series and customer are inner joins, so a document lacking either row reads as gone, while a
    // missing type only leaves the type text without a value. InvCode joins code and number:
    // series "AB" with number 12 gives "AB-12".
    const DbRow r = FirstRow(db.exec(
        QStringLiteral(
            "SELECT i.InvID, i.SeriesID, s.SSeries, i.InvNum, i.InvDate, i.CustID, c.CustName, s.SeriesCode, "
            "s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) AS InvCode, i.InvIDS, i.IsCancel, s.SrSaleMv, "
            "s.SrValMv, s.SrQtyMv, s.InvSigned, s.IsManual, COALESCE(s.MyData_sendDoc, 0) AS MyData_sendDoc, "
            "s.isDeliveryNote, i.MyData_IsErp, i.MyData_invoiceUid, i.MyData_invoiceMark, i.MyData_authenticationCode, "
            "i.MyData_TransmissionFailure, i.Paroxos_userRequestID, i.EpsilonProcessId, i.ExternalSystemId, "
            "i.DocTotAmount, COALESCE(i.MyData_invoiceTypeID, s.MyData_invoiceTypeID) AS TypeID, "
            "t.MyData_invoiceTypeType, i.TruckNo, i.FullyTransfer, i.TransferMode, i.Cashier_ZetaNum, "
            "i.Cashier_ReceiptNum "
            "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID JOIN CUSTOMERS c ON c.CustID = i.CustID "
            "LEFT JOIN AADE_InvoiceTypes t ON t.MyData_invoiceTypeID = COALESCE(i.MyData_invoiceTypeID, "
            "s.MyData_invoiceTypeID) WHERE i.InvID = ?"),
        {invId}));
    if (!r.found())
        return std::nullopt;
    TListedDocument d;
    d.InvID = r.integer("InvID");
    d.SeriesID = r.integer("SeriesID");
    d.SSeries = r.integer("SSeries");
    d.InvNum = r.integer("InvNum");
    d.InvDate = r.dateTime("InvDate");
    d.CustID = r.integer("CustID");
    d.CustName = r.text("CustName");
    d.SeriesCode = r.text("SeriesCode");
    d.InvCode = r.text("InvCode");
    d.InvIDS = r.optInteger("InvIDS");
    d.IsCancel = r.flag("IsCancel");
    d.SrSaleMv = r.integer("SrSaleMv");
    d.SrValMv = r.integer("SrValMv");
    d.SrQtyMv = r.integer("SrQtyMv");
    d.InvSigned = r.flag("InvSigned");
    d.IsManual = r.flag("IsManual");
    d.MyData_sendDoc = r.integer("MyData_sendDoc");
    d.isDeliveryNote = r.flag("isDeliveryNote");
    d.MyData_IsErp = r.optInteger("MyData_IsErp");
    // Trimmed because sentThroughProvider tests these three texts for emptiness; a value of blanks
    // alone must count as empty.
    d.MyData_invoiceUid = r.text("MyData_invoiceUid").trimmed();
    d.MyData_invoiceMark = r.text("MyData_invoiceMark").trimmed();
    d.MyData_authenticationCode = r.text("MyData_authenticationCode").trimmed();
    d.MyData_TransmissionFailure = r.optInteger("MyData_TransmissionFailure");
    d.Paroxos_userRequestID = r.text("Paroxos_userRequestID");
    d.EpsilonProcessId = r.text("EpsilonProcessId");
    d.ExternalSystemId = r.text("ExternalSystemId");
    d.TotAmount = r.number("DocTotAmount");
    d.MyData_invoiceTypeID = r.integer("TypeID");
    d.MyData_invoiceTypeType = r.text("MyData_invoiceTypeType");
    d.TruckNo = r.text("TruckNo");
    d.FullyTransfer = r.integer("FullyTransfer");
    d.TransferMode = r.integer("TransferMode");
    d.Cashier_ZetaNum = r.optInteger("Cashier_ZetaNum");
    d.Cashier_ReceiptNum = r.optInteger("Cashier_ReceiptNum");
    return d;
}

} // namespace qv
