#include "documents/LockedDocument.h"

#include "shell/app/DocumentKinds.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

QString SeriesSettingsColumns(const QString& alias)
{
    return QStringLiteral("%1.MyData_invoiceTypeID AS wTypeID, %1.MyData_vatExemptionCategory AS wExemption, "
                          "COALESCE(%1.isDeliveryNote, 0) AS wDeliveryNote, %1.SeriesID AS wSeriesID")
        .arg(alias);
}

TSeriesSettings SeriesSettingsOf(const DbRow& row)
{
    return TSeriesSettings{row.optInteger("wTypeID"), row.optInteger("wExemption"), row.flag("wDeliveryNote")};
}

namespace {

std::optional<TLockedDocument> lockDocument(Database& db, int invId, const TWriteHolds* holds)
{
    // One statement: the lock is taken on the document's row alone (its
    // series is read, not held), and once a transaction that held the row
    // ends, the row is read as that transaction left it. A save or an issue
    // reads beside it its customer, held against deletes, and the series it
    // writes the document in, as it stands.
    QString extra;
    QString join;
    QVariantList values;
    if (holds) {
        extra = QStringLiteral(", (SELECT c.CustID FROM CUSTOMERS c WHERE c.CustID = ?%1) AS HeldCustID, %2")
                    .arg(db.dialect().forKeyShare(), SeriesSettingsColumns(QStringLiteral("w")));
        join = QStringLiteral(" LEFT JOIN SERIES w ON w.SeriesID = ?");
        values << dbv::num(holds->custId) << dbv::num(holds->seriesId);
    }
    values << invId;
    const DbRow r = FirstRow(db.exec(
        QStringLiteral("SELECT s.SeriesCode || '-' || CAST(COALESCE(i.InvNum, 0) AS VARCHAR(12)) AS InvCode, "
                       "COALESCE(i.InvNum, 0) AS InvNum, i.IsCancel, i.FullyTransfer, i.InvIDS, s.SrSaleMv, "
                       "COALESCE(i.MyData_invoiceTypeID, s.MyData_invoiceTypeID) AS TypeID, "
                       "COALESCE(i.InvVersion, 1) AS InvVersion, s.IsManual, i.MyData_invoiceMark%1 "
                       "FROM INVOICES i LEFT JOIN SERIES s ON s.SeriesID = i.SeriesID%2 WHERE i.InvID = ?")
                .arg(extra, join)
            + db.dialect().forUpdateOf(QStringLiteral("i")),
        values));
    if (!r.found())
        return std::nullopt;
    TLockedDocument d;
    d.InvID = invId;
    d.InvCode = r.text("InvCode");
    d.InvNum = r.integer("InvNum");
    d.IsCancel = r.flag("IsCancel");
    d.FullyTransfer = r.integer("FullyTransfer");
    const int saleMv = r.integer("SrSaleMv");
    d.deliveryNote = IsDeliveryNote(r.integer("TypeID"), saleMv);
    d.cancellation = saleMv == SaleKind::Cancellation && !r.isNull("InvIDS");
    d.Version = r.integer("InvVersion");
    d.manual = r.flag("IsManual");
    d.marked = !r.text("MyData_invoiceMark").isEmpty();
    if (holds) {
        d.customerHeld = !holds->custId || !r.isNull("HeldCustID");
        if (!r.isNull("wSeriesID"))
            d.seriesNow = SeriesSettingsOf(r);
    }
    return d;
}

} // namespace

std::optional<TLockedDocument> LockDocument(Database& db, int invId) { return lockDocument(db, invId, nullptr); }

std::optional<TLockedDocument> LockDocument(Database& db, int invId, const TWriteHolds& holds)
{
    return lockDocument(db, invId, &holds);
}

} // namespace qv
