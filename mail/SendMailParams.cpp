/*
 * Loads, checks and saves the single row of mail settings, and turns its connection mode into a
 * port and a kind of SMTP security. read() and save() share one column list, and the password
 * passes through them in its stored form: read() hands it over unopened, and save() seals only a
 * newly typed one. ValidateSendMailParams() is separate, and save() does not call it. The sender
 * uses ResolvedPdfFolder() and SmtpSecurityFor() on what read() returned.
 */
#include "mail/SendMailParams.h"

#include "shell/core/AppHome.h"
#include "shell/core/IniFiles.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "shell/security/SecretBox.h"

#include <QDir>

namespace qv {

// Nothing is written to the database here. The sender, server and login stay empty, so these
// values do not pass ValidateSendMailParams() until they are filled in. Port 25 matches what
// DefaultPortFor() gives for mode 0.
TSendMailParams TSendMailParams::defaults()
{
    TSendMailParams p;
    p.SMTPPort = 25;
    p.UseTLS = 0;
    p.SendReceipt = true;
    p.AutoSend = true;
    p.MailSubject = QStringLiteral("Αποστολή παραστατικού ");
    p.PdfFolder = QDir::toNativeSeparators(AppHome::filePath(QStringLiteral("Pdf"))) + QDir::separator();
    p.KfasMessage = QStringLiteral("Σας επισυνάπτουμε και σας αποστέλλουμε το παραστατικό.");
    return p;
}

namespace {

// The order counts: save() binds its values by position, so these 15 names, the 15 placeholders of
// the INSERT, the list of values and the SET list of the UPDATE must change together.
const QString Columns = QStringLiteral(
    "SenderName, SenderMail, CCMail, BCMail, SMTPServer, SMTPPort, UseTLS, SMTPUsername, SMTPPassword, "
    "SendReceipt, AutoSend, MailSubject, PdfFolder, KfasMessage, EnableDebug");

} // namespace

std::optional<TSendMailParams> TSendMailParamsRepository::read()
{
    const DbRow r = FirstRow(m_db.exec(QStringLiteral("SELECT %1 FROM SENDMAILPARAMS").arg(Columns)
                                       + m_db.dialect().limit(1)));
    if (!r.found())
        return std::nullopt;
    TSendMailParams p;
    p.SenderName = r.text("SenderName");
    p.SenderMail = r.text("SenderMail");
    p.CCMail = r.text("CCMail");
    p.BCMail = r.text("BCMail");
    p.SMTPServer = r.text("SMTPServer");
    p.SMTPPort = r.integer("SMTPPort");
    p.UseTLS = r.integer("UseTLS");
    p.SMTPUsername = r.text("SMTPUsername");
    // Kept as the raw variant, still sealed, so that save() can write the same value back when no
    // new password is typed.
    p.SMTPPasswordStored = r.value("SMTPPassword");
    p.SendReceipt = r.flag("SendReceipt");
    p.AutoSend = r.flag("AutoSend");
    p.MailSubject = r.text("MailSubject");
    p.PdfFolder = r.text("PdfFolder");
    p.KfasMessage = r.text("KfasMessage");
    p.EnableDebug = r.flag("EnableDebug");
    return p;
}

void TSendMailParamsRepository::save(const TSendMailParams& p, const QString& newPassword)
{
    // The row count and the write that depends on it share one transaction; commit() is reached
    // only when neither threw.
    Transaction tx(m_db);
    // Only an empty newPassword keeps the stored one. It is not trimmed, so spaces count as a
    // password.
    const QVariant password = newPassword.isEmpty() ? p.SMTPPasswordStored : SealForStorage(newPassword);
    // In the order of Columns. A null password is bound as a QString variant, which gives the
    // parameter a text type.
    const QVariantList values{p.SenderName,
                              p.SenderMail,
                              dbv::text(p.CCMail.trimmed()),
                              dbv::text(p.BCMail.trimmed()),
                              p.SMTPServer.trimmed(),
                              p.SMTPPort,
                              p.UseTLS,
                              p.SMTPUsername,
                              password.isNull() ? QVariant(QString()) : password,
                              p.SendReceipt,
                              p.AutoSend,
                              p.MailSubject,
                              p.PdfFolder,
                              dbv::text(p.KfasMessage),
                              p.EnableDebug};
    const int rows = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM SENDMAILPARAMS")).toInt();
    if (rows == 0) {
        m_db.exec(QStringLiteral("INSERT INTO SENDMAILPARAMS (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(Columns),
                  values);
    } else {
        // The table holds one row at most and has no key: the update is meant for all.
        m_db.exec(QStringLiteral("UPDATE SENDMAILPARAMS SET SenderName = ?, SenderMail = ?, CCMail = ?, BCMail = ?, "
                                 "SMTPServer = ?, SMTPPort = ?, UseTLS = ?, SMTPUsername = ?, SMTPPassword = ?, "
                                 "SendReceipt = ?, AutoSend = ?, MailSubject = ?, PdfFolder = ?, KfasMessage = ?, "
                                 "EnableDebug = ?"),
                  values);
    }
    tx.commit();
}

std::optional<SendMailParamsProblem> ValidateSendMailParams(const TSendMailParams& p, const QString& newPassword)
{
    // The same message serves an empty field and a number out of range, such as port 0 or 70000.
    auto missing = [](SendMailField field, const char* label) {
        return SendMailParamsProblem{field,
                                     QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο %1.").arg(QString::fromUtf8(label))};
    };
    if (p.SenderName.trimmed().isEmpty())
        return missing(SendMailField::SenderName, "Όνομα αποστολέα");
    if (p.SenderMail.trimmed().isEmpty())
        return missing(SendMailField::SenderMail, "Email αποστολέα");
    if (p.SMTPServer.trimmed().isEmpty())
        return missing(SendMailField::SMTPServer, "SMTP Server");
    if (p.SMTPPort <= 0 || p.SMTPPort > 65535)
        return missing(SendMailField::SMTPPort, "SMTP Port");
    if (p.UseTLS < 0 || p.UseTLS > 3)
        return missing(SendMailField::UseTLS, "TLS (SSL)");
    if (p.SMTPUsername.trimmed().isEmpty())
        return missing(SendMailField::SMTPUsername, "SMTP Username");
    // p must come from read() for a stored password to count; on a new row one has to be typed.
    if (newPassword.isEmpty() && !p.hasPassword())
        return missing(SendMailField::SMTPPassword, "SMTP Password");
    if (p.MailSubject.isEmpty())
        return missing(SendMailField::MailSubject, "Θέμα");
    if (p.PdfFolder.trimmed().isEmpty())
        return missing(SendMailField::PdfFolder, "Φάκελλος αρχείων Pdf");
    return std::nullopt;
}

int DefaultPortFor(int useTls)
{
    switch (useTls) {
    case 0:
        return 25;
    case 2:
        return 465;
    default:
        return 587;
    }
}

// The host matters only for mode 0, and AllowPlainSmtp is read only when that host is not this
// machine; without the entry it counts as 0. Modes 1 and 3 and any unknown number end in STARTTLS,
// so a bad value does not lead to a plain connection.
SmtpSecurity SmtpSecurityFor(int useTls, const QString& host)
{
    switch (useTls) {
    case 2:
        return SmtpSecurity::ImplicitTls;
    case 0:
        if (IsLoopbackHost(host)
            || ReadCsrInteger(QStringLiteral("Network"), QStringLiteral("AllowPlainSmtp"), 0) == 1)
            return SmtpSecurity::None;
        return SmtpSecurity::StartTls;
    default:
        return SmtpSecurity::StartTls;
    }
}

QString ResolvedPdfFolder(const TSendMailParams& params)
{
    // Separators are turned to forward slashes first, so on Windows a stored "Pdf\" becomes "Pdf/"
    // and, being relative, is placed under the home folder.
    const QString folder = QDir::fromNativeSeparators(params.PdfFolder.trimmed());
    return QDir::isAbsolutePath(folder) ? folder : AppHome::filePath(folder);
}

} // namespace qv
