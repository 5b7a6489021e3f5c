#include "mail/MailQueueSender.h"

#include "mail/Mailer.h"
#include "mail/SendMailParams.h"
#include "shell/core/AppHome.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/SafeFileName.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "shell/net/SmtpClient.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

void logSending(const QString& text) { WriteDailyLog(text, LogCategory::General); }

} // namespace

QString TMailQueueSender::PdfPath(const QString& pdfName) const
{
    // The queue holds a bare file name; anything that could leave the folder is not one of ours.
    const QString name = QFileInfo(pdfName).fileName();
    if (name.isEmpty() || name != pdfName || name == QLatin1String("..") || name == QLatin1String("."))
        return {};
    const std::optional<TSendMailParams> params = TSendMailParamsRepository(m_db).read();
    if (params) {
        const QString configured = QDir(ResolvedPdfFolder(*params)).filePath(name);
        if (QFileInfo(configured).isFile())
            return configured;
    }
    return QDir(GetExePath()).filePath(QStringLiteral("Pdf/") + name);
}

bool TMailQueueSender::claim(int sendMailId)
{
    Transaction tx(m_db);
    QSqlQuery q = m_db.exec(QStringLiteral("UPDATE SENDMAIL SET SendStatus = ? WHERE SendMailID = ? AND SendStatus = ?"),
                            {int(Sending), sendMailId, int(Waiting)});
    const bool claimed = q.numRowsAffected() == 1;
    tx.commit();
    return claimed;
}

void TMailQueueSender::stop(int sendMailId, const QString& reason, RunResult& result)
{
    finish(sendMailId, Waiting);
    result.stopped = true;
    result.reason = reason;
    logSending(QStringLiteral("Mail queue stopped: ") + reason);
}

void TMailQueueSender::finish(int sendMailId, Status status)
{
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE SENDMAIL SET SendStatus = ? WHERE SendMailID = ?"), {int(status), sendMailId});
    tx.commit();
}

TMailQueueSender::RunResult TMailQueueSender::SendPending(int maxRows)
{
    RunResult result;
    const std::optional<TSendMailParams> params = TSendMailParamsRepository(m_db).read();
    if (!params || !params->AutoSend)
        return result;

    struct Queued {
        int id;
        int invId;
        QString recipient, cc, bcc, pdfName;
    };
    QList<Queued> waiting;
    const std::vector<DbRow> rows = AllRows(m_db.exec(
        QStringLiteral("SELECT SendMailID, InvID, ReceiptMail, CCMail, BCMail, PdfName FROM SENDMAIL "
                       "WHERE SendStatus = ? ORDER BY SendMailID LIMIT ?"),
        {int(Waiting), maxRows}));
    for (const DbRow& r : rows)
        waiting.append({r.integer("SendMailID"), r.integer("InvID"), r.text("ReceiptMail"), r.text("CCMail"),
                        r.text("BCMail"), r.text("PdfName")});

    for (const Queued& row : waiting) {
        if (!claim(row.id))
            continue; // another sender took it
        const QString pdf = PdfPath(row.pdfName);
        if (row.recipient.trimmed().isEmpty() || pdf.isEmpty() || !QFileInfo(pdf).isFile()) {
            logSending(QStringLiteral("Queued mail %1 not sent: %2").arg(row.id)
                    .arg(row.recipient.trimmed().isEmpty() ? QStringLiteral("no recipient")
                                                           : QStringLiteral("no PDF ") + row.pdfName));
            finish(row.id, Failed);
            ++result.failed;
            continue;
        }
        bool sent = false;
        try {
            sent = m_mailer.SendDocumentMail(row.invId, row.recipient, pdf, false, row.cc, row.bcc);
        } catch (const SmtpError& e) {
            if (e.kind() != SmtpError::Kind::InvalidMessage) {
                // The server cannot be reached or refuses the login: every mail
                // would fail the same way, so this one waits again with the rest.
                stop(row.id, e.message(), result);
                break;
            }
            // An address or a name the program refuses: this mail can never go.
            logSending(QStringLiteral("Queued mail %1 not sent: %2").arg(row.id).arg(e.message()));
        } catch (const Error& e) {
            // Settings missing, their PDF folder gone, or the document unreadable (the mailer
            // reads before it connects): nothing went out, and this one waits again.
            stop(row.id, e.message(), result);
            break;
        }
        // Outside the handlers above: a message the server took is never put back to wait.
        finish(row.id, sent ? Sent : Failed);
        ++(sent ? result.sent : result.failed);
    }
    return result;
}

} // namespace qv
