/*
 * Defines the report of one item's movements, a row per document line, with quantity and value
 * signed by the document's series. ItemMovements() describes the columns, sums and template, and
 * its source calls MovementRows() at each run to check the selection and build the query. A side
 * set reads the item's own record by the same mtrlId.
 */
#include "reports/ItemMovesReport.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"

namespace qv::reports {

namespace {

// The fields the uMtrl side set names from V_MTRLS; its query selects every column, so a field
// named here must exist in that view.
const QStringList MaterialFields = {
    QStringLiteral("MtrlID"),  QStringLiteral("KindText"), QStringLiteral("MtrlCode"),    QStringLiteral("MtrlDesc"),
    QStringLiteral("MtrlDesc2"), QStringLiteral("Barcode"), QStringLiteral("VatCat"),     QStringLiteral("Price"),
    QStringLiteral("PriceRet"), QStringLiteral("Remarks"), QStringLiteral("VatP"),        QStringLiteral("MtrunitID"),
    QStringLiteral("MtrunitName"), QStringLiteral("Kind"), QStringLiteral("MtrType"),     QStringLiteral("ExpID"),
    QStringLiteral("Shortcut")};

// Refuses a selection without type or item. Type 0 is a valid choice and only negative means none,
// while an item needs an id above 0. The type is only checked; the rows are found by item id.
ReportSource MovementRows(const Dialect& dialect, const ReportSelection& s)
{
    if (s.mtrlType < 0)
        throw Error(QStringLiteral("Πρέπει να επιλέξετε τον τύπο του είδους."));
    if (s.mtrlId <= 0)
        throw Error(QStringLiteral("Πρέπει να επιλέξετε κάποιο είδος για αναζήτηση."));
    // Conditions and values are added together, so the values stay in the order of the question
    // marks.
    SqlFilter where;
    AddDateRange(where, QStringLiteral("h.InvDate"), s.dates);
    where.add(QStringLiteral("d.MtrlID = ?"), {s.mtrlId});
    ReportSource source;
    // The document's discount is taken off each line and rounded first: 99.99 at 10 percent loses
    // 10.00 and leaves 89.99, which SrValMv then multiplies, so -1 gives -89.99. A NULL discount
    // counts as 0. Price stays as on the line, without discount or sign. %1 takes the conditions
    // and %2 the join to the lines.
    source.sql = QStringLiteral(
        "SELECT ROW_NUMBER() OVER (ORDER BY d.InvID, d.InvLineID) AS Row_Num, d.InvID AS InvId, h.InvDate, "
        "ser.SeriesCode || '-' || CAST(h.InvNum AS VARCHAR(12)) AS InvCode, ser.PrintName, c.CustName, "
        "d.Qty * ser.SrQtyMv AS TotQty, d.Price, "
        "qv_round((d.Amount - qv_round(d.Amount * COALESCE(h.DiscPerc, 0) / 100, -2)) * ser.SrValMv, -2) AS TotNetAmount, "
        "d.MtrlID, m.MtrlCode, d.MtrlDesc, u.Shortcut "
        "FROM INVOICES h%2 JOIN MTRLS m ON m.MtrlID = d.MtrlID JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID "
        "JOIN SERIES ser ON ser.SeriesID = h.SeriesID LEFT JOIN CUSTOMERS c ON c.CustID = h.CustID WHERE %1")
                     .arg(where.where(),
                          dialect.joinEach(QStringLiteral("INVLINES"), QStringLiteral("d"), QStringLiteral("d.InvID = h.InvID")));
    source.values = where.values();
    return source;
}

} // namespace

ReportDefinition ItemMovements()
{
    using K = ListColumn::Kind;
    ReportDefinition d;
    d.caption = QStringLiteral("Κινήσεις είδους");
    d.spec.columns << ListColumn(QStringLiteral("Row_Num"), QStringLiteral("Α/Α"), K::Integer)
                   << ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημερομηνία"), K::Date)
                   << ListColumn(QStringLiteral("InvCode"), QStringLiteral("Παραστατικό"))
                   << ListColumn(QStringLiteral("PrintName"), QStringLiteral("Κίνηση"))
                   << ListColumn(QStringLiteral("CustName"), QStringLiteral("Πελάτης"))
                   << ListColumn(QStringLiteral("TotQty"), QStringLiteral("Ποσότ."), K::Number).withDecimals(3)
                   << ListColumn(QStringLiteral("Price"), QStringLiteral("Τιμή"), K::Number).withDecimals(2)
                   << ListColumn(QStringLiteral("TotNetAmount"), QStringLiteral("Αξία"), K::Number).withDecimals(2)
                   << ListColumn(QStringLiteral("InvId"), QStringLiteral("InvId"), K::Integer).hidden()
                   << ListColumn(QStringLiteral("MtrlID"), QStringLiteral("MtrlID"), K::Integer).hidden()
                   << ListColumn(QStringLiteral("MtrlCode"), QStringLiteral("Κωδ. Είδους")).hidden()
                   << ListColumn(QStringLiteral("MtrlDesc"), QStringLiteral("Περιγραφή")).hidden()
                   << ListColumn(QStringLiteral("Shortcut"), QStringLiteral("Shortcut")).hidden();
    // The row number is the key because an item can stand on several lines of one document, which
    // would repeat InvId. It follows document and line id, not the date, and so does the default
    // order.
    d.spec.keyFields = {QStringLiteral("Row_Num")};
    d.spec.defaultOrder = QStringLiteral("Row_Num");
    d.sums = {{QStringLiteral("SumTotQty"), QStringLiteral("TotQty")},
              {QStringLiteral("SumTotNetAmount"), QStringLiteral("TotNetAmount")}};
    d.onEmpty = EmptyRun::Refused;
    // The dialect is taken from the database of the run, since the join to the lines is written by
    // it.
    d.source = [](Database& db, const ReportSelection& s) { return MovementRows(db.dialect(), s); };
    d.templateName = QStringLiteral("MtrlMoves.xml");
    d.dataSet = QStringLiteral("MtrlMoves");
    d.pdfName = QStringLiteral("MtrlMoves");
    // Copies the caption, so it must come after the caption is set.
    d.pdfSubject = d.caption;
    d.sideSets << ReportSideSet{QStringLiteral("uMtrl"), MaterialFields, [](const ReportSelection& s) {
                                    return ReportSource{QStringLiteral("SELECT * FROM V_MTRLS WHERE MtrlID = ?"), {s.mtrlId}};
                                }};
    return d;
}

} // namespace qv::reports
