// The e-mail queue as a shop meets it: a document put in the mail sender's
// queue from the editor ("E-mail"), the sender's pass against a mail server,
// the mail settings' list of what waits and what did not go, and the document
// put in the queue again once what stopped it is mended.
#include "documents/ui/TfrNewInv.h"
#include "mail/MailQueueSender.h"
#include "mail/Mailer.h"
#include "mail/ui/MailQueueList.h"
#include "mail/ui/TfrSMParams.h"
#include "masterdata/ui/TMasterDetailGrid.h"
#include "shell/db/StoredValues.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/mail/MailSettingsFor.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/LongNames.h"
#include "tests/support/MailParser.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>

namespace qv::test {
namespace {

class MailQueueRoad : public EditorWindowDbTest {
protected:
    void SetUp() override
    {
        EditorWindowDbTest::SetUp();
        if (IsSkipped())
            return;
        MailSettingsFor{.port = smtp.port()}.saveIn(db());
    }

    // A new invoice for the customer, its "E-mail" pressed: issued and queued.
    int emailNewInvoice()
    {
        TfrNewInv& w = open();
        enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::No);  // no print yet
        w.postAction()->trigger();
        prompt.clear();
        w.emailQueueAction()->trigger();
        return w.Data().doc().header().InvID;
    }
    // The mail sender's pass over the queue.
    TMailQueueSender::RunResult senderPass()
    {
        TMailer mailer(db());
        return TMailQueueSender(db(), mailer).SendPending();
    }
    void setAddress(const QString& address)
    {
        SaveCustomer(db(), customer, [&](TCustomer& c) { c.Email = address; });
    }
    // The rows of the mail settings' queue as the shop reads them, its tab
    // clicked and "Ανανέωση" pressed: each column's text of the grid, joined
    // by " | ".
    QStringList queueRows(TfrSMParams& settings)
    {
        auto* tabs = settings.findChild<QTabWidget*>(QStringLiteral("pcMail"));
        const int tab = tabs->indexOf(settings.queue());
        EXPECT_EQ(tabs->tabText(tab), MailQueueCaption);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
        auto* refresh = settings.queue()->findChild<QAction*>(QStringLiteral("aRefreshQueue"));
        QTest::mouseClick(settings.queue()->findChild<QToolBar*>()->widgetForAction(refresh), Qt::LeftButton);
        QApplication::processEvents();
        QAbstractItemModel* model = settings.queue()->grid()->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells.join(QStringLiteral(" | "));
        }
        return rows;
    }
    QString failure(int invId)
    {
        return value(QStringLiteral("SELECT SendFailure FROM SENDMAIL WHERE InvID = ?"), {invId}).toString();
    }

    FakeSmtpServer smtp;
};

// What the sender could not send (the server refused the address; the PDF was
// gone) is kept failed with its reason and read so in the mail settings'
// queue; "E-mail" on the document again queues it again in its one row, with
// the address as the customer's card has it now, and the sender sends it. A
// mail sent is not queued again, and leaves the list.
TEST_P(MailQueueRoad, AMailTheSenderCouldNotSendIsShownWithWhyAndGoesAgain)
{
    const QString mistyped = QStringLiteral("logistirio@exmaple.gr");
    const QString right = QStringLiteral("logistirio@example.gr");
    smtp.refuseRecipient(mistyped);
    struct Case {
        const char* name;
        QString address;                         // on the card when it is first mailed
        std::function<void(int invId)> meanwhile; // before the sender's pass
        QString reason;                          // what the list says (part of it)
        std::function<void()> mend;               // what the shop does then
    };
    const QList<Case> cases{
        {"the server refused the address", mistyped, [](int) {},
         QStringLiteral("Το μήνυμα δεν στάλθηκε. "), [&] { setAddress(right); }},
        {"its PDF gone", right,
         [&](int invId) {
             const QString pdf = value(QStringLiteral("SELECT PdfName FROM SENDMAIL WHERE InvID = ?"), {invId}).toString();
             ASSERT_TRUE(QFile::remove(QDir(pdfFolder()).filePath(pdf)));
         },
         QStringLiteral("Δεν βρέθηκε το αρχείο του παραστατικού"), [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAddress(c.address);
        const int invId = emailNewInvoice();
        ASSERT_EQ(prompt.texts().value(prompt.texts().size() - 1), TMailQueue::MailQueued); // after the issue's own
        const QString code = value(QStringLiteral("SELECT InvCode FROM V_INVOICES WHERE InvID = ?"), {invId}).toString();
        c.meanwhile(invId);
        const qsizetype taken = smtp.messages().size();
        const TMailQueueSender::RunResult pass = senderPass();
        EXPECT_EQ(pass.failed, 1);
        EXPECT_EQ(pass.sent, 0);
        EXPECT_EQ(smtp.messages().size(), taken);
        const QString why = failure(invId);
        EXPECT_TRUE(why.startsWith(c.reason)) << why.toStdString();
        if (c.address == mistyped)
            EXPECT_TRUE(why.contains(mistyped)) << why.toStdString(); // the server's reply, naming it

        TfrSMParams settings(db());
        settings.show();
        const QStringList rows = queueRows(settings);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first(), QStringList({QStringLiteral("10/05/2024"), code,
                                             QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."), c.address,
                                             MailStateTexts.at(3), why})
                                    .join(QStringLiteral(" | ")));
        // The reason, longer than its column, reads whole in its tip.
        EXPECT_TRUE(ReadsFromItsStartAndWholeInItsTip(ShownIn{settings.queue()->grid(), 0, 5}, why));
        if (c.address == mistyped)
            SaveScreenshotWithCellTip(&settings, settings.queue()->grid(), 0, 5, QStringLiteral("mail-settings-queue"));

        c.mend();
        prompt.clear();
        window->emailQueueAction()->trigger();
        EXPECT_EQ(prompt.texts(), QStringList{TMailQueue::MailQueuedAgainAfter.arg(why)});
        const DbRow row = FirstRow(db().exec(QStringLiteral("SELECT * FROM SENDMAIL WHERE InvID = ?"), {invId}));
        EXPECT_EQ(count(QStringLiteral("SENDMAIL"), QStringLiteral("InvID = ?"), {invId}), 1);
        EXPECT_EQ(row.integer("SendStatus"), TMailQueueSender::Waiting);
        EXPECT_EQ(row.text("ReceiptMail"), right);
        EXPECT_TRUE(row.value("SendFailure").isNull());
        EXPECT_EQ(queueRows(settings).value(0).split(QStringLiteral(" | ")).value(4), MailStateTexts.at(0));

        EXPECT_EQ(senderPass().sent, 1);
        ASSERT_EQ(smtp.messages().size(), taken + 1);
        EXPECT_EQ(smtp.messages().last().recipients, QStringList{right});
        QFile pdf(QDir(pdfFolder()).filePath(row.text("PdfName")));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const ParsedMail mail = ParseMail(smtp.messages().last().data);
        ASSERT_EQ(mail.attachments.size(), 1);
        EXPECT_EQ(mail.attachments.at(0).data, pdf.readAll());
        EXPECT_TRUE(queueRows(settings).isEmpty());

        // Sent: "E-mail" again queues nothing more and says so.
        prompt.clear();
        window->emailQueueAction()->trigger();
        EXPECT_EQ(prompt.texts(), QStringList{TMailQueue::MailAlreadySent});
        EXPECT_EQ(senderPass().sent, 0);
        EXPECT_EQ(smtp.messages().size(), taken + 1);
    }
}

QV_INSTANTIATE_ENGINES(MailQueueRoad);

} // namespace
} // namespace qv::test
