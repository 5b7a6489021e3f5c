/*
 * Runs the mail settings through the company's database and the checks before sending. Settings
 * are saved by TSendMailParamsRepository and read back to see what became of the password and of
 * blank fields. ValidateSendMailParams is then fed a record that gains one field at a time. Last
 * come the plain functions that turn a TLS mode into a port and a kind of connection, and a
 * printed PDF's path into that of its first copy.
 */
#include "tests/mail/MailFixture.h"

#include "shell/core/IniFiles.h"
#include "shell/security/SecretBox.h"

#include <gtest/gtest.h>

using namespace qv;

class SendMailParamsTest : public test::MailTest {};

TEST_P(SendMailParamsTest, APasswordIsStoredSealedAndAnEmptyFieldKeepsIt)
{
    const TSendMailParams saved = configure(3, 587);
    const QString stored = db().scalar(QStringLiteral("SELECT SMTPPassword FROM SENDMAILPARAMS")).toString();
    EXPECT_TRUE(SecretBox::isSealed(stored));
    EXPECT_FALSE(stored.contains(Password));
    EXPECT_EQ(OpenStoredSecret(stored), Password);

    // The copy carries the sealed password it was read with, and the save below is given no typed
    // one, so the stored secret must come through unchanged.
    TSendMailParams changed = saved;
    changed.SenderName = QStringLiteral("Άλλο όνομα");
    changed.CCMail = QStringLiteral("   ");
    TSendMailParamsRepository(db()).save(changed, {});
    // Still one row: saving again replaces the settings and does not add a second set.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SENDMAILPARAMS")).toInt(), 1);
    const TSendMailParams again = *TSendMailParamsRepository(db()).read();
    EXPECT_EQ(again.SenderName, QStringLiteral("Άλλο όνομα"));
    EXPECT_EQ(OpenStoredSecret(again.SMTPPasswordStored), Password);
    // A field of three spaces counts as empty and is stored as NULL, not as blanks.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT CCMail FROM SENDMAILPARAMS")).isNull());

    // The record still holds the old sealed password here; the typed one passed beside it wins.
    TSendMailParamsRepository(db()).save(again, QStringLiteral("νέος"));
    EXPECT_EQ(OpenStoredSecret(TSendMailParamsRepository(db()).read()->SMTPPasswordStored), QStringLiteral("νέος"));
}

TEST_P(SendMailParamsTest, TheFirstMissingFieldIsNamedInTheWindowsOrder)
{
    TSendMailParams p = TSendMailParams::defaults();
    struct Step {
        std::function<void(TSendMailParams&)> fill;
        QString message;
    };
    // Each message belongs to the state before its own fill runs. With only the sender's name
    // filled, for example, the complaint is about the sender's email, so the order of the rows is
    // the order of the checks.
    const Step steps[] = {
        {[](TSendMailParams& p) { p.SenderName = QStringLiteral("Όνομα"); },
         QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο Όνομα αποστολέα.")},
        {[](TSendMailParams& p) { p.SenderMail = QStringLiteral("a@example.test"); },
         QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο Email αποστολέα.")},
        {[](TSendMailParams& p) { p.SMTPServer = QStringLiteral("smtp.example.test"); },
         QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο SMTP Server.")},
        {[](TSendMailParams& p) { p.SMTPPort = 587; }, QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο SMTP Port.")},
        {[](TSendMailParams& p) { p.UseTLS = 3; }, QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο TLS (SSL).")},
        {[](TSendMailParams& p) { p.SMTPUsername = QStringLiteral("user"); },
         QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο SMTP Username.")},
        {[](TSendMailParams& p) { p.SMTPPasswordStored = SecretBox::fromHome().seal(QStringLiteral("x")); },
         QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο SMTP Password.")},
        {[](TSendMailParams& p) { p.MailSubject = QStringLiteral("Θέμα"); },
         QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο Θέμα.")},
        {[](TSendMailParams& p) { p.PdfFolder = QStringLiteral("/tmp/"); },
         QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο Φάκελλος αρχείων Pdf.")},
    };
    // Everything empty that may be: each step fills the field the last one named.
    p.SMTPPort = 0;
    // Mode 0 is a real choice, so an unchosen mode has to be -1; with 0 the TLS step would find
    // nothing missing.
    p.UseTLS = -1;
    p.MailSubject.clear();
    p.PdfFolder.clear();
    for (const Step& step : steps) {
        const auto problem = ValidateSendMailParams(p, {});
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->message, step.message);
        step.fill(p);
    }
    EXPECT_FALSE(ValidateSendMailParams(p, {}));
    // A typed password counts as well as a stored one.
    p.SMTPPasswordStored = QVariant();
    // The stored password is now null, so only the typed argument can satisfy the check.
    EXPECT_FALSE(ValidateSendMailParams(p, QStringLiteral("typed")));
}

TEST_P(SendMailParamsTest, ModesChooseTheirPortAndHowTheyReachTheServer)
{
    const struct {
        int useTls;
        const char* host;
        bool allowPlain;
        SmtpSecurity security;
        int port;
    } cases[] = {
        {0, "127.0.0.1", false, SmtpSecurity::None, 25},
        {0, "localhost", false, SmtpSecurity::None, 25},
        {0, "smtp.example.test", false, SmtpSecurity::StartTls, 25},
        {0, "smtp.example.test", true, SmtpSecurity::None, 25},
        {1, "127.0.0.1", false, SmtpSecurity::StartTls, 587},
        {2, "smtp.example.test", false, SmtpSecurity::ImplicitTls, 465},
        {3, "smtp.example.test", true, SmtpSecurity::StartTls, 587},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " mode " + std::to_string(c.useTls));
        // Written anew for each case, also when the key is left out, so that the permission given
        // in the fourth case does not carry over into the fifth.
        home.write(QStringLiteral("cSr.dat"),
                   c.allowPlain ? QStringLiteral("[Network]\nAllowPlainSmtp=1\n") : QStringLiteral("[Network]\n"));
        EXPECT_EQ(SmtpSecurityFor(c.useTls, QString::fromLatin1(c.host)), c.security);
        EXPECT_EQ(DefaultPortFor(c.useTls), c.port);
    }
}

TEST_P(SendMailParamsTest, TheFirstPrintedCopyIsTheFileSent)
{
    EXPECT_EQ(FirstCopyPdf(QStringLiteral("/h/Pdf/ΤΙΠ-17.pdf")), QStringLiteral("/h/Pdf/ΤΙΠ-17_copy1.pdf"));
    // The extension is matched in either case, and comes out in small letters.
    EXPECT_EQ(FirstCopyPdf(QStringLiteral("/h/Pdf/a.PDF")), QStringLiteral("/h/Pdf/a_copy1.pdf"));
}

QV_INSTANTIATE_ENGINES(SendMailParamsTest);
