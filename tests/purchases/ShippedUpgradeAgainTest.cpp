#include "purchases/ProcessLocks.h"
#include "shell/app/SchemaUpgrade.h"
#include "shell/app/SchemaRecord.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/support/ScopedTimeZone.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

namespace qv::test {
namespace {

// Every row of every table of the company but the record of applied commands
// (which a command run again writes its time in), each row as the text of its
// values, sorted.
std::map<QString, QStringList> everyRow(Database& db)
{
    const QString tables = db.engine() == Engine::SQLite
                               ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite_%'")
                               : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    QStringList names;
    for (QSqlQuery q = db.exec(tables); q.next();)
        names << q.value(0).toString();
    std::map<QString, QStringList> rows;
    for (const QString& table : names) {
        if (table.compare(SchemaRecord::Table, Qt::CaseInsensitive) == 0)
            continue;
        QStringList& texts = rows[table.toUpper()];
        for (QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(table)); q.next();) {
            QStringList values;
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i)
                values << record.fieldName(i).toLower() + QLatin1Char('=')
                              + (record.isNull(i) ? QStringLiteral("NULL") : record.value(i).toString());
            texts << values.join(QLatin1Char('|'));
        }
        texts.sort();
    }
    return rows;
}

} // namespace

// A company at work: a document issued whose copy has not come out yet, a
// background job's lock taken. The upgrade mending a schema that lacks what a
// command makes runs the program's commands again (runAgain):
// they change no row (a command that converts rows written before converts
// them once). Run again by a workstation in Greece, upgrade 71 read the
// lock's time, already in UTC, as local once more (two or three hours back,
// so another workstation took the job at once), and upgrade 60 counted the
// document as printed.
class ShippedUpgradeAgain : public DocumentDbTest {};

TEST_P(ShippedUpgradeAgain, RunAgainOverACompanysRowsTheyChangeNone)
{
    constexpr const char* Athens = "Europe/Athens";
    const int notPrinted = issuedInvoice();
    ASSERT_EQ(value(QStringLiteral("SELECT IsPrinted FROM INVOICES WHERE InvID = ?"), {notPrinted}).toInt(), 0);
    ASSERT_TRUE(purchases::TProcessLocks(db()).Acquire(purchases::ProcessLockId::Sync, 30));
    ASSERT_FALSE(value(QStringLiteral("SELECT LockedAt FROM mdx_ProcessLock WHERE Id = ?"),
                       {purchases::ProcessLockId::Sync})
                     .isNull());
    const std::map<QString, QStringList> before = everyRow(db());

    {
        ScopedSessionTimeZone greece(Athens);
        const std::unique_ptr<Database> server = testDb().openAnother();
        EXPECT_TRUE(TSchemaUpgrade(*server).runAgain(ShippedDbUpdates(engine())));
        server->closeThreadConnection();
    }
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    const std::map<QString, QStringList> after = everyRow(db());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [table, rows] : before) {
        const QStringList& now = after.at(table);
        QStringList changed;
        for (const QString& row : rows)
            if (!now.contains(row))
                changed << QStringLiteral("before: ") + row;
        for (const QString& row : now)
            if (!rows.contains(row))
                changed << QStringLiteral("after:  ") + row;
        EXPECT_EQ(now.size(), rows.size()) << table.toStdString();
        EXPECT_TRUE(changed.isEmpty()) << table.toStdString() << "\n" << changed.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(TSchemaUpgrade(db()).currentVersion(), ProgramSchemaVersion());
}

QV_INSTANTIATE_ENGINES(ShippedUpgradeAgain);

} // namespace qv::test
