#include "masterdata/Lookups.h"

#include "shell/db/Database.h"

namespace qv {

QList<LookupItem> ReadLookup(Database& db, const QString& sql, const QVariantList& values)
{
    QList<LookupItem> items;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        items << LookupItem{q.value(0), q.value(1).toString()};
    return items;
}

} // namespace qv
