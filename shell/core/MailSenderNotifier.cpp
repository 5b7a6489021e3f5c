#include "shell/core/MailSenderNotifier.h"

#include <QLocalSocket>

namespace qv {

QString LocalSocketMailSenderNotifier::defaultServerName() { return QStringLiteral("quorvantela-mail-sender"); }

LocalSocketMailSenderNotifier::LocalSocketMailSenderNotifier(QString serverName) : m_serverName(std::move(serverName)) {}

void LocalSocketMailSenderNotifier::postQuit()
{
    m_delivered = false;
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::WriteOnly);
    if (!socket.waitForConnected(TimeoutMs))
        return;
    socket.write("QUIT\n");
    m_delivered = socket.waitForBytesWritten(TimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(TimeoutMs);
}

} // namespace qv
