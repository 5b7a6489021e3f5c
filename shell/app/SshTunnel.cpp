/*
 * Keeps one ssh client forwarding a local port to a hosted database, shared by the program's
 * instances on this computer. The connection settings become a record, the record becomes the
 * client's arguments, and the started process is noted in a state file that the other instances
 * read. Start and Stop hold the same guard lock around the instance count and that file, so two
 * instances cannot both decide to start or end the client. WaitUntilOpen belongs after Start,
 * since it gives up when no recorded client runs.
 */
#include "shell/app/SshTunnel.h"

#include "shell/core/AppHome.h"
#include "shell/core/IniFiles.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/ConnectionSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

namespace qv {

namespace {

bool isPort(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port > 0 && port < 65536;
}

} // namespace

TSSHCommandXq TunnelSettingsFrom(const QMap<QString, QString>& dbConnect)
{
    TSSHCommandXq r;
    const ServerAddress server = SplitServerAddress(PairValue(dbConnect, QStringLiteral("SERVER")));
    r.FHostName = server.host;
    if (server.port)
        r.FRremotePort = QString::number(*server.port);
    if (const QString port = PairValue(dbConnect, QStringLiteral("SSHPort")); !port.isEmpty()) {
        bool ok = false;
        const int n = port.toInt(&ok);
        // 0 passes here, unlike in isPort, because GetSSHToPortForwardCommand turns it into 22;
        // "70000" or text that is no number leaves the default.
        if (ok && n >= 0 && n < 65536)
            r.FPortNum = n;
    }
    if (const QString user = PairValue(dbConnect, QStringLiteral("SSHUser")); !user.isEmpty())
        r.FUserName = user;
    if (const QString local = PairValue(dbConnect, QStringLiteral("SSHLocalPort")); isPort(local))
        r.FLocalPort = local;
    r.FKeyFile = AppHome::filePath(TunnelFile::Key);
    r.FKnownHostsFile = AppHome::filePath(TunnelFile::KnownHosts);
    return r;
}

QStringList GetSSHToPortForwardCommand(TSSHCommandXq& record)
{
    if (record.FPortNum == 0)
        record.FPortNum = 22;
    // BatchMode makes the client fail where it would otherwise ask. ExitOnForwardFailure ends it
    // when the local port is taken, instead of leaving a client that forwards nothing. With the
    // default ports the forwarding reads 3535:host:5432, and the server's end resolves that host.
    return {QStringLiteral("-p"), QString::number(record.FPortNum),
            QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=yes"),
            QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + record.FKnownHostsFile,
            QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
            QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes"),
            QStringLiteral("-o"), QStringLiteral("ExitOnForwardFailure=yes"),
            QStringLiteral("-N"),
            record.FUserName + QLatin1Char('@') + record.FHostName,
            QStringLiteral("-L"), record.FLocalPort + QLatin1Char(':') + record.FHostName + QLatin1Char(':') + record.FRremotePort,
            QStringLiteral("-i"), record.FKeyFile};
}

std::optional<ProcessIdentity> SSHPPortFroward(TSSHCommandXq& record)
{
    if (!record.FSHHCanExec)
        return std::nullopt;
    const QStringList arguments = GetSSHToPortForwardCommand(record);
    const QString client = FindProgram(record.FSSHClient);
    if (client.isEmpty())
        return std::nullopt;
    const QString log = AppHome::filePath(TunnelFile::ErrorLog);
    MakeFolder(QFileInfo(log).absolutePath());
    return StartDetached(client, arguments, log);
}

bool SetKeyAtrib(const QString& keyFile)
{
    if (!QFile::exists(keyFile))
        return false;
    // Replaces the whole mode, so rights of the group and others are dropped, not kept.
    return QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool TunnelFilesPresent(const TSSHCommandXq& record)
{
    return !FindProgram(record.FSSHClient).isEmpty() && QFile::exists(record.FKeyFile);
}

SshTunnel::SshTunnel(QString stateFolder) : m_instances(std::move(stateFolder)) {}

SshTunnel::~SshTunnel() { Stop(); }

QString SshTunnel::defaultStateFolder() { return AppHome::filePath(QStringLiteral("run/tunnel")); }

QString SshTunnel::stateFile() const { return QDir(m_instances.folder()).filePath(QStringLiteral("ssh-client.pid")); }

std::optional<ProcessIdentity> SshTunnel::runningClient() const
{
    QFile f(stateFile());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto client = ProcessIdentity::fromText(QString::fromLatin1(f.readAll()));
    // The state file can outlast its client, for instance after a restart, so its content counts
    // only while that process runs.
    if (client && IsRunning(*client))
        return client;
    return std::nullopt;
}

void SshTunnel::writeState(const std::optional<ProcessIdentity>& client) const
{
    if (!client) {
        QFile::remove(stateFile());
        return;
    }
    WritePrivateFile(stateFile(), client->toText().toLatin1());
}

SshTunnel::StartResult SshTunnel::Start(TSSHCommandXq& record)
{
    FileLock guard(m_instances.guardFile());
    // Entered before the outcome is known: an instance that gets Shared or NotStarted is counted
    // too, and its Stop leaves again.
    m_instances.enter();
    if (runningClient())
        return StartResult::Shared;
    const auto client = SSHPPortFroward(record);
    // Without a client this removes the file, so no stale identity stays behind a failed start.
    writeState(client);
    return client ? StartResult::Started : StartResult::NotStarted;
}

bool SshTunnel::WaitUntilOpen(const QString& localPort, int atMostMs) const
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(localPort.toUInt()));
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        // Tested after the probe, so even atMostMs 0 gets one attempt, and the wait can overrun by
        // about one probe of 200 ms.
        if (!runningClient() || waited.elapsed() >= atMostMs)
            return false;
        // A refused connection returns at once; the pause keeps the loop from spinning.
        QThread::msleep(20);
    }
}

void SshTunnel::Stop()
{
    if (!m_instances.entered())
        return;
    FileLock guard(m_instances.guardFile());
    // Leaving comes before counting, so the count below holds the other instances only.
    m_instances.leave();
    if (m_instances.count() > 0)
        return;
    if (const auto client = runningClient())
        EndProcess(*client);
    writeState(std::nullopt);
}

} // namespace qv
