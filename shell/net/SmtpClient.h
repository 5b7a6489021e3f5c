#pragma once

#include "shell/core/Errors.h"
#include "shell/net/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// How the connection to the mail server is protected.
enum class SmtpSecurity {
    None,        // plain text throughout
    StartTls,    // plain connect, then STARTTLS, which must succeed
    ImplicitTls, // TLS from the first byte (smtps)
};

// The mail server and its login. The password stays in memory only for the
// call; it is never logged or shown.
struct SmtpServer {
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString user;
    QString password;
};

struct MailAttachment {
    QString fileName; // as the recipient sees it
    QByteArray contentType = "application/octet-stream";
    QByteArray data;
};

// One message: a plain-text and an HTML alternative, and attachments.
// Blind copies go to the server as recipients but into no header.
struct MailMessage {
    QString fromName;
    QString fromAddress;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString textBody;
    QString htmlBody;
    QList<MailAttachment> attachments;
    QString readReceiptTo; // asks the recipient's program for a read receipt
};

// What became of a message once the server had let us in.
struct SmtpResult {
    bool sent = false;       // the server took the message
    QStringList refused;     // recipients the server refused (the others got it)
    QStringList refusals;    // the server's reply that refused each of them, in the same order
    QStringList serverReply; // the server's lines in answer to the message
    QString error;           // why the message was not taken, when sent is false (Greek, with the server's reply)
    QString detail;          // libcurl's own words about it, for the log only
};

// What the user reads of a mail server's refusal: its reply line follows this label.
inline const QString ServerReplyLabel = QStringLiteral("Απάντηση του διακομιστή: ");
// The message was refused after the server let us in (%1 the server).
inline const QString MessageRefused = QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε το μήνυμα.");
// The server refused the sender's address (%1 the server, %2 the address).
inline const QString SenderRefused = QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε τον αποστολέα %2.");
// The server refused every recipient (%1 the server, %2 the addresses).
inline const QString RecipientRefused = QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε τον παραλήπτη %2.");
inline const QString RecipientsRefused = QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε τους παραλήπτες %2.");

// The server's replies under their Greek label, each on a line of its own
// after a line break, once each: what follows a Greek line of a refusal.
QString ServerReplyLines(const QStringList& replies);

// The message could not be handed over at all: a bad address or subject, no
// server, a failed TLS handshake, or a refused login.
class SmtpError : public Error {
public:
    enum class Kind { InvalidMessage, InvalidServer, Resolve, Connect, Tls, Login, Timeout, Other };
    SmtpError(Kind kind, const QString& message, QString detail = {}) : Error(message, std::move(detail)), m_kind(kind) {}
    QString className() const override { return QStringLiteral("ESmtpError"); }
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Sends mail over libcurl's SMTP with a MIME message (UTF-8 throughout).
// TLS 1.2 or later with the certificate and host name verified, the
// connect and total time-outs and the extra CA of the network settings
// (cSr.dat [Network], as for HTTPS). Each recipient the server refuses is
// reported while the others still get the message.
class SmtpClient {
public:
    SmtpClient();
    explicit SmtpClient(HttpSettings network);

    // Raises SmtpError for everything up to a successful login (addresses,
    // subject, connection, TLS, credentials); what goes wrong after that is in
    // the result.
    SmtpResult send(const SmtpServer& server, const MailMessage& message) const;

private:
    HttpSettings m_network;
};

// A single address as the program accepts it: local part, "@", domain; no
// blanks, line breaks, control characters or the characters that delimit
// addresses in a header.
bool IsValidMailAddress(const QString& address);

// "a@x; b@y;;" -> {"a@x", "b@y"}: blanks trimmed, empty entries dropped.
QStringList SplitMailAddresses(const QString& list);

// A header text as RFC 2047 encoded words when it is not plain ASCII.
QByteArray EncodedHeaderText(const QString& text);

} // namespace qv
