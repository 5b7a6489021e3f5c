#include "settings/Company.h"
#include "settings/ui/SettingsModule.h"
#include "settings/ui/TfrCompany.h"
#include "shell/core/AppHome.h"
#include "shell/db/Database.h"
#include "shell/ui/ProgramRestart.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qv;

namespace {

// A new home: the demo company of a stand-alone workstation, whose settings
// files the user wrote for themself.
struct NewHome {
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    test::RecordingWaitIndicator wait;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    WindowRegistry registry;
    QTemporaryDir elsewhere;

    NewHome()
    {
        home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=0\n[ProgramScheme]\nProgramType=0\n"));
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
        for (const char* name : {"cSr.dat", "RgRw.dat"})
            QFile::setPermissions(home.file(QLatin1String(name)), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    ~NewHome() { SetProgramToRestartOverride({}); }

    // A small program in place of this one: it writes down its arguments in a
    // file that appears whole, and says something on its standard error.
    QString restartedProgram()
    {
        const QString path = QDir(elsewhere.path()).filePath(QStringLiteral("quorvantela"));
        QFile script(path);
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/ran.tmp' && mv '%1/ran.tmp' '%1/ran.txt'\n"
                                    "echo 'started again' >&2\n")
                         .arg(elsewhere.path())
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    QString ran() const { return QDir(elsewhere.path()).filePath(QStringLiteral("ran.txt")); }
};

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The company window's first save on a new home, answered "Ναι", closes the
// main window; the program then ends and starts again.
void saveTheCompanyOnce(NewHome& h, TProgram& program)
{
    ASSERT_TRUE(program.start()) << h.prompt.texts().join(QLatin1Char('|')).toStdString();
    TChildBaseForm* work = program.mainWindow()->ShowChild(QStringLiteral("TfrCompany"));
    ASSERT_NE(work, nullptr);
    auto* company = work->findChild<TfrCompany*>();
    ASSERT_NE(company, nullptr);
    auto* phone = company->findChild<QLineEdit*>(QStringLiteral("edPHONE2"));
    ASSERT_NE(phone, nullptr);
    QApplication::setActiveWindow(program.mainWindow());
    phone->setFocus();
    test::TypeText(phone, QStringLiteral("2310999999"));
    h.prompt.clear();
    h.prompt.answer(PromptButton::Yes);
    QTest::keyClick(phone, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(h.prompt.texts(), QStringList{TCompanyDM::RestartOnSave});
    EXPECT_EQ(program.database().scalar(QStringLiteral("SELECT PHONE2 FROM COMPANY")).toString(),
              QStringLiteral("2310999999"));
    QApplication::processEvents(); // the main window closes after the event
    EXPECT_FALSE(program.mainWindow()->isVisible());
    EXPECT_TRUE(ProgramRestartRequested());
    program.shutdown();
}

} // namespace

// On a new home the first save of the company ends the program and starts
// it again at once: the new run is started with the same arguments, its
// standard error kept in log/restart.log, which the home had no folder for;
// what the program wrote in its home (the company's file, the logs) is the
// user's alone.
TEST(FirstCompanySave, OnANewHomeTheProgramStartsAgain)
{
    NewHome h;
    SettingsModule settings;
    TProgram program(h.registry, {}, {QStringLiteral("quorvantela"), QStringLiteral("/testupdate")});
    settings.registerWindows(h.registry, program);
    saveTheCompanyOnce(h, program);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(QFileInfo::exists(h.home.file(QStringLiteral("log")))) << "a new home has no log folder yet";
    ASSERT_TRUE(QFileInfo::exists(h.home.file(QStringLiteral("data/demo.sqlite"))));
    EXPECT_EQ(test::FilesNotPrivate(h.home.path()), "");

    SetProgramToRestartOverride(h.restartedProgram());
    h.prompt.clear();
    RestartWhenRequested({QStringLiteral("/testupdate")});
    EXPECT_TRUE(h.prompt.texts().isEmpty()) << h.prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(ProgramRestartRequested()) << "the program starts again once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(h.ran()); }, 60000)) << "the new run was not started";
    QFile ran(h.ran());
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll(), "/testupdate\n");

    const QString log = h.home.file(QStringLiteral("log/restart.log"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.home.read(QStringLiteral("log/restart.log")) == "started again\n"; }, 60000))
        << h.home.read(QStringLiteral("log/restart.log")).toStdString();
    EXPECT_EQ(modeOf(log), 0600);
    EXPECT_EQ(test::FoldersNotPrivate(h.home.path()), "");
    EXPECT_EQ(test::FilesNotPrivate(h.home.path()), "");
}

// A new run that cannot be started is said in a box, with the command that
// starts it by hand, instead of a silent end.
TEST(FirstCompanySave, ARunThatCannotStartIsToldWithHowToStartItByHand)
{
    NewHome h;
    SettingsModule settings;
    TProgram program(h.registry, {}, {QStringLiteral("quorvantela")});
    settings.registerWindows(h.registry, program);
    saveTheCompanyOnce(h, program);
    if (HasFatalFailure())
        return;

    const QString missing = QDir(h.elsewhere.path()).filePath(QStringLiteral("no such program"));
    SetProgramToRestartOverride(missing);
    h.prompt.clear();
    RestartWhenRequested({});
    ASSERT_EQ(h.prompt.shown().size(), 1);
    EXPECT_EQ(h.prompt.shown()[0].text, RestartFailed.arg(QLatin1Char('\'') + missing + QLatin1Char('\'')));
    EXPECT_EQ(h.prompt.shown()[0].kind, PromptKind::Error);
    EXPECT_FALSE(ProgramRestartRequested());
}
