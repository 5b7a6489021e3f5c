#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/security/AdminCode.h"
#include "shell/security/SecretBox.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace qv;

TEST(SecretBox, SealsWithTheHomeKeyAndOpensOnlyWithIt)
{
    test::TestHome home;
    const SecretBox box = SecretBox::fromHome();
    const QFileInfo key(SecretBox::keyFilePath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    const QString secret = QStringLiteral("κωδικός-παρόχου 123");
    const QString sealed = box.seal(secret);
    EXPECT_TRUE(SecretBox::isSealed(sealed));
    EXPECT_FALSE(sealed.contains(QStringLiteral("123")));
    EXPECT_NE(sealed, box.seal(secret)); // a new nonce every time
    EXPECT_EQ(box.open(sealed), secret);
    // The same key file read again (another workstation holding a copy).
    EXPECT_EQ(SecretBox::fromHome().open(sealed), secret);

    test::TestHome otherHome;
    EXPECT_THROW(SecretBox::fromHome().open(sealed), Error);
    EXPECT_THROW(box.open(QStringLiteral("plain text")), Error);
}

class AdminCodeTest : public test::EngineTest {};

TEST_P(AdminCodeTest, FirstCodeComesFromSettingsAndIsKeptOnlyAsAHash)
{
    test::TestHome home;
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[Security]\nAdminCode=QV2026adm\n[DbConnect]\nDATABASE=demo\n"));
    AdminCode code(db());
    EXPECT_FALSE(code.isSet());
    code.adoptInitialCode();
    EXPECT_TRUE(code.isSet());
    EXPECT_TRUE(code.verify(QStringLiteral("QV2026adm")));
    EXPECT_FALSE(code.verify(QStringLiteral("qv2026adm")));
    EXPECT_FALSE(code.verify(QString()));

    // The clear value has left the settings file; the other settings stay.
    EXPECT_FALSE(IniFile(SettingsFile::Connection).value(QStringLiteral("Security"), QStringLiteral("AdminCode")));
    EXPECT_EQ(IniFile(SettingsFile::Connection).readString(QStringLiteral("DbConnect"), QStringLiteral("DATABASE"), {}),
              QStringLiteral("demo"));
    const QString stored = db().scalar(QStringLiteral("SELECT CodeHash FROM ADMINCODE")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("QV2026adm")));

    // A later settings value does not replace a stored code.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[Security]\nAdminCode=other\n"));
    code.adoptInitialCode();
    EXPECT_TRUE(code.verify(QStringLiteral("QV2026adm")));
}

TEST_P(AdminCodeTest, ChangeNeedsTheCurrentCode)
{
    test::TestHome home;
    AdminCode code(db());
    code.change(QString(), QStringLiteral("first"));
    try {
        code.change(QStringLiteral("wrong"), QStringLiteral("second"));
        FAIL() << "a wrong current code must be refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Λάθος κωδικός!"));
    }
    EXPECT_TRUE(code.verify(QStringLiteral("first")));
    EXPECT_THROW(code.change(QStringLiteral("first"), QString()), Error);
    code.change(QStringLiteral("first"), QStringLiteral("second"));
    EXPECT_FALSE(code.verify(QStringLiteral("first")));
    EXPECT_TRUE(code.verify(QStringLiteral("second")));
}

QV_INSTANTIATE_ENGINES(AdminCodeTest);
