#include "shell/app/SchemaRecord.h"

#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

namespace qv {

bool SchemaRecord::exists() { return m_db.tableExists(Table); }

void SchemaRecord::create(const QList<int>& programs, const QList<int>& administrators)
{
    Transaction tx(m_db);
    m_db.execRaw(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Origin INTEGER NOT NULL, VersionId INTEGER NOT NULL, "
                                "AppliedAt %2 NULL, CONSTRAINT PK_%1 PRIMARY KEY (Origin, VersionId))")
                     .arg(Table, m_db.dialect().dateTimeType()));
    // Two server workstations starting together may both make it.
    const QString insert = QStringLiteral("INSERT INTO %1 (Origin, VersionId, AppliedAt) VALUES (?, ?, NULL) "
                                          "ON CONFLICT (Origin, VersionId) DO NOTHING")
                               .arg(Table);
    for (const int number : programs)
        m_db.exec(insert, {int(CommandOrigin::Program), number});
    for (const int number : administrators)
        m_db.exec(insert, {int(CommandOrigin::Administrator), number});
    keepVersion();
    tx.commit();
}

QSet<int> SchemaRecord::applied(CommandOrigin origin)
{
    QSet<int> numbers;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT VersionId FROM %1 WHERE Origin = ?").arg(Table), {int(origin)});
    while (q.next())
        numbers.insert(q.value(0).toInt());
    return numbers;
}

int SchemaRecord::highest(CommandOrigin origin)
{
    return m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(VersionId), 0) FROM %1 WHERE Origin = ?").arg(Table),
                       {int(origin)})
        .toInt();
}

void SchemaRecord::record(CommandOrigin origin, int number)
{
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, AppliedAt) VALUES (?, ?, %2) "
                             "ON CONFLICT (Origin, VersionId) DO UPDATE SET AppliedAt = excluded.AppliedAt")
                  .arg(Table, m_db.dialect().currentTimestamp()),
              {int(origin), number});
}

void SchemaRecord::keepVersion()
{
    m_db.exec(QStringLiteral("UPDATE DBVersion SET VersionId = COALESCE((SELECT MAX(r.VersionId) FROM %1 r "
                             "WHERE r.Origin = ?), VersionId)")
                  .arg(Table),
              {int(CommandOrigin::Program)});
}

} // namespace qv
