#include "mydata/MyDataListingRow.h"

namespace qv {

QDateTime StoredDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    default:
        break;
    }
    const QString text = v.toString().trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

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
    r.StartBranchCode = optional("StartBranchCode");
    r.StartAddress = text("StartAddress");
    r.StartStreetNum = text("StartStreetNum");
    r.StartZip = text("StartZip");
    r.StartCity = text("StartCity");
    r.DlvBranchCode = optional("DlvBranchCode");
    r.DlvAddress = text("DlvAddress");
    r.DlvStreetNum = text("DlvStreetNum");
    r.DlvZip = text("DlvZip");
    r.DlvCity = text("DlvCity");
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

} // namespace qv
