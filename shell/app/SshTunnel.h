#pragma once

#include "shell/core/InstanceRegistry.h"
#include "shell/core/Processes.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

// The settings of the tunnel to a hosted database: the system's ssh client
// forwards a port of 127.0.0.1 to the database port of the hosting server.
struct TSSHCommandXq {
    QString FSSHClient = QStringLiteral("ssh"); // found on PATH
    bool FSHHCanExec = true;                     // false: starting does nothing
    QString FHostName;                           // the SSH server, also the forwarding target
    QString FKeyFile;                            // the private key, in the home
    QString FKnownHostsFile;                     // the host keys the server must match, in the home
    QString FUserName = QStringLiteral("QuorvantelaOrvelik");
    QString FLocalPort = QStringLiteral("3535");
    QString FRremotePort = QStringLiteral("5432");
    int FPortNum = 53423;                        // the SSH server's port; 0 means 22
};

// Names of the tunnel's files in the home folder.
namespace TunnelFile {
inline const QString Key = QStringLiteral("xq_rsa");
inline const QString KnownHosts = QStringLiteral("known_hosts");
inline const QString ErrorLog = QStringLiteral("log/ssh-tunnel.log");
} // namespace TunnelFile

// The record filled from cSr.dat [DbConnect] of a hosted installation:
//   SERVER        the hosting server, "host[:database port]" (port 5432 when absent)
//   SSHPort       the SSH server's port (53423), SSHUser the login (QuorvantelaOrvelik)
//   SSHLocalPort  the tunnel's local end (3535)
// The key and the known host keys are the files of TunnelFile in the home.
TSSHCommandXq TunnelSettingsFrom(const QMap<QString, QString>& dbConnect);

// The client's arguments: the SSH port, the checks of the server's host key
// against the known-hosts file (never skipped), no password prompt, no remote
// command, the login at the host, the forwarding of the local port on
// 127.0.0.1 to the host's database port, and the key. A port of 0 is first
// replaced by 22 in the record itself.
QStringList GetSSHToPortForwardCommand(TSSHCommandXq& record);

// Starts the client with those arguments, detached and without a terminal
// (its complaints go to the tunnel's log). Nothing when FSHHCanExec is false
// or the client could not be started.
std::optional<ProcessIdentity> SSHPPortFroward(TSSHCommandXq& record);

// Leaves the key file readable and writable by its owner only (0600), as the
// client demands of a private key; false when the file is missing or its
// mode cannot be set.
bool SetKeyAtrib(const QString& keyFile);

// The client program and the key file are both there.
bool TunnelFilesPresent(const TSSHCommandXq& record);

// The tunnel's life across the program's instances on this computer. The
// first instance starts the client; the others use its tunnel; the last one
// to stop ends the client that was started, by its process id, and nothing
// else. The count of instances is kept with lock files, the client's identity
// in a state file, both in one folder of the home.
class SshTunnel {
public:
    enum class StartResult { Started, Shared, NotStarted };

    explicit SshTunnel(QString stateFolder = defaultStateFolder());
    ~SshTunnel(); // Stop()
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    static QString defaultStateFolder(); // <home>/run/tunnel

    // Registers this instance as a user of the tunnel, and starts the client
    // unless the one an instance started still runs (a client left behind by
    // an instance that crashed is used as well).
    StartResult Start(TSSHCommandXq& record);
    // Waits until the tunnel's local end accepts connections, at most atMostMs
    // (real time); false at once when the client has ended.
    bool WaitUntilOpen(const QString& localPort, int atMostMs) const;
    // This instance stops using the tunnel; when no other instance uses it,
    // the recorded client is ended.
    void Stop();

    // The client an instance started, while it runs.
    std::optional<ProcessIdentity> runningClient() const;
    int instances() const { return m_instances.count(); }

private:
    QString stateFile() const;
    void writeState(const std::optional<ProcessIdentity>& client) const;

    InstanceRegistry m_instances;
};

} // namespace qv
