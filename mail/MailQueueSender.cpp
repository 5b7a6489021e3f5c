#include "mail/MailQueueSender.h"

#include "mail/Mailer.h"
#include "mail/SendMailParams.h"
#include "shell/core/AppHome.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/SafeFileName.h"
#include "shell/db/Database.h"
#include "shell/db/LockWaits.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "shell/net/SmtpClient.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

void logSending(const QString& text) { WriteDailyLog(text, LogCategory::General); }

// A reason as the queue's list shows it: on one line.
QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.simplified();
}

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
    // It waits again, with why this run could not send it.
    finish(sendMailId, Waiting, NotSentYet.arg(reason));
    result.stopped = true;
    result.reason = reason;
    logSending(QStringLiteral("Mail queue stopped: ") + reason);
}

void TMailQueueSender::fail(int sendMailId, const QString& reason, RunResult& result)
{
    logSending(QStringLiteral("Queued mail %1 not sent: %2").arg(sendMailId).arg(reason));
    finish(sendMailId, Failed, reason);
    ++result.failed;
}

void TMailQueueSender::finish(int sendMailId, Status status, const QString& reason)
{
    // Only the row this sender claimed.
    RunWhenUnlocked(m_db, [&] {
        m_db.exec(QStringLiteral("UPDATE SENDMAIL SET SendStatus = ?, SendFailure = ? WHERE SendMailID = ? AND SendStatus = ?"),
                  {int(status), reason.isEmpty() ? QVariant() : QVariant(oneLine(reason)), sendMailId, int(Sending)});
    });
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
        if (row.recipient.trimmed().isEmpty()) {
            fail(row.id, NoRecipient, result);
            continue;
        }
        if (pdf.isEmpty() || !QFileInfo(pdf).isFile()) {
            fail(row.id, NoPdf.arg(row.pdfName), result);
            continue;
        }
        bool sent = false;
        QString refusal;
        try {
            sent = m_mailer.SendDocumentMail(row.invId, row.recipient, pdf, false, row.cc, row.bcc);
            if (!sent)
                refusal = NotSent.arg(m_mailer.lastError());
        } catch (const SmtpError& e) {
            if (e.kind() != SmtpError::Kind::InvalidMessage) {
                // The server cannot be reached or refuses the login: every mail
                // would fail the same way, so this one waits again with the rest.
                stop(row.id, e.message(), result);
                break;
            }
            // An address or a name the program refuses: this mail can never go.
            refusal = e.message();
        } catch (const Error& e) {
            // Settings missing, their PDF folder gone, or the document unreadable (the mailer
            // reads before it connects): nothing went out, and this one waits again.
            stop(row.id, e.message(), result);
            break;
        }
        // Outside the handlers above: a message the server took is never put back to wait.
        if (sent) {
            finish(row.id, Sent);
            ++result.sent;
        } else {
            fail(row.id, refusal, result);
        }
    }
    return result;
}

} // namespace qv
