// The mail sender and the program as a shop runs them: two processes over one
// home, the sender started before the program or after it, each with its own
// temporary and runtime folders and display, the sender's home reached through
// a link; the main window closed as the user closes it. The sender ends then,
// before its next pass; a sender of another home goes on.
#include "shell/core/MailSenderNotifier.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/TestHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A guard against a hang only: every wait below ends on what a process did.
constexpr int GuardMs = 120000;

// A home of the demo company on SQLite, the sender's pass an hour apart (so a
// sender that ends did so on the quit, not by its own timer), and the update
// server pointed at a port where nothing listens.
void PrepareHome(const test::TestHome& home)
{
    home.write(QStringLiteral("cSr.dat"),
               QStringLiteral("[DbConnect]\nENGINE=sqlite\nDATABASE=demo\nCLOUD=0\n[ProgramScheme]\nProgramType=0\n"
                              "[MailSender]\nIntervalSeconds=3600\n"
                              "[Endpoints]\nUpdateServer=http://127.0.0.1:%1/\n")
                   .arg(test::UnusedLocalPort()));
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
}

// The environment of a process of the shop's session over a home; `own` gives
// it temporary and runtime folders and a display of its own.
QProcessEnvironment SessionOver(const QString& home, const QTemporaryDir* own = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANTELA_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (own) {
        QDir(own->path()).mkpath(QStringLiteral("tmp"));
        QDir(own->path()).mkpath(QStringLiteral("run"));
        env.insert(QStringLiteral("TMPDIR"), QDir(own->path()).filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(own->path()).filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    }
    return env;
}

// The program, until its main window shows (or it ends).
bool StartProgram(QProcess& program, const QProcessEnvironment& env)
{
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QV_PROGRAM_BESIDE_THE_SENDER), {});
    QByteArray said;
    const QDeadlineTimer guard(GuardMs);
    while (!said.contains("shown\n") && !guard.hasExpired() && program.waitForReadyRead(int(guard.remainingTime())))
        said += program.readAllStandardOutput();
    return said.contains("shown\n") && program.state() == QProcess::Running;
}

// The user closes the main window; the program ends.
bool CloseMainWindow(QProcess& program)
{
    program.write("close\n");
    return program.waitForFinished(GuardMs) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// The mail sender, until it listens on its home's socket (or ends).
bool StartSender(QProcess& sender, const QProcessEnvironment& env, const QString& home)
{
    sender.setProcessEnvironment(env);
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sender.start(QStringLiteral(QV_MAIL_SENDER), {});
    if (!sender.waitForStarted(GuardMs))
        return false;
    const QDeadlineTimer guard(GuardMs);
    while (sender.state() == QProcess::Running && !guard.hasExpired()) {
        QLocalSocket probe;
        MailSenderSocket::prepare(probe);
        probe.connectToServer(MailSenderSocket::nameFor(home));
        if (probe.waitForConnected(LocalSocketMailSenderNotifier::TimeoutMs))
            return true;
        sender.waitForFinished(50); // not listening yet: a moment before the next look
    }
    return false;
}

bool EndedOnItsOwn(QProcess& sender)
{
    return sender.waitForFinished(GuardMs) && sender.exitStatus() == QProcess::NormalExit && sender.exitCode() == 0;
}

} // namespace

TEST(MailSenderProcess, TheSenderEndsWhenTheMainWindowClosesWhicheverStartedFirst)
{
    test::TestHome home;
    PrepareHome(home);
    {
        // The first start makes the company the sender reads.
        QProcess program;
        ASSERT_TRUE(StartProgram(program, SessionOver(home.path())));
        ASSERT_TRUE(CloseMainWindow(program));
    }
    // The sender's home through a link to it, as a shop's desktop entry may name it.
    QTemporaryDir links;
    const QString linkedHome = QDir(links.path()).filePath(QStringLiteral("home"));
    ASSERT_TRUE(QFile::link(home.path(), linkedHome));

    const struct {
        const char* name;
        bool senderFirst;
        bool apart; // the sender with temporary and runtime folders and a display of its own
        bool throughLink;
    } cases[] = {
        {"the sender started before the program", true, false, false},
        {"the sender started after the program", false, false, false},
        {"before, in a session of its own, through a link to the home", true, true, true},
        {"after, in a session of its own", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir own;
        const QProcessEnvironment senderEnv =
            SessionOver(c.throughLink ? linkedHome : home.path(), c.apart ? &own : nullptr);
        QProcess sender;
        QProcess program;
        if (c.senderFirst) {
            ASSERT_TRUE(StartSender(sender, senderEnv, home.path()));
            ASSERT_TRUE(StartProgram(program, SessionOver(home.path())));
        } else {
            ASSERT_TRUE(StartProgram(program, SessionOver(home.path())));
            ASSERT_TRUE(StartSender(sender, senderEnv, home.path()));
        }
        ASSERT_TRUE(CloseMainWindow(program));
        EXPECT_TRUE(EndedOnItsOwn(sender)) << "the sender kept running after the main window closed";
        if (sender.state() != QProcess::NotRunning) {
            sender.kill();
            sender.waitForFinished(GuardMs);
        }
    }
}

// A sender of another home (another company's, beside this one) is not this
// program's: it goes on when this main window closes, until its own program
// tells it to end.
TEST(MailSenderProcess, ASenderOfAnotherHomeGoesOn)
{
    test::TestHome other;
    PrepareHome(other);
    test::TestHome home;
    PrepareHome(home);
    for (const test::TestHome* h : {&other, &home}) {
        QProcess program;
        ASSERT_TRUE(StartProgram(program, SessionOver(h->path())));
        ASSERT_TRUE(CloseMainWindow(program));
    }
    QProcess othersSender;
    ASSERT_TRUE(StartSender(othersSender, SessionOver(other.path()), other.path()));
    QProcess sender;
    ASSERT_TRUE(StartSender(sender, SessionOver(home.path()), home.path()));
    QProcess program;
    ASSERT_TRUE(StartProgram(program, SessionOver(home.path())));
    ASSERT_TRUE(CloseMainWindow(program));
    EXPECT_TRUE(EndedOnItsOwn(sender));
    // This program has ended, its word with it: the other sender still runs.
    EXPECT_EQ(othersSender.state(), QProcess::Running);

    LocalSocketMailSenderNotifier othersProgram(MailSenderSocket::nameFor(other.path()));
    othersProgram.postQuit();
    EXPECT_TRUE(othersProgram.delivered());
    EXPECT_TRUE(EndedOnItsOwn(othersSender));
}
