#include "mail/ui/MailModule.h"
#include "mail/ui/TfrSMParams.h"
#include "settings/Company.h"
#include "settings/ui/SettingsModule.h"
#include "settings/ui/TfrCompany.h"
#include "shell/core/AppHome.h"
#include "shell/db/Database.h"
#include "shell/ui/ProgramRestart.h"
#include "shell/ui/ProgramStart.h"
#include "shell/ui/TChildBaseForm.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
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
// files the user wrote for themself. The test kit's folder, or a folder the
// user made in it (mkdir: open to others) and named in QUORVANTELA_HOME.
struct NewHome {
    test::TestHome base;
    QString home;
    test::RecordingUserPrompt prompt;
    test::RecordingWaitIndicator wait;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    WindowRegistry registry;
    QTemporaryDir elsewhere;

    explicit NewHome(const QString& userMadeFolder = {}) : home(base.path())
    {
        if (!userMadeFolder.isEmpty()) {
            home = base.file(userMadeFolder);
            QDir().mkdir(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                   | QFileDevice::ExeOther);
            AppHome::setOverride({});
            qputenv("QUORVANTELA_HOME", QFile::encodeName(home));
        }
        write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=0\n[ProgramScheme]\nProgramType=0\n"));
        write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
    }
    ~NewHome()
    {
        SetProgramToRestartOverride({});
        qunsetenv("QUORVANTELA_HOME");
    }

    QString file(const QString& name) const { return QDir(home).filePath(name); }
    QString read(const QString& name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void write(const QString& name, const QString& text) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A small program in place of this one, at `path` (in a folder of its
    // own when none given): it writes down the home it was given and its
    // arguments in a file that appears whole, and says something on its
    // standard error.
    QString restartedProgram(QString path = {})
    {
        if (path.isEmpty())
            path = QDir(elsewhere.path()).filePath(QStringLiteral("quorvantela"));
        QFile script(path);
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$QUORVANTELA_HOME\" \"$@\" > '%1/ran.tmp' && "
                                    "mv '%1/ran.tmp' '%1/ran.txt'\necho 'started again' >&2\n")
                         .arg(elsewhere.path())
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    QString ran() const { return QDir(elsewhere.path()).filePath(QStringLiteral("ran.txt")); }
    // What the program started again wrote down, once it did.
    QByteArray ranWith() const
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(ran()); }, 60000))
            return "(not started)";
        QFile f(ran());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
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
    if (!program.mainWindow())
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
    ASSERT_FALSE(QFileInfo::exists(h.file(QStringLiteral("log")))) << "a new home has no log folder yet";
    ASSERT_TRUE(QFileInfo::exists(h.file(QStringLiteral("data/demo.sqlite"))));
    EXPECT_EQ(test::FilesNotPrivate(h.home), "");

    SetProgramToRestartOverride(h.restartedProgram());
    h.prompt.clear();
    RestartWhenRequested({QStringLiteral("/testupdate")});
    EXPECT_TRUE(h.prompt.texts().isEmpty()) << h.prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(ProgramRestartRequested()) << "the program starts again once";
    EXPECT_EQ(h.ranWith(), "\n/testupdate\n") << "the same arguments (no QUORVANTELA_HOME: the test kit names the home)";

    const QString log = h.file(QStringLiteral("log/restart.log"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.read(QStringLiteral("log/restart.log")) == "started again\n"; }, 60000))
        << h.read(QStringLiteral("log/restart.log")).toStdString();
    EXPECT_EQ(modeOf(log), 0600);
    EXPECT_EQ(test::FoldersNotPrivate(h.home), "");
    EXPECT_EQ(test::FilesNotPrivate(h.home), "");
}

// A home the user made and named in QUORVANTELA_HOME before the first start
// (nothing in it but the settings files they wrote; open to others, as mkdir
// makes it) is made whole at the start: closed to others, with the PDFs'
// folder where a new company's mail settings look, so their first test mail
// goes. A new run that cannot be started after the company's first save is
// said in a box, instead of a silent end, with the command that starts it by
// hand: it names that home, quoted for the shell the user pastes it into, so
// it opens the same company.
TEST(FirstCompanySave, AHomeTheUserMadeIsMadeWholeAndTheCommandToStartByHandNamesIt)
{
    NewHome h(QStringLiteral("Η εταιρεία μου's home"));
    test::FakeSmtpServer smtp;
    SettingsModule settings;
    MailModule mail;
    TProgram program(h.registry, {}, {QStringLiteral("quorvantela"), QStringLiteral("/testupdate")});
    settings.registerWindows(h.registry, program);
    mail.registerWindows(h.registry, program);
    ASSERT_TRUE(program.start()) << h.prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(test::FoldersNotPrivate(h.home), "");
    EXPECT_TRUE(QFileInfo(h.file(QStringLiteral("Pdf"))).isDir());

    test::WhenModalShows<TfrSMParams> mailSettings([&](TfrSMParams& window) {
        const auto type = [&](const char* field, const QString& text) {
            auto* edit = window.findChild<QLineEdit*>(QLatin1String(field));
            edit->setFocus();
            test::TypeText(edit, text);
        };
        type("edSenderName", QStringLiteral("Γραφείο"));
        type("edSenderMail", QStringLiteral("grafeio@example.test"));
        type("edSMTPServer", QStringLiteral("127.0.0.1"));
        window.findChild<QComboBox*>(QStringLiteral("cbUseTLS"))->setCurrentIndex(3); // STARTTLS
        auto* port = window.findChild<QSpinBox*>(QStringLiteral("edSMTPPort"));
        port->setFocus();
        QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(port, QString::number(smtp.port()));
        type("edSMTPUsername", QStringLiteral("mailer@example.test"));
        type("edSMTPPassword", QStringLiteral("s3cret-Ω"));
        EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("edPdfFolder"))->text(), h.file(QStringLiteral("Pdf/")));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnTest")), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
    });
    h.prompt.clear();
    EXPECT_TRUE(h.registry.runDialog(QStringLiteral("TfrSMParams"), program.mainWindow()));
    EXPECT_TRUE(mailSettings.answered());
    EXPECT_EQ(h.prompt.texts().join(QLatin1Char('|')).toStdString(), TfrSMParams::TestSent.toStdString());
    EXPECT_EQ(smtp.messages().size(), 1);

    saveTheCompanyOnce(h, program);
    if (HasFatalFailure())
        return;
    const QString missing = QDir(h.elsewhere.path()).filePath(QStringLiteral("no such program"));
    SetProgramToRestartOverride(missing);
    h.prompt.clear();
    RestartWhenRequested({QStringLiteral("/testupdate")});
    ASSERT_EQ(h.prompt.shown().size(), 1);
    const QString command = QStringLiteral("QUORVANTELA_HOME='%1/Η εταιρεία μου'\\''s home' '%2' /testupdate")
                                .arg(h.base.path(), missing);
    EXPECT_EQ(h.prompt.shown()[0].text, RestartFailed);
    EXPECT_EQ(h.prompt.shown()[0].line.toStdString(), command.toStdString());
    EXPECT_EQ(h.prompt.shown()[0].kind, PromptKind::Error);
    EXPECT_FALSE(ProgramRestartRequested());

    // Pasted into a terminal that knows no home, it starts the program on this one.
    h.restartedProgram(missing);
    QProcessEnvironment terminal = QProcessEnvironment::systemEnvironment();
    terminal.remove(QStringLiteral("QUORVANTELA_HOME"));
    QProcess shell;
    shell.setProcessEnvironment(terminal);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(h.ranWith().toStdString(), (h.home + QStringLiteral("\n/testupdate\n")).toStdString());
    EXPECT_EQ(test::FoldersNotPrivate(h.home), "");
}
