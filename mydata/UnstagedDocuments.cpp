/*
 * Turns staging failures into rows that a submission window can list. ReadUnstagedDocuments()
 * reads all the failed documents in one query, then walks the failures again to restore their
 * order and add each reason. The window then asks each row for its cells by column name through
 * value().
 */
#include "mydata/UnstagedDocuments.h"

#include "shell/db/Database.h"
#include "shell/db/SqlFilter.h"
#include "shell/db/StoredValues.h"

#include <QHash>

namespace qv {

QVariant TUnstagedDocument::value(const QString& field) const
{
    if (field == QLatin1String("MyData_DHinvCode"))
        return invCode;
    if (field == QLatin1String("invoiceTypeName"))
        return invoiceTypeName;
    if (field == QLatin1String("CustName"))
        return custName;
    if (field == QLatin1String("NETVALUE"))
        return net;
    if (field == QLatin1String("VATVALUE"))
        return vat;
    if (field == QLatin1String("GROSSVALUE"))
        return gross;
    // Compared without regard to case because listings spell this column in two ways; the names
    // above must match exactly.
    if (field.compare(QLatin1String("MyData_DHresponseErrors"), Qt::CaseInsensitive) == 0)
        return reason;
    return {};
}

QList<TUnstagedDocument> ReadUnstagedDocuments(Database& db, const QList<TStagingFailure>& failures,
                                               const QList<int>& invoiceTypeIds)
{
    // Without failures there is nothing to look up, and no query is sent.
    if (failures.isEmpty())
        return {};
    QList<int> ids;
    for (const TStagingFailure& f : failures)
        ids << f.invId;
    SqlFilter filter;
    filter.addIn(QStringLiteral("v.InvID"), ids);
    if (!invoiceTypeIds.isEmpty())
        filter.addIn(QStringLiteral("v.MyData_invoiceTypeID"), invoiceTypeIds);
    // Holds no placeholder, so it can stand before the WHERE clause without shifting the filter's
    // values.
    const QString typeName = db.dialect().concat(
        {QStringLiteral("it.MyData_invoiceTypeType"), QStringLiteral("' '"), QStringLiteral("it.MyData_invoiceTypeName")});
    // Keyed by document because the query promises no order.
    QHash<int, TUnstagedDocument> read;
    // The LEFT JOIN keeps a document whose type has no row in AADE_InvoiceTypes; an inner join
    // would drop it from the list.
    for (const DbRow& r :
         AllRows(db.exec(QStringLiteral("SELECT v.InvID, v.InvCode, v.InvDate, v.CustName, v.Amount, v.VatAmount, "
                                        "v.TotAmount, ")
                             + typeName
                             + QStringLiteral(" AS invoiceTypeName FROM V_INVOICES v LEFT JOIN AADE_InvoiceTypes it "
                                              "ON it.MyData_invoiceTypeID = v.MyData_invoiceTypeID WHERE ")
                             + filter.where(),
                         filter.values()))) {
        TUnstagedDocument d;
        d.invId = r.integer("InvID");
        d.invCode = r.text("InvCode");
        d.issueDate = r.dateTime("InvDate");
        d.custName = r.text("CustName");
        d.net = r.number("Amount");
        d.vat = r.number("VatAmount");
        d.gross = r.number("TotAmount");
        d.invoiceTypeName = r.text("invoiceTypeName");
        read.insert(d.invId, d);
    }
    QList<TUnstagedDocument> listed;
    for (const TStagingFailure& f : failures) {
        auto found = read.constFind(f.invId);
        // Not in V_INVOICES, or of a type that was not ticked: failures 7, 3, 9 with 3 filtered
        // out are listed as 7, 9.
        if (found == read.constEnd())
            continue;
        // Copied, so that a document that failed twice is listed twice, each time with its own
        // reason.
        TUnstagedDocument d = *found;
        d.reason = f.reason;
        listed << d;
    }
    return listed;
}

} // namespace qv
