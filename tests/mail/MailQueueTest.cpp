/*
 * Checks how queued mails leave the SENDMAIL table and what each row says afterwards. A test saves
 * mail settings for a fake SMTP server, inserts rows, runs one sending pass, then compares the
 * row's status and failure text with what the server received. The database carries the state
 * between these steps, so settings and rows must be stored before the pass starts. The last test
 * drives the same queue through the long-running service instead, with its single-instance rule
 * and its quit message.
 */
#include "tests/mail/MailFixture.h"

#include "mail/MailQueueSender.h"
#include "mail/MailSenderService.h"
#include "shell/core/MailSenderNotifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;
using test::FakeSmtpServer;
using test::MailTest;
using test::ParseMail;

namespace {

// Invoices besides the fixture's: a queue row is one per document and customer.
constexpr int kSecondInvId = 502;
constexpr int kThirdInvId = 503;
constexpr int kFourthInvId = 504;

} // namespace

class MailQueueTest : public MailTest {
protected:
    void SetUp() override
    {
        MailTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it is asked again here;
        // without this the inserts would run on a fixture that was not set up.
        if (IsSkipped())
            return;
        // Numbers follow the fixture's invoice 17 in the same series: 502 - 484 = 18, then 19 and
        // 20.
        for (const int invId : {kSecondInvId, kThirdInvId, kFourthInvId})
            db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                                     "VALUES (?, 7202, ?, ?, 1, 2001, 0)"),
                      {invId, invId - 484, QDate(2024, 5, 10)});
    }

    // Returns the new row's id by taking the highest one, which holds as long as ids rise and
    // nothing else inserts meanwhile. A status other than Waiting stands for a row some sender has
    // already taken or finished.
    int queue(int invId, const QString& pdfName, const QString& recipient = Customer, const QVariant& cc = {},
              int status = TMailQueueSender::Waiting)
    {
        db().exec(QStringLiteral("INSERT INTO SENDMAIL (SendDate, SendStatus, InvID, CustID, ReceiptName, ReceiptMail, "
                                 "CCMail, BCMail, PdfName) VALUES (?, ?, ?, 1, 'Πελάτης', ?, ?, NULL, ?)"),
                  {QDateTime(QDate(2024, 5, 10), QTime(0, 0)), status, invId, recipient, cc, pdfName});
        return db().scalar(QStringLiteral("SELECT MAX(SendMailID) FROM SENDMAIL")).toInt();
    }

    int status(int sendMailId)
    {
        return db().scalar(QStringLiteral("SELECT SendStatus FROM SENDMAIL WHERE SendMailID = ?"), {sendMailId}).toInt();
    }
    // Why the sender did not send it, as the mail settings' queue shows it.
    QString failure(int sendMailId)
    {
        return db().scalar(QStringLiteral("SELECT SendFailure FROM SENDMAIL WHERE SendMailID = ?"), {sendMailId}).toString();
    }

    // Builds a new mailer and sender for each pass, so a second run() in a test knows of the first
    // only through the database.
    TMailQueueSender::RunResult run()
    {
        TMailer mailer(db());
        return TMailQueueSender(db(), mailer).SendPending();
    }

    const QString pdfName = QStringLiteral("ΤΙΠ-17.pdf");
};

TEST_P(MailQueueTest, QueuedDocumentsGoOutOnceWithTheirPdfAndCopiesOnce)
{
    FakeSmtpServer smtp;
    TSendMailParams p = configure(3, smtp.port());
    p.CCMail = QStringLiteral("logistirio@example.test");
    TSendMailParamsRepository(db()).save(p, QString());
    // The same copy address stands in the settings and in the row, yet the server must see it once
    // among the recipients.
    const int first = queue(kInvId, pdfName, Customer, QStringLiteral("logistirio@example.test"));
    const int missing = queue(kSecondInvId, QStringLiteral("ΤΙΠ-18.pdf"));
    // This row's PDF exists and its address is valid, so its Sending status is what keeps it out
    // of the pass.
    const int elsewhere =
        queue(kThirdInvId, pdfName, QStringLiteral("allos@example.test"), {}, TMailQueueSender::Sending);

    const TMailQueueSender::RunResult r = run();
    // Three rows, but the counts add up to two: the one already marked Sending is neither sent nor
    // failed.
    EXPECT_EQ(r.sent, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(status(first), TMailQueueSender::Sent);
    EXPECT_EQ(status(missing), TMailQueueSender::Failed);
    EXPECT_EQ(failure(missing), TMailQueueSender::NoPdf.arg(QStringLiteral("ΤΙΠ-18.pdf")));
    EXPECT_EQ(status(elsewhere), TMailQueueSender::Sending); // another sender's claim is left alone

    ASSERT_EQ(smtp.messages().size(), 1);
    const FakeSmtpServer::Message got = smtp.messages().at(0);
    EXPECT_EQ(got.recipients, (QStringList{Customer, QStringLiteral("logistirio@example.test")}));
    const auto mail = ParseMail(got.data);
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(mail.attachments.at(0).fileName, pdfName);
    // The fixture's bytes hold NULs, high bytes and lines of a single dot, so equality shows that
    // neither the encoding nor SMTP's dot escaping altered the file.
    EXPECT_EQ(mail.attachments.at(0).data, pdfBytes);

    // A second pass has nothing left to send.
    EXPECT_EQ(run().sent, 0);
    EXPECT_EQ(smtp.messages().size(), 1);
}

// Trouble with the server or the login concerns the whole run, not one mail: the run stops with a
// reason and no row is marked Failed, so a later pass can try them again.
TEST_P(MailQueueTest, AnUnreachableServerOrAWrongLoginLeavesTheQueueWaiting)
{
    for (const bool wrongPassword : {false, true}) {
        SCOPED_TRACE(wrongPassword);
        // Both rounds share one database and queue the same documents, so the first round's rows
        // must go before the second inserts its own.
        db().exec(QStringLiteral("DELETE FROM SENDMAIL"));
        FakeSmtpServer smtp;
        // Round one has the right password and a port where nothing listens; round two has a live
        // server and a wrong password.
        configure(3, wrongPassword ? smtp.port() : test::UnusedLocalPort(),
                  wrongPassword ? QStringLiteral("λάθος") : Password);
        const int a = queue(kInvId, pdfName);
        const int b = queue(kSecondInvId, pdfName);

        const TMailQueueSender::RunResult r = run();
        EXPECT_TRUE(r.stopped);
        EXPECT_FALSE(r.reason.isEmpty());
        EXPECT_EQ(r.sent + r.failed, 0);
        EXPECT_EQ(status(a), TMailQueueSender::Waiting);
        EXPECT_EQ(status(b), TMailQueueSender::Waiting);
        // The row the run tried says why it still waits; the rest were not tried.
        EXPECT_EQ(failure(a), TMailQueueSender::NotSentYet.arg(r.reason).simplified()); // on one line
        // Comparing with QString() accepts both a NULL column and an empty text.
        EXPECT_EQ(failure(b), QString());
        EXPECT_TRUE(smtp.messages().isEmpty());
    }
}

// Here the fault lies in single rows, so the pass must go on: of four rows three fail and the good
// one, queued last, is still sent.
TEST_P(MailQueueTest, RefusedOrUnsafeRecipientsFailThatMailOnly)
{
    FakeSmtpServer smtp;
    smtp.refuseRecipient(QStringLiteral("kanenas@example.test"));
    configure(3, smtp.port());
    const int refused = queue(kInvId, pdfName, QStringLiteral("kanenas@example.test"));
    // Written raw into a header, the line break would start a Bcc line of its own and add a second
    // recipient.
    const int injected = queue(kSecondInvId, pdfName, QStringLiteral("a@example.test\r\nBcc: b@example.test"));
    const int empty = queue(kThirdInvId, pdfName, QStringLiteral(""));
    const int good = queue(kFourthInvId, pdfName);

    const TMailQueueSender::RunResult r = run();
    EXPECT_EQ(r.sent, 1);
    EXPECT_EQ(r.failed, 3);
    EXPECT_EQ(status(refused), TMailQueueSender::Failed);
    EXPECT_EQ(status(injected), TMailQueueSender::Failed);
    EXPECT_EQ(status(empty), TMailQueueSender::Failed);
    EXPECT_EQ(status(good), TMailQueueSender::Sent);
    // Each failed row says why, in Greek, on one line; the sent one says nothing.
    EXPECT_TRUE(failure(refused).startsWith(TMailQueueSender::NotSent.arg(QString())));
    EXPECT_TRUE(failure(refused).contains(QStringLiteral("kanenas@example.test"))) << failure(refused).toStdString();
    EXPECT_TRUE(failure(injected).startsWith(QStringLiteral("Μη έγκυρη διεύθυνση email"))) << failure(injected).toStdString();
    EXPECT_EQ(failure(empty), TMailQueueSender::NoRecipient);
    EXPECT_EQ(failure(good), QString());
    for (const int row : {refused, injected})
        EXPECT_FALSE(failure(row).contains(QLatin1Char('\n'))) << failure(row).toStdString();
    ASSERT_EQ(smtp.messages().size(), 1);
    // One message with the customer as sole recipient also shows that the address after the line
    // break received nothing.
    EXPECT_EQ(smtp.messages().at(0).recipients, QStringList{Customer});
}

TEST_P(MailQueueTest, NothingGoesWhileAutomaticSendingIsOffAndNoNameLeavesThePdfFolder)
{
    FakeSmtpServer smtp;
    TSendMailParams p = configure(3, smtp.port());
    p.AutoSend = false;
    TSendMailParamsRepository(db()).save(p, QString());
    const int a = queue(kInvId, pdfName);
    // With AutoSend off the row keeps its Waiting status, so it is not lost, merely held.
    EXPECT_EQ(run().sent, 0);
    EXPECT_EQ(status(a), TMailQueueSender::Waiting);

    p.AutoSend = true;
    TSendMailParamsRepository(db()).save(p, QString());
    TMailer mailer(db());
    TMailQueueSender sender(db(), mailer);
    // PdfPath answers an empty path for a name that climbs out of the folder or is absolute, and
    // the full path for a plain file name.
    EXPECT_TRUE(sender.PdfPath(QStringLiteral("../cSr.dat")).isEmpty());
    EXPECT_TRUE(sender.PdfPath(QStringLiteral("/etc/passwd")).isEmpty());
    EXPECT_EQ(sender.PdfPath(pdfName), pdf);
}

TEST_P(MailQueueTest, TheSenderRunsTheQueueAtStartAndEndsOnTheProgramsQuit)
{
    FakeSmtpServer smtp;
    configure(3, smtp.port());
    queue(kInvId, pdfName);
    // The process id keeps test processes running side by side from meeting on one name.
    const QString name = QStringLiteral("qv-mail-test-%1").arg(QCoreApplication::applicationPid());

    TMailSenderService sender(db(), name, 3600);
    QSignalSpy quit(&sender, &TMailSenderService::quitRequested);
    ASSERT_TRUE(sender.start());
    // The mail is counted right after start() returns, so the first pass must be done by then;
    // with 3600 as the interval no timed pass can account for it.
    EXPECT_EQ(smtp.messages().size(), 1);

    TMailSenderService second(db(), name, 3600);
    EXPECT_FALSE(second.start()); // one sender at a time

    LocalSocketMailSenderNotifier notifier(name);
    notifier.postQuit();
    EXPECT_TRUE(notifier.delivered());
    // wait() turns the event loop and counts only signals emitted while it waits; the limit of
    // 60000 ms is a guard, not an expected delay.
    EXPECT_TRUE(quit.wait(60000));
}

QV_INSTANTIATE_ENGINES(MailQueueTest);
