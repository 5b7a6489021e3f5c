/*
 * Describes the list of unsent document mails and builds the grid that shows it.
 * MailQueueListSpec() wraps the joined tables in a subquery, so that the computed document code
 * and state act as ordinary columns for the list; MakeMailQueueGrid() gives that description to
 * the grid and adds the refresh command.
 */
#include "mail/ui/MailQueueList.h"

#include "mail/MailQueueSender.h"
#include "masterdata/ui/TMasterDetailGrid.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"
#include "shell/db/SqlFilter.h"


namespace qv {

ListSpec MailQueueListSpec(const Dialect& dialect)
{
    ListSpec spec;
    // SendStatus starts at -1, so adding 1 makes it an index into MailStateTexts: -1 becomes 0,
    // the first text, and 2 becomes 3, the last. The inner joins drop a mail whose invoice or
    // series is not found. Series A and number 125 read "A-125".
    spec.from = QStringLiteral("(SELECT m.SendMailID, m.SendDate, %1 AS InvCode, m.ReceiptName, m.ReceiptMail, "
                               "m.SendStatus + 1 AS MailState, m.SendFailure "
                               "FROM SENDMAIL m JOIN INVOICES i ON i.InvID = m.InvID "
                               "JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE m.SendStatus <> %2) q")
                    .arg(dialect.concat({QStringLiteral("s.SeriesCode"), QStringLiteral("'-'"),
                                         QStringLiteral("CAST(i.InvNum AS VARCHAR(12))")}))
                    .arg(int(TMailQueueSender::Sent));
    spec.columns = {
        ListColumn(QStringLiteral("SendMailID"), QStringLiteral("A/A"), ListColumn::Kind::Integer).hidden(),
        ListColumn(QStringLiteral("SendDate"), QStringLiteral("Ημερομηνία"), ListColumn::Kind::Date),
        ListColumn(QStringLiteral("InvCode"), QStringLiteral("Παραστατικό")),
        ListColumn(QStringLiteral("ReceiptName"), QStringLiteral("Πελάτης")),
        ListColumn(QStringLiteral("ReceiptMail"), QStringLiteral("E-mail")),
        ListColumn(QStringLiteral("MailState"), QStringLiteral("Κατάσταση")).withTexts(MailStateTexts),
        ListColumn(QStringLiteral("SendFailure"), QStringLiteral("Αιτία")),
    };
    spec.keyFields = {QStringLiteral("SendMailID")};
    spec.defaultOrder = QStringLiteral("SendDate");
    spec.defaultDescending = true;
    // Why a mail did not go is what the shop reads the list for: it takes the room left.
    spec.nameField = QStringLiteral("SendFailure");
    return spec;
}

TMasterDetailGrid* MakeMailQueueGrid(Database& db, QWidget* parent)
{
    auto* queue = new TMasterDetailGrid(db, MailQueueListSpec(db.dialect()), QStringLiteral("dbgMailQueue"), 0, parent);
    queue->setObjectName(QStringLiteral("mailQueue"));
    // The command captures the grid it belongs to, so it must not be run after the grid is gone.
    queue->addCommand("aRefreshQueue", ListCommand(QStringLiteral("Ανανέωση")), [queue] { queue->refresh(); });
    queue->setFilter(SqlFilter());
    return queue;
}

} // namespace qv
