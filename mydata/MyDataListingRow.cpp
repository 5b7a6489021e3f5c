#include "mydata/MyDataListingRow.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QSqlQuery>

namespace qv {

QVariant TMyDataListingRow::value(const QString& field) const
{
    const int i = record.indexOf(field);
    return i < 0 ? QVariant() : record.value(i);
}

TMyDataListingRow TMyDataListingRow::fromRecord(const QSqlRecord& record)
{
    TMyDataListingRow r;
    r.record = record;
    const auto raw = [&](const char* field) { return r.value(QLatin1String(field)); };
    const auto text = [&](const char* field) {
        const QVariant v = raw(field);
        return v.isNull() ? QString() : v.toString();
    };
    const auto optional = [&](const char* field) -> std::optional<int> {
        const QVariant v = raw(field);
        if (v.isNull() || !v.isValid())
            return std::nullopt;
        return v.toInt();
    };
    const auto number = [&](const char* field) { return raw(field).toDouble(); };
    const auto flag = [&](const char* field) { return raw(field).toInt() != 0; };

    r.MyData_DHInvID = raw("MyData_DHInvID").toInt();
    r.MyData_DHMark = text("MyData_DHMark");
    r.MyData_DHCustID = optional("MyData_DHCustID");
    r.CustName = text("CustName");
    r.MyData_DHVatNum = text("MyData_DHVatNum");
    r.MyData_DHissueDate = StoredDateTime(raw("MyData_DHissueDate"));
    r.MyData_DHinvoiceTypeID = optional("MyData_DHinvoiceTypeID");
    r.invoiceTypeName = text("invoiceTypeName");
    r.NETVALUE = number("NETVALUE");
    r.VATVALUE = number("VATVALUE");
    r.WITHHELDVALUE = number("WITHHELDVALUE");
    r.FEESVALUE = number("FEESVALUE");
    r.STAMPDUTYVALUE = number("STAMPDUTYVALUE");
    r.OTHERTAXESVALUE = number("OTHERTAXESVALUE");
    r.DEDUCTIONSVALUE = number("DEDUCTIONSVALUE");
    r.GROSSVALUE = number("GROSSVALUE");
    r.sInfo = optional("sInfo").value_or(2);
    r.MyData_DHID = raw("MyData_DHID").toInt();
    r.MyData_DHinvCode = text("MyData_DHinvCode");
    r.MyData_DHresponseErrors = text("MyData_DHresponseErrors");
    r.MyData_DHCanceledMark = text("MyData_DHCanceledMark");
    r.AcmdnTaxPrevInvID = optional("AcmdnTaxPrevInvID");
    r.ParoxosInvType = optional("ParoxosInvType");
    r.MyData_sendDoc = optional("MyData_sendDoc");
    r.MyData_DHauthenticationCode = text("MyData_DHauthenticationCode");
    r.MyData_IsErp = optional("MyData_IsErp");
    r.InvIDS = optional("InvIDS");
    r.otherMovePurposeTitle = text("otherMovePurposeTitle");
    r.Start.BranchCode = optional("StartBranchCode");
    r.Start.Address = text("StartAddress");
    r.Start.StreetNumber = text("StartStreetNum");
    r.Start.Zip = text("StartZip");
    r.Start.City = text("StartCity");
    r.Dlv.BranchCode = optional("DlvBranchCode");
    r.Dlv.Address = text("DlvAddress");
    r.Dlv.StreetNumber = text("DlvStreetNum");
    r.Dlv.Zip = text("DlvZip");
    r.Dlv.City = text("DlvCity");
    r.BRANCHID = optional("BRANCHID");
    r.CUSTBRANCHID = optional("CUSTBRANCHID");
    r.MyData_invoiceTypeType = text("MyData_invoiceTypeType");
    r.isDeliveryNote = flag("isDeliveryNote");
    r.ReverseDeliveryNote = flag("ReverseDeliveryNote");
    r.ReverseDeliveryNotePurpose = optional("ReverseDeliveryNotePurpose");
    r.OutOfStartLoc = flag("OutOfStartLoc");
    r.OutOfDlvLoc = flag("OutOfDlvLoc");
    return r;
}

QString MyDataListingSql(const Dialect& d)
{
    const QString typeName =
        d.concat({QStringLiteral("it.MyData_invoiceTypeType"), QStringLiteral("' '"), QStringLiteral("it.MyData_invoiceTypeName")});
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
               "S.SrSaleMv AS ParoxosInvType, S.MyData_sendDoc, A.MyData_DHauthenticationCode, I.MyData_IsErp, I.InvIDS, "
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

std::optional<TMyDataListingRow> ReadMyDataListingRow(Database& db, int invId)
{
    QSqlQuery q = db.exec(MyDataListingSql(db.dialect()) + QStringLiteral(" WHERE MyData_DHInvID = ?"), {invId});
    if (!q.next())
        return std::nullopt;
    return TMyDataListingRow::fromRecord(q.record());
}

} // namespace qv
