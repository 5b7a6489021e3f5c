/*
 * Exercises how secrets and files are guarded: text sealed with a key kept in the home, core dumps
 * blocked while a scope lives, private file modes, and an administrator code stored as a hash. The
 * sealing tests each take a home of their own, so the key is made there and a second home gives a
 * different one. The file-rights test points the program at a bare path, writes through its
 * ordinary functions, then reads the modes back from the file system. The administrator code tests
 * run on database engines and read the stored row directly besides asking the class.
 */
#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/IniFiles.h"
#include "shell/core/ZipArchive.h"
#include "shell/security/AdminCode.h"
#include "shell/security/NoCoreDump.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/FileDialogs.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <thread>
#include <gtest/gtest.h>

using namespace qv;

TEST(SecretBox, SealsWithTheHomeKeyAndOpensOnlyWithIt)
{
    test::TestHome home;
    const SecretBox box = SecretBox::fromHome();
    const QFileInfo key(SecretBox::keyFilePath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    const QString secret = QStringLiteral("κωδικός-παρόχου 123");
    const QString sealed = box.seal(secret);
    EXPECT_TRUE(SecretBox::isSealed(sealed));
    EXPECT_FALSE(sealed.contains(QStringLiteral("123")));
    EXPECT_NE(sealed, box.seal(secret)); // a new nonce every time
    EXPECT_EQ(box.open(sealed), secret);
    // The same key file read again (another workstation holding a copy).
    EXPECT_EQ(SecretBox::fromHome().open(sealed), secret);

    // From here fromHome() reads this second home's key, while box was made from the first one's.
    test::TestHome otherHome;
    EXPECT_THROW(SecretBox::fromHome().open(sealed), Error);
    // The key is the right one here, so the refusal comes from the text not being in sealed form.
    EXPECT_THROW(box.open(QStringLiteral("plain text")), Error);
}

// A key that others may read is made private again, and refused when its
// rights cannot be changed (procfs refuses any change of mode, even to root).
TEST(SecretBox, AKeyOthersMayReadIsMadePrivateOrRefused)
{
    test::TestHome home;
    // Fixes the day, and with it the name of the log read below.
    test::FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    const QString sealed = SecretBox::fromHome().seal(QStringLiteral("κλειδί"));
    // Opens the key file to mode 0644, so the next fromHome() finds rights it has to take back.
    ASSERT_TRUE(QFile::setPermissions(SecretBox::keyFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                   | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(SecretBox::fromHome().open(sealed), QStringLiteral("κλειδί"));
    // Qt reports the owner's rights a second time as the current user's, so these four flags
    // together stand for mode 0600.
    EXPECT_EQ(QFileInfo(SecretBox::keyFilePath()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                     | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_TRUE(home.read(QStringLiteral("log/Quorvantela_20260302.log")).contains(SecretBox::keyFilePath()));

    try {
        SecretBox::fromKeyFile(QStringLiteral("/proc/self/status"), false);
        ADD_FAILURE() << "a key readable by others was used";
    } catch (const Error& e) {
        // The text is checked because an Error for another reason, such as content that is no key,
        // would land here too.
        EXPECT_TRUE(e.message().contains(QStringLiteral("αναγνώσιμο και από άλλους χρήστες"))) << e.message().toStdString();
    }
}

TEST(NoCoreDump, TheProcessCannotBeDumpedWhileAScopeLives)
{
    // The state is read and not assumed: the process may have been started as not dumpable, and
    // the scopes must give back what they found.
    const bool before = NoCoreDumpScope::processIsDumpable();
    {
        NoCoreDumpScope outer;
        EXPECT_FALSE(NoCoreDumpScope::processIsDumpable());
        {
            NoCoreDumpScope inner;
            EXPECT_FALSE(NoCoreDumpScope::processIsDumpable());
        }
        EXPECT_FALSE(NoCoreDumpScope::processIsDumpable()); // the outer scope still holds
        // The dumpable flag belongs to the whole process, so a scope ending on another thread must
        // not switch it back while outer lives.
        std::thread([] { NoCoreDumpScope onAnotherThread; }).join();
        EXPECT_FALSE(NoCoreDumpScope::processIsDumpable());
    }
    EXPECT_EQ(NoCoreDumpScope::processIsDumpable(), before);
}

// The home and every folder the program makes in it are made 0700 (the
// logs, the settings' folder, the archives by year and month, the company's
// data, the PDFs, a backup folder, an update unpacked); what the program
// writes there (settings, logs, archives, the company database and its
// journal, the key) is made 0600.
TEST(PrivateFiles, TheHomeAndWhatTheProgramWritesThereAreTheUsersAlone)
{
    QTemporaryDir base;
    // Neither company nor home exists under the base yet, so the program has to create both levels
    // itself.
    const QString homePath = QDir(base.path()).filePath(QStringLiteral("company/home"));
    AppHome::setOverride(homePath);
    // Clears the override even when an ASSERT leaves the test early. Declared after base, it is
    // destroyed first, so the override is gone before the folder is removed.
    struct RestoreHome {
        ~RestoreHome() { AppHome::setOverride({}); }
    } restore;

    WriteDailyLog(QStringLiteral("έναρξη"), LogCategory::General);
    ASSERT_TRUE(WriteIniString(QStringLiteral("Config"), QStringLiteral("SelectedTheme"), SettingsFile::Config,
                               QStringLiteral("Fusion")));
    const QString archive = QDir(GetSubmissionFolder(QDate(2026, 3, 2))).filePath(QStringLiteral("request.xml"));
    ASSERT_TRUE(WritePrivateFile(archive, "<InvoicesDoc/>"));
    SecretBox::fromHome();
    const QString dbFile = AppHome::filePath(QStringLiteral("data/demo.sqlite"));
    {
        // The block keeps the connection open for the checks on the -wal file: SQLite normally
        // removes that file when the last connection closes.
        Database db(ConnectionSettings::sqlite(dbFile));
        db.execRaw(QStringLiteral("CREATE TABLE T (A INTEGER)"));
        db.exec(QStringLiteral("INSERT INTO T (A) VALUES (1)"));
        ASSERT_TRUE(QFileInfo::exists(dbFile + QStringLiteral("-wal")));
        EXPECT_FALSE(IsOpenToOthers(dbFile + QStringLiteral("-wal")));
    }

    HomePdfFolder();
    ASSERT_TRUE(MakeFolder(AppHome::filePath(QStringLiteral("backup/2026/03"))));
    // One entry needs a parent folder made for it and the other is a folder itself, so both ways
    // an archive creates folders are covered.
    ExtractZipArchive(test::MakeZip({{"lib/data.txt", "δεδομένα"}, {"empty/", {}}}),
                      AppHome::filePath(QStringLiteral("updater")));
    EXPECT_EQ(test::FoldersNotPrivate(homePath), "");

    // Asks stat for all the mode bits, the special ones above 0777 included. A path that cannot be
    // examined gives -1, which matches no expected mode.
    auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(homePath), 0700);
    // No fake clock is set here, so the log's name is built from the same clock the program uses.
    for (const QString& file : {AppHome::filePath(QStringLiteral("log/Quorvantela_") + Clock::current().now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")),
                                AppHome::filePath(SettingsFile::Config), archive, SecretBox::keyFilePath(), dbFile})
        EXPECT_EQ(mode(file), 0600) << file.toStdString();

    // A rewrite keeps the file private, whatever rights it had.
    ASSERT_TRUE(QFile::setPermissions(AppHome::filePath(SettingsFile::Config),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    ASSERT_TRUE(SaveSelectedTheme(QStringLiteral("Windows")));
    EXPECT_EQ(mode(AppHome::filePath(SettingsFile::Config)), 0600);
}

// Adds nothing to the engine fixture; it gives these tests a suite name that can be instantiated
// for the engines.
class AdminCodeTest : public test::EngineTest {};

TEST_P(AdminCodeTest, FirstCodeComesFromSettingsAndIsKeptOnlyAsAHash)
{
    test::TestHome home;
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[Security]\nAdminCode=QV2026adm\n[DbConnect]\nDATABASE=demo\n"));
    AdminCode code(db());
    EXPECT_FALSE(code.isSet());
    code.adoptInitialCode();
    EXPECT_TRUE(code.isSet());
    EXPECT_TRUE(code.verify(QStringLiteral("QV2026adm")));
    EXPECT_FALSE(code.verify(QStringLiteral("qv2026adm")));
    EXPECT_FALSE(code.verify(QString()));

    // The clear value has left the settings file; the other settings stay.
    EXPECT_FALSE(IniFile(SettingsFile::Connection).value(QStringLiteral("Security"), QStringLiteral("AdminCode")));
    EXPECT_EQ(IniFile(SettingsFile::Connection).readString(QStringLiteral("DbConnect"), QStringLiteral("DATABASE"), {}),
              QStringLiteral("demo"));
    // Reads the column itself, since verify() would answer the same if the code were stored in
    // clear.
    const QString stored = db().scalar(QStringLiteral("SELECT CodeHash FROM ADMINCODE")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("QV2026adm")));

    // A later settings value does not replace a stored code.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[Security]\nAdminCode=other\n"));
    // Adoption runs again with a different value in the file; the code adopted first must still be
    // the one that verifies.
    code.adoptInitialCode();
    EXPECT_TRUE(code.verify(QStringLiteral("QV2026adm")));
}

TEST_P(AdminCodeTest, ChangeNeedsTheCurrentCode)
{
    test::TestHome home;
    AdminCode code(db());
    // With no code stored yet there is no current one to prove, so an empty one is accepted.
    code.change(QString(), QStringLiteral("first"));
    try {
        code.change(QStringLiteral("wrong"), QStringLiteral("second"));
        FAIL() << "a wrong current code must be refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Λάθος κωδικός!"));
    }
    EXPECT_TRUE(code.verify(QStringLiteral("first")));
    // The current code is right here, so it is the empty new code that is refused. The next change
    // starts from "first" again, which shows the refusal left it in force.
    EXPECT_THROW(code.change(QStringLiteral("first"), QString()), Error);
    code.change(QStringLiteral("first"), QStringLiteral("second"));
    EXPECT_FALSE(code.verify(QStringLiteral("first")));
    EXPECT_TRUE(code.verify(QStringLiteral("second")));
}

QV_INSTANTIATE_ENGINES(AdminCodeTest);
