/*
 * Sends a quit word over a local socket whose name both ends derive from the user id and the home
 * path. postQuit connects, checks that the listener runs as the same user, writes and disconnects,
 * with each wait bounded by TimeoutMs.
 */
#include "shell/core/MailSenderNotifier.h"

#include "shell/core/AppHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

QString MailSenderSocket::nameFor(const QString& homePath)
{
    // The home's real path: a home reached through a link is the same home.
    const QFileInfo home(homePath);
    // canonicalFilePath() is empty for a path that does not exist, so the cleaned absolute path
    // serves then.
    const QString real = home.canonicalFilePath().isEmpty() ? QDir::cleanPath(home.absoluteFilePath())
                                                            : home.canonicalFilePath();
    // The zero byte ends the user id, so its digits cannot run into the path.
    const QByteArray key = QByteArray::number(qulonglong(::getuid())) + '\0' + real.toUtf8();
    return QStringLiteral("quorvantela-mail-sender-")
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

QString MailSenderSocket::name() { return nameFor(AppHome::path()); }

void MailSenderSocket::prepare(QLocalSocket& socket) { socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption); }

void MailSenderSocket::prepare(QLocalServer& server) { server.setSocketOptions(QLocalServer::AbstractNamespaceOption); }

bool PeerIsThisUser(qintptr socketDescriptor)
{
    struct ucred peer {};
    socklen_t length = sizeof peer;
    // The kernel supplies these credentials, so the peer cannot choose what is reported.
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return false;
    return peer.uid == ::getuid();
}

LocalSocketMailSenderNotifier::LocalSocketMailSenderNotifier(QString serverName) : m_serverName(std::move(serverName)) {}

void LocalSocketMailSenderNotifier::postQuit()
{
    m_delivered = false;
    QLocalSocket socket;
    MailSenderSocket::prepare(socket);
    socket.connectToServer(m_serverName, QIODevice::WriteOnly);
    // Only a sender of this user's is told anything.
    if (!socket.waitForConnected(TimeoutMs) || !PeerIsThisUser(socket.socketDescriptor()))
        return;
    socket.write("QUIT\n");
    // The wait also returns false when nothing is left to write, so an empty buffer counts as
    // delivered too.
    m_delivered = socket.waitForBytesWritten(TimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(TimeoutMs);
}

} // namespace qv
