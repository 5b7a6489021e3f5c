/*
 * Builds the listing query over the staging headers and turns its result rows into typed
 * TMyDataListingRow values. MyDataListingSql supplies the select text, ReadMyDataListingRow
 * narrows it to one document and runs it, and fromRow fills the fields through one shared column
 * map and keeps the raw row beside them. The column names in the map have to agree with the names
 * the select gives out, so a rename in one needs the same rename in the other. A column selected
 * but not mapped, such as IsManual, is reached only through the raw row.
 */
#include "mydata/MyDataListingRow.h"

#include "shell/db/Database.h"
#include "shell/db/ColumnMap.h"

#include <QSqlQuery>

namespace qv {

namespace {

// The listing's columns as the row holds them.
const ColumnMap<TMyDataListingRow>& listingColumns()
{
    using R = TMyDataListingRow;
    // Built on the first call and shared by later ones. sInfo has its own reader because a null
    // state must become 2, the field's own default, and not 0, which would show the document as
    // fully transmitted. The Start and Dlv columns each name a place and a member inside it, so
    // ten flat columns fill two TPlaceInfo values.
    static const ColumnMap<R> map = ColumnMap<R>(QStringLiteral("MyData_DocHeader"))
        .column("MyData_DHInvID", &R::MyData_DHInvID).column("MyData_DHMark", &R::MyData_DHMark)
        .column("MyData_DHCustID", &R::MyData_DHCustID).column("CustName", &R::CustName)
        .column("MyData_DHVatNum", &R::MyData_DHVatNum).column("MyData_DHissueDate", &R::MyData_DHissueDate)
        .column("MyData_DHinvoiceTypeID", &R::MyData_DHinvoiceTypeID).column("invoiceTypeName", &R::invoiceTypeName)
        .column("NETVALUE", &R::NETVALUE).column("VATVALUE", &R::VATVALUE).column("WITHHELDVALUE", &R::WITHHELDVALUE)
        .column("FEESVALUE", &R::FEESVALUE).column("STAMPDUTYVALUE", &R::STAMPDUTYVALUE)
        .column("OTHERTAXESVALUE", &R::OTHERTAXESVALUE).column("DEDUCTIONSVALUE", &R::DEDUCTIONSVALUE)
        .column("GROSSVALUE", &R::GROSSVALUE)
        .column(
            "sInfo", [](const R& r) { return QVariant(r.sInfo); },
            [](R& r, const QVariant& v) { r.sInfo = StoredAs<std::optional<int>>::from(v).value_or(2); })
        .column("MyData_DHID", &R::MyData_DHID).column("MyData_DHinvCode", &R::MyData_DHinvCode)
        .column("MyData_DHresponseErrors", &R::MyData_DHresponseErrors)
        .column("MyData_DHCanceledMark", &R::MyData_DHCanceledMark)
        .column("AcmdnTaxPrevInvID", &R::AcmdnTaxPrevInvID).column("ParoxosInvType", &R::ParoxosInvType)
        .column("MyData_sendDoc", &R::MyData_sendDoc)
        .column("MyData_DHauthenticationCode", &R::MyData_DHauthenticationCode)
        .column("MyData_IsErp", &R::MyData_IsErp).column("InvIDS", &R::InvIDS)
        .column("otherMovePurposeTitle", &R::otherMovePurposeTitle)
        .column("StartBranchCode", &R::Start, &TPlaceInfo::BranchCode)
        .column("StartAddress", &R::Start, &TPlaceInfo::Address)
        .column("StartStreetNum", &R::Start, &TPlaceInfo::StreetNumber)
        .column("StartZip", &R::Start, &TPlaceInfo::Zip).column("StartCity", &R::Start, &TPlaceInfo::City)
        .column("DlvBranchCode", &R::Dlv, &TPlaceInfo::BranchCode)
        .column("DlvAddress", &R::Dlv, &TPlaceInfo::Address)
        .column("DlvStreetNum", &R::Dlv, &TPlaceInfo::StreetNumber)
        .column("DlvZip", &R::Dlv, &TPlaceInfo::Zip).column("DlvCity", &R::Dlv, &TPlaceInfo::City)
        .column("BRANCHID", &R::BRANCHID).column("CUSTBRANCHID", &R::CUSTBRANCHID)
        .column("MyData_invoiceTypeType", &R::MyData_invoiceTypeType).column("isDeliveryNote", &R::isDeliveryNote)
        .column("ReverseDeliveryNote", &R::ReverseDeliveryNote)
        .column("ReverseDeliveryNotePurpose", &R::ReverseDeliveryNotePurpose)
        .column("OutOfStartLoc", &R::OutOfStartLoc).column("OutOfDlvLoc", &R::OutOfDlvLoc);
    return map;
}

} // namespace

TMyDataListingRow TMyDataListingRow::fromRow(const DbRow& row)
{
    TMyDataListingRow r = listingColumns().read(row);
    // The map fills only the typed fields; value() answers from this copy, so a later change to a
    // typed field does not show there.
    r.row = row;
    return r;
}

// The select is wrapped as q so that a caller's WHERE can name output columns such as sInfo or
// NETVALUE, which SQL does not allow in the WHERE of the select that computes them. The text ends
// right after q, so whatever is appended must begin with a space.
QString MyDataListingSql(const Dialect& d)
{
    // The pieces are SQL expressions, which is why the blank carries its own quotes. A type with
    // code 9.1 reads as 9.1, a space, then its name.
    const QString typeName =
        d.concat({QStringLiteral("it.MyData_invoiceTypeType"), QStringLiteral("' '"), QStringLiteral("it.MyData_invoiceTypeName")});
    // Missing totals become 0 here: a header with net 100 and null fees lists 100 and 0. The inner
    // join drops a header whose document row is gone, while a missing type, customer or series
    // only leaves its columns null.
    return QStringLiteral(
               "SELECT * FROM "
               "(SELECT A.MyData_DHInvID, A.MyData_DHMark, A.MyData_DHCustID, "
               "B.CustName, A.MyData_DHVatNum, A.MyData_DHissueDate, "
               "A.MyData_DHinvoiceTypeID, ")
           + typeName
           + QStringLiteral(
               " AS invoiceTypeName, "
               "COALESCE(A.MyData_DHtotalNetValue, 0) AS NETVALUE, "
               "COALESCE(A.MyData_DHtotalVatAmount, 0) AS VATVALUE, "
               "COALESCE(A.MyData_DHtotalWithheldAmount, 0) AS WITHHELDVALUE, "
               "COALESCE(A.MyData_DHtotalFeesAmount, 0) AS FEESVALUE, "
               "COALESCE(A.MyData_DHtotalStampDutyAmount, 0) AS STAMPDUTYVALUE, "
               "COALESCE(A.MyData_DHtotalOtherTaxesAmount, 0) AS OTHERTAXESVALUE, "
               "COALESCE(A.MyData_DHtotalDeductionsAmount, 0) AS DEDUCTIONSVALUE, "
               "COALESCE(A.MyData_DHtotalGrossValue, 0) AS GROSSVALUE, "
               "fnCheckmyDataInfo(A.MyData_DHID) AS sInfo, "
               "A.MyData_DHID, A.MyData_DHinvCode, A.MyData_DHresponseErrors, A.MyData_DHCanceledMark, "
               "I.AcmdnTaxPrevInvID, "
               "S.SrSaleMv AS ParoxosInvType, S.IsManual, S.MyData_sendDoc, A.MyData_DHauthenticationCode, I.MyData_IsErp, I.InvIDS, "
               "I.otherMovePurposeTitle, I.StartBranchCode, I.StartAddress, I.StartStreetNum, I.StartZip, "
               "I.StartCity, I.DlvBranchCode, I.DlvAddress, I.DlvStreetNum, I.DlvZip, I.DlvCity, "
               "I.BRANCHID, I.CUSTBRANCHID, it.MyData_invoiceTypeType, S.isDeliveryNote, "
               "S.ReverseDeliveryNote, I.ReverseDeliveryNotePurpose, I.OutOfStartLoc, I.OutOfDlvLoc "
               "FROM MyData_DocHeader A INNER JOIN INVOICES I ON A.MyData_DHInvID = I.InvID "
               "LEFT JOIN AADE_InvoiceTypes it ON it.MyData_invoiceTypeID = A.MyData_DHinvoiceTypeID "
               "LEFT OUTER JOIN CUSTOMERS B ON A.MyData_DHCustID = B.CustID "
               "LEFT OUTER JOIN SERIES S ON S.SeriesID = I.SeriesID"
               ") q");
}

// The key is the document's InvID, not the header's MyData_DHID.
std::optional<TMyDataListingRow> ReadMyDataListingRow(Database& db, int invId)
{
    const DbRow row = FirstRow(db.exec(MyDataListingSql(db.dialect()) + QStringLiteral(" WHERE MyData_DHInvID = ?"), {invId}));
    if (!row.found())
        return std::nullopt;
    return TMyDataListingRow::fromRow(row);
}

} // namespace qv
