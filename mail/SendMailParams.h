#pragma once

#include "shell/net/SmtpClient.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace qv {

class Database;

// The company's mail settings: the one row of SENDMAILPARAMS. The SMTP
// password is kept sealed (SecretBox) and opened only to send.
struct TSendMailParams {
    QString SenderName;
    QString SenderMail;
    QString CCMail;
    QString BCMail;
    QString SMTPServer;
    int SMTPPort = 25;
    int UseTLS = 0; // 0 "ΟΧΙ", 1 "Αυτόματα", 2 "SSL/TLS", 3 "STARTTLS"
    QString SMTPUsername;
    QVariant SMTPPasswordStored; // sealed; null when none
    bool SendReceipt = true;
    bool AutoSend = true;
    QString MailSubject;
    QString PdfFolder; // with a trailing separator
    QString KfasMessage;
    bool EnableDebug = false;

    bool hasPassword() const { return !SMTPPasswordStored.toString().isEmpty(); }
    // The settings of a new row.
    static TSendMailParams defaults();
};

// The fields of the settings window, in the order they are checked.
enum class SendMailField {
    SenderName, SenderMail, SMTPServer, SMTPPort, UseTLS, SMTPUsername, SMTPPassword, MailSubject,
    PdfFolder
};

struct SendMailParamsProblem {
    SendMailField field;
    QString message;
};

class TSendMailParamsRepository {
public:
    explicit TSendMailParamsRepository(Database& db) : m_db(db) {}

    // The row, or nothing when there is none.
    std::optional<TSendMailParams> read();
    // Writes the row (inserted when there is none) in one transaction. An
    // empty newPassword keeps the stored one. Empty copy addresses are stored
    // as null.
    void save(const TSendMailParams& params, const QString& newPassword);

private:
    Database& m_db;
};

// The first missing field, with the window's message; nothing when complete.
// A password counts as given when one is typed or one is stored.
std::optional<SendMailParamsProblem> ValidateSendMailParams(const TSendMailParams& params,
                                                            const QString& newPassword);

// The port that goes with a connection mode: 25 for none, 465 for TLS from the
// start, 587 otherwise.
int DefaultPortFor(int useTls);

// How a connection mode reaches the server. TLS from the start stays so; the
// automatic mode and STARTTLS require STARTTLS; the plain mode is plain only
// to this machine or when cSr.dat [Network] AllowPlainSmtp=1, otherwise it
// requires STARTTLS too, so the login never crosses the network in the clear.
SmtpSecurity SmtpSecurityFor(int useTls, const QString& host);

// The folder of the PDFs as a path (a relative one lies in the home folder).
QString ResolvedPdfFolder(const TSendMailParams& params);

} // namespace qv
