#include "shell/app/FirstReleaseRecord.h"

#include "shell/app/SchemaRecord.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/TemporaryRows.h"
#include "shell/db/Transaction.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Where the rows do not bound it: any number.
constexpr int AnyVersion = std::numeric_limits<int>::max();

// A row of its record: whose, which number, and whether it was counted as
// run before the record (AppliedAt NULL).
struct RecordedRow {
    int origin = 0;
    int number = 0;
    bool beforeTheRecord = false;
};

QList<RecordedRow> readRows(Database& db)
{
    QList<RecordedRow> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Origin, VersionId, CASE WHEN AppliedAt IS NULL THEN 1 ELSE 0 END "
                                         "FROM %1")
                              .arg(SchemaRecord::Table));
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt() != 0});
    return rows;
}

// The highest DBVersion the database may have had when the record's first
// release made its record, told by what it recorded (FirstReleaseRecord).
int highestVersionBefore(const QList<RecordedRow>& rows, const QList<TDbUpdateCommand>& programs,
                         const QList<AdministratorsCommand>& administrators)
{
    QSet<int> theirsBefore;
    for (const RecordedRow& row : rows) {
        if (!row.beforeTheRecord)
            continue;
        if (row.origin == int(CommandOrigin::Program) && row.number > SchemaRecord::LastCommandBeforeTheRecord)
            return AnyVersion; // it trusted a DBVersion an administrator's command had moved past 70
        if (row.origin == int(CommandOrigin::Administrator))
            theirsBefore.insert(row.number);
    }
    // On the company it took the old file over for, the commands it moved and
    // did not count as run were numbered above DBVersion.
    int belowTheFirstNotRun = AnyVersion;
    for (const AdministratorsCommand& a : administrators) {
        if (a.numberBefore && FirstReleaseRecord::movedByIt(*a.numberBefore, programs)
            && !theirsBefore.contains(a.command.DBVersion))
            belowTheFirstNotRun = std::min(belowTheFirstNotRun, *a.numberBefore - 1);
    }
    // Only there did it count any of theirs as run; on any other company
    // DBVersion was at most 70 (past it, 71 would be counted as run).
    if (!theirsBefore.isEmpty())
        return belowTheFirstNotRun;
    return std::max(belowTheFirstNotRun, SchemaRecord::LastCommandBeforeTheRecord);
}

} // namespace

bool FirstReleaseRecord::movedByIt(int numberBefore, const QList<TDbUpdateCommand>& programs)
{
    return numberBefore > LastCommand
           || std::none_of(programs.begin(), programs.end(),
                           [&](const TDbUpdateCommand& c) { return c.DBVersion == numberBefore; });
}

void FirstReleaseRecord::bringToPresentForm(const QList<TDbUpdateCommand>& programs,
                                            const QList<AdministratorsCommand>& administrators)
{
    SchemaRecord record(m_db);
    RunWhenUnlocked(m_db, [&] {
        Transaction tx(m_db);
        record.lock();
        // Another server workstation starting at once may have done it first.
        if (m_db.columnExists(SchemaRecord::Table, QStringLiteral("Part")))
            return;
        const QList<RecordedRow> rows = readRows(m_db);
        const int versionBefore = highestVersionBefore(rows, programs, administrators);
        {
            // Its rows with their times read in UTC, once: the table is made
            // anew, as its key gains the Part.
            const TemporaryRows kept(m_db,
                                     QStringLiteral("SELECT Origin, VersionId, %1 AS AppliedAt FROM %2")
                                         .arg(m_db.dialect().utcOfLocalTimestamp(QStringLiteral("AppliedAt")),
                                              SchemaRecord::Table),
                                     {});
            m_db.execRaw(QStringLiteral("DROP TABLE %1").arg(SchemaRecord::Table));
            record.makeTable();
            m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) "
                                     "SELECT Origin, VersionId, 0, AppliedAt FROM %2 "
                                     "WHERE Origin <> ? OR AppliedAt IS NOT NULL OR VersionId <= ?")
                          .arg(SchemaRecord::Table, kept.name()),
                      {int(CommandOrigin::Program), LastProgramsCommandRunBefore(administrators, versionBefore)});
        }
        // It recorded a number of theirs after the last command of it ran.
        QSet<int> theirs;
        for (const RecordedRow& row : rows) {
            if (row.origin == int(CommandOrigin::Administrator))
                theirs.insert(row.number);
        }
        for (const AdministratorsCommand& a : administrators) {
            if (a.part > 0 && theirs.contains(a.command.DBVersion))
                m_db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) SELECT Origin, VersionId, ?, "
                                         "AppliedAt FROM %1 WHERE Origin = ? AND VersionId = ? AND Part = 0")
                              .arg(SchemaRecord::Table),
                          {a.part, int(CommandOrigin::Administrator), a.command.DBVersion});
        }
        record.versionBefore(versionBefore);
        record.keepVersion();
        tx.commit();
    });
}

} // namespace qv
