#include "shell/schema/SchemaRecord.h"

#include "shell/schema/SchemaUpgrade.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <algorithm>

namespace qv {

namespace {

// The rows that are no command (SchemaRecord). Origin 3, the highest number
// an upgrade file of the programs before held, is written no more: DBVersion
// was kept one past it, before it took a number past every file's. Nor is
// Origin 4, how far an old home file showed the program's commands had run:
// only the record proves a command ran.
constexpr int VersionBefore = 2; // Part 0 the DBVersion then, Part 1 how far the first release trusted it
constexpr int TextChanged = 5;
constexpr int SchemaWhole = 6;

// A key's text as the record stores it: none is the empty text, not NULL.
QString checksumOf(const CommandKey& key) { return key.checksum.isNull() ? QStringLiteral("") : key.checksum; }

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
        q = m_db.exec(QStringLiteral("SELECT Origin, VersionId, Part, Checksum, AppliedAt FROM %1").arg(Table));
    } catch (const DbError&) {
        // Asked only when the read fails: the present form costs nothing more.
        if (!m_db.columnExists(Table, QStringLiteral("Part")))
            contents.form = Form::FirstRelease;
        else if (!m_db.columnExists(Table, QStringLiteral("Checksum")))
            contents.form = Form::ByPlace;
        else
            throw;
        return contents;
    }
    while (q.next()) {
        const int origin = q.value(0).toInt();
        const int number = q.value(1).toInt();
        const int part = q.value(2).toInt();
        const CommandKey key{number, part, q.value(3).toString()};
        if (origin == int(CommandOrigin::Program)) {
            if (part != FormGuard)
                contents.program.insert(key, q.value(4));
        } else if (origin == int(CommandOrigin::Administrator)) {
            if (key.checksum.isEmpty())
                contents.administratorByPlace.append({number, part, q.value(4)});
            else
                contents.administrator.insert(key, q.value(4));
        } else if (origin == VersionBefore) {
            (part == 0 ? contents.versionBefore : contents.firstReleaseTrusted) = number;
        } else if (origin == TextChanged) {
            contents.textChanged.insert(key);
        } else if (origin == SchemaWhole) {
            contents.schemaWhole = key.checksum;
        }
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
    const DbRow row = FirstRow(m_db.exec(QStringLiteral("SELECT AppliedAt FROM %1 WHERE Origin = ? AND VersionId = ? "
                                                        "AND Part = ? AND Checksum = ?")
                                             .arg(Table),
                                         {int(origin), key.number, key.part, checksumOf(key)}));
    if (!row.found())
        return std::nullopt;
    return row.value("AppliedAt");
}

void SchemaRecord::record(CommandOrigin origin, const CommandKey& key)
{
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, Checksum, AppliedAt) VALUES (?, ?, ?, ?, %2) "
                             "ON CONFLICT (Origin, VersionId, Part, Checksum) DO UPDATE SET AppliedAt = excluded.AppliedAt")
                  .arg(Table, m_db.dialect().utcTimestampIn(QStringLiteral("0"))),
              {int(origin), key.number, key.part, checksumOf(key)});
}

void SchemaRecord::makeTable()
{
    m_db.execRaw(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Origin INTEGER NOT NULL, VersionId INTEGER NOT NULL, "
                                "Part INTEGER NOT NULL DEFAULT 0, Checksum VARCHAR(64) NOT NULL DEFAULT '', "
                                "AppliedAt %2 NULL, CONSTRAINT PK_%1 PRIMARY KEY (Origin, VersionId, Part, Checksum))")
                     .arg(Table, m_db.dialect().dateTimeType()));
}

void SchemaRecord::makeWithVersionBefore()
{
    makeTable();
    // Another server workstation starting at once may have made it first.
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) SELECT ?, VersionId, 0, NULL "
                             "FROM DBVersion WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE Origin = ? AND Part = 0)")
                  .arg(Table),
              {VersionBefore, VersionBefore});
    keepRecordingProgramsOut();
}

void SchemaRecord::keepRecordingProgramsOut()
{
    insertFact(int(CommandOrigin::Program), ProgramSchemaVersion(), FormGuard);
}

void SchemaRecord::insertFact(int origin, int number, int part)
{
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) VALUES (?, ?, ?, NULL) "
                             "ON CONFLICT (Origin, VersionId, Part, Checksum) DO NOTHING")
                  .arg(Table),
              {origin, number, part});
}

void SchemaRecord::versionBefore(int version) { insertFact(VersionBefore, version); }

void SchemaRecord::firstReleaseTrusted(int version) { insertFact(VersionBefore, version, 1); }


void SchemaRecord::ranBefore(const QList<CommandKey>& keys)
{
    const QString insert = QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, Checksum, AppliedAt) "
                                          "VALUES (?, ?, ?, ?, NULL) "
                                          "ON CONFLICT (Origin, VersionId, Part, Checksum) DO NOTHING")
                               .arg(Table);
    for (const CommandKey& key : keys)
        m_db.exec(insert, {int(CommandOrigin::Administrator), key.number, key.part, checksumOf(key)});
}

void SchemaRecord::keyByText(const PlacedRow& row, const QList<CommandKey>& keys)
{
    const QString where = QStringLiteral("WHERE Origin = ? AND VersionId = ? AND Part = ? AND Checksum = ''");
    for (const CommandKey& key : keys)
        m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, Checksum, AppliedAt) "
                                 "SELECT Origin, VersionId, ?, ?, AppliedAt FROM %1 %2 "
                                 "ON CONFLICT (Origin, VersionId, Part, Checksum) DO NOTHING")
                      .arg(Table, where),
                  {key.part, checksumOf(key), int(CommandOrigin::Administrator), row.number, row.part});
    m_db.exec(QStringLiteral("DELETE FROM %1 %2").arg(Table, where),
              {int(CommandOrigin::Administrator), row.number, row.part});
}

void SchemaRecord::schemaWhole(const QString& fingerprint)
{
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE Origin = ?").arg(Table), {SchemaWhole});
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, Checksum, AppliedAt) VALUES (?, 0, 0, ?, %2)")
                  .arg(Table, m_db.dialect().utcTimestampIn(QStringLiteral("0"))),
              {SchemaWhole, fingerprint});
}

void SchemaRecord::textChanged(const CommandKey& key)
{
    m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, Checksum, AppliedAt) VALUES (?, ?, 0, ?, %2) "
                             "ON CONFLICT (Origin, VersionId, Part, Checksum) DO NOTHING")
                  .arg(Table, m_db.dialect().utcTimestampIn(QStringLiteral("0"))),
              {TextChanged, key.number, checksumOf(key)});
}

void SchemaRecord::keepVersion()
{
    m_db.exec(QStringLiteral("UPDATE DBVersion SET VersionId = ?"), {VersionPastEveryFile});
}

} // namespace qv
