#include "documents/list/DeliveryNotes.h"

#include "mydata/MyDataState.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {

using K = ListColumn::Kind;

// The self-delivery series codes that move goods.
const QStringList SelfDeliveryCodes = {QStringLiteral("ΤΔΑ"), QStringLiteral("ΤΔΑΕΕ"), QStringLiteral("ΤΔΑΤΧ"),
                                       QStringLiteral("ΤΔΑ-D")};

ListColumn amount(const QString& field, const QString& title, const QString& stored, bool shown)
{
    ListColumn c = ListColumn(field, title, K::Number).from(QStringLiteral("i.%1 * s.SrValMv").arg(stored)).withDecimals(2);
    return shown ? c : c.hidden();
}

} // namespace

ListSpec DeliveryNotesListSpec()
{
    ListSpec spec;
    spec.from = QStringLiteral(
        "INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID JOIN CUSTOMERS c ON c.CustID = i.CustID "
        "LEFT JOIN CUSTBRANCH b ON b.CUSTBRANCHID = i.CUSTBRANCHID "
        "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID");
    spec.columns = {
        ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημερ/νία"), K::Date).from(QStringLiteral("i.InvDate")),
        ListColumn(QStringLiteral("InvCode"), QStringLiteral("Παραστατικό"))
            .from(QStringLiteral("s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12))")),
        ListColumn(QStringLiteral("InvNum"), QStringLiteral("Αριθμός"), K::Integer).from(QStringLiteral("i.InvNum")),
        ListColumn(QStringLiteral("sInfo1"), QStringLiteral("Κατάσταση myDATA"))
            .from(MyDataListStateSql(QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("h")))
            .withTexts(MyDataListStateTexts()),
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία")).from(QStringLiteral("c.CustName")),
        ListColumn(QStringLiteral("VatNum"), QStringLiteral("Α.Φ.Μ.")).from(QStringLiteral("c.VatNum")),
        ListColumn(QStringLiteral("CUSTBR_TITLE"), QStringLiteral("Υποκατάστημα")).from(QStringLiteral("b.TITLE")),
        amount(QStringLiteral("ExportTotAmount"), QStringLiteral("Συνολ. Αξία"), QStringLiteral("DocTotAmount"), true),
        ListColumn(QStringLiteral("DestLoc"), QStringLiteral("Παράδοση")).from(QStringLiteral("i.DestLoc")),
        ListColumn(QStringLiteral("TruckNo"), QStringLiteral("Αρ.Αυτ/του")).from(QStringLiteral("i.TruckNo")),
        ListColumn(QStringLiteral("City"), QStringLiteral("Πόλη")).from(QStringLiteral("c.City")),
        ListColumn(QStringLiteral("Address"), QStringLiteral("Διεύθυνση")).from(QStringLiteral("c.Address")),
        ListColumn(QStringLiteral("MyData_invoiceMark"), QStringLiteral("Μ.Α.Ρ.Κ."))
            .from(QStringLiteral("i.MyData_invoiceMark")),
        ListColumn(QStringLiteral("InvID"), QStringLiteral("InvID"), K::Integer).from(QStringLiteral("i.InvID")).hidden(),
        ListColumn(QStringLiteral("SeriesID"), QStringLiteral("SeriesID"), K::Integer)
            .from(QStringLiteral("i.SeriesID"))
            .hidden(),
        ListColumn(QStringLiteral("SeriesCode"), QStringLiteral("SeriesCode")).from(QStringLiteral("s.SeriesCode")).hidden(),
        amount(QStringLiteral("ExportNetAmount"), QStringLiteral("Καθαρή Αξία"), QStringLiteral("DocNetAmount"), false),
        amount(QStringLiteral("ExportVatAmount"), QStringLiteral("Αξία Φ.Π.Α."), QStringLiteral("DocVatAmount"), false),
    };
    spec.keyFields = {QStringLiteral("InvID")};
    spec.defaultOrder = QStringLiteral("InvDate");
    spec.thenBy = {QStringLiteral("InvNum")};
    spec.totals = {QStringLiteral("ExportNetAmount"), QStringLiteral("ExportVatAmount"), QStringLiteral("ExportTotAmount")};
    return spec;
}

SqlFilter DeliveryNotesFilter(const TDaSearch& search, const QDateTime& diakStart)
{
    if (search.custId <= 0)
        throw Error(DeliveryNotesTexts::NoCustomer);
    SqlFilter filter;
    filter.add(QStringLiteral("i.CustID = ?"), {search.custId});
    if (search.custBranchId >= 0)
        filter.add(QStringLiteral("i.CUSTBRANCHID = ?"), {search.custBranchId});
    filter.add(QStringLiteral("s.SrSaleMv = ?"), {search.saleMv});
    filter.add(QStringLiteral("COALESCE(i.IsCancel, 0) = 0 AND COALESCE(i.FullyTransfer, 0) = 0 AND i.InvNum > 0 "
                              "AND i.MyData_invoiceMark IS NOT NULL AND COALESCE(s.ReverseDeliveryNote, 0) = 0"));
    filter.add(QStringLiteral("i.InvDate >= ? AND i.InvDate < ?"), {search.dateFrom, search.dateTo});
    if (diakStart.isValid())
        filter.add(QStringLiteral("i.InvDate >= ?"), {diakStart});
    return filter;
}

SqlFilter NoDeliveryNotes()
{
    SqlFilter filter;
    filter.add(QStringLiteral("1 = 0"));
    return filter;
}

QList<std::pair<int, QString>> ActiveCustomerBranches(Database& db, int custId)
{
    QList<std::pair<int, QString>> branches;
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT CUSTBRANCHID, TITLE FROM CUSTBRANCH WHERE CUSTID = ? "
                                                          "AND ISACTIVE = 1 ORDER BY CUSTBRANCHID"),
                                           {custId})))
        branches.append({r.integer("CUSTBRANCHID"), r.text("TITLE")});
    return branches;
}

int TSetSeriesDeliveryNote::CountDeliverySeries()
{
    return m_db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE isDeliveryNote = 1 AND ((SrSaleMv IN (110, 210)) "
                               "OR (SrSaleMv = 130 AND SeriesCode IN (?, ?, ?, ?)))"),
                {SelfDeliveryCodes[0], SelfDeliveryCodes[1], SelfDeliveryCodes[2], SelfDeliveryCodes[3]})
        .toInt();
}

void TSetSeriesDeliveryNote::UpdateSeries(const QDate& today)
{
    if (SeriesUpdated())
        return;
    {
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1, MyData_sendDoc = 1 WHERE "
                                 "COALESCE(isDeliveryNote, 0) = 0 AND SrSaleMv IN (110, 210)"));
        for (const QString& code : SelfDeliveryCodes)
            m_db.exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1 WHERE COALESCE(isDeliveryNote, 0) = 0 "
                                     "AND SrSaleMv = 130 AND SeriesCode = ?"),
                      {code});
        m_db.exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = ? WHERE MyData_StartDateDiak IS NULL"),
                  {QDateTime(today, QTime(0, 0))});
        tx.commit();
    }
    if (CountDeliverySeries() < 6)
        throw Error(Failed);
}

} // namespace qv
