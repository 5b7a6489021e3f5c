/*
 * Fills choice lists: a query is read to its end and its rows become key and text pairs, or plain
 * names, in the order the SQL gives.
 */
#include "masterdata/Lookups.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

QList<LookupItem> ReadLookup(Database& db, const QString& sql, const QVariantList& values)
{
    QList<LookupItem> items;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        items << LookupItem{q.value(0), q.value(1).toString()};
    return items;
}

QList<LookupItem> CountryLookup(Database& db)
{
    QList<LookupItem> items = ReadLookup(db, QStringLiteral("SELECT CountryID, CountryName FROM COUNTRY ORDER BY CountryID"));
    for (LookupItem& item : items)
        item.text = item.key.toString() + QStringLiteral(" - ") + item.text;
    return items;
}

QStringList CurrentVatNames(Database& db)
{
    QStringList names;
    // The order by VatID carries meaning: a stored VAT category is a position in this list, so
    // another order would point it at another category.
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT VatName FROM VAT WHERE EndDate IS NULL ORDER BY VatID"))))
        names << r.text("VatName");
    return names;
}

} // namespace qv
