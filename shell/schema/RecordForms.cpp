#include "shell/schema/RecordForms.h"

#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/TemporaryRows.h"
#include "shell/db/Transaction.h"
#include "shell/schema/SchemaRecord.h"

namespace qv {

namespace {

// The highest number of the program's rows not run under a record (AppliedAt
// NULL), nothing when there is none.
std::optional<int> highestCountedProgramsCommand(Database& db)
{
    const QVariant highest =
        db.scalar(QStringLiteral("SELECT MAX(VersionId) FROM %1 WHERE Origin = ? AND AppliedAt IS NULL").arg(SchemaRecord::Table),
                  {int(CommandOrigin::Program)});
    return highest.isNull() ? std::nullopt : std::optional<int>(highest.toInt());
}

} // namespace

void RecordForms::bringToPresent(Database& db)
{
    SchemaRecord record(db);
    RunWhenUnlocked(db, [&] {
        Transaction tx(db);
        record.lock();
        const QString table = SchemaRecord::Table;
        const bool firstRelease = !db.columnExists(table, QStringLiteral("Part"));
        if (!firstRelease && db.columnExists(table, QStringLiteral("Checksum")))
            return; // another server workstation starting at once did it first
        // The first release's times were local, and its administrator's rows
        // stood for every command of their number.
        const QString kept =
            firstRelease ? QStringLiteral("SELECT Origin, VersionId, CASE WHEN Origin = %1 THEN %2 ELSE 0 END AS Part, "
                                          "%3 AS AppliedAt FROM %4")
                               .arg(QString::number(int(CommandOrigin::Administrator)),
                                    QString::number(SchemaRecord::AllOfTheNumber),
                                    db.dialect().utcOfLocalTimestamp(QStringLiteral("AppliedAt")), table)
                         : QStringLiteral("SELECT Origin, VersionId, Part, AppliedAt FROM %1").arg(table);
        std::optional<int> trusted;
        if (firstRelease)
            trusted = highestCountedProgramsCommand(db);
        {
            // The table is made anew, as its key gains the Part and the text.
            const TemporaryRows rows(db, kept, {});
            db.execRaw(QStringLiteral("DROP TABLE %1").arg(table));
            record.makeTable();
            db.exec(QStringLiteral("INSERT INTO %1 (Origin, VersionId, Part, AppliedAt) "
                                   "SELECT Origin, VersionId, Part, AppliedAt FROM %2")
                        .arg(table, rows.name()));
        }
        if (trusted)
            record.firstReleaseTrusted(*trusted);
        record.keepRecordingProgramsOut();
        record.keepVersion();
        tx.commit();
    });
}

} // namespace qv
