/*
 * Checks helpers for sending mail: validating and splitting addresses, encoding header text, and
 * recognising loopback hosts. No test needs a server; encoded subjects go into a small message
 * that the test mail parser reads back.
 */
#include "shell/net/SmtpClient.h"
#include "tests/support/MailParser.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(SmtpClient, AddressesAreAcceptedOnlyWhenTheyCannotChangeTheConversation)
{
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"a@example.test", true},
        {"first.last+tag@sub.example.test", true},
        {"", false},
        {"@example.test", false},
        {"a@", false},
        {"a@b@example.test", false},
        {"a b@example.test", false},
        {"a@example.test\r\nRCPT TO:<x@y>", false},
        {"a@example.test\n", false},
        {"<a@example.test>", false},
        {"a@example.test>, <b@example.test", false},
        {"a;b@example.test", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidMailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
    // Cut at the semicolons, this text gives two addresses with blanks around them and two blank
    // pieces; the blank pieces are dropped and the addresses trimmed.
    EXPECT_EQ(SplitMailAddresses(QStringLiteral(" a@x ;; b@y ; ")), (QStringList{QStringLiteral("a@x"), QStringLiteral("b@y")}));
}

TEST(SmtpClient, HeaderTextsAreEncodedWordsThatAnotherReaderDecodesWhole)
{
    const QString texts[] = {
        QStringLiteral("Plain subject"),
        QStringLiteral("Αποστολή παραστατικού  (ΤΙΠ-17 - 10-05-2024)"),
        QStringLiteral("Απόδειξη για Πελάτης με πολύ μεγάλο όνομα που δεν χωράει σε μία λέξη 😀 τέλος"),
        QStringLiteral("a€b"),
    };
    for (const QString& text : texts) {
        const QByteArray encoded = EncodedHeaderText(text);
        // An encoded word may have at most 75 characters, so a long text has to be spread over
        // several words separated by blanks.
        for (const QByteArray& word : encoded.split(' '))
            EXPECT_LE(word.size(), 75) << word.constData();
        const QByteArray message = "Subject: " + encoded + "\r\nFrom: <a@example.test>\r\n\r\nbody\r\n";
        // The whole text is compared, so the double blank in the second subject and the emoji, a
        // surrogate pair in QString, must both survive the cutting into words.
        EXPECT_EQ(test::ParseMail(message).subject, text);
    }
    EXPECT_EQ(EncodedHeaderText(QStringLiteral("Plain subject")), QByteArray("Plain subject"));
}

TEST(SmtpClient, LoopbackHostsAreThisMachineOnly)
{
    for (const char* host : {"127.0.0.1", "127.3.4.5", "::1", "[::1]", "localhost", "LOCALHOST"})
        EXPECT_TRUE(IsLoopbackHost(QString::fromLatin1(host))) << host;
    // A name that merely begins with "localhost" does not count, nor does an empty host.
    for (const char* host : {"10.0.0.1", "smtp.example.test", "localhost.example.test", ""})
        EXPECT_FALSE(IsLoopbackHost(QString::fromLatin1(host))) << host;
}
