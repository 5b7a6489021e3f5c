#pragma once

#include <QString>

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

// Writes "QUIT\n" to the mail sender's local socket; when nobody listens
// the call returns at once without a word.
class LocalSocketMailSenderNotifier : public MailSenderNotifier {
public:
    static constexpr int TimeoutMs = 500;
    static QString defaultServerName();

    explicit LocalSocketMailSenderNotifier(QString serverName = defaultServerName());
    void postQuit() override;
    // Whether the last postQuit reached a listener.
    bool delivered() const { return m_delivered; }

private:
    QString m_serverName;
    bool m_delivered = false;
};

} // namespace qv
