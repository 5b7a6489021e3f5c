#include "documents/LockedDocument.h"

#include "shell/app/DocumentKinds.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

std::optional<TLockedDocument> LockDocument(Database& db, int invId)
{
    // One statement: the lock is taken on the document's row alone (its
    // series is read, not held), and once a transaction that held the row
    // ends, the row is read as that transaction left it.
    const DbRow r = FirstRow(db.exec(
        QStringLiteral("SELECT s.SeriesCode || '-' || CAST(COALESCE(i.InvNum, 0) AS VARCHAR(12)) AS InvCode, "
                       "COALESCE(i.InvNum, 0) AS InvNum, i.IsCancel, i.FullyTransfer, i.InvIDS, s.SrSaleMv, "
                       "COALESCE(i.MyData_invoiceTypeID, s.MyData_invoiceTypeID) AS TypeID, "
                       "COALESCE(i.InvVersion, 1) AS InvVersion, s.IsManual, i.MyData_invoiceMark "
                       "FROM INVOICES i LEFT JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE i.InvID = ?")
            + db.dialect().forUpdateOf(QStringLiteral("i")),
        {invId}));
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
    return d;
}

} // namespace qv
