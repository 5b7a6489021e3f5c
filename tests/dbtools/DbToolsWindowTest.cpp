/*
 * Drives the database-tools dialogs as a user would, by typing into fields and clicking buttons
 * found by object name, then checks the recorded prompts, the dialog's result and what changed on
 * disk or in the database. Some tests build a window directly; those about hosting and the
 * administrator code open it by name through a WindowRegistry that registerWindows fills. The last
 * test does without the fixture: it starts a whole program, closes it and looks for the backup
 * file.
 */
#include "dbtools/BackupSettings.h"
#include "dbtools/DatabaseArchive.h"
#include "dbtools/DatabaseBackup.h"
#include "dbtools/ui/DbToolsModule.h"
#include "dbtools/ui/TfrBackupDB.h"
#include "dbtools/ui/TfrExecSql.h"
#include "dbtools/ui/TfrRestoreDB.h"
#include "dbtools/ui/TfrSetAutoBackup.h"
#include "shell/core/IniFiles.h"
#include "shell/security/AdminCode.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/TAdminPassDlg.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/dbtools/DbToolsFixture.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

class DbToolsWindowTest : public test::DbToolsTest {
protected:
    // The program as the module's windows see it after a start.
    struct Started : SharedModules {
        explicit Started(Database& db) : db(db) {}
        Database& database() override { return db; }
        // Throws rather than returning something unusable, so a window that starts to need the
        // shared data module fails its test at that point.
        TDmMain& dmMain() override { throw std::logic_error("no shared data module in these tests"); }
        Database& db;
    };
    // Fills the registry with the module's dialogs. The Started object is kept in the fixture
    // because the dialogs are opened after this call returns; the module is a temporary and is
    // gone by then. A second call would replace the object that the first registry was given.
    void registerWindows(WindowRegistry& registry)
    {
        started = std::make_unique<Started>(db());
        DbToolsModule().registerWindows(registry, *started);
    }
    std::unique_ptr<Started> started;

    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        // Searches the whole tree below the widget and gives null unless both the type and the
        // object name match, so a control renamed in the window has to be renamed in these tests
        // too.
        return w->findChild<T*>(QLatin1String(name));
    }
    static void click(QWidget* w, const char* button) { QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton); }
    // Empties a QLineEdit first, so that the text replaces a default value instead of being added
    // to it. With an empty text this amounts to clearing the field. Other widgets are not cleared.
    static void type(QWidget* field, const QString& text)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->clear();
        test::TypeText(field, text);
    }
};

TEST_P(DbToolsWindowTest, TheBackupWindowWritesTheNamedFileIntoTheTypedFolderAndRemembersIt)
{
    addCustomer(901, QStringLiteral("Στο αντίγραφο"));
    TfrBackupDB window(db(), databaseName());
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Αντίγραφο Ασφαλείας Βάσης Δεδομένων"));
    EXPECT_EQ(window.folderField()->text(), home.file(QStringLiteral("backup")));
    // The expected name is built from the fake clock, so the check holds on whatever day the test
    // runs.
    const QString expected = ManualBackupFileName(databaseName(), BackupVersionText(), clock.now());
    EXPECT_EQ(child<QLabel>(&window, "lbFileName")->text(), expected);
    test::SaveScreenshot(&window, QStringLiteral("backup-window"));

    // Clearing the suggested folder must lead to a prompt and leave the dialog unaccepted; the
    // same window is then used for the successful run.
    type(window.folderField(), QString());
    click(&window, "btnExecute");
    EXPECT_EQ(prompt.texts().last(), TfrBackupDB::NoFolder);
    EXPECT_FALSE(window.result() == QDialog::Accepted);

    // The Greek folder name takes a non-ASCII path through the field, the file system and the
    // remembered setting.
    const QString folder = home.file(QStringLiteral("αντίγραφα"));
    type(window.folderField(), folder);
    click(&window, "btnExecute");
    EXPECT_EQ(prompt.texts().last(), TfrBackupDB::Done);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(expected)).isFile());
    EXPECT_EQ(BackupSettings::folder(), folder);
}

TEST_P(DbToolsWindowTest, AClientWorkstationCannotBackUpOrRestoreAndAHostedOneCannotOpenEither)
{
    // Has to be written before the windows are built, because the buttons are checked straight
    // after construction.
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=1\n"));
    {
        TfrBackupDB window(db(), databaseName());
        EXPECT_FALSE(child<QPushButton>(&window, "btnExecute")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(&window, "btnChooseFolder")->isEnabled());
        EXPECT_EQ(prompt.texts().last(), TfrBackupDB::ClientText);
    }
    {
        TfrRestoreDB window(db());
        EXPECT_FALSE(child<QPushButton>(&window, "btnExecute")->isEnabled());
        EXPECT_EQ(prompt.texts().last(), TfrRestoreDB::ClientText);
    }
    // TClnt=1 is still in RgRw.dat, so both conditions hold from here on. Only the hosted texts
    // are expected below, which means that hosting is decided before the client check.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nDATABASE=%1\nCLOUD=1\n").arg(databaseName()));
    WindowRegistry registry;
    registerWindows(registry);
    // The comparison below is with the whole list, so the client messages recorded above have to
    // go first.
    prompt.clear();
    // The call returns true although all that comes of it is the hosted message, so a true result
    // does not mean that a backup was made.
    EXPECT_TRUE(registry.runDialog(QStringLiteral("TfrBackupDB"), nullptr));
    EXPECT_TRUE(registry.runDialog(QStringLiteral("TfrRestoreDB"), nullptr));
    EXPECT_EQ(prompt.texts(), (QStringList{TfrBackupDB::HostedText, TfrRestoreDB::HostedText}));
}

TEST_P(DbToolsWindowTest, TheRestoreWindowPutsTheBackupBackOrRefusesADamagedFile)
{
    addCustomer(901, QStringLiteral("Στο αντίγραφο"));
    const QString file = TDatabaseBackup(db()).backup(home.file(QStringLiteral("backup")), QStringLiteral("a.bak"));
    // Makes the live name differ from the one in the backup. Without this the last check would
    // pass even if the restore did nothing.
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET CustName = 'Άλλαξε' WHERE CustID = 901"));

    {
        TfrRestoreDB window(db());
        window.show();
        test::SaveScreenshot(&window, QStringLiteral("restore-window"));
        click(&window, "btnExecute");
        EXPECT_EQ(prompt.texts().last(), TfrRestoreDB::NoFile);

        // The file can be created here because the backup above already wrote into this folder;
        // QFile::open does not create folders.
        const QString damaged = home.file(QStringLiteral("backup/damaged.bak"));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("garbage");
        f.close();
        type(window.fileField(), damaged);
        click(&window, "btnExecute");
        EXPECT_EQ(prompt.shown().last().kind, PromptKind::Error);
        EXPECT_TRUE(prompt.texts().last().startsWith(DatabaseArchive::NotABackup)) << prompt.texts().last().toStdString();
        EXPECT_NE(window.result(), QDialog::Accepted);
        // A refused file must leave the company as it was, so the changed name is still expected
        // and not the one from the backup.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CustName FROM CUSTOMERS WHERE CustID = 901")).toString(),
                  QStringLiteral("Άλλαξε"));

        // The same window is used again, which shows that a refusal leaves it ready for another
        // file.
        type(window.fileField(), file);
        click(&window, "btnExecute");
        EXPECT_EQ(prompt.texts().last(), TfrRestoreDB::Done);
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    // The window is destroyed by now. The fixture's own Database object must still answer after
    // the restore, and with the backup's row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CustName FROM CUSTOMERS WHERE CustID = 901")).toString(),
              QStringLiteral("Στο αντίγραφο"));
}

TEST_P(DbToolsWindowTest, TheAutomaticBackupSwitchTurnsTheSettingOnAndOff)
{
    TfrSetAutoBackup window;
    window.show();
    QPushButton* button = window.switchButton();
    // The caption names what a click will do, while the text names the present state, so the two
    // read as opposites.
    EXPECT_EQ(button->text(), QStringLiteral("Ενεργοποιήση Αυτόματου Backup"));
    EXPECT_TRUE(window.text().endsWith(QStringLiteral("\r\nΗ διαδικασία Αυτόματου Backup\r\nείναι απενεργοποιήμενη!")));
    EXPECT_TRUE(window.text().contains(QDir::toNativeSeparators(home.file(QStringLiteral("backup")))));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(prompt.texts().last(), TfrSetAutoBackup::TurnedOn);
    EXPECT_TRUE(BackupSettings::autoBackupOn());
    EXPECT_EQ(button->text(), QStringLiteral("Απενεργοποιήση Αυτόματου Backup"));
    // The word before the state matters: the text for the off state also ends in ενεργοποιήμενη!,
    // so without είναι in front this check would pass in both states.
    EXPECT_TRUE(window.text().endsWith(QStringLiteral("είναι ενεργοποιήμενη!")));
    test::SaveScreenshot(&window, QStringLiteral("auto-backup-window"));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(prompt.texts().last(), TfrSetAutoBackup::TurnedOff);
    // Reads the stored value itself: switching off writes 0 and does not remove the key, as a
    // missing key would give the empty default and fail here.
    EXPECT_EQ(IniFile(SettingsFile::Config).readString(QStringLiteral("Config"), QStringLiteral("AutoBackup"), {}),
              QStringLiteral("0"));
    EXPECT_TRUE(window.text().endsWith(QStringLiteral("είναι απενεργοποιήμενη!")));
}

TEST_P(DbToolsWindowTest, TheSqlWindowOpensOnlyBehindTheAdministratorCode)
{
    // The code has to be set before the window is asked for, since both entries below are judged
    // against it.
    AdminCode(db()).change({}, QStringLiteral("QV-2026"));
    WindowRegistry registry;
    registerWindows(registry);
    // The user types into the code dialog when it appears and presses OK,
    // as when the shortcut opens the window.
    const auto answerCode = [](const QString& code) {
        // The inner lambda copies the code, because the parameter of the outer one no longer
        // exists when the dialog appears.
        return [code](TAdminPassDlg& dialog) {
            test::TypeText(dialog.codeField(), code);
            QTest::keyClick(dialog.codeField(), Qt::Key_Return);
        };
    };
    {
        // Has to be in place before runDialog, as a modal dialog holds that call until it is
        // closed.
        test::WhenModalShows<TAdminPassDlg> wrong(answerCode(QStringLiteral("wrong")));
        registry.runDialog(QStringLiteral("TfrExecSql"), nullptr);
        EXPECT_TRUE(wrong.answered());
        EXPECT_EQ(prompt.texts().last(), AdminCode::WrongCode);
    }

    QString shownTitle;
    // Both answers are prepared together because the code dialog and the SQL window appear one
    // after the other inside a single runDialog call.
    test::WhenModalShows<TAdminPassDlg> right(answerCode(QStringLiteral("QV-2026")));
    test::WhenModalShows<TfrExecSql> sqlWindow([&](TfrExecSql& window) {
        shownTitle = window.windowTitle();
        // Closes the SQL window so that runDialog can return. The title is copied out first, while
        // the window is certain to exist.
        window.reject();
    });
    registry.runDialog(QStringLiteral("TfrExecSql"), nullptr);
    EXPECT_TRUE(right.answered());
    EXPECT_TRUE(sqlWindow.answered());
    EXPECT_EQ(shownTitle, QStringLiteral("Execute Sql Commands"));

    // An empty or cancelled entry ends without a word.
    prompt.clear();
    // The last argument supplies the entry in place of the dialog: no value is a cancelled dialog,
    // and an empty string is an entry left blank.
    EXPECT_FALSE(AdminCodeGiven(db(), nullptr, [](QWidget*) { return std::optional<QString>(); }));
    EXPECT_FALSE(AdminCodeGiven(db(), nullptr, [](QWidget*) { return std::optional<QString>(QString()); }));
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST_P(DbToolsWindowTest, TheSqlWindowRunsATypedScriptAndShowsAnErrorWithItsStatement)
{
    TfrExecSql window(db().settings());
    window.show();
    EXPECT_EQ(child<QPushButton>(&window, "btnUseMaster")->isEnabled(), engine() == Engine::PostgreSQL);
    test::TypeText(window.script(), QStringLiteral("UPDATE CUSTOMERS SET Remarks = 'x' WHERE CustID IN (1, 2)"));
    // The Return keys put GO on a line of its own, which is what separates the two updates.
    QTest::keyClick(window.script(), Qt::Key_Return);
    test::TypeText(window.script(), QStringLiteral("GO"));
    QTest::keyClick(window.script(), Qt::Key_Return);
    test::TypeText(window.script(), QStringLiteral("UPDATE CUSTOMERS SET Remarks = 'y' WHERE CustID = 1"));
    click(&window, "btnExecute");
    // Only the last piece is counted: the first update covers customers 1 and 2, the second only
    // customer 1, so the text says 1. Customer 2 still holding x shows that the first piece ran as
    // well.
    EXPECT_EQ(window.resultText(), QStringLiteral("1 rows updated."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Remarks FROM CUSTOMERS WHERE CustID = 2")).toString(), QStringLiteral("x"));
    test::SaveScreenshot(&window, QStringLiteral("sql-window"));

    window.script()->setPlainText(QStringLiteral("DELETE FROM NO_SUCH_TABLE"));
    click(&window, "btnExecute");
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Error);
    // The failed statement comes last in the message, after a blank line, so the user can see
    // which part of a script went wrong.
    EXPECT_TRUE(prompt.texts().last().endsWith(QStringLiteral("\r\n\r\nDELETE FROM NO_SUCH_TABLE")));
}

QV_INSTANTIATE_ENGINES(DbToolsWindowTest);

// Runs once, on SQLite, because it is a plain TEST and not one of the suite's parameterised cases.
// The home, prompt, wait indicator and clock are declared before the program and so outlive it.
TEST(DbToolsProgram, TheProgramBacksUpAtCloseThroughTheDatabaseToolsModule)
{
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    test::RecordingWaitIndicator wait;
    test::FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(19, 30))};
    home.write(QStringLiteral("cSr.dat"),
               QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=0\n[ProgramScheme]\nProgramType=0\n"));
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
    home.write(QStringLiteral("cfg.dat"), QStringLiteral("[Config]\nAutoBackup=1\n"));

    DbToolsModule dbtools;
    ProgramServices services;
    // The order is fixed by what each call takes: the program's constructor needs the filled
    // services, and registering the windows needs the finished program.
    dbtools.installServices(services);
    WindowRegistry registry;
    {
        TProgram program(registry, services, {});
        dbtools.registerWindows(registry, program);
        ASSERT_TRUE(program.start());
        EXPECT_TRUE(registry.hasDialog(QStringLiteral("TfrExecSql")));
        program.mainWindow()->close();
        // The block ends after this, so the program is closed, shut down and destroyed before the
        // backup folder is read.
        program.shutdown();
    }
    // 10052024 is the fake clock's 10 May 2024. The folder must hold exactly this one file, so a
    // second backup under another name during the shutdown would fail the test.
    const QString expected = QStringLiteral("demo_%1_10052024-03.bak").arg(BackupVersionText());
    EXPECT_EQ(QDir(home.file(QStringLiteral("backup"))).entryList({QStringLiteral("*.bak")}, QDir::Files),
              QStringList{expected});
}
