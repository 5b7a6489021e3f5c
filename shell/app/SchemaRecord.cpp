#include "shell/app/SchemaRecord.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <algorithm>

namespace qv {

namespace {

// The rows that are no command: what the programs before the record knew.
constexpr int VersionBefore = 2;
constexpr int OlderProgramsFile = 3;

} // namespace

bool SchemaRecord::exists() { return m_db.tableExists(Table); }

SchemaRecord::Contents SchemaRecord::read()
{
    Contents contents;
    if (!exists())
        return contents;
    contents.exists = true;
    QSqlQuery q;
    try {
        q = m_db.exec(QStringLiteral("SELECT Origin, VersionId, Part, AppliedAt FROM %1").arg(Table));
    } catch (const DbError&) {
        // Asked only when the read fails: the present form costs nothing more.
        if (m_db.columnExists(Table, QStringLiteral("Part")))
            throw;
        contents.firstRelease = true;
        return contents;
    }
    while (q.next()) {
        const int origin = q.value(0).toInt();
        const int number = q.value(1).toInt();
        const CommandKey key{number, q.value(2).toInt()};
        if (origin == int(CommandOrigin::Program))
            contents.program.insert(key, q.value(3));
        else if (origin == int(CommandOrigin::Administrator))
            contents.administrator.insert(key, q.value(3));
        else if (origin == VersionBefore)
            contents.versionBefore = number;
        else if (origin == OlderProgramsFile)
            contents.olderProgramsKnew = std::max(contents.olderProgramsKnew, number);
    }
    return contents;
}

int SchemaRecord::highestOfProgram()
{
    return m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(VersionId), 0) FROM %1 WHERE Origin = ?").arg(Table),
                       {int(CommandOrigin::Program)})
        .toInt();
}

void SchemaRecord::lock()
{
    // Where the write transaction holds the whole database (no row lock to
    // take), it holds the upgrade's lock already.
    const QString rowLock = m_db.dialect().forUpdate();
    if (!rowLock.isEmpty())
        m_db.exec(QStringLiteral("SELECT VersionId FROM DBVersion") + rowLock).finish();
}

std::optional<QVariant> SchemaRecord::lockEntry(CommandOrigin origin, const CommandKey& key)
{
    // Read after the lock, in a statement of its own: on PostgreSQL a read
    // that waited for a lock sees the rows of other tables as they were when
    // it began.
    lock();
    const DbRow row = FirstRow(m_db.exec(
        QStringLiteral("SELECT AppliedAt FROM %1 WHERE Origin = ? AND VersionId = ? AND Part = ?").arg(Table),
        {int(origin), key.number, key.part}));
    if (!row.found())
        return std::nullopt;
    return row.value("AppliedAt");
}

void SchemaRecord::makeTable()
{
    m_db.execRaw(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Origin INTEGER NOT NULL, VersionId INTEGER NOT NULL, "
                                "Part INTEGER NOT NULL DEFAULT 0, AppliedAt %2 NULL, "
                                "CONSTRAINT PK_%1 PRIMARY KEY (Origin, VersionId, Part))")
                     .arg(Table, m_db.dialect().dateTimeType()));
}

int SchemaRecord::makeWithVersionBefore()
{
    makeTable();
    // Another server workstation starting at once may have made it first.
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) SELECT ?, VersionId, 0, NULL "
                             "FROM DBVersion WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE Origin = ?)")
                  .arg(Table),
              {VersionBefore, VersionBefore});
    const int before =
        m_db.scalar(QStringLiteral("SELECT MAX(VersionId) FROM %1 WHERE Origin = ?").arg(Table), {VersionBefore}).toInt();
    // Past the last command they shipped, DBVersion was moved by a command
    // of an upgrade file of theirs, which their workstations may hold.
    if (before > LastCommandBeforeTheRecord)
        olderProgramsKnew(before);
    return before;
}

void SchemaRecord::versionBefore(int version)
{
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) VALUES (?, ?, 0, NULL)").arg(Table),
              {VersionBefore, version});
}

void SchemaRecord::ranBefore(CommandOrigin origin, const QList<CommandKey>& keys)
{
    const QString insert = QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) VALUES (?, ?, ?, NULL) "
                                          "ON CONFLICT (Origin, VersionId, Part) DO NOTHING")
                               .arg(Table);
    for (const CommandKey& key : keys)
        m_db.exec(insert, {int(origin), key.number, key.part});
}

void SchemaRecord::olderProgramsKnew(int number)
{
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) VALUES (?, ?, 0, NULL) "
                             "ON CONFLICT (Origin, VersionId, Part) DO NOTHING")
                  .arg(Table),
              {OlderProgramsFile, number});
}

void SchemaRecord::record(CommandOrigin origin, const CommandKey& key)
{
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) VALUES (?, ?, ?, %2) "
                             "ON CONFLICT (Origin, VersionId, Part) DO UPDATE SET AppliedAt = excluded.AppliedAt")
                  .arg(Table, m_db.dialect().utcTimestampIn(QStringLiteral("0"))),
              {int(origin), key.number, key.part});
}

void SchemaRecord::keepVersion()
{
    // A program from before the record refuses the database only when
    // DBVersion is past every number it knows: one past what they knew.
    m_db.exec(QStringLiteral("UPDATE DBVersion SET VersionId = COALESCE((SELECT MAX(CASE WHEN r.Origin = ? "
                             "THEN r.VersionId ELSE r.VersionId + 1 END) FROM %1 r WHERE r.Origin IN (?, ?)), "
                             "VersionId)")
                  .arg(Table),
              {int(CommandOrigin::Program), int(CommandOrigin::Program), OlderProgramsFile});
}

} // namespace qv
