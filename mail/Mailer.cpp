/*
 * Mails a document's or a collection receipt's PDF with the stored mail settings. Both public send
 * methods clear the results of the mail before, load and check the settings, set m_bodyText and
 * fill an Outgoing. send() then builds the message, opens the stored password, waits for
 * SmtpClient and keeps the refused recipients and the error in members for the caller to read.
 * BuildMailHtml() takes its text from m_bodyText, so that must be set before send() runs. The
 * members describe one mail at a time, so one object cannot serve two sends at once.
 */
#include "mail/Mailer.h"

#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/StreetAddress.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/security/SecretBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace qv {

namespace {

void log(const QString& text) { WriteDailyLog(text, LogCategory::General); }

// The settings' addresses come first, then the extra ones, with a semicolon between them only when
// both sides hold something. With "a;b" and "B;c" the result is a, b, c: the compare ignores case
// and the first spelling stays.
QStringList joinedAddresses(const QString& fixed, const QString& extra)
{
    QString list = fixed.trimmed();
    if (!extra.trimmed().isEmpty())
        list = list.isEmpty() ? extra.trimmed() : list + QLatin1Char(';') + extra.trimmed();
    // A queued mail carries the settings' copies again: each address once.
    QStringList unique;
    for (const QString& address : SplitMailAddresses(list))
        if (!unique.contains(address, Qt::CaseInsensitive))
            unique << address;
    return unique;
}

// Double quotes are escaped too, so the result also fits inside the quoted attributes that the
// link builders write.
QString html(const QString& text) { return text.toHtmlEscaped(); }

// A body text for the HTML part: escaped, its line breaks kept.
QString htmlLines(const QString& text)
{
    // Escaping comes first, otherwise the break tags added below would be escaped as well. Folding
    // CR LF into LF makes one line break give one tag, not a tag and a stray CR.
    QString escaped = html(text);
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return escaped.replace(QLatin1Char('\n'), QStringLiteral("<br />"));
}

// Only web addresses become links; anything else stays text.
QString websiteLink(const QString& site)
{
    QString target = site.trimmed();
    if (!target.contains(QStringLiteral("://")))
        target.prepend(QStringLiteral("http://"));
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return html(site);
    // The link uses the encoded address, while the reader sees the site as it was typed.
    return QStringLiteral("<a href=\"%1\" target=\"_blank\" style=\"color:#31638F; text-decoration:none;\">%2</a>")
        .arg(html(QString::fromUtf8(url.toEncoded())), html(site));
}

// The link carries the digits alone behind the prefix +30, while the text stays as typed: "210
// 123-4567" links to tel:+302101234567. A value without a digit stays plain text.
QString phoneLink(const QString& phone)
{
    QString digits;
    for (const QChar c : phone)
        if (c.isDigit())
            digits += c;
    if (digits.isEmpty())
        return html(phone);
    return QStringLiteral("<a href=\"tel:+30%1\" style=\"color:#31638F; text-decoration:none;\">%2</a>")
        .arg(digits, html(phone));
}

} // namespace

// The ending is matched in any case, so "A.PDF" gives "A_copy1.pdf"; a name without it just gets
// the suffix.
QString FirstCopyPdf(const QString& pdfFileName)
{
    QString name = pdfFileName;
    if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral("_copy1.pdf");
}

// The settings are read again for each mail, so a saved change counts from the next one. The PDF
// folder must exist even for a test mail, which attaches nothing. The error shows the folder as it
// was entered, not the resolved path.
TSendMailParams TMailer::requireSettings()
{
    const std::optional<TSendMailParams> params = TSendMailParamsRepository(m_db).read();
    if (!params || params->SenderMail.trimmed().isEmpty() || params->SMTPServer.trimmed().isEmpty()) {
        log(QStringLiteral("Mail settings are empty."));
        throw Error(NoSettings);
    }
    const QString folder = ResolvedPdfFolder(*params);
    if (!QFileInfo(folder).isDir())
        throw Error(NoPdfFolder + params->PdfFolder);
    return *params;
}

// A test mail uses neither invId nor pdfFile and takes no copy addresses, neither the extra ones
// nor those of the settings. The body is set from KfasMessage in both cases and replaces a text
// given through setBodyText().
bool TMailer::SendDocumentMail(int invId, const QString& recipient, const QString& pdfFile, bool test,
                               const QString& extraCc, const QString& extraBcc)
{
    // Cleared before anything can throw, so a caller that catches an error does not read the
    // refusals of an earlier mail.
    m_refused.clear();
    m_refusals.clear();
    m_lastError.clear();
    const TSendMailParams params = requireSettings();
    if (!test && !QFileInfo(pdfFile).isFile())
        throw Error(NoDocumentPdf + pdfFile);

    Outgoing out;
    m_bodyText = params.KfasMessage;
    if (test) {
        out.recipient = recipient.trimmed().isEmpty() ? params.SenderMail : recipient;
        out.subject = params.MailSubject;
    } else {
        const DbRow doc = FirstRow(
            m_db.exec(QStringLiteral("SELECT Email, InvCode, InvDate FROM V_INVOICES WHERE InvID = ?"), {invId}));
        out.recipient = recipient.trimmed().isEmpty() ? doc.text("Email") : recipient;
        // The document's code and date follow the configured subject: code A-12 of 5 March 2024
        // adds " (A-12 - 05-03-2024)".
        out.subject = params.MailSubject + QStringLiteral(" (") + doc.text("InvCode") + QStringLiteral(" - ")
                      + doc.dateTime("InvDate").toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char(')');
        out.cc = joinedAddresses(params.CCMail, extraCc);
        out.bcc = joinedAddresses(params.BCMail, extraBcc);
        out.pdfFile = pdfFile;
    }
    return send(params, out);
}

// Takes the same path as a document mail, but has no test mode, uses the fixed ReceiptBody in
// place of KfasMessage and builds its subject from the customer's name, not from MailSubject.
bool TMailer::SendReceiptMail(int custId, const QString& recipient, const QString& pdfFile, const QString& extraCc,
                              const QString& extraBcc)
{
    m_refused.clear();
    m_refusals.clear();
    m_lastError.clear();
    const TSendMailParams params = requireSettings();
    if (!QFileInfo(pdfFile).isFile())
        throw Error(NoReceiptPdf + pdfFile);
    const DbRow customer =
        FirstRow(m_db.exec(QStringLiteral("SELECT Email, CustName FROM CUSTOMERS WHERE CustID = ?"), {custId}));
    Outgoing out;
    m_bodyText = ReceiptBody;
    out.recipient = recipient.trimmed().isEmpty() ? customer.text("Email") : recipient;
    out.subject = QStringLiteral("Απόδειξη για ") + customer.text("CustName");
    out.cc = joinedAddresses(params.CCMail, extraCc);
    out.bcc = joinedAddresses(params.BCMail, extraBcc);
    out.pdfFile = pdfFile;
    return send(params, out);
}

bool TMailer::send(const TSendMailParams& params, const Outgoing& out)
{
    MailMessage m;
    m.fromName = params.SenderName;
    m.fromAddress = params.SenderMail.trimmed();
    m.to = SplitMailAddresses(out.recipient);
    m.cc = out.cc;
    m.bcc = out.bcc;
    m.subject = out.subject;
    m.textBody = m_bodyText + QStringLiteral("\r\n") + QStringLiteral("----------------------\r\n");
    m.htmlBody = BuildMailHtml();
    // SendReceipt asks the reader's mail program for a read receipt, sent back to the sender's
    // address. It has nothing to do with the collection receipts of SendReceiptMail().
    if (params.SendReceipt)
        m.readReceiptTo = m.fromAddress;
    if (!out.pdfFile.isEmpty()) {
        // The earlier isFile() check does not prove that the file can be read, and it may have
        // gone since, so opening it is checked on its own. The whole PDF is held in memory for the
        // send.
        QFile pdf(out.pdfFile);
        if (!pdf.open(QIODevice::ReadOnly))
            throw Error(NoDocumentPdf + out.pdfFile);
        m.attachments.append({QFileInfo(out.pdfFile).fileName(), "application/pdf", pdf.readAll()});
    }

    SmtpServer server;
    server.host = params.SMTPServer.trimmed();
    server.port = params.SMTPPort;
    server.security = SmtpSecurityFor(params.UseTLS, server.host);
    server.user = params.SMTPUsername;
    // The password is opened last, after the steps above that can throw, so that it exists in the
    // clear only around the send. Each way out from here on has to wipe it.
    server.password = OpenStoredSecret(params.SMTPPasswordStored);

    SmtpResult result;
    // Both handlers wipe the password before the error travels on. Only an SmtpError is logged
    // here; anything else reaches the caller unlogged.
    try {
        result = SmtpClient().send(server, m);
    } catch (const SmtpError& e) {
        WipeSecret(server.password);
        log(QStringLiteral("Email: ") + errorLogText(e));
        throw;
    } catch (...) {
        WipeSecret(server.password);
        throw;
    }
    WipeSecret(server.password);

    // Copied before the outcome is looked at, so the caller can read the refusals after true and
    // after false. When the send throws, they stay empty.
    m_refused = result.refused;
    m_refusals = result.refusals;
    m_lastError = result.error;
    for (const QString& line : result.serverReply)
        log(line);
    if (!result.sent) {
        log(QStringLiteral("Email: ") + result.error + QStringLiteral("\r\n") + result.detail);
        if (!m_refused.isEmpty())
            log(QStringLiteral("Email has not been send to (") + m_refused.join(QLatin1Char(';')) + QLatin1Char(')'));
        return false;
    }
    log(QStringLiteral("Email has been send (") + m.subject + QLatin1Char(')'));
    // Some recipients may be refused while the others get the mail: that is logged but still
    // counts as sent.
    if (!m_refused.isEmpty())
        log(QStringLiteral("Email has not been send to (") + m_refused.join(QLatin1Char(';')) + QLatin1Char(')'));
    return true;
}

// Reads the company row with ISACTIVE = 1 at each call. Database values and the body text are
// escaped on their way into the page; the fixed markup is not.
QString TMailer::BuildMailHtml()
{
    const DbRow c = FirstRow(m_db.exec(QStringLiteral(
        "SELECT c.NAME, c.TITLE, c.ACTIVITY, c.ADDRESS, c.STREETNUMBER, c.DISTRICT, c.ZIP, c.CITY, c.PHONE1, c.WEBSITE, d.DOYNAME "
        "FROM COMPANY c LEFT JOIN DOYDATA d ON c.DOYDATA = d.DOYDATA WHERE c.ISACTIVE = 1")));

    QStringList signature;
    const QString title = c.text("TITLE").trimmed();
    const QString name = c.text("NAME").trimmed();
    // The title stands before the name, and the name stands alone when there is no title.
    signature << QStringLiteral("<h4>%1</h4>").arg(html(title.isEmpty() ? name : title + QLatin1Char(' ') + name));
    QStringList lines;
    const QString street = StreetWithNumber(c.text("ADDRESS").trimmed(), c.text("STREETNUMBER").trimmed());
    for (const QString& line : {c.text("ACTIVITY").trimmed(), street})
        if (!line.isEmpty())
            lines << html(line);
    // The parts that are filled in share one line: with no district, ZIP 10000 and city X give
    // "10000 X". With all three empty the line is left out.
    QStringList place;
    for (const char* column : {"DISTRICT", "ZIP", "CITY"})
        if (!c.text(column).trimmed().isEmpty())
            place << c.text(column).trimmed();
    if (!place.isEmpty())
        lines << html(place.join(QLatin1Char(' ')));
    if (!c.text("PHONE1").trimmed().isEmpty())
        lines << phoneLink(c.text("PHONE1").trimmed());
    if (!c.text("WEBSITE").trimmed().isEmpty())
        lines << websiteLink(c.text("WEBSITE"));
    signature << lines.join(QStringLiteral("<br />\n"));

    QString rows;
    // An empty body text leaves out its row; the closing phrase and the signature follow in any
    // case.
    if (!m_bodyText.isEmpty())
        rows += QStringLiteral("<tr><td class=\"text\">%1</td></tr>\n").arg(htmlLines(m_bodyText));
    rows += QStringLiteral("<tr><td class=\"text\"><br />Παραμένουμε στην διάθεσή σας για οποιαδήποτε επιπλέον "
                           "διευκρίνιση ή πληροφορία, </td></tr>\n");
    rows += QStringLiteral("<tr><td class=\"signature\">%1</td></tr>\n").arg(signature.join(QLatin1Char('\n')));

    // Both values go in through one arg() call, so a "%1" or "%2" typed in the body text is not
    // taken for a placeholder.
    return QStringLiteral(
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"el\" lang=\"el\">\n"
               "<head>\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\" />\n"
               "<title>%1</title>\n"
               "<style type=\"text/css\">\n"
               "body { margin: 0; padding: 0; width: 100%; background-color: #EDF3F8; "
               "-webkit-text-size-adjust: 100%; -ms-text-size-adjust: 100%; }\n"
               "table { border-collapse: collapse; }\n"
               "td { font-family: Helvetica, Arial, sans-serif; font-size: 14px; line-height: 20px; color: #424242; }\n"
               ".page { width: 100%; background-color: #EDF3F8; }\n"
               ".card { width: 90%; max-width: 600px; background-color: #FFFFFF; }\n"
               ".text, .signature { padding: 12px 24px; }\n"
               "h4 { margin: 0 0 6px 0; font-size: 15px; }\n"
               "a { color: #31638F; text-decoration: none; }\n"
               "</style>\n"
               "</head>\n"
               "<body>\n"
               "<table class=\"page\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\">\n"
               "<tr><td align=\"center\" style=\"padding: 20px 0;\">\n"
               "<table class=\"card\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\">\n"
               "%2"
               "</table>\n"
               "</td></tr>\n"
               "</table>\n"
               "</body>\n"
               "</html>\n")
        .arg(html(name), rows);
}

} // namespace qv
