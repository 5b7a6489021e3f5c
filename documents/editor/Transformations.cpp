/*
 * Reads, without changing anything, the two ends of a document's transformations: the series it
 * may be turned into and the documents it was built from.
 */
#include "documents/editor/Transformations.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

QList<LookupItem> TransformTargets(Database& db, int seriesId)
{
    // The COALESCEs keep a target without code or name readable, since joining text to NULL in SQL
    // gives NULL and would lose the whole label. Target 12 with neither shows as "12--".
    return ReadLookup(db,
                      QStringLiteral("SELECT SeriesTrfTo, CAST(SeriesTrfTo AS VARCHAR(6)) || '-' || "
                                     "COALESCE(SeriesTrfToCode, '') || '-' || COALESCE(SeriesTrfToName, '') "
                                     "FROM SERIES_TRFTO WHERE SeriesID = ? ORDER BY SeriesTrfTo"),
                      {seriesId});
}

QList<TTransferredFrom> TransferredFrom(Database& db, int invId, int custId)
{
    // UNION drops repeats, so a source named by several lines and also correlated by MARK comes
    // once. The lines count only when the document has a number and TransferMode 1; the
    // correlation asks for neither. Both ids are bound twice, once per half.
    QList<TTransferredFrom> rows;
    for (const DbRow& r : AllRows(db.exec(
             QStringLiteral(
                 "SELECT i.InvID, i.InvDate, s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(20)) AS InvCode, "
                 "s.PrintName, c.CustName FROM INVOICES i "
                 "INNER JOIN CUSTOMERS c ON c.CustID = i.CustID INNER JOIN SERIES s ON s.SeriesID = i.SeriesID "
                 "WHERE i.InvID IN ("
                 "  SELECT l.InvIDS FROM INVLINES l INNER JOIN INVOICES d ON d.InvID = l.InvID "
                 "  WHERE l.InvID = ? AND d.CustID = ? AND d.InvNum IS NOT NULL AND d.TransferMode = 1 "
                 "  AND l.InvIDS IS NOT NULL "
                 "  UNION "
                 "  SELECT x.InvID FROM INVOICES x INNER JOIN InvCorrelatedInvoices k "
                 "  ON x.MyData_invoiceMark = CAST(k.MARK AS VARCHAR(30)) WHERE k.InvID = ? AND x.CustID = ?) "
                 "ORDER BY i.InvID"),
             {invId, custId, invId, custId})))
        rows.append(TTransferredFrom{r.integer("InvID"), r.dateTime("InvDate").date(), r.text("InvCode"),
                                     r.text("PrintName"), r.text("CustName")});
    return rows;
}

} // namespace qv
