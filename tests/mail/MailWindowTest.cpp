/*
 * Drives the mail settings window and the send dialog as a user does, by typing into named fields
 * and clicking buttons, against an SMTP server faked on this machine. A test that sends starts the
 * server first, stores its port with configure(), and then opens a window over the same database,
 * so the stored row is what links window and server. The outcome is read from the recorded
 * prompts, the window's result, the stored row and the messages the server took. A widget's object
 * name is part of the contract here: the helpers find fields and buttons by it.
 */
#include "mail/ui/TfrSMParams.h"
#include "mail/ui/TfrSendEmail.h"
#include "shell/core/Errors.h"
#include "shell/security/SecretBox.h"
#include "tests/mail/MailFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include "tests/support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace qv;
using test::errorOf;
using test::FakeSmtpServer;

namespace {


} // namespace

// Adds input helpers to the shared mail fixture. They are static and take the window as an
// argument, so one test can drive several windows in turn.
class MailWindowTest : public test::MailTest {
protected:
    // Searches all descendants of w for one of class T with this object name. findChild answers
    // null when either differs, and the callers use the pointer at once, so both must match the
    // window's widgets.
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QLatin1String(name));
    }
    static void click(QWidget* w, const char* button) { QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton); }
    // Clears the field first, so that the text replaces what the window loaded from the stored row
    // instead of joining it.
    static void type(QWidget* w, const char* field, const QString& text)
    {
        auto* edit = child<QLineEdit>(w, field);
        edit->clear();
        test::TypeText(edit, text);
    }
};

// No configure() call comes first, so the window has no saved row to load and shows the defaults.
TEST_P(MailWindowTest, ANewRowStartsFromTheDefaultsAndTheModeSetsThePort)
{
    TfrSMParams window(db());
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Παράμετροι αποστολής email"));
    auto* port = child<QSpinBox>(&window, "edSMTPPort");
    auto* tls = child<QComboBox>(&window, "cbUseTLS");
    EXPECT_EQ(port->value(), 25);
    EXPECT_EQ(tls->currentText(), QStringLiteral("ΟΧΙ"));
    EXPECT_TRUE(child<QCheckBox>(&window, "chkSendReceipt")->isChecked());
    // The space at the end belongs to the default subject: a document's number and date are joined
    // after it when the mail is built.
    EXPECT_EQ(child<QLineEdit>(&window, "edMailSubject")->text(), QStringLiteral("Αποστολή παραστατικού "));
    EXPECT_EQ(child<QLineEdit>(&window, "edPdfFolder")->text(), home.file(QStringLiteral("Pdf")) + QLatin1Char('/'));
    EXPECT_EQ(child<QPlainTextEdit>(&window, "mmKfasMessage")->toPlainText(),
              QStringLiteral("Σας επισυνάπτουμε και σας αποστέλλουμε το παραστατικό."));

    // The order of the rows matters. The port goes 25, 587, 465, 587, 25, so each step has to
    // change it and none can pass on the value the step before left.
    const struct {
        const char* mode;
        int port;
    } modes[] = {{"STARTTLS", 587}, {"SSL/TLS", 465}, {"Αυτόματα", 587}, {"ΟΧΙ", 25}};
    for (const auto& m : modes) {
        tls->setCurrentText(QString::fromUtf8(m.mode));
        EXPECT_EQ(port->value(), m.port) << m.mode;
    }

    // The loop ended on port 25 without encryption, so 587 and index 3 can only come from this
    // button. The index is checked too because two modes share port 587.
    click(&window, "btnGmail");
    EXPECT_EQ(child<QLineEdit>(&window, "edSMTPServer")->text(), QStringLiteral("smtp.gmail.com"));
    EXPECT_EQ(port->value(), 587);
    EXPECT_EQ(tls->currentIndex(), 3);
    EXPECT_EQ(child<QLineEdit>(&window, "edSMTPUsername")->text(), QStringLiteral("@gmail.com"));
    // The user name field already holds "@gmail.com" here, so this also shows that a provider
    // button replaces the earlier provider's text.
    click(&window, "btnYahoo");
    EXPECT_EQ(child<QLineEdit>(&window, "edSMTPUsername")->text(), QStringLiteral("@yahoo.com"));
}

// Takes Save through two refusals before it succeeds. Each refusal names one field and puts the
// focus there, and the window stays usable for the next try.
TEST_P(MailWindowTest, SavingNamesTheFirstMissingFieldThenStoresTheRowWithThePasswordSealed)
{
    TfrSMParams window(db());
    window.show();
    click(&window, "btnSave");
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο Όνομα αποστολέα."));
    // The window's own focusWidget() is asked, which holds even when the window is not the active
    // one on the desktop.
    EXPECT_EQ(window.focusWidget(), child<QLineEdit>(&window, "edSenderName"));

    type(&window, "edSenderName", QStringLiteral("Γραφείο"));
    type(&window, "edSenderMail", Sender);
    // Blanks alone count as no copy address: the save goes through and the column is NULL, as
    // checked below.
    type(&window, "edCCMail", QStringLiteral("   "));
    type(&window, "edSMTPServer", QStringLiteral("smtp.example.test"));
    // Choosing the mode fills in the port as well. Nothing is typed into the port field, yet the
    // stored row must hold 587.
    child<QComboBox>(&window, "cbUseTLS")->setCurrentIndex(3);
    // The password is now the one required field left empty, so the next refusal must name it.
    type(&window, "edSMTPUsername", QStringLiteral("mailer@example.test"));
    click(&window, "btnSave");
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο SMTP Password."));
    EXPECT_EQ(window.focusWidget(), child<QLineEdit>(&window, "edSMTPPassword"));

    type(&window, "edSMTPPassword", Password);
    test::SaveScreenshot(&window, QStringLiteral("mail-settings-window"));
    click(&window, "btnSave");
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const TSendMailParams stored = *TSendMailParamsRepository(db()).read();
    EXPECT_EQ(stored.SenderName, QStringLiteral("Γραφείο"));
    EXPECT_EQ(stored.SMTPPort, 587);
    EXPECT_EQ(stored.UseTLS, 3);
    // Reads the column itself, because NULL and an empty string have to be told apart.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT CCMail FROM SENDMAILPARAMS")).isNull());
    // The stored value must be in sealed form and still open to the typed text; either check alone
    // would let a plain or an unreadable password pass.
    EXPECT_TRUE(SecretBox::isSealed(stored.SMTPPasswordStored.toString()));
    EXPECT_EQ(OpenStoredSecret(stored.SMTPPasswordStored), Password);

    // Opened again: the password is not shown, and an untouched field keeps it.
    TfrSMParams again(db());
    EXPECT_TRUE(child<QLineEdit>(&again, "edSMTPPassword")->text().isEmpty());
    // Changing the name alone shows that the second save did write the row, while the password in
    // it stayed as it was.
    type(&again, "edSenderName", QStringLiteral("Λογιστήριο"));
    click(&again, "btnSave");
    EXPECT_EQ(OpenStoredSecret(TSendMailParamsRepository(db()).read()->SMTPPasswordStored), Password);
    EXPECT_EQ(TSendMailParamsRepository(db()).read()->SenderName, QStringLiteral("Λογιστήριο"));
}

// Two windows are opened in turn on one stored row: the first sends from it, the second is closed
// with an edit pending.
TEST_P(MailWindowTest, TheTestButtonMailsTheSenderAndClosingAsksAboutUnsavedChanges)
{
    FakeSmtpServer smtp;
    configure(3, smtp.port());
    {
        TfrSMParams window(db());
        window.show();
        click(&window, "btnTest");
        EXPECT_EQ(prompt.texts().last(), TfrSMParams::TestSent);
        ASSERT_EQ(smtp.messages().size(), 1);
        // The test message goes to the sender's own address, not to a customer.
        EXPECT_EQ(smtp.messages()[0].recipients, QStringList{Sender});
    }
    {
        TfrSMParams window(db());
        window.show();
        type(&window, "edSenderName", QStringLiteral("Δεν αποθηκεύεται"));
        // The answer has to be set before close(), which asks its question before it returns.
        prompt.answer(PromptButton::No);
        window.close();
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Καταχώριση αλλαγών ;"));
        EXPECT_FALSE(window.isVisible());
        // After "No" the row still has the name that configure() stored.
        EXPECT_EQ(TSendMailParamsRepository(db()).read()->SenderName, QStringLiteral("Γραφείο Πωλήσεων"));
    }
}

// The refusals are raised by forDocument and forReceipt themselves, so the caller gets no dialog.
// Each call has one thing wrong and the arguments before it valid, which ties the message to that
// one cause.
TEST_P(MailWindowTest, TheSendDialogRefusesWhatItCannotSend)
{
    EXPECT_EQ(errorOf([&] { TfrSendEmail::forDocument(db(), 0, pdf); }), TfrSendEmail::NoDocument);
    EXPECT_EQ(errorOf([&] { TfrSendEmail::forDocument(db(), kInvId, QString()); }), TfrSendEmail::NoPdfName);
    // The first printed copy is what goes; it has not been written here.
    EXPECT_EQ(errorOf([&] { TfrSendEmail::forDocument(db(), kInvId, pdf); }), TfrSendEmail::NoDocumentPdf);
    EXPECT_EQ(errorOf([&] { TfrSendEmail::forReceipt(db(), 1, QString()); }), TfrSendEmail::NoPdfName);
    // A receipt is looked for under the very name given, while a document is looked for under its
    // first copy's name.
    EXPECT_EQ(errorOf([&] { TfrSendEmail::forReceipt(db(), 1, home.file(QStringLiteral("Pdf/none.pdf"))); }),
              TfrSendEmail::NoReceiptPdf);
}

TEST_P(MailWindowTest, TheSendDialogMailsTheFirstCopyToTheTypedAddressesAndNamesTheRefusedOnes)
{
    // Both files hold the same bytes, so the attachment's name further down tells which of them
    // was sent.
    QFile::copy(pdf, FirstCopyPdf(pdf));
    FakeSmtpServer smtp;
    smtp.refuseRecipient(QStringLiteral("lathos@example.test"));
    configure(3, smtp.port());
    auto window = TfrSendEmail::forDocument(db(), kInvId, pdf);
    window->show();
    EXPECT_EQ(window->pdfFile(), FirstCopyPdf(pdf));
    type(window.get(), "edEmail", QStringLiteral("allos@example.test"));
    // Addresses are split at the semicolon and trimmed. Of these two the first is refused and the
    // second gets the message.
    type(window.get(), "edCC", QStringLiteral(" lathos@example.test ; koinopoiisi@example.test "));
    test::SaveScreenshot(window.get(), QStringLiteral("send-mail-window"));
    click(window.get(), "btnSend");
    // Takes the last two prompts in order: first that the mail was sent, then who did not get it.
    // A partial refusal still counts as sent, so the dialog closes as accepted.
    EXPECT_EQ(prompt.texts().mid(prompt.texts().size() - 2),
              (QStringList{TfrSendEmail::Sent,
                           TfrSendEmail::NotSentTo + QStringLiteral("lathos@example.test")
                               + QStringLiteral("\r\nΑπάντηση του διακομιστή: 550 5.1.1 <lathos@example.test>: "
                                                "Recipient address rejected")}));
    EXPECT_EQ(window->result(), QDialog::Accepted);
    ASSERT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(smtp.messages()[0].recipients,
              (QStringList{QStringLiteral("allos@example.test"), QStringLiteral("koinopoiisi@example.test")}));
    const test::ParsedMail mail = test::ParseMail(smtp.messages()[0].data);
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(mail.attachments[0].fileName, QStringLiteral("ΤΙΠ-17_copy1.pdf"));
    EXPECT_EQ(mail.attachments[0].data, pdfBytes);
}

// Here the recipients are taken and the message itself is refused, so nobody gets it and the
// dialog must not end as accepted.
TEST_P(MailWindowTest, AMessageTheServerRejectsLeavesTheDialogOpenWithTheReason)
{
    FakeSmtpServer smtp;
    smtp.refuseMessage("554 5.7.1 Rejected");
    configure(3, smtp.port());
    auto window = TfrSendEmail::forReceipt(db(), 1, pdf);
    click(window.get(), "btnSend");
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Error);
    EXPECT_TRUE(prompt.texts().last().startsWith(TfrSendEmail::NotSent));
    EXPECT_TRUE(prompt.texts().last().contains(QStringLiteral("554 5.7.1 Rejected"))) << prompt.texts().last().toStdString();
    EXPECT_NE(window->result(), QDialog::Accepted);

    // The settings' test message says so too, where it said nothing at all.
    TfrSMParams settings(db());
    settings.show();
    click(&settings, "btnTest");
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Error);
    EXPECT_EQ(prompt.texts().last(), TfrSendEmail::NotSent + MessageRefused.arg(QStringLiteral("127.0.0.1:%1").arg(smtp.port()))
                                         + QStringLiteral("\r\nΑπάντηση του διακομιστή: 554 5.7.1 Rejected"));
}

// The settings' test message to a server that refuses the sender, and the
// send dialog to one that refuses the customer, say whom it refused and
// why, where they said only that the communication failed.
TEST_P(MailWindowTest, ARefusedSenderOrRecipientIsNamedInTheBoxWithTheServersReply)
{
    FakeSmtpServer smtp;
    smtp.refuseSender(Sender);
    configure(3, smtp.port());
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(smtp.port());
    TfrSMParams settings(db());
    settings.show();
    click(&settings, "btnTest");
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Error);
    EXPECT_EQ(prompt.texts().last(), TfrSendEmail::NotSent
                                         + QStringLiteral("Ο διακομιστής email %1 δεν δέχτηκε τον αποστολέα "
                                                          "grafeio@example.test.\r\nΑπάντηση του διακομιστή: 550 5.7.1 "
                                                          "<grafeio@example.test>: Sender address rejected")
                                               .arg(peer));

    FakeSmtpServer strict;
    // Nothing is typed in the dialog, so the mail goes to the customer's address. As the only
    // recipient, its refusal fails the whole send.
    strict.refuseRecipient(Customer);
    // Points the stored row at the second server. The first one is still running, but the error
    // below must name this port.
    configure(3, strict.port());
    auto window = TfrSendEmail::forReceipt(db(), 1, pdf);
    window->show();
    click(window.get(), "btnSend");
    EXPECT_EQ(prompt.shown().last().kind, PromptKind::Error);
    EXPECT_EQ(prompt.texts().last(), TfrSendEmail::NotSent
                                         + QStringLiteral("Ο διακομιστής email 127.0.0.1:%1 δεν δέχτηκε τον παραλήπτη "
                                                          "pelatis@example.test.\r\nΑπάντηση του διακομιστή: 550 5.1.1 "
                                                          "<pelatis@example.test>: Recipient address rejected")
                                               .arg(strict.port()));
    EXPECT_NE(window->result(), QDialog::Accepted);
}

// The TEST_P cases above get their engine parameters here; without an instantiation they would not
// run.
QV_INSTANTIATE_ENGINES(MailWindowTest);
