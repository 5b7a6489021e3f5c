#include "documents/Transformations.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

namespace {

// The pairs (MadeID, SourceID) of the rule that the condition keeps, read
// from either side: the condition, on the made document m or on the source s,
// holds one parameter and stands in both halves. Read from the source, the
// planner reaches the made documents through the source's customer.
QString pairsWhere(const QString& condition)
{
    return QStringLiteral("SELECT m.InvID AS MadeID, s.InvID AS SourceID FROM INVOICES m "
                          "JOIN INVLINES l ON l.InvID = m.InvID "
                          "JOIN INVOICES s ON s.InvID = l.InvIDS AND s.CustID = m.CustID "
                          "WHERE m.TransferMode = 1 AND %1 "
                          "UNION "
                          "SELECT m.InvID, s.InvID FROM INVOICES m "
                          "JOIN InvCorrelatedInvoices c ON c.InvID = m.InvID "
                          "JOIN INVOICES s ON s.MyData_invoiceMark = CAST(c.MARK AS VARCHAR(30)) AND s.CustID = m.CustID "
                          "WHERE m.TransferMode = 1 AND %1")
        .arg(condition);
}

} // namespace

QString TTransformations::SourcesSql() { return pairsWhere(QStringLiteral("m.InvID = ?")) + QStringLiteral(" ORDER BY 2"); }

QList<int> TTransformations::SourcesOf(int madeInvId)
{
    QList<int> sources;
    for (const DbRow& r : AllRows(m_db.exec(SourcesSql(), {madeInvId, madeInvId})))
        sources << r.integer("SourceID");
    return sources;
}

QList<TTransformations::TMade> TTransformations::MadeFrom(int sourceInvId)
{
    QList<TMade> made;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT d.InvID, se.SeriesCode || '-' || CAST(COALESCE(d.InvNum, 0) AS VARCHAR(12)) AS InvCode, "
                            "COALESCE(d.InvNum, 0) AS InvNum FROM INVOICES d JOIN SERIES se ON se.SeriesID = d.SeriesID "
                            "WHERE d.InvID IN (SELECT MadeID FROM (%1) p) "
                            "ORDER BY CASE WHEN COALESCE(d.InvNum, 0) > 0 THEN 0 ELSE 1 END, d.InvID")
                 .arg(pairsWhere(QStringLiteral("s.InvID = ?"))),
             {sourceInvId, sourceInvId})))
        made << TMade{r.integer("InvID"), r.text("InvCode"), r.integer("InvNum") > 0};
    return made;
}

} // namespace qv
