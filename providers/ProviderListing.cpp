/*
 * Builds the SQL that lists issued documents for the e-invoicing providers and turns its result
 * into rows. A batch window's search becomes a TProviderSelection; the selection gives both the
 * statement's text and its values, and these must stay in step because the placeholders are
 * positional. Listing many documents and reading a single one again share the same path, so a
 * document is judged by the same conditions both times. Each result row is kept whole beside the
 * members mapped from it.
 */
#include "providers/ProviderListing.h"

#include "mydata/MyDataSubmitDM.h"
#include "shell/app/DocumentKinds.h"
#include "shell/app/ProviderHandOff.h"
#include "shell/db/ColumnMap.h"
#include "shell/db/Database.h"

namespace qv {

namespace {

// Pairs column names of the listing with members of the row struct. A new member stays at its
// default until it gets a column here, though row still carries the value.
const ColumnMap<TProviderDocumentRow>& listingColumns()
{
    using R = TProviderDocumentRow;
    static const ColumnMap<R> map = ColumnMap<R>(QStringLiteral("V_INVOICES"))
        .column("InvID", &R::InvID).column("InvCode", &R::InvCode)
        .column("MyData_DHID", &R::MyData_DHID).column("MyData_DHInvID", &R::MyData_DHInvID)
        .column("sInfo", &R::sInfo).column("sInfo1", &R::sInfo1)
        .column("MyData_invoiceMark", &R::MyData_invoiceMark).column("MyData_DHMark", &R::MyData_DHMark)
        .column("MyData_DHinvCode", &R::MyData_DHinvCode).column("invoiceTypeName", &R::invoiceTypeName)
        .column("MyData_DHissueDate", &R::MyData_DHissueDate).column("CustName", &R::CustName)
        .column("NETVALUE", &R::NETVALUE).column("VATVALUE", &R::VATVALUE).column("GROSSVALUE", &R::GROSSVALUE)
        .column("MyData_DHResponseErrors", &R::MyData_DHResponseErrors)
        .column("Paroxos_userRequestID", &R::Paroxos_userRequestID).column("IsSimInvoice", &R::IsSimInvoice)
        .column("ExternalSystemId", &R::ExternalSystemId).column("POSTempUid", &R::POSTempUid);
    return map;
}

// An invalid day becomes a null of date type. In SQL a comparison with null is never true, so a
// selection without one of its dates lists nothing rather than everything.
QVariant dayOrNull(const QDate& day) { return day.isValid() ? QVariant(day) : QVariant(QMetaType::fromType<QDate>()); }

} // namespace

TProviderDocumentRow TProviderDocumentRow::fromRow(const DbRow& row)
{
    TProviderDocumentRow r = listingColumns().read(row);
    r.row = row;
    return r;
}

// The CASE tests 99 before 98 and falls back to sInfo. The LEFT JOIN to the staging header keeps
// unstaged documents in the inner query, but the last WHERE compares MyData_DHissueDate, which is
// null for them, and so drops them. The text ends inside that WHERE, which lets callers append
// further conditions with AND.
QString ProviderListingSql(Database& db)
{
    const Dialect& d = db.dialect();
    const QString typeName = d.concat({QStringLiteral("it.MyData_invoiceTypeType"), QStringLiteral("' '"),
                                       QStringLiteral("it.MyData_invoiceTypeName")});
    // The document's columns, its export values, its staging header with
    // totals and state, and its myDATA type.
    return QStringLiteral(
               "SELECT * FROM ("
               "SELECT z.*, CASE WHEN z.IsCancel = 1 AND z.MyData_DHInvID IS NULL AND z.MyData_DHMark IS NULL THEN 99 "
               "WHEN z.IsCancel = 0 AND z.InvIDS IS NOT NULL AND z.SrSaleMv = %1 THEN 98 ELSE z.sInfo END AS sInfo1, "
               "it.MyData_invoiceTypeType, ")
               .arg(SaleKind::Cancellation)
           + typeName
           + QStringLiteral(
               " AS invoiceTypeName FROM ("
               "SELECT v.*, x.* FROM ("
               "SELECT q.*, q.NetAmount * q.SrValMv AS ExportNetAmount, q.VatAmount * q.SrValMv AS ExportVatAmount, "
               "q.TotAmount * q.SrValMv AS ExportTotAmount FROM ("
               "SELECT * FROM V_INVOICES WHERE (MyData_sendDoc = 1) AND (InvDate >= ?) AND (InvDate >= ?) "
               "AND (InvDate < ?) AND (InvID = ? OR CAST(? AS INTEGER) IS NULL)) q) v "
               "LEFT JOIN ("
               "SELECT A.MyData_DHID, A.MyData_DHInvID, A.MyData_DHMark, A.MyData_DHCanceledMark, "
               "A.MyData_DHResponseErrors, A.MyData_DHIsCancel, A.MyData_DHCustID, B.CustName AS MyData_CustName, "
               "A.MyData_DHVatNum, A.MyData_DHissueDate, A.MyData_DHInsDate, A.MyData_DHUpdDate, "
               "COALESCE(A.MyData_DHtotalGrossValue, 0) AS GROSSVALUE, fnCheckmyDataInfo(A.MyData_DHID) AS sInfo, "
               "A.MyData_DHinvCode, A.MyData_DHauthenticationCode, COALESCE(A.MyData_DHtotalNetValue, 0) AS NETVALUE, "
               "COALESCE(A.MyData_DHtotalVatAmount, 0) AS VATVALUE, A.MyData_DHCustBranchCode, "
               "A.Paroxos_userRequestID AS MDParoxos_userRequestID "
               "FROM MyData_DocHeader A LEFT OUTER JOIN CUSTOMERS B ON A.MyData_DHCustID = B.CustID) x "
               "ON v.InvID = x.MyData_DHInvID) z "
               "LEFT JOIN AADE_InvoiceTypes it ON it.MyData_invoiceTypeID = z.MyData_invoiceTypeID) aq "
               "WHERE (MyData_sendDoc = 1) AND (MyData_DHissueDate >= ?)");
}

// Follows the placeholders from left to right: start date, from, to, the document id twice, and
// the start date again for the staging header. The id goes in twice because one placeholder is
// compared with InvID and the other is tested for null; a null id therefore lists all documents.
QVariantList ProviderListingValues(const TProviderSelection& s)
{
    const QVariant invId = s.invId ? QVariant(*s.invId) : QVariant(QMetaType::fromType<int>());
    return {dayOrNull(s.paroxosStartDate), dayOrNull(s.fromDate), dayOrNull(s.toDate), invId, invId,
            dayOrNull(s.paroxosStartDate)};
}

QString ProviderListingText(Database& db, const TProviderSelection& selection)
{
    QString sql = ProviderListingSql(db);
    // Without this test an empty filter would leave a dangling AND before ORDER BY.
    if (!selection.conditions.isEmpty())
        sql += QStringLiteral(" AND ") + selection.conditions.where();
    return sql + QStringLiteral(" ORDER BY MyData_DHissueDate, InvID");
}

namespace {

std::vector<TProviderDocumentRow> readListing(Database& db, const TProviderSelection& s)
{
    // The selection's own values come first because the placeholders of the conditions stand after
    // those of the base text.
    QVariantList values = ProviderListingValues(s);
    values += s.conditions.values();
    std::vector<TProviderDocumentRow> rows;
    for (const DbRow& row : AllRows(db.exec(ProviderListingText(db, s), values)))
        rows.push_back(TProviderDocumentRow::fromRow(row));
    return rows;
}

} // namespace

std::vector<TProviderDocumentRow> ReadProviderListing(Database& db, const TProviderSelection& selection)
{
    return readListing(db, selection);
}

// Works on a copy, so the caller's selection keeps its own invId. The other dates and conditions
// still apply: under a search that excludes state 4, a document cancelled since it was listed
// gives nothing.
std::optional<TProviderDocumentRow> ReadProviderDocument(Database& db, const TProviderSelection& selection, int invId)
{
    TProviderSelection one = selection;
    one.invId = invId;
    std::vector<TProviderDocumentRow> rows = readListing(db, one);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// Only 98 and 99 are answered here, as they exist just in the listing's sInfo1; other states take
// their text from the myDATA side.
QString ProviderStateText(const QVariant& state)
{
    if (state.isNull() || !state.isValid())
        return {};
    switch (state.toInt()) {
    case 98:
        return QStringLiteral("98.Ακυρωτικό");
    case 99:
        return QStringLiteral("99.Καμία (Ακυρωμένο)");
    default:
        return MyDataStateText(state);
    }
}

// The kinds are written into the text itself, so the condition brings no values with it.
QString ProviderGroupCondition(int group)
{
    const QString kinds = ProviderGroupSaleKinds(group);
    return kinds.isEmpty() ? QString() : QStringLiteral("(SrSaleMv IN (%1))").arg(kinds);
}

TProviderSelection BuildProviderSearch(const TProviderSearch& search, const QDate& paroxosStartDate)
{
    TProviderSelection s;
    s.paroxosStartDate = paroxosStartDate;
    s.fromDate = search.dateFrom;
    // The end is exclusive: a search from 1 to 31 March gets 1 April, which takes in times during
    // the 31st. Without dateTo, a search from 1 March ends before 2 March.
    s.toDate = (search.dateTo.isValid() ? search.dateTo : search.dateFrom).addDays(1);
    // The base text limits InvDate by the same two days; this limits the staged issue date as
    // well, so both must fall in the range.
    s.conditions.add(QStringLiteral("(MyData_DHissueDate >= ?) AND (MyData_DHissueDate < ?)"), {s.fromDate, s.toDate});
    // No ticked types means no condition, hence documents of every type. Two ticked types give "IN
    // (?, ?)" with two values; the marks and values are filled in the same loop to keep their
    // numbers equal.
    if (!search.invoiceTypeIds.isEmpty()) {
        QStringList marks;
        QVariantList values;
        for (int id : search.invoiceTypeIds) {
            marks << QStringLiteral("?");
            values << id;
        }
        s.conditions.add(QStringLiteral("MyData_invoiceTypeID IN (%1)").arg(marks.join(QStringLiteral(", "))), values);
    }
    if (const QString group = ProviderGroupCondition(search.submitType); !group.isEmpty())
        s.conditions.add(group);
    s.conditions.add(QStringLiteral("(IsManual = 0)"));
    // Also drops rows whose sInfo is null, since NOT IN is not true for null.
    s.conditions.add(QStringLiteral("(sInfo NOT IN (0, 4))"));
    // Documents that are not delivery notes pass whatever their date; delivery notes need an issue
    // date on or after the start.
    if (search.goodsMovementStart.isValid())
        s.conditions.add(QStringLiteral("(isDeliveryNote <> 1 OR MyData_DHissueDate >= ?)"), {search.goodsMovementStart});
    return s;
}

} // namespace qv
