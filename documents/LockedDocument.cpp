#include "documents/LockedDocument.h"

#include "shell/app/DocumentKinds.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

std::optional<TLockedDocument> LockDocument(Database& db, int invId)
{
    // The lock is taken on the document's row alone (a lock taken through the
    // join would hold its series and customer too); the read after it sees
    // what a transaction that held the row before committed.
    if (!FirstRow(db.exec(QStringLiteral("SELECT InvID FROM INVOICES WHERE InvID = ?") + db.dialect().forUpdate(),
                          {invId}))
             .found())
        return std::nullopt;
    const DbRow r = FirstRow(db.exec(
        QStringLiteral("SELECT s.SeriesCode || '-' || CAST(COALESCE(i.InvNum, 0) AS VARCHAR(12)) AS InvCode, "
                       "COALESCE(i.InvNum, 0) AS InvNum, i.IsCancel, i.FullyTransfer, i.InvIDS, s.SrSaleMv, "
                       "COALESCE(i.MyData_invoiceTypeID, s.MyData_invoiceTypeID) AS TypeID "
                       "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE i.InvID = ?"),
        {invId}));
    TLockedDocument d;
    d.InvID = invId;
    d.InvCode = r.text("InvCode");
    d.InvNum = r.integer("InvNum");
    d.IsCancel = r.flag("IsCancel");
    d.FullyTransfer = r.integer("FullyTransfer");
    const int saleMv = r.integer("SrSaleMv");
    d.deliveryNote = IsDeliveryNote(r.integer("TypeID"), saleMv);
    d.cancellation = saleMv == SaleKind::Cancellation && !r.isNull("InvIDS");
    return d;
}

} // namespace qv
