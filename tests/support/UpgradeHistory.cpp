/*
 * Builds companies as earlier releases left them, starts this program on them and checks that each
 * upgrade command took effect once. While a company is made or copied, the fixture notes the lock
 * time it should show after the update, and it also collects the numbers of commands added later.
 * The final check compares the database with these notes, so a company has to come through the
 * fixture's own methods first.
 */
#include "tests/support/UpgradeHistory.h"

#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/db/StoredValues.h"
#include "tests/support/ProgramVersions.h"

#include <QSqlQuery>
#include <QTimeZone>
#include <algorithm>

namespace qv::test {

namespace {

const char* const Greece = "Europe/Athens";

// One key for both engines: databases differ by file on SQLite and by name on PostgreSQL.
QString companyOf(Database& company) { return company.settings().sqliteFile + company.settings().database; }

} // namespace

QString UpgradeHistoryTest::administratorsCommand(int number)
{
    // The number is the command's and also its row's, so the rows of SHOPNOTES tell which commands
    // ran.
    return UpgradeCommand(number, QStringLiteral("CREATE TABLE SHOPNOTES (Note INTEGER NOT NULL)\nGO\n"
                                                 "INSERT INTO SHOPNOTES (Note) VALUES (%1)")
                                      .arg(number));
}

QByteArray UpgradeHistoryTest::laterProgram()
{
    // Command 73 stores Runs as 0 and 74 raises it to 1; a second run of 74 would show as 2.
    return LaterUpgradeFile({UpgradeCommand(73, QStringLiteral("CREATE TABLE LATER (Step INTEGER NOT NULL, Runs INTEGER NOT NULL)\n"
                                                               "GO\nINSERT INTO LATER (Step, Runs) VALUES (73, 0)")),
                             UpgradeCommand(74, QStringLiteral("UPDATE LATER SET Runs = Runs + 1"))});
}

void UpgradeHistoryTest::makeOldCompany(Database& company, const QByteArray& homeFile)
{
    ReleaseBeforeTheRecord::makeCompany(company, homeFile);
    lockAsTheReleaseBefore(company);
}

void UpgradeHistoryTest::lockAsTheReleaseBefore(Database& company)
{
    // A release that never came to the background jobs' tables took none.
    if (!company.tableExists(QStringLiteral("mdx_ProcessLock")))
        return;
    ReleaseBeforeTheRecord::takeBackgroundLock(company);
    // Written in Greece's time: upgrade 71 reads it in UTC.
    const QDateTime written = lockedAt(company);
    // Takes the stored clock time as Greek and converts it: 15:00 in July is noted as 12:00 UTC,
    // in January as 13:00.
    m_lockInUtc.insert(companyOf(company), QDateTime(written.date(), written.time(), QTimeZone(Greece)).toUTC());
}

QString UpgradeHistoryTest::addedAfterItsLastStart(int number)
{
    // From here on the final check expects this number in SHOPNOTES. The command only inserts, so
    // the administrator's first command must have made the table.
    m_addedLater << number;
    return UpgradeCommand(number, QStringLiteral("INSERT INTO SHOPNOTES (Note) VALUES (%1)").arg(number));
}

std::unique_ptr<TestDatabase> UpgradeHistoryTest::copyOfCompany(TestDatabase& original)
{
    std::unique_ptr<TestDatabase> copy = TestDatabase::copyOf(original);
    // The copy has a key of its own, so the expected lock time is carried over to it.
    m_lockInUtc.insert(companyOf(copy->db()), m_lockInUtc.value(companyOf(original.db())));
    return copy;
}

void UpgradeHistoryTest::makeFirstReleaseCompany(Database& company, const RecordFirstRelease::Company& played)
{
    // Must come before oldHomeFile(), which builds the administrator's command from this number.
    numberAdministratorsCommand(played.administrators);
    makeOldCompany(company, played.administratorsRanBefore ? oldHomeFile() : ReleaseBeforeTheRecord::homeFile());
    // Stops at once if the played history does not begin at the version the scenario was recorded
    // from.
    if (company.scalar(QStringLiteral("SELECT VersionId FROM DBVersion")).toInt() != played.versionBefore)
        throw Error(QStringLiteral("the release before left %1 at another DBVersion").arg(played.scenario));
    RecordFirstRelease::upgrade(company, played, administratorsCommand(played.administrators));
    // Its background job took the lock again since, by the server's clock in
    // UTC: nothing converts it again.
    RecordFirstRelease::takeBackgroundLock(company);
    // Replaces the converted time that makeOldCompany noted under the same key.
    m_lockInUtc.insert(companyOf(company), lockedAt(company));
}

bool UpgradeHistoryTest::start(Database& company, int role)
{
    // The role reaches the program through the workstation's settings, not the constructor below,
    // so it is written first.
    WriteIniString(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, QString::number(role));
    WriteIniString(QStringLiteral("MainModule"), QStringLiteral("CurrentVersion"), SettingsFile::Workstation,
                   QStringLiteral("2.0.0.100"));
    TDmMain dm(company, 0, 0, QStringLiteral("demo"));
    return dm.DataModuleCreate();
}

QDateTime UpgradeHistoryTest::lockedAt(Database& company)
{
    const QDateTime read =
        StoredDateTime(company.scalar(QStringLiteral("SELECT LockedAt FROM mdx_ProcessLock WHERE Id = 1")));
    // Labels the stored clock time as UTC without shifting it; a conversion would move it by the
    // session's Greek offset.
    return QDateTime(read.date(), read.time(), Qt::UTC);
}

QList<int> UpgradeHistoryTest::shopNotes(Database& company)
{
    QList<int> notes;
    if (!company.tableExists(QStringLiteral("SHOPNOTES")))
        return notes;
    QSqlQuery q = company.exec(QStringLiteral("SELECT Note FROM SHOPNOTES ORDER BY Note"));
    while (q.next())
        notes << q.value(0).toInt();
    return notes;
}

void UpgradeHistoryTest::expectEachCommandRanOnce(Database& company, bool later, const QByteArray& oldFile,
                                                  bool administratorsRan)
{
    QList<int> notes = m_addedLater;
    if (administratorsRan)
        notes << m_administrators;
    // shopNotes returns its rows in order, so the expected numbers are sorted too: 80 with a later
    // 75 gives 75, 80. A command that ran twice would show as a repeated number.
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(shopNotes(company), notes) << "the administrator's commands, once each";
    EXPECT_EQ(lockedAt(company).toString(Qt::ISODateWithMs),
              m_lockInUtc.value(companyOf(company)).toString(Qt::ISODateWithMs))
        << "the lock read in UTC once";
    if (later) {
        QSqlQuery q = company.exec(QStringLiteral("SELECT Step, Runs FROM LATER"));
        // A missing row ends the check here, before the refusals below are tried, because the
        // values cannot be read without it.
        ASSERT_TRUE(q.next()) << "the later program's commands ran";
        EXPECT_EQ(q.value(0).toInt(), 73);
        EXPECT_EQ(q.value(1).toInt(), 1) << "its conversion ran once";
        EXPECT_FALSE(q.next());
    }
    // The three homes are tried in turn, and a failure prints only the last 400 bytes of the home
    // file, where the highest-numbered commands are expected.
    for (const QByteArray& home :
         {QByteArray(), ReleaseBeforeTheRecord::shippedFile(), oldFile.isEmpty() ? oldHomeFile() : oldFile})
        EXPECT_TRUE(ReleaseBeforeTheRecord::refuses(company, home)) << "the release before, with the home file\n"
                                                                     << home.right(400).toStdString();
    EXPECT_TRUE(RecordFirstRelease::refuses(company)) << "the record's first release";
}

} // namespace qv::test
