/*
 * Checks backing up a company database, restoring it, the automatic backup, and the rules for file
 * names, slots and access. The engine-driven tests seed customers, write a backup into the test
 * home's folder, change the live database, restore through a new TDatabaseBackup on the same
 * connection and compare the customer names before and after. Settings reach the code under test
 * as files written into that home, and the time comes from a clock the test sets, so both must be
 * in place before the call they affect. The last two tests need no database.
 */
#include "dbtools/BackupSettings.h"
#include "dbtools/DatabaseArchive.h"
#include "dbtools/DatabaseBackup.h"
#include "dbtools/TBackupSql.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/dbtools/DbToolsFixture.h"

#include "tests/support/ErrorOf.h"
#include "tests/support/ProgramVersions.h"

#include <gtest/gtest.h>

using namespace qv;
using test::errorOf;

namespace {


// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. The local QFile closes on return, so the bytes are on disk
// before a restore reads them.
void writeAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

} // namespace

class BackupTest : public test::DbToolsTest {
protected:
    // Returns the path the backup reports. Calling it twice with the default name aims at the same
    // file, which ABackupNeverReplacesAnExistingFile relies on.
    QString backupNow(const QString& name = QStringLiteral("company.bak"))
    {
        return TDatabaseBackup(db()).backup(home.file(QStringLiteral("backup")), name);
    }
};

TEST_P(BackupTest, ARestoreBringsBackTheBackedUpCompanyAndTheProgramRunsOnIt)
{
    // A lookup near the end asks for this name in capitals and expects one row, which only a
    // case-insensitive comparison finds.
    addCustomer(901, QStringLiteral("Πριν το αντίγραφο"));
    const QString file = backupNow();
    EXPECT_TRUE(QFileInfo(file).isFile());
    // The mask keeps just the group and other read bits, so equality with an empty set means
    // neither is granted, whatever the owner may do.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // One row removed and one added after the backup: the restore has to undo both, which a mere
    // merge of the old rows would not do.
    db().exec(QStringLiteral("DELETE FROM CUSTOMERS WHERE CustID = 901"));
    addCustomer(902, QStringLiteral("Μετά το αντίγραφο"));
    // Stops here if the delete had no effect, since the name found later would then prove nothing
    // about the restore.
    ASSERT_FALSE(customers().contains(QStringLiteral("Πριν το αντίγραφο")));

    TDatabaseBackup(db()).restore(file);

    // The program's own database object reads and writes the restored company.
    const QStringList names = customers();
    EXPECT_TRUE(names.contains(QStringLiteral("Πριν το αντίγραφο")));
    EXPECT_FALSE(names.contains(QStringLiteral("Μετά το αντίγραφο")));
    EXPECT_NO_THROW(addCustomer(903, QStringLiteral("Μετά την επαναφορά")));
    EXPECT_TRUE(customers().contains(QStringLiteral("Μετά την επαναφορά")));
    // The Greek collation and the schema's functions came back with it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CustName = ?"),
                          {QStringLiteral("ΠΡΙΝ ΤΟ ΑΝΤΊΓΡΑΦΟ")})
                  .toInt(),
              1);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    // The backup file itself is left as it was.
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_P(BackupTest, ADamagedOrForeignFileIsRefusedAndTheCompanyIsUntouched)
{
    addCustomer(901, QStringLiteral("Υπάρχων"));
    const QString good = backupNow();
    const QByteArray bytes = readAll(good);

    // A database that is not a company of this program.
    auto other = std::make_unique<test::TestDatabase>(engine());
    other->db().execRaw(QStringLiteral("CREATE TABLE something (x INTEGER)"));
    const QString foreign = home.file(QStringLiteral("backup/foreign.bak"));
    // Written by the archive class directly, so the file is a genuine archive whose contents are
    // wrong, unlike the damaged ones below.
    DatabaseArchive::forCompany(other->settings())->backup(foreign);
    other.reset();

    // An entry with keep set uses the file already on disk; writing its empty content would turn
    // the foreign archive into a second empty file.
    const struct {
        const char* name;
        QByteArray content;
        bool keep = false;
    } files[] = {
        {"text.bak", QByteArray("this is not a backup\n")},
        {"empty.bak", QByteArray()},
        {"truncated.bak", bytes.left(bytes.size() / 2)},
        {"foreign.bak", {}, true},
    };
    const QStringList before = customers();
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = home.file(QStringLiteral("backup/") + QLatin1String(f.name));
        if (!f.keep)
            writeAll(path, f.content);
        // Inside the loop any error will do, because the files are bad in different ways; the
        // exact text is checked afterwards for the foreign one.
        const QString text = errorOf([&] { TDatabaseBackup(db()).restore(path); });
        EXPECT_NE(text, QStringLiteral("(no error)"));
        EXPECT_EQ(customers(), before);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(errorOf([&] { TDatabaseBackup(db()).restore(home.file(QStringLiteral("backup/foreign.bak"))); }),
              TDatabaseBackup::NotACompany);
    // After five refused restores the same connection must still accept writes.
    EXPECT_NO_THROW(addCustomer(902, QStringLiteral("Ακόμη γράφει")));
}

TEST_P(BackupTest, ABackupNeverReplacesAnExistingFile)
{
    const QString file = backupNow();
    const QByteArray first = readAll(file);
    // Changes the data so that a second backup would differ from the first; otherwise an overwrite
    // could leave equal bytes and go unnoticed.
    addCustomer(901, QStringLiteral("Αλλαγή"));
    const QString text = errorOf([&] { backupNow(); });
    EXPECT_TRUE(text.startsWith(TDatabaseBackup::BackupFailed)) << text.toStdString();
    EXPECT_EQ(readAll(file), first);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
}

TEST_P(BackupTest, ARestoredOlderBackupIsBroughtToThisVersionsSchema)
{
    const QString file = backupNow();
    // This installation knows one more upgrade command than the backup had seen.
    ScopedShippedUpgrades later(test::LaterUpgradeFile(
        {test::UpgradeCommand(ProgramSchemaVersion() + 1, QStringLiteral("CREATE TABLE RESTORE_MARK (x INTEGER)"))}));

    // The backup was taken before the extra upgrade command was registered, so the table checked
    // below can only come from an upgrade run as part of the restore.
    TDatabaseBackup(db()).restore(file);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT VersionId FROM DBVersion")).toInt(), SchemaRecord::VersionPastEveryFile);
    EXPECT_TRUE(db().tableExists(QStringLiteral("RESTORE_MARK")));
}

// A backup of the company taken after a newer program upgraded it is refused:
// this program would run on a schema it does not know. The company stays.
TEST_P(BackupTest, ABackupANewerProgramUpgradedIsRefusedAndTheCompanyStays)
{
    // The order matters: this backup lacks customer 901 and the newer one has it, so that name
    // shows which of the two the database holds.
    const QString ours = backupNow();
    addCustomer(901, QStringLiteral("Υπάρχων"));
    test::UpgradeAsANewerProgram(db());
    const QString newer = backupNow(QStringLiteral("newer.bak"));
    // Puts the database back on the schema this program knows before the newer file is tried.
    TDatabaseBackup(db()).restore(ours);
    const QStringList before = customers();
    ASSERT_FALSE(before.contains(QStringLiteral("Υπάρχων")));

    EXPECT_EQ(errorOf([&] { TDatabaseBackup(db()).restore(newer); }), TDatabaseBackup::NewerBackup);
    EXPECT_EQ(customers(), before);
    // Customer names would not reveal a changed schema, so the version is checked too.
    EXPECT_FALSE(TSchemaUpgrade(db()).newerThanProgram()) << "the company as it was";
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_P(BackupTest, TheAutomaticBackupTakesOneFilePerSlotOfTheDay)
{
    home.write(QStringLiteral("cfg.dat"), QStringLiteral("[Config]\nAutoBackup=1\n"));
    test::RecordingWaitIndicator wait;
    const QString folder = home.file(QStringLiteral("backup"));
    auto files = [&] { return QDir(folder).entryList({QStringLiteral("*.bak")}, QDir::Files); };
    const QString prefix = databaseName() + QLatin1Char('_') + BackupVersionText() + QStringLiteral("_10052024-");

    // 09:00 and 11:00 share slot 01 and 14:00 falls in slot 02, so three runs leave two files.
    for (const QTime& t : {QTime(9, 0), QTime(11, 0), QTime(14, 0)}) {
        clock.set(QDateTime(QDate(2024, 5, 10), t));
        RunAutomaticBackup(db(), databaseName());
    }
    EXPECT_EQ(files(), (QStringList{prefix + QStringLiteral("01.bak"), prefix + QStringLiteral("02.bak")}));
    EXPECT_EQ(wait.shown().last(), QStringLiteral("Αυτόματο Backup Κορβαντέλας! 101"));
    EXPECT_FALSE(wait.visible());
    // The log path depends on the clock's date, so it is taken before the clock moves to the next
    // day.
    QFile log(DailyLogPath(LogCategory::General, clock.now().date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logged.count(QStringLiteral("Το αντίγραφο ασφαλείας δημιουργήθηκε επιτυχώς. ")), 2);
    // The log line carries the time of the run, 1400, where the file name carries the slot, 02.
    EXPECT_TRUE(logged.contains(QStringLiteral("Το αντίγραφο ασφαλείας δημιουργήθηκε επιτυχώς. 10052024-1400")));

    // Before 08:00 the date part ends in "-" followed by ".bak".
    clock.set(QDateTime(QDate(2024, 5, 11), QTime(7, 30)));
    RunAutomaticBackup(db(), databaseName());
    EXPECT_TRUE(files().contains(databaseName() + QLatin1Char('_') + BackupVersionText() + QStringLiteral("_11052024-.bak")));
}

TEST_P(BackupTest, TheAutomaticBackupRunsOnlyWhenAskedOnTheServerWorkstationOfALocalDatabase)
{
    // Each case breaks one condition: the setting is off, the setting is absent, the workstation
    // is a client, or the database is in the cloud.
    const struct {
        const char* cfg;
        const char* rgrw;
        const char* csrExtra;
    } cases[] = {
        {"[Config]\nAutoBackup=0\n", "[MainModule]\nTClnt=0\n", ""},
        {"", "[MainModule]\nTClnt=0\n", ""},
        {"[Config]\nAutoBackup=1\n", "[MainModule]\nTClnt=1\n", ""},
        {"[Config]\nAutoBackup=1\n", "[MainModule]\nTClnt=0\n", "CLOUD=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cfg) + c.rgrw + c.csrExtra);
        // All three files are rewritten for each case, so no setting carries over from the one
        // before.
        home.write(QStringLiteral("cfg.dat"), QString::fromUtf8(c.cfg));
        home.write(QStringLiteral("RgRw.dat"), QString::fromUtf8(c.rgrw));
        home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nDATABASE=%1\n%2")
                                                  .arg(databaseName(), *c.csrExtra ? QString::fromUtf8(c.csrExtra)
                                                                                   : QStringLiteral("CLOUD=0\n")));
        RunAutomaticBackup(db(), databaseName());
        EXPECT_TRUE(QDir(home.file(QStringLiteral("backup"))).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
    }
}

// Tests declared with TEST_P run only once their suite is instantiated; the TEST cases below stand
// outside it.
QV_INSTANTIATE_ENGINES(BackupTest);

TEST(BackupNames, ManualAndAutomaticNamesAndTheSlotsOfTheDay)
{
    // The single-digit minute and second show the zero padding: 14:05:09 becomes 140509.
    const QDateTime when(QDate(2024, 5, 10), QTime(14, 5, 9));
    EXPECT_EQ(ManualBackupFileName(QStringLiteral("demo"), QStringLiteral("2.0.0.100"), when),
              QStringLiteral("demo_2.0.0.100_10052024-140509.bak"));
    // The times sit on both sides of each boundary, such as 12:59 in slot 01 and 13:00 in slot 02.
    // Before 08:00 the slot is empty, yet the name keeps its dash.
    const struct {
        QTime time;
        const char* slot;
    } cases[] = {
        {QTime(0, 0), ""},    {QTime(7, 59), ""},    {QTime(8, 0), "01"},  {QTime(12, 59), "01"},
        {QTime(13, 0), "02"}, {QTime(18, 59), "02"}, {QTime(19, 0), "03"}, {QTime(23, 59), "03"},
    };
    for (const auto& s : cases) {
        EXPECT_EQ(BackupSlot(s.time), QLatin1String(s.slot)) << s.time.toString().toStdString();
        EXPECT_EQ(AutomaticBackupFileName(QStringLiteral("demo"), QStringLiteral("2.0.0.100"), QDateTime(when.date(), s.time)),
                  QStringLiteral("demo_2.0.0.100_10052024-%1.bak").arg(QLatin1String(s.slot)));
    }
}

TEST(BackupNames, OnlyTheServerWorkstationOfALocalDatabaseMayBackUp)
{
    test::TestHome home;
    // All four combinations are listed; the last shows that a hosted database is reported ahead of
    // a client workstation.
    const struct {
        const char* csr;
        const char* rgrw;
        BackupAccess access;
    } cases[] = {
        {"[DbConnect]\nCLOUD=0\n", "[MainModule]\nTClnt=0\n", BackupAccess::Allowed},
        {"[DbConnect]\nCLOUD=0\n", "[MainModule]\nTClnt=1\n", BackupAccess::ClientWorkstation},
        {"[DbConnect]\nCLOUD=1\n", "[MainModule]\nTClnt=0\n", BackupAccess::Hosted},
        {"[DbConnect]\nCLOUD=1\n", "[MainModule]\nTClnt=1\n", BackupAccess::Hosted},
    };
    for (const auto& c : cases) {
        home.write(QStringLiteral("cSr.dat"), QString::fromUtf8(c.csr));
        home.write(QStringLiteral("RgRw.dat"), QString::fromUtf8(c.rgrw));
        EXPECT_EQ(CheckBackupAccess(), c.access) << c.csr << c.rgrw;
    }
    // A folder saved as a drive path stands for the home's backup folder.
    home.write(QStringLiteral("cfg.dat"), QStringLiteral("[Config]\nQuorvBackupFolder=C:\\Backupquorvantela\n"));
    EXPECT_EQ(BackupSettings::folder(), home.file(QStringLiteral("backup")));
    // Saving replaces the drive path written above, and a folder inside the home is read back
    // unchanged.
    BackupSettings::saveFolder(home.file(QStringLiteral("elsewhere")));
    EXPECT_EQ(BackupSettings::folder(), home.file(QStringLiteral("elsewhere")));
}
