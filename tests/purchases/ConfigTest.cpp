/*
 * Checks where the settings of a download configuration come from and what the logger writes. The
 * loader takes the credentials and the environment from the COMPANY row and the sync interval from
 * cSr.dat, while settings it does not touch keep the value from Config/settings.ini or their
 * default. The fixture stores a complete cSr.dat and COMPANY row first, so a test changes only
 * what it is about. The tests without the fixture use no database: one saves a TConfig and reads
 * it back, the other moves a fake clock over midnight.
 */
#include "purchases/DownloadConfig.h"
#include "purchases/DownloadLogger.h"
#include "tests/purchases/DownloadTestSupport.h"

#include "shell/core/IniFiles.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

class Config : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the database is used.
        if (IsSkipped())
            return;
        QuietDownloadLogger();
        home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nSERVER=127.0.0.1\nDATABASE=company\n"));
        // The blanks and the tab around the user are there to be trimmed: the loader test expects
        // plain "user".
        setCompany(QStringLiteral(" user \t"), QStringLiteral("key"), QVariant(1));
    }
    void setCompany(const QString& user, const QString& key, const QVariant& production)
    {
        // Without a WHERE this changes every COMPANY row. The key goes in sealed, because the
        // loader opens it before use.
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = ?, MyData_SubscriptionKey = ?, MyData_IsProdUrl = ?"),
                  {user, SealForStorage(key), production});
    }
    // Gives the message of a failed load, or an empty string when the load succeeds. Only
    // EERPConfigException is caught, so an exception of another type fails the test.
    QString loadError()
    {
        try {
            LoadERPConfig(testDb().settings());
        } catch (const EERPConfigException& e) {
            return e.message();
        }
        return {};
    }

    qv::test::TestHome home;
};

TEST_P(Config, TheLoaderTakesTheCompanysCredentialsAndTheDefaults)
{
    ScopedEndpoint production(ServiceKey::MyDataProduction, QStringLiteral("https://prod.invalid/myDATA"));
    const TERPConfigResult r = LoadERPConfig(testDb().settings());
    EXPECT_EQ(r.SyncInterval, 20) << "no [MyData] section";
    EXPECT_EQ(r.Config->SyncIntervalMinutes, 20);
    EXPECT_EQ(r.Config->AadeUserId, "user");
    EXPECT_EQ(r.Config->SubscriptionKey, "key") << "opened from its sealed form";
    EXPECT_EQ(r.Config->Environment, envProduction);
    EXPECT_EQ(r.Config->BaseUrl(), "https://prod.invalid/myDATA");
    EXPECT_EQ(r.Config->Timeout, 30000);
    EXPECT_EQ(r.Config->RetryCount, 3);
    EXPECT_EQ(r.Config->BatchSize, 1000);
    EXPECT_EQ(r.Config->LogLevel, 1);
    EXPECT_EQ(r.Config->LogPath, "Logs/");
    EXPECT_EQ(r.Config->DatabaseSettings().engine, engine());
    EXPECT_TRUE(r.Config->MSSQLPassword.isEmpty()) << "no password of ours: the server's comes from libpq's file";

    // An invalid QVariant is stored as NULL, which has to count as "not production".
    setCompany(QStringLiteral("user"), QStringLiteral("key"), QVariant());
    EXPECT_EQ(LoadERPConfigDirect(testDb().settings(), 7).Config->Environment, envDevelopment) << "NULL: the test base";
    // The direct loader takes the interval from its argument, 7 here, where LoadERPConfig falls
    // back to 20.
    EXPECT_EQ(LoadERPConfigDirect(testDb().settings(), 7).SyncInterval, 7);
}

TEST_P(Config, SettingsFileValuesStayWhereTheLoaderSetsNothing)
{
    // One value for each outcome: RetryCount is kept, Timeout cannot be read as a number, Engine
    // is overruled by the company database, and Environment differs from the accepted word only in
    // its case.
    home.write(QStringLiteral("Config/settings.ini"),
               QStringLiteral("[HTTP]\nRetryCount=5\nTimeout=abc\n[Database]\nEngine=SQLite\n[API]\nEnvironment=production\n"));
    // [DbConnect] is repeated because the loader refuses a cSr.dat without DATABASE.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nSERVER=127.0.0.1\nDATABASE=company\n[MyData]\nSyncInterval=45\n"));
    const TERPConfigResult r = LoadERPConfig(testDb().settings());
    EXPECT_EQ(r.Config->RetryCount, 5);
    EXPECT_EQ(r.Config->Timeout, 30000) << "not a number: the default";
    EXPECT_EQ(r.SyncInterval, 45);
    EXPECT_EQ(r.Config->DatabaseSettings().engine, engine()) << "the company database wins";

    // A TConfig made without the loader shows what the settings file alone gives, so here SQLite
    // does come through.
    TConfig own;
    EXPECT_EQ(own.Environment, envDevelopment) << "only \"Production\" exactly";
    EXPECT_EQ(own.DatabaseEngine, dbSQLite);
}

TEST_P(Config, EachProblemHasItsMessage)
{
    // The problems are set up one after another, and each load must report the first it meets.
    // Blanks alone count as an empty user.
    setCompany(QStringLiteral("   "), QStringLiteral("key"), QVariant(0));
    EXPECT_EQ(loadError(), "MyData_AADE_UserId is empty in COMPANY table");
    setCompany(QStringLiteral("user"), QString(), QVariant(0));
    EXPECT_EQ(loadError(), "MyData_SubscriptionKey is empty in COMPANY table");
    db().exec(QStringLiteral("DELETE FROM COMPANY"));
    EXPECT_EQ(loadError(), "No rows found in COMPANY table");
    // COMPANY is still empty at this point, so this message also shows that cSr.dat is checked
    // before the table.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[DbConnect]\nSERVER=127.0.0.1\n"));
    EXPECT_EQ(loadError(), "DATABASE not found in cSr.dat [DbConnect]");
    QFile::remove(home.file(QStringLiteral("cSr.dat")));
    EXPECT_TRUE(loadError().startsWith(QStringLiteral("cSr.dat not found: "))) << loadError().toStdString();
}

TEST(ConfigFile, SaveWritesEverySettingButTheSecrets)
{
    qv::test::TestHome home;
    TConfig c;
    EXPECT_FALSE(c.IsConfigured());
    c.AadeUserId = QStringLiteral("u");
    c.SubscriptionKey = QStringLiteral("secret-key");
    // Both secrets contain "secret", so the one search of the saved text below covers the key and
    // the password.
    c.MSSQLPassword = QStringLiteral("secret-password");
    EXPECT_TRUE(c.IsConfigured());
    c.RetryCount = 4;
    c.SyncExpenseDocs = true;
    c.Save();
    const QString text = home.read(QStringLiteral("Config/settings.ini"));
    for (const char* key : {"Environment", "AadeUserId", "Engine", "Path", "Server", "Database", "Username", "Level",
                            "IntervalMinutes", "BatchSize", "SyncExpenseDocs", "Timeout", "RetryCount"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(key) + QLatin1Char('='))) << key;
    EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
    TConfig again;
    EXPECT_EQ(again.RetryCount, 4);
    EXPECT_TRUE(again.SyncExpenseDocs);
    // The default path is relative and is resolved against the home folder; an absolute path, as
    // below, comes back unchanged.
    EXPECT_EQ(again.GetFullDatabasePath(), home.file(QStringLiteral("Data/mydata.db")));
    again.DatabasePath = QStringLiteral("/var/x.db");
    EXPECT_EQ(again.GetFullDatabasePath(), "/var/x.db");
}

TEST(DownloadLog, LinesOfTheDayWithALevelThreshold)
{
    qv::test::TestHome home;
    // One millisecond before midnight: advancing by 2 ms gives 00:00:00.001 of May 11, so the
    // second line belongs in another day's file.
    qv::test::FakeClock clock(QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59, 999)));
    TLogger log;
    log.LogToConsole = false;
    log.LogPath = home.file(QStringLiteral("log"));
    QStringList events;
    log.OnLog = [&events](TLogLevel level, const QString& m) { events << LogLevelName(level) + m; };
    // Below the default threshold, so it reaches neither the handler nor the file.
    log.Debug(QStringLiteral("dropped"));
    log.Error(QStringLiteral("before midnight"));
    clock.advanceMs(2);
    log.Info(QStringLiteral("after"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("ERRORbefore midnight"), QStringLiteral("INFOafter")}));
    QFile first(log.FileFor(QDate(2024, 5, 10)));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // Each day's file starts with a UTF-8 byte order mark, and its lines end in CR LF. The exact
    // comparison also proves that the dropped debug line was not written.
    EXPECT_EQ(first.readAll(), QByteArray("\xEF\xBB\xBF[2024-05-10 23:59:59.999] [ERROR] before midnight\r\n"));
    QFile second(log.FileFor(QDate(2024, 5, 11)));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), QByteArray("\xEF\xBB\xBF[2024-05-11 00:00:00.001] [INFO] after\r\n"));
    log.LogPath.clear();
    log.Warning(QStringLiteral("nowhere"));
    EXPECT_EQ(events.last(), "WARNnowhere") << "the event without a file";
    // A number outside the known levels still gets a name.
    EXPECT_EQ(LogLevelName(7), "UNKNOWN");
}

QV_INSTANTIATE_ENGINES(Config);

} // namespace
} // namespace qv::purchases
