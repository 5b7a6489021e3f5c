/*
 * Checks what TMailer sends and what it tells its caller, by mailing through a fake SMTP server
 * and parsing the raw message it took. A sending test starts the server, stores its port with
 * configure(), sends, and then compares the envelope, the parsed mail, the mailer's own answers
 * and the daily log. Two kinds of failure are kept apart: missing settings or files, bad input,
 * and connection, encryption or login trouble are thrown, while a refused sender, recipient list
 * or message answers false and leaves its text in lastError(). The log is shared within a test, so
 * a check on it covers all the sends before it.
 */
#include "tests/mail/MailFixture.h"

#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"

#include "tests/support/ErrorOf.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <QRegularExpression>

using namespace qv;
using test::errorOf;
using test::FakeSmtpServer;
using test::MailTest;
using test::ParseMail;

namespace {

// Mail text travels with CRLF line ends. Folding them to LF lets the expected bodies be written
// with plain newlines; the argument is a copy, so the parsed mail is not changed.
QString lf(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Runs f and answers the kind of the SmtpError it throws. Another exception type passes through
// and fails the test. When nothing is thrown the failure is recorded without stopping, and Other
// is returned, which no caller here expects.
template <class F>
SmtpError::Kind smtpFailure(F&& f)
{
    try {
        f();
    } catch (const SmtpError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no SmtpError raised";
    return SmtpError::Kind::Other;
}


} // namespace

// Gives these tests a suite name of their own to be instantiated under; the fixture is used as it
// is.
class MailerTest : public MailTest {};

TEST_P(MailerTest, EveryConnectionModeDeliversTheDocumentWithItsPdfIntact)
{
    // Pairs each stored UseTLS value with a server that speaks that mode, and says whether the
    // message must arrive encrypted. What value 1 does when the server offers no encryption is
    // checked in TheAutomaticModeNeverFallsBackToPlainText.
    const struct {
        int useTls;
        FakeSmtpServer::Security server;
        bool overTls;
    } modes[] = {
        {0, FakeSmtpServer::Security::Plain, false},      // "ΟΧΙ" to this machine
        {1, FakeSmtpServer::Security::StartTls, true},    // "Αυτόματα"
        {2, FakeSmtpServer::Security::ImplicitTls, true}, // "SSL/TLS"
        {3, FakeSmtpServer::Security::StartTls, true},    // "STARTTLS"
    };
    for (const auto& mode : modes) {
        // Adds the mode's number to any failure in this round, as the checks are the same for the
        // four rows.
        SCOPED_TRACE(mode.useTls);
        // A new server for each round starts with no messages, so index 0 below is this mode's
        // mail.
        FakeSmtpServer smtp({.security = mode.server});
        configure(mode.useTls, smtp.port());
        TMailer mailer(db());
        // The empty address list stands for the customer's own address, and the last two
        // arguments, the typed copies and blind copies, add nobody.
        ASSERT_TRUE(mailer.SendDocumentMail(kInvId, {}, pdf, false, {}, {}));
        EXPECT_TRUE(mailer.refusedRecipients().isEmpty());

        ASSERT_EQ(smtp.messages().size(), 1);
        const FakeSmtpServer::Message got = smtp.messages().at(0);
        EXPECT_EQ(got.overTls, mode.overTls);
        // The login is expected in mode 0 as well, where the connection is not encrypted.
        EXPECT_EQ(got.authUser, QStringLiteral("mailer@example.test"));
        EXPECT_EQ(got.from, Sender);
        EXPECT_EQ(got.recipients, QStringList{Customer});

        const test::ParsedMail mail = ParseMail(got.data);
        ASSERT_TRUE(mail.valid);
        // The two spaces are right: the stored subject ends in one, and the number and date are
        // added after another.
        EXPECT_EQ(mail.subject, QStringLiteral("Αποστολή παραστατικού  (ΤΙΠ-17 - 10-05-2024)"));
        EXPECT_EQ(mail.from, QStringLiteral("Γραφείο Πωλήσεων <grafeio@example.test>"));
        EXPECT_EQ(mail.to, Customer);
        // The request for a read receipt names the sender, so the confirmation comes back to the
        // company's address.
        EXPECT_EQ(mail.header("Disposition-Notification-To"), QStringLiteral("<grafeio@example.test>"));
        // The text part is compared whole, so anything added to it, such as the company signature
        // of the HTML part, would fail here.
        EXPECT_EQ(lf(mail.textBody),
                  QStringLiteral("Σας επισυνάπτουμε και σας αποστέλλουμε το παραστατικό.\n----------------------\n"));
        EXPECT_TRUE(mail.htmlBody.contains(QStringLiteral("Σας επισυνάπτουμε και σας αποστέλλουμε το παραστατικό.")));
        EXPECT_TRUE(mail.htmlBody.contains(QStringLiteral("<h4>DEMO Ο.Ε. Εταιρεία προς επίδειξη</h4>")));
        ASSERT_EQ(mail.attachments.size(), 1);
        // The mailer attaches the file it is handed under that file's own name. Choosing the first
        // printed copy is the send dialog's work.
        EXPECT_EQ(mail.attachments[0].fileName, QStringLiteral("ΤΙΠ-17.pdf"));
        EXPECT_EQ(mail.attachments[0].contentType, QStringLiteral("application/pdf"));
        // Comparing bytes shows that the attachment's encoding and decoding lost nothing.
        EXPECT_EQ(mail.attachments[0].data, pdfBytes);
    }
    // Read once after the loop, so this shows that the line was written by at least one of the
    // four sends.
    EXPECT_TRUE(log().contains(QStringLiteral("Email has been send (Αποστολή παραστατικού  (ΤΙΠ-17 - 10-05-2024))")));
    EXPECT_TRUE(log().contains(QStringLiteral("250 2.0.0 Ok: queued")));
}

TEST_P(MailerTest, ARefusedRecipientIsReportedWhileTheOthersGetTheMessage)
{
    FakeSmtpServer smtp;
    smtp.refuseRecipient(QStringLiteral("nobody@example.test"));
    configure(3, smtp.port());
    TMailer mailer(db());
    // Typed addresses take the customer's place. Three are offered here, two typed and one copy;
    // one is refused, two get the message, and the send still answers true.
    ASSERT_TRUE(mailer.SendDocumentMail(kInvId, QStringLiteral("first@example.test; nobody@example.test"), pdf, false,
                                        QStringLiteral("copy@example.test"), {}));
    EXPECT_EQ(mailer.refusedRecipients(), QStringList{QStringLiteral("nobody@example.test")});
    ASSERT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(smtp.messages()[0].recipients,
              (QStringList{QStringLiteral("first@example.test"), QStringLiteral("copy@example.test")}));
    EXPECT_TRUE(log().contains(QStringLiteral("Email has not been send to (nobody@example.test)")));
}

// With no recipient left there is nothing to deliver. The caller gets false and the list of
// refused addresses instead of an exception.
TEST_P(MailerTest, EveryRecipientRefusedIsAFailedSendNotAnError)
{
    FakeSmtpServer smtp;
    smtp.refuseRecipient(Customer);
    configure(3, smtp.port());
    TMailer mailer(db());
    EXPECT_FALSE(mailer.SendDocumentMail(kInvId, {}, pdf, false, {}, {}));
    EXPECT_EQ(mailer.refusedRecipients(), QStringList{Customer});
    EXPECT_TRUE(smtp.messages().isEmpty());
}

TEST_P(MailerTest, AMessageTheServerRejectsIsLoggedAndAnsweredFalse)
{
    FakeSmtpServer smtp;
    smtp.refuseMessage("554 5.7.1 Message rejected as spam");
    configure(3, smtp.port());
    EXPECT_FALSE(TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}));
    EXPECT_TRUE(log().contains(QStringLiteral("554 5.7.1 Message rejected as spam")));
    // This is the start of the success line. The line for refused recipients reads "has not been
    // send", so it would not match here.
    EXPECT_FALSE(log().contains(QStringLiteral("Email has been send")));
}

TEST_P(MailerTest, AWrongPasswordAndAnUnreachableServerAreRaisedWithTheirOwnMessages)
{
    {
        FakeSmtpServer smtp;
        // The third argument stores a password other than the one the server accepts.
        configure(3, smtp.port(), QStringLiteral("wrong-password"));
        const QString text = errorOf([&] { TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}); });
        EXPECT_TRUE(text.startsWith(QStringLiteral("Ο διακομιστής email 127.0.0.1:%1 δεν δέχτηκε το όνομα χρήστη ή τον κωδικό.")
                                        .arg(smtp.port())))
            << text.toStdString();
        // The text is shown to the user, so the password that was tried must not be in it.
        EXPECT_FALSE(text.contains(QStringLiteral("wrong-password")));
        // errorOf gives only the text, so the same send is made again to learn the kind of the
        // error.
        EXPECT_EQ(smtpFailure([&] { TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}); }),
                  SmtpError::Kind::Login);
        EXPECT_TRUE(smtp.messages().isEmpty());
    }
    {
        // Nothing listens on this port, so the connection itself fails, before encryption or login
        // is reached.
        const int port = test::UnusedLocalPort();
        configure(3, port);
        const QString text = errorOf([&] { TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}); });
        EXPECT_TRUE(text.startsWith(QStringLiteral("Δεν είναι δυνατή η σύνδεση με τον διακομιστή email 127.0.0.1:%1.").arg(port)))
            << text.toStdString();
    }
    // No password, typed or wrong, reaches the log.
    EXPECT_FALSE(log().contains(QStringLiteral("wrong-password")));
    // The two blocks used different passwords, the wrong one and the fixture's own, so the log is
    // searched for both.
    EXPECT_FALSE(log().contains(Password));
}

// What the user reads of a failure is Greek: the program's line and, where
// the server refused something, its own reply under a Greek label. libcurl's
// English words about it are written to the log with the Greek line.
TEST_P(MailerTest, FailuresAreToldInGreekWithTheServersReplyAndLibcurlsWordsLogged)
{
    const QString replyLabel = QStringLiteral("\r\nΑπάντηση του διακομιστή: ");
    // Latin words the user would read outside the server's reply, its
    // address and the word "email" of the Greek lines.
    auto latinOutside = [](QString text, const QString& reply, const QString& peer) {
        text.remove(reply).remove(peer).remove(QStringLiteral("email"));
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        return latin.match(text).hasMatch();
    };
    {
        FakeSmtpServer smtp;
        configure(3, smtp.port(), QStringLiteral("wrong-password"));
        const QString peer = QStringLiteral("127.0.0.1:%1").arg(smtp.port());
        const QString reply = QStringLiteral("535 5.7.8 Authentication credentials invalid");
        const QString text = errorOf([&] { TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}); });
        EXPECT_EQ(text, QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε το όνομα χρήστη ή τον κωδικό.").arg(peer)
                            + replyLabel + reply);
        EXPECT_FALSE(latinOutside(text, reply, peer)) << text.toStdString();
        // The line break after the text shows that the log line ends where the user's text ends,
        // with nothing of libcurl's joined to it.
        EXPECT_TRUE(log().contains(QStringLiteral("Email: ") + text + QStringLiteral("\r\n"))) << log().toStdString();
    }
    {
        const int port = test::UnusedLocalPort();
        configure(3, port);
        const QString peer = QStringLiteral("127.0.0.1:%1").arg(port);
        const QString text = errorOf([&] { TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}); });
        EXPECT_EQ(text, QStringLiteral("Δεν είναι δυνατή η σύνδεση με τον διακομιστή email %1.").arg(peer));
        const QString logged = log();
        // The position is kept so that the search for libcurl's words starts at this entry. The
        // Greek line has no "connect" in it, so a match must come from what was logged after it.
        const qsizetype at = logged.indexOf(QStringLiteral("Email: ") + text + QStringLiteral("\r\n"));
        ASSERT_GE(at, 0) << logged.toStdString();
        // libcurl's own words follow on the next line.
        EXPECT_TRUE(logged.mid(at).contains(QStringLiteral("connect"), Qt::CaseInsensitive)) << logged.toStdString();
    }
    {
        FakeSmtpServer smtp;
        const QString reply = QStringLiteral("552 5.3.4 Message size exceeds fixed limit");
        smtp.refuseMessage(reply.toUtf8());
        configure(3, smtp.port());
        const QString peer = QStringLiteral("127.0.0.1:%1").arg(smtp.port());
        // Kept in a variable, as this failure is not thrown and its text has to be read from
        // lastError() after the call.
        TMailer mailer(db());
        EXPECT_FALSE(mailer.SendDocumentMail(kInvId, {}, pdf, false, {}, {}));
        EXPECT_EQ(mailer.lastError(), MessageRefused.arg(peer) + replyLabel + reply);
        EXPECT_FALSE(latinOutside(mailer.lastError(), reply, peer)) << mailer.lastError().toStdString();
        const QString logged = log();
        // The line break is part of the searched text, so at + line.size() is the first character
        // of the next line. The part up to its newline is taken, and trimmed() drops the carriage
        // return left at its end.
        const QString line = QStringLiteral("Email: ") + mailer.lastError() + QStringLiteral("\r\n");
        const qsizetype at = logged.indexOf(line);
        ASSERT_GE(at, 0) << logged.toStdString();
        // The next line holds libcurl's words, which the user did not read.
        const QString words = logged.mid(at + line.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
        // An empty string is contained in every string, so without this check a missing line would
        // make the next one fail for a misleading reason.
        EXPECT_FALSE(words.isEmpty());
        EXPECT_FALSE(mailer.lastError().contains(words)) << words.toStdString();
    }
}

// A server that refuses the sender or every recipient is heard: the text
// names who was refused and gives the reply that refused, not the server's
// answer to the QUIT that follows ("221 Bye"), and the log holds it too.
TEST_P(MailerTest, ARefusedSenderOrRecipientIsNamedWithTheReplyThatRefusedIt)
{
    const QString label = QStringLiteral("\r\nΑπάντηση του διακομιστή: ");
    const QString other = QStringLiteral("logistirio@example.test");
    // Each case lists what the server refuses, what is typed and the whole text expected. With
    // several recipients refused, the text names them in one list and then gives each reply under
    // its own label, in the order the addresses were typed.
    const struct {
        const char* how;
        QStringList senders;    // refused by the server
        QStringList recipients; // refused by the server
        QString to;             // typed in the dialog (none: the customer)
        QString expected;       // %1 the server
    } cases[] = {
        {"the sender", {Sender}, {}, {},
         QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε τον αποστολέα grafeio@example.test.") + label
             + QStringLiteral("550 5.7.1 <grafeio@example.test>: Sender address rejected")},
        {"the only recipient", {}, {Customer}, {},
         QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε τον παραλήπτη pelatis@example.test.") + label
             + QStringLiteral("550 5.1.1 <pelatis@example.test>: Recipient address rejected")},
        {"every recipient", {}, {Customer, other}, Customer + QStringLiteral(";") + other,
         QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε τους παραλήπτες pelatis@example.test, logistirio@example.test.")
             + label + QStringLiteral("550 5.1.1 <pelatis@example.test>: Recipient address rejected") + label
             + QStringLiteral("550 5.1.1 <logistirio@example.test>: Recipient address rejected")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        FakeSmtpServer smtp;
        // Refusals belong to this round's server and are set before the send, so no case inherits
        // those of the one before.
        for (const QString& a : c.senders)
            smtp.refuseSender(a);
        for (const QString& a : c.recipients)
            smtp.refuseRecipient(a);
        configure(3, smtp.port());
        // The port is known only once the server runs, so the server's address is put into the
        // expected text here.
        const QString expected = c.expected.arg(QStringLiteral("127.0.0.1:%1").arg(smtp.port()));
        TMailer mailer(db());
        EXPECT_FALSE(mailer.SendDocumentMail(kInvId, c.to, pdf, false, {}, {}));
        EXPECT_EQ(mailer.lastError(), expected);
        EXPECT_FALSE(mailer.lastError().contains(QStringLiteral("221"))) << mailer.lastError().toStdString();
        // In the sender's case this list is empty: a refused sender must not make the recipients
        // count as refused.
        EXPECT_EQ(mailer.refusedRecipients(), c.recipients);
        EXPECT_TRUE(smtp.messages().isEmpty());
        EXPECT_TRUE(log().contains(QStringLiteral("Email: ") + expected + QStringLiteral("\r\n"))) << log().toStdString();
    }

    // A recipient refused beside one taken: the message goes, and the
    // refused one is told with its own reply.
    FakeSmtpServer smtp;
    // Only the second address is refused now, so the same refusal that failed the send above
    // becomes a side note to a successful one.
    smtp.refuseRecipient(other);
    configure(3, smtp.port());
    TMailer mailer(db());
    ASSERT_TRUE(mailer.SendDocumentMail(kInvId, Customer + QStringLiteral("; ") + other, pdf, false, {}, {}));
    EXPECT_EQ(mailer.refusedRecipients(), QStringList{other});
    // After a partly refused send the replies are read from refusals(), while lastError() stays
    // empty because the message went out.
    EXPECT_EQ(mailer.refusals(), QStringList{QStringLiteral("550 5.1.1 <logistirio@example.test>: Recipient address rejected")});
    EXPECT_TRUE(mailer.lastError().isEmpty());
    ASSERT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(smtp.messages()[0].recipients, QStringList{Customer});
}

// Value 1 asks for STARTTLS, and this server does not offer it. The send must fail with the Tls
// kind instead of going on unencrypted.
TEST_P(MailerTest, TheAutomaticModeNeverFallsBackToPlainText)
{
    FakeSmtpServer smtp({.security = FakeSmtpServer::Security::Plain});
    configure(1, smtp.port());
    EXPECT_EQ(smtpFailure([&] { TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}); }),
              SmtpError::Kind::Tls);
    // The login was never offered to a server that would not encrypt.
    for (const QString& command : smtp.commands())
        EXPECT_FALSE(command.startsWith(QStringLiteral("AUTH"))) << command.toStdString();
}

TEST_P(MailerTest, CopyAddressesTypedInTheDialogFollowTheFixedOnes)
{
    FakeSmtpServer smtp;
    TSendMailParams p = configure(3, smtp.port());
    p.CCMail = QStringLiteral("logistirio@example.test");
    p.BCMail = QStringLiteral("archeio@example.test");
    // The settings are saved again with the two fixed addresses. The empty second argument passes
    // no new password, and the send that follows still succeeds.
    TSendMailParamsRepository(db()).save(p, {});
    ASSERT_TRUE(TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, QStringLiteral(" extra@example.test "),
                                               QStringLiteral("hidden@example.test")));
    ASSERT_EQ(smtp.messages().size(), 1);
    const auto got = smtp.messages()[0];
    // The envelope order is the customer, the fixed copy, the typed copy, the fixed blind copy and
    // the typed blind copy. The typed copy has lost the blanks around it.
    EXPECT_EQ(got.recipients, (QStringList{Customer, QStringLiteral("logistirio@example.test"),
                                           QStringLiteral("extra@example.test"), QStringLiteral("archeio@example.test"),
                                           QStringLiteral("hidden@example.test")}));
    const test::ParsedMail mail = ParseMail(got.data);
    // The Cc header has the fixed address before the typed one, joined with a comma.
    EXPECT_EQ(mail.cc, QStringLiteral("logistirio@example.test, extra@example.test"));
    // Blind copies are in no header.
    EXPECT_FALSE(got.data.contains("archeio@example.test"));
    EXPECT_FALSE(got.data.contains("hidden@example.test"));
}

TEST_P(MailerTest, ATestMailNeedsTheFolderButNoPdfAndGoesToTheSender)
{
    FakeSmtpServer smtp;
    configure(3, smtp.port());
    // The fourth argument makes this a test mail, so document 0 and an empty PDF name are
    // accepted.
    ASSERT_TRUE(TMailer(db()).SendDocumentMail(0, {}, {}, true, {}, {}));
    ASSERT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(smtp.messages()[0].recipients, QStringList{Sender});
    const test::ParsedMail mail = ParseMail(smtp.messages()[0].data);
    // Without a document there is no number and date to add, so the stored subject stands alone
    // with its final space.
    EXPECT_EQ(mail.subject, QStringLiteral("Αποστολή παραστατικού "));
    EXPECT_TRUE(mail.attachments.isEmpty());

    // The folder is required even though a test mail attaches nothing from it, so a wrong folder
    // shows up while the settings are being tried.
    QDir(home.file(QStringLiteral("Pdf"))).removeRecursively();
    const TSendMailParams p = *TSendMailParamsRepository(db()).read();
    EXPECT_EQ(errorOf([&] { TMailer(db()).SendDocumentMail(0, {}, {}, true, {}, {}); }),
              QStringLiteral("Δεν βρέθηκε ο φάκελλος με τα pdf.\r\n") + p.PdfFolder);
}

// On a new home the program makes, the mail settings' default PDF folder is
// there: the first test mail goes before any document was printed.
TEST_P(MailerTest, ANewHomesFirstTestMailFindsItsPdfFolder)
{
    QTemporaryDir base;
    const QString fresh = QDir(base.path()).filePath(QStringLiteral("new-home"));
    AppHome::setOverride(fresh);
    // Puts the earlier home back when the test ends, also when an ASSERT leaves it early. It is
    // declared after base and so is destroyed before it: the override is lifted before the
    // temporary folder is deleted.
    struct RestoreHome {
        QString path;
        ~RestoreHome() { AppHome::setOverride(path); }
    } restore{home.path()};
    WriteDailyLog(QStringLiteral("έναρξη"), LogCategory::General); // the program's first write makes its home
    ASSERT_TRUE(QFileInfo(fresh).isDir());

    FakeSmtpServer smtp;
    const TSendMailParams params = configure(3, smtp.port());
    // The default folder follows the home now in force: it resolves to Pdf under new-home, with a
    // slash at the end.
    EXPECT_EQ(ResolvedPdfFolder(params), QDir(fresh).filePath(QStringLiteral("Pdf")) + QLatin1Char('/'));
    EXPECT_TRUE(TMailer(db()).SendDocumentMail(0, {}, {}, true, {}, {}));
    EXPECT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(test::FoldersNotPrivate(fresh), "");
}

// The first check has to come before configure(), while no settings row is stored yet.
TEST_P(MailerTest, MissingSettingsAndFilesAreRefusedBeforeAnythingIsSent)
{
    EXPECT_EQ(errorOf([&] { TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}); }),
              QStringLiteral("Δεν έχουν καταχωρηθεί οι ρυθμίσεις του email."));
    EXPECT_TRUE(log().contains(QStringLiteral("Mail settings are empty.")));

    FakeSmtpServer smtp;
    configure(3, smtp.port());
    // The Pdf folder is there but the file is not, so these refusals are about the file and not
    // about the folder.
    const QString missing = home.file(QStringLiteral("Pdf/none.pdf"));
    EXPECT_EQ(errorOf([&] { TMailer(db()).SendDocumentMail(kInvId, {}, missing, false, {}, {}); }),
              QStringLiteral("Δεν βρέθηκε το αρχείο του παραστατικού.\r\n") + missing);
    EXPECT_EQ(errorOf([&] { TMailer(db()).SendReceiptMail(1, {}, missing, {}, {}); }),
              QStringLiteral("Δεν βρέθηκε το αρχείο της απόδειξης.\r\n") + missing);
    // The settings were complete and the server was running, so zero connections means the files
    // were checked before dialling.
    EXPECT_EQ(smtp.connections(), 0);
}

TEST_P(MailerTest, LineBreaksInAnAddressOrTheSubjectAreRefusedBeforeConnecting)
{
    FakeSmtpServer smtp;
    TSendMailParams p = configure(3, smtp.port());
    // SMTP commands and mail headers end at a line break, so an address holding one could start a
    // header or command of its own. The first try has CRLF in the recipient, the second a bare LF
    // in the copy address, and both must be refused.
    EXPECT_EQ(smtpFailure([&] {
                  TMailer(db()).SendDocumentMail(kInvId, QStringLiteral("a@example.test\r\nBcc: evil@example.test"), pdf,
                                                 false, {}, {});
              }),
              SmtpError::Kind::InvalidMessage);
    EXPECT_EQ(smtpFailure([&] {
                  TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, QStringLiteral("x@example.test\nRCPT TO:<y@z>"), {});
              }),
              SmtpError::Kind::InvalidMessage);
    // The subject comes from the stored settings, not from the dialog. Saving takes it as it is,
    // and the refusal comes at the send.
    p.MailSubject = QStringLiteral("Θέμα\r\nBcc: evil@example.test");
    TSendMailParamsRepository(db()).save(p, {});
    EXPECT_EQ(errorOf([&] { TMailer(db()).SendDocumentMail(kInvId, {}, pdf, false, {}, {}); }),
              QStringLiteral("Το θέμα του email δεν μπορεί να περιέχει αλλαγή γραμμής."));
    EXPECT_EQ(smtp.connections(), 0);
}

TEST_P(MailerTest, AReceiptGoesToTheCustomerWithItsOwnSubjectAndText)
{
    // The server encrypts from the first byte, which is what UseTLS 2 expects; the two have to
    // agree for the connection to open.
    FakeSmtpServer smtp({.security = FakeSmtpServer::Security::ImplicitTls});
    configure(2, smtp.port());
    TMailer mailer(db());
    ASSERT_TRUE(mailer.SendReceiptMail(1, {}, pdf, {}, {}));
    ASSERT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(smtp.messages()[0].recipients, QStringList{Customer});
    const test::ParsedMail mail = ParseMail(smtp.messages()[0].data);
    // A receipt's subject is built from the customer's name and does not use the subject in the
    // settings.
    EXPECT_EQ(mail.subject, QStringLiteral("Απόδειξη για Πελάτης Χονδρικής"));
    EXPECT_TRUE(lf(mail.textBody).startsWith(QStringLiteral("Σας επισυνάπτουμε και σας αποστέλλουμε\nτην απόδειξη.\n")));
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(mail.attachments[0].data, pdfBytes);
}

TEST_P(MailerTest, TheSignatureShowsTheCompanyEscapedAndItsNameAloneWithoutTitle)
{
    // With TITLE null the signature must fall back to NAME. The values hold characters that mean
    // something in HTML, to show how each is written out; no server is needed, as the HTML is only
    // built.
    db().exec(QStringLiteral("UPDATE COMPANY SET TITLE = NULL, NAME = ?, WEBSITE = ?, PHONE1 = ?, DISTRICT = NULL"),
              {QStringLiteral("Α & Β <Εμπορική>"), QStringLiteral("javascript:alert(1)"), QStringLiteral("2310 123456")});
    TMailer mailer(db());
    mailer.setBodyText(QStringLiteral("Γραμμή 1\r\n<script>x</script>"));
    const QString html = mailer.BuildMailHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Α &amp; Β &lt;Εμπορική&gt;</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h4>Α &amp; Β &lt;Εμπορική&gt;</h4>")));
    // The line break becomes a br tag, while markup typed in the body is escaped and shows as
    // text.
    EXPECT_TRUE(html.contains(QStringLiteral("Γραμμή 1<br />&lt;script&gt;x&lt;/script&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("12345 ΘΕΣΣΑΛΟΝΙΚΗ")));
    // The link's number is made from "2310 123456" by dropping the space and putting +30 in front,
    // which gives +302310123456.
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"tel:+302310123456\"")));
    // A website with this scheme gets no link.
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"javascript")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));

    // The company's street is signed with its number once, however it was typed.
    for (const QString& typed : {QStringLiteral("Εγνατίας"), QStringLiteral("Εγνατίας 45")}) {
        // The number is stored as 45 both times. "Εγνατίας" gets it added, while "Εγνατίας 45"
        // already ends in it and stays as typed, so both give the same signature line.
        db().exec(QStringLiteral("UPDATE COMPANY SET ADDRESS = ?, STREETNUMBER = '45'"), {typed});
        const QString signed_ = TMailer(db()).BuildMailHtml();
        EXPECT_TRUE(signed_.contains(QStringLiteral("Εγνατίας 45<br />"))) << qPrintable(typed);
        EXPECT_FALSE(signed_.contains(QStringLiteral("45 45"))) << qPrintable(typed);
    }

    db().exec(QStringLiteral("UPDATE COMPANY SET WEBSITE = 'www.example.com'"));
    EXPECT_TRUE(TMailer(db()).BuildMailHtml().contains(
        QStringLiteral("<a href=\"http://www.example.com\" target=\"_blank\" style=\"color:#31638F; text-decoration:none;\">www.example.com</a>")));
}

// Runs the suite with the engine parameters; TEST_P cases do not run without an instantiation.
QV_INSTANTIATE_ENGINES(MailerTest);
