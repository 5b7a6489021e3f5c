#include "mail/MailSenderService.h"

#include "mail/MailQueueSender.h"
#include "mail/Mailer.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/MailSenderNotifier.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace qv {

TMailSenderService::TMailSenderService(Database& db, QString serverName, int intervalSeconds, QObject* parent)
    : QObject(parent), m_db(db), m_serverName(std::move(serverName))
{
    m_timer.setInterval(std::max(1, intervalSeconds) * 1000);
    connect(&m_timer, &QTimer::timeout, this, &TMailSenderService::runOnce);
}

TMailSenderService::~TMailSenderService() = default;

bool TMailSenderService::start()
{
    // A socket that answers belongs to a running sender of this home (the
    // name holds no file that a sender that died could leave behind).
    QLocalSocket probe;
    MailSenderSocket::prepare(probe);
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(500)) {
        if (!PeerIsThisUser(probe.socketDescriptor()))
            WriteDailyLog(QStringLiteral("Mail sender cannot listen: another user holds ") + m_serverName,
                          LogCategory::General);
        probe.disconnectFromServer();
        return false;
    }
    m_server = new QLocalServer(this);
    MailSenderSocket::prepare(*m_server);
    if (!m_server->listen(m_serverName)) {
        WriteDailyLog(QStringLiteral("Mail sender cannot listen: ") + m_server->errorString(), LogCategory::General);
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TMailSenderService::readQuit);
    runOnce();
    m_timer.start();
    return true;
}

void TMailSenderService::readQuit()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The name is open to every user of the computer: only this user's program is heard.
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine())
                if (socket->readLine().trimmed() == "QUIT") {
                    m_timer.stop();
                    Q_EMIT quitRequested();
                }
        });
    }
}

void TMailSenderService::runOnce()
{
    try {
        TMailer mailer(m_db);
        const TMailQueueSender::RunResult r = TMailQueueSender(m_db, mailer).SendPending();
        if (r.sent || r.failed)
            WriteDailyLog(QStringLiteral("Mail queue: %1 sent, %2 not sent").arg(r.sent).arg(r.failed),
                          LogCategory::General);
    } catch (const std::exception& e) {
        // The database may be gone for a moment; the next pass tries again.
        WriteDailyLog(QStringLiteral("Mail queue: ") + QString::fromUtf8(e.what()), LogCategory::General);
    }
}

} // namespace qv
