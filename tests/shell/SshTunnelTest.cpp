#include "shell/app/SshTunnel.h"
#include "shell/app/TUniMainModule.h"
#include "shell/core/InstanceRegistry.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The stand-in client on the PATH of the test, under the name "ssh"; what it
// was started with goes to a log of the test's own.
class StandInSsh {
public:
    StandInSsh() : m_oldPath(qgetenv("PATH"))
    {
        // The link lies in a temporary folder that goes in front of the old PATH, so a lookup of
        // "ssh" finds it before any real client, while other programs are still found.
        QFile::link(QStringLiteral(QV_FAKE_SSH), m_bin.filePath(QStringLiteral("ssh")));
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_oldPath);
        qputenv("QV_FAKE_SSH_LOG", QFile::encodeName(log()));
    }
    ~StandInSsh()
    {
        // The environment belongs to the whole test process, so what is changed here would
        // otherwise reach the tests that run later. The exit code is unset even if refuseLogIn was
        // not called, which does no harm.
        qputenv("PATH", m_oldPath);
        qunsetenv("QV_FAKE_SSH_LOG");
        qunsetenv("QV_FAKE_SSH_EXIT");
    }
    QString log() const { return m_bin.filePath(QStringLiteral("starts.log")); }
    // The argument lists of every start, oldest first.
    QList<QStringList> starts() const
    {
        QList<QStringList> all;
        QFile f(log());
        // Without a log file nothing has been started, and the empty list says so.
        if (!f.open(QIODevice::ReadOnly))
            return all;
        // Each start is one JSON array on a line of its own. The newline at the end leaves an
        // empty last piece, which would count as a start without arguments if it were not skipped.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                all << QVariant(QJsonDocument::fromJson(line).array().toVariantList()).toStringList();
        return all;
    }
    // A started client inherits the variable, so this has to be called before Start. 255 is the
    // code ssh itself ends with on an error.
    void refuseLogIn() { qputenv("QV_FAKE_SSH_EXIT", "255"); }

private:
    QTemporaryDir m_bin;
    QByteArray m_oldPath;
};

QString freePort()
{
    // Port 0 lets the system choose a free port. The listener closes when the function returns, so
    // the client can then bind that port itself.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return QString::number(s.serverPort());
}

TSSHCommandXq record(const QString& localPort, const QString& remotePort = QStringLiteral("5432"))
{
    TSSHCommandXq r = TunnelSettingsFrom({{QStringLiteral("SERVER"), QStringLiteral("127.0.0.1:") + remotePort},
                                          {QStringLiteral("SSHLocalPort"), localPort}});
    return r;
}

bool ownerOnly(const QString& file)
{
    // The bits are tested by mask and not compared as a whole, because Qt also reports the rights
    // of the current user in the same value.
    const QFileDevice::Permissions p = QFile::permissions(file);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (p & others) == 0 && p.testFlag(QFileDevice::ReadOwner) && p.testFlag(QFileDevice::WriteOwner);
}

} // namespace

TEST(SshTunnel, ArgumentsCheckTheHostKeyAndForwardTheLocalPortToTheDatabasePort)
{
    test::TestHome home;
    // Only the server is given, so the ports 53423, 3535 and 5432, the user and the client's name
    // are all defaults.
    TSSHCommandXq r = TunnelSettingsFrom({{QStringLiteral("SERVER"), QStringLiteral("db.example.test")}});
    EXPECT_EQ(r.FSSHClient, QStringLiteral("ssh"));
    // The list is compared in order and in full. BatchMode keeps ssh from asking questions that
    // nobody could answer, ExitOnForwardFailure ends it when the local port cannot be bound, and
    // -N opens the tunnel without running a remote command.
    EXPECT_EQ(GetSSHToPortForwardCommand(r),
              (QStringList{"-p", "53423",
                           "-o", "StrictHostKeyChecking=yes",
                           "-o", "UserKnownHostsFile=" + home.file("known_hosts"),
                           "-o", "BatchMode=yes",
                           "-o", "IdentitiesOnly=yes",
                           "-o", "ExitOnForwardFailure=yes",
                           "-N",
                           "QuorvantelaOrvelik@db.example.test",
                           "-L", "3535:db.example.test:5432",
                           "-i", home.file("xq_rsa")}));
}

TEST(SshTunnel, SettingsComeFromTheConnectionFile)
{
    test::TestHome home;
    // Each row holds the pairs of a file and the record expected from them. Keys match in any
    // case, as "server" and "sshport" show, and a port after the host becomes the remote port:
    // "hosted.example.test:6432" gives 6432, while "h:x" keeps the host and falls back to 5432.
    struct Case {
        QMap<QString, QString> pairs;
        QString host, remote, local, user;
        int sshPort;
    } cases[] = {
        {{{"SERVER", "hosted.example.test"}}, "hosted.example.test", "5432", "3535", "QuorvantelaOrvelik", 53423},
        {{{"server", "hosted.example.test:6432"}, {"sshport", "2222"}, {"SSHUser", "acme"}, {"SSHLocalPort", "4545"}},
         "hosted.example.test", "6432", "4545", "acme", 2222},
        // Values that are no ports leave the defaults.
        {{{"SERVER", "h:x"}, {"SSHPort", "-1"}, {"SSHLocalPort", "99999"}}, "h", "5432", "3535", "QuorvantelaOrvelik", 53423},
    };
    for (const Case& c : cases) {
        const TSSHCommandXq r = TunnelSettingsFrom(c.pairs);
        EXPECT_EQ(r.FHostName, c.host);
        EXPECT_EQ(r.FRremotePort, c.remote);
        EXPECT_EQ(r.FLocalPort, c.local);
        EXPECT_EQ(r.FUserName, c.user);
        EXPECT_EQ(r.FPortNum, c.sshPort);
    }
}

TEST(SshTunnel, PortZeroMeansTwentyTwoAndIsKept)
{
    test::TestHome home;
    TSSHCommandXq r = TunnelSettingsFrom({{QStringLiteral("SERVER"), QStringLiteral("h")}});
    r.FPortNum = 0;
    // The call also writes to the record it is given: the 0 becomes 22 in r, not only in the
    // arguments.
    const QStringList arguments = GetSSHToPortForwardCommand(r);
    EXPECT_EQ(arguments.mid(0, 2), (QStringList{"-p", "22"}));
    EXPECT_EQ(r.FPortNum, 22);
}

TEST(SshTunnel, KeyFileIsLeftToItsOwnerAlone)
{
    test::TestHome home;
    // There is no key file yet, and that is reported as false.
    EXPECT_FALSE(SetKeyAtrib(home.file("xq_rsa")));
    home.write("xq_rsa", "key");
    // Starts from a key that group and others can read, which ssh refuses to use; afterwards only
    // the owner's rights may be left.
    QFile::setPermissions(home.file("xq_rsa"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_TRUE(SetKeyAtrib(home.file("xq_rsa")));
    EXPECT_TRUE(ownerOnly(home.file("xq_rsa")));
}

TEST(SshTunnel, FirstInstanceStartsTheClientTheSecondSharesItTheLastEndsIt)
{
    test::TestHome home;
    StandInSsh ssh;
    const QString port = freePort();
    TSSHCommandXq r = record(port);

    auto first = std::make_unique<SshTunnel>();
    auto second = std::make_unique<SshTunnel>();
    ASSERT_EQ(first->Start(r), SshTunnel::StartResult::Started);
    // Started means only that the client was launched; the port opens some time later, so it has
    // to be waited for. The minute is an upper limit, not a delay.
    ASSERT_TRUE(first->WaitUntilOpen(port, 60000)) << "the stand-in holds the local port";
    // The identity is kept apart from the tunnel objects, since it is still needed after both are
    // gone.
    const auto client = first->runningClient();
    ASSERT_TRUE(client.has_value());

    // The second instance finds the running client and joins it; the count of 2 includes the
    // instance that is asked.
    EXPECT_EQ(second->Start(r), SshTunnel::StartResult::Shared);
    EXPECT_EQ(second->instances(), 2);
    ASSERT_EQ(ssh.starts().size(), 1) << "a second instance starts no second client";
    EXPECT_EQ(ssh.starts()[0], GetSSHToPortForwardCommand(r));

    first.reset(); // the first instance closes: the tunnel stays for the second
    EXPECT_TRUE(IsRunning(*client));
    EXPECT_TRUE(second->WaitUntilOpen(port, 60000));

    second.reset(); // the last one ends the client it did not start itself
    EXPECT_FALSE(IsRunning(*client));
    // The state file goes with the client, so no later instance finds a record of one that has
    // ended.
    EXPECT_FALSE(QFile::exists(home.file("run/tunnel/ssh-client.pid")));
}

TEST(SshTunnel, OnlyTheRecordedClientIsEnded)
{
    test::TestHome home;
    StandInSsh ssh;
    // Another ssh of the user's own, with a tunnel of its own.
    QProcess other;
    // This process runs the very same program as the tunnel's client, so ending clients by program
    // name would end it too.
    other.start(QStringLiteral(QV_FAKE_SSH), {QStringLiteral("-L"), freePort() + QStringLiteral(":127.0.0.1:9")});
    ASSERT_TRUE(other.waitForStarted());

    const QString port = freePort();
    TSSHCommandXq r = record(port);
    {
        // The tunnel is the only instance, so leaving this block ends its client before the other
        // process is looked at.
        SshTunnel tunnel;
        ASSERT_EQ(tunnel.Start(r), SshTunnel::StartResult::Started);
        ASSERT_TRUE(tunnel.WaitUntilOpen(port, 60000));
    }
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

TEST(SshTunnel, ClientLeftByACrashedInstanceIsUsedAndEndedByTheLast)
{
    test::TestHome home;
    StandInSsh ssh;
    const QString port = freePort();
    TSSHCommandXq r = record(port);
    // What a crash leaves: the client still running, its state file, and the
    // instance's lock file that nobody holds any more.
    const auto leftover = StartDetached(QStringLiteral(QV_FAKE_SSH), GetSSHToPortForwardCommand(r));
    ASSERT_TRUE(leftover.has_value());
    // The file holds the identity in its own text form, by which Start recognises the client as
    // running and shares it.
    home.write("run/tunnel/ssh-client.pid", leftover->toText());
    home.write("run/tunnel/instance-1-dead.lock", QString());

    SshTunnel next;
    EXPECT_EQ(next.Start(r), SshTunnel::StartResult::Shared);
    EXPECT_EQ(next.instances(), 1) << "the dead instance is not counted";
    EXPECT_FALSE(QFile::exists(home.file("run/tunnel/instance-1-dead.lock")));
    // With no other living instance, Stop ends the client even though this instance did not start
    // it.
    next.Stop();
    EXPECT_FALSE(IsRunning(*leftover));
}

TEST(SshTunnel, RefusedLogInIsNoticedWithoutWaitingItOut)
{
    test::TestHome home;
    StandInSsh ssh;
    ssh.refuseLogIn();
    const QString port = freePort();
    TSSHCommandXq r = record(port);
    SshTunnel tunnel;
    // The refusal comes after the launch, so Start still reports Started and only the wait can
    // notice it.
    ASSERT_EQ(tunnel.Start(r), SshTunnel::StartResult::Started);
    QElapsedTimer t;
    t.start();
    // Waited out, the limit would take two minutes; noticed, the wait ends
    // when the client does, however slow the machine.
    EXPECT_FALSE(tunnel.WaitUntilOpen(port, 120000));
    EXPECT_LT(t.elapsed(), 60000);
}

TEST(SshTunnel, HostedInstallationWithoutTheKeyFileEndsWithTheMessageAndStartsNothing)
{
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    test::RecordingWaitIndicator wait;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    StandInSsh ssh;
    // CLOUD=1 asks for the tunnel, but no xq_rsa is written to this home, so the module must give
    // up before it starts a client.
    home.write("cSr.dat", "[DbConnect]\nENGINE=postgresql\nSERVER=127.0.0.1\nDATABASE=acme\nCLOUD=1\n");
    TUniMainModule module;
    module.DataModuleCreate();
    EXPECT_FALSE(module.pDatabaseConected());
    EXPECT_TRUE(module.terminateRequested());
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Δεν υπάρχουν τα αρχεία ρυθμίσεων για το cloud")});
    EXPECT_TRUE(ssh.starts().isEmpty());
    EXPECT_FALSE(wait.visible());
}

TEST(SshTunnel, HostedInstallationReachesTheDatabaseThroughTheTunnel)
{
    const ConnectionSettings server = test::TestServerSettings();
    if (server.database.isEmpty())
        GTEST_SKIP() << "QV_TEST_PG is not set";
    test::TestHome home;
    test::RecordingUserPrompt prompt;
    test::RecordingWaitIndicator wait;
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    StandInSsh ssh;
    const QString port = freePort();
    // The content is no real key; the file has to be there for the module to go on, and its rights
    // are checked below.
    home.write("xq_rsa", "key");
    home.write("cSr.dat", QStringLiteral("[DbConnect]\nENGINE=postgresql\nSERVER=%1:%2\nDATABASE=%3\nUSER=%4\n"
                                         "CLOUD=1\nSSHLocalPort=%5\nSSHDelay=0\n")
                              .arg(server.host).arg(server.port).arg(server.database, server.user, port));
    std::optional<ProcessIdentity> client;
    {
        TUniMainModule module;
        module.DataModuleCreate();
        ASSERT_TRUE(module.pDatabaseConected()) << prompt.texts().join(" | ").toStdString();
        EXPECT_EQ(module.MSSQLServer(), "127.0.0.1:" + port);
        EXPECT_EQ(module.database().scalar("SELECT 41 + 1").toInt(), 42);
        EXPECT_TRUE(ownerOnly(home.file("xq_rsa")));
        EXPECT_TRUE(wait.shown().contains(QStringLiteral("Σύνδεση στο cloud")));
        EXPECT_TRUE(wait.shown().contains(QStringLiteral("Σύνδεση στο cloud...")));
        ASSERT_EQ(ssh.starts().size(), 1);
        EXPECT_TRUE(ssh.starts()[0].contains(QStringLiteral("%1:%2:%3").arg(port, server.host).arg(server.port)));
        // A fresh object that was never started can name the client, and its end on this line
        // leaves the module's tunnel alone.
        client = SshTunnel().runningClient();
        ASSERT_TRUE(client.has_value());
    }
    EXPECT_FALSE(IsRunning(*client)) << "the last instance ends the tunnel";
}
