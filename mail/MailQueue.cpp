/*
 * Decides whether a document's mail may enter the SENDMAIL queue, writes it there and words the
 * result for the user. A caller first asks look(), which reads the row of that document and
 * customer, then gives the answer to queue(), which writes just for the two outcomes that call for
 * it. Between the two calls another program may change the row, so queue() tells from its own
 * write whether the answer still held and looks again if not.
 */
#include "mail/MailQueue.h"

#include "mail/MailQueueSender.h"
#include "shell/core/Clock.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"
#include "shell/db/LockWaits.h"
#include "shell/db/StoredValues.h"

#include <QDateTime>

namespace qv {

namespace {

// An invalid QVariant is bound as NULL, so an empty text is stored as no value rather than as an
// empty string.
QVariant optionalText(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// The copies of every mail, as the settings hold them now (NULL without settings).
QString settingsCopy(const Dialect& dialect, const char* column)
{
    // Returns SQL text to be placed inside a larger statement, so the copies are read as the row
    // is written. The column is joined into the text because a name cannot be a bound parameter;
    // pass fixed names.
    return QStringLiteral("(SELECT %1 FROM SENDMAILPARAMS%2)").arg(QLatin1String(column), dialect.limit(1));
}

} // namespace

QString TMailQueued::told() const
{
    switch (outcome) {
    case Queued:
        return TMailQueue::MailQueued;
    case QueuedAgain:
        return earlierFailure.isEmpty() ? TMailQueue::MailQueuedAgain
                                        : TMailQueue::MailQueuedAgainAfter.arg(earlierFailure);
    case AlreadyWaiting:
        return TMailQueue::MailAlreadyQueued;
    case AlreadySent:
        return TMailQueue::MailAlreadySent;
    case NoRecipient:
        return TMailQueue::MailWithoutRecipient.arg(customer);
    case None:
        break;
    }
    return {};
}

TMailQueued TMailQueue::look(const TMailToQueue& mail) const
{
    TMailQueued looked;
    looked.customer = mail.customer;
    // An address of blanks counts as none. queue() trims the same way, so what is tested here is
    // what gets stored.
    const bool hasRecipient = !mail.recipient.trimmed().isEmpty();
    const DbRow row = FirstRow(m_db.exec(
        QStringLiteral("SELECT SendStatus, SendFailure FROM SENDMAIL WHERE InvID = ? AND CustID = ?"),
        {mail.invId, mail.custId}));
    if (!row.found()) {
        looked.outcome = hasRecipient ? TMailQueued::Queued : TMailQueued::NoRecipient;
        return looked;
    }
    // The address matters just for a failed row: without one the answer is NoRecipient and the row
    // stays failed. Rows waiting or sent are reported as they are, whatever the address is now.
    switch (row.integer("SendStatus")) {
    case TMailQueueSender::Failed:
        looked.outcome = hasRecipient ? TMailQueued::QueuedAgain : TMailQueued::NoRecipient;
        looked.earlierFailure = row.text("SendFailure");
        break;
    case TMailQueueSender::Sent:
        looked.outcome = TMailQueued::AlreadySent;
        break;
    // Covers Waiting (-1) and Sending (0). A status not known here lands here too, so it does not
    // lead to a second mail.
    default:
        looked.outcome = TMailQueued::AlreadyWaiting;
        break;
    }
    return looked;
}

TMailQueued TMailQueue::queue(const TMailToQueue& mail, const TMailQueued& looked)
{
    if (!looked.queued())
        return looked;
    const Dialect& dialect = m_db.dialect();
    // SendDate holds the day alone, at midnight.
    const QDateTime today(Clock::current().now().date(), QTime(0, 0));
    bool written = false;
    RunWhenUnlocked(m_db, [&] {
        if (looked.outcome == TMailQueued::Queued) {
            // A second row for the document and customer is refused by the unique index.
            m_db.exec(QStringLiteral("INSERT INTO SENDMAIL (SendDate, SendStatus, InvID, CustID, ReceiptName, "
                                     "ReceiptMail, CCMail, BCMail, PdfName, a_txt, b_txt) "
                                     "VALUES (?, ?, ?, ?, ?, ?, %1, %2, ?, ?, ?)")
                          .arg(settingsCopy(dialect, "CCMail"), settingsCopy(dialect, "BCMail")),
                      {today, int(TMailQueueSender::Waiting), mail.invId, mail.custId, mail.customer,
                       mail.recipient.trimmed(), mail.pdfName, optionalText(mail.aTxt), optionalText(mail.bTxt)});
            written = true;
            return;
        }
        // Only the row as it was read, failed: one made waiting or sent meanwhile stays as it is.
        QSqlQuery q = m_db.exec(
            QStringLiteral("UPDATE SENDMAIL SET SendStatus = ?, SendDate = ?, ReceiptName = ?, ReceiptMail = ?, "
                           "CCMail = %1, BCMail = %2, PdfName = ?, a_txt = ?, b_txt = ?, SendFailure = NULL "
                           "WHERE InvID = ? AND CustID = ? AND SendStatus = ?")
                .arg(settingsCopy(dialect, "CCMail"), settingsCopy(dialect, "BCMail")),
            {int(TMailQueueSender::Waiting), today, mail.customer, mail.recipient.trimmed(), mail.pdfName,
             optionalText(mail.aTxt), optionalText(mail.bTxt), mail.invId, mail.custId, int(TMailQueueSender::Failed)});
        // No row matches when the status is no longer Failed. For example, if another workstation
        // has set 2 back to -1, the update changes 0 rows and written stays false.
        written = q.numRowsAffected() == 1;
    });
    // The result still carries the earlier failure for told(), although the update has cleared it
    // on the row.
    if (written)
        return looked;
    // Another workstation's print or the sender changed the row meanwhile: it goes as it stands now.
    const TMailQueued now = look(mail);
    // Repeats with the fresh answer while there is something to write. A row found waiting again
    // gives AlreadyWaiting and ends it; a row deleted meanwhile gives Queued and is inserted anew.
    return now.queued() ? queue(mail, now) : now;
}

} // namespace qv
