#pragma once

#include <QString>
#include <QtGlobal>

class QLocalServer;
class QLocalSocket;

namespace qv {

// Tells the outside mail sender program (which sends the e-mails queued in
// SENDMAIL) to quit when the main window closes. Nothing happens when the
// program is not running.
class MailSenderNotifier {
public:
    virtual ~MailSenderNotifier() = default;
    virtual void postQuit() = 0;
};

// For installations without the mail sender, and a safe default.
class NoMailSenderNotifier : public MailSenderNotifier {
public:
    void postQuit() override {}
};

// The local socket the mail sender of a home listens on for the quit word:
// one per home and user, so the main window ends the sender that sends its
// company's mail and no other. It is named in the abstract namespace (no file,
// nothing left over), by the user and the home's real path, so the two meet
// whatever temporary or runtime folder, display or working folder each was
// started with, and whichever of them started first. Both ends set it up
// through MailSenderSocket; a listener answers only this user's processes
// (PeerIsThisUser), since abstract names are open to every user.
class MailSenderSocket {
public:
    // The name for a home (the program's own by default).
    static QString nameFor(const QString& homePath);
    static QString name();
    static void prepare(QLocalSocket& socket);
    static void prepare(QLocalServer& server);
};

// Whether the process at the other end of a connected local socket runs as
// this process's user.
bool PeerIsThisUser(qintptr socketDescriptor);

// Writes "QUIT\n" to the mail sender's local socket; when nobody listens
// the call returns at once without a word.
class LocalSocketMailSenderNotifier : public MailSenderNotifier {
public:
    static constexpr int TimeoutMs = 500;

    explicit LocalSocketMailSenderNotifier(QString serverName = MailSenderSocket::name());
    void postQuit() override;
    // Whether the last postQuit reached a listener.
    bool delivered() const { return m_delivered; }

private:
    QString m_serverName;
    bool m_delivered = false;
};

} // namespace qv
