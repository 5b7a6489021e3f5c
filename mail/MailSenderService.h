#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLocalServer;

namespace qv {

class Database;

// The mail sender that runs beside the program: sends the SENDMAIL queue now
// and then every interval, and ends when the program's main window closes
// (it writes "QUIT" to this service's local socket, see
// LocalSocketMailSenderNotifier; the socket is the home's, MailSenderSocket).
// One sender per home and user: a second one finds the socket taken and does
// not start.
class TMailSenderService : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalSeconds = 60;

    TMailSenderService(Database& db, QString serverName, int intervalSeconds = DefaultIntervalSeconds,
                       QObject* parent = nullptr);
    ~TMailSenderService() override;

    // Listens for the quit word and runs the queue once at once and then by
    // the interval. False when another sender already listens.
    bool start();
    // One pass over the queue (also what the timer runs).
    void runOnce();

Q_SIGNALS:
    void quitRequested();

private:
    void readQuit();

    Database& m_db;
    QString m_serverName;
    QTimer m_timer;
    QLocalServer* m_server = nullptr;
};

} // namespace qv
