#pragma once

#include "tests/support/TestCa.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace qv::test {

// A mail server played on 127.0.0.1 (a free port) on a background thread,
// stopped when the object goes. It speaks enough ESMTP for the program:
// EHLO, STARTTLS, AUTH PLAIN and LOGIN, MAIL, RCPT, DATA, RSET, NOOP, QUIT,
// with a certificate of the test CA, which it installs as the clients' extra
// CA. Senders, recipients and logins can be refused, and the message itself.
//
//     test::FakeSmtpServer smtp({.security = FakeSmtpServer::Security::StartTls});
//     smtp.refuseRecipient("nobody@example.test");
//     ... send to 127.0.0.1:smtp.port() ...
//     smtp.messages().at(0).data   // the message as it came, dots unstuffed
class FakeSmtpServer {
public:
    enum class Security {
        Plain,       // no TLS offered
        StartTls,    // STARTTLS offered (not required)
        ImplicitTls, // TLS from the first byte
    };
    struct Options {
        Security security = Security::StartTls;
        QString user = QStringLiteral("mailer@example.test");
        QString password = QStringLiteral("s3cret-Ω");
        bool requireAuth = true;
        std::optional<TlsIdentity> identity = std::nullopt; // the test CA's 127.0.0.1 certificate when unset
    };

    // One message the server took.
    struct Message {
        QString from;
        QStringList recipients; // those accepted
        QByteArray data;        // the message, without the final "." line
        bool overTls = false;
        QString authUser;
    };

    FakeSmtpServer();
    explicit FakeSmtpServer(Options options);
    ~FakeSmtpServer();
    FakeSmtpServer(const FakeSmtpServer&) = delete;
    FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

    int port() const;

    // MAIL FROM of this address gets "550 5.7.1 <address>: Sender address rejected".
    void refuseSender(const QString& address);
    // RCPT TO of this address gets "550 5.1.1 <address>: Recipient address rejected".
    void refuseRecipient(const QString& address);
    // The message after DATA gets this reply (e.g. "554 5.7.1 Rejected") instead of 250.
    void refuseMessage(const QByteArray& reply);

    QList<Message> messages() const;
    // Every command line received, with the login's own lines left out.
    QStringList commands() const;
    int connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A port on 127.0.0.1 on which nothing listens.
int UnusedLocalPort();

} // namespace qv::test
