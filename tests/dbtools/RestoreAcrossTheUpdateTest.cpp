#include "dbtools/DatabaseBackup.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/TestHome.h"
#include "tests/support/UpgradeHistory.h"

#include <gtest/gtest.h>
#include <optional>

using namespace qv;

// A backup the shop took under the release before the record, restored
// through the program's restore after the server workstation's update took
// the old home file over: the restored company has no record, and its
// DBVersion was moved by the administrator's command past the update's own.
class RestoreAcrossTheUpdate : public test::UpgradeHistoryTest {};

// Restored under this program or a later one, taken after the
// administrator's command ran or before: each command runs once on it, the
// administrator's not again (or once, when it had not run), the update's
// conversion of the lock once, the later program's commands once; and the
// release before stays out of it.
TEST_P(RestoreAcrossTheUpdate, ABackupFromBeforeTheUpdateRunsEachCommandOnce)
{
    enum class Backup { AfterTheAdministratorsCommand, BeforeIt };
    for (const bool later : {false, true}) {
        for (const Backup taken : {Backup::AfterTheAdministratorsCommand, Backup::BeforeIt}) {
            SCOPED_TRACE(testing::Message() << (taken == Backup::BeforeIt ? "before" : "after")
                                            << " the administrator's command, " << (later ? "a later program" : "this program"));
            test::TestHome home;
            test::TestDatabase company(engine());
            home.write(QStringLiteral("cSr.dat"),
                       QStringLiteral("[DbConnect]\nDATABASE=%1\nCLOUD=0\n")
                           .arg(engine() == Engine::PostgreSQL ? company.settings().database : QStringLiteral("demo")));
            makeOldCompany(company.db(), taken == Backup::BeforeIt ? test::ReleaseBeforeTheRecord::homeFile() : oldHomeFile());
            const QString backup = TDatabaseBackup(company.db()).backup(home.file(QStringLiteral("backup")),
                                                                         QStringLiteral("before.bak"));
            if (taken == Backup::BeforeIt)
                ASSERT_TRUE(test::ReleaseBeforeTheRecord::upgrade(company.db(), oldHomeFile()));

            home.write(QStringLiteral("dbupd.xml"), QString::fromUtf8(oldHomeFile()));
            ASSERT_TRUE(start(company.db()));
            std::optional<ScopedShippedUpgrades> laterVersion;
            if (later)
                laterVersion.emplace(laterProgram());
            prompt.clear();
            const QString restored = test::errorOf([&] { TDatabaseBackup(company.db()).restore(backup); });
            EXPECT_EQ(restored.toStdString(), "(no error)");
            EXPECT_EQ(shown(), QString());
            expectEachCommandRanOnce(company.db(), later);
            // And the next start runs nothing again.
            ASSERT_TRUE(start(company.db()));
            EXPECT_EQ(shown(), QString());
            expectEachCommandRanOnce(company.db(), later);
        }
    }
}

// Only the program's commands decide whether a backup can be restored: a
// command of the administrator's that fails on it, or a fault in their file,
// is told as at a start, and the backup is restored all the same. The
// command runs at the next start, once the administrator mended it.
TEST_P(RestoreAcrossTheUpdate, TheAdministratorsFailingCommandOrFaultyFileDoesNotRefuseARestore)
{
    const QString mended = QStringLiteral("<command><dbversion>90</dbversion><sql>CREATE TABLE SHOPMORE (Note INTEGER)</sql>"
                                          "</command>\n");
    const struct {
        const char* what;
        QString command;
    } faults[] = {
        {"a command that fails", QStringLiteral("<command><dbversion>90</dbversion><sql>CREATE TABLE SHOPMORE (Note INTEGER)\n"
                                                "GO\nINSERT INTO NOWHERE (x) VALUES (1)</sql></command>\n")},
        {"a file that is not well-formed", QStringLiteral("<command><dbversion>90</dbversion><sql>SELECT 1</sql>\n")},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.what);
        test::TestHome home;
        test::TestDatabase company(engine());
        home.write(QStringLiteral("cSr.dat"),
                   QStringLiteral("[DbConnect]\nDATABASE=%1\nCLOUD=0\n")
                       .arg(engine() == Engine::PostgreSQL ? company.settings().database : QStringLiteral("demo")));
        makeOldCompany(company.db());
        const QString backup = TDatabaseBackup(company.db()).backup(home.file(QStringLiteral("backup")),
                                                                     QStringLiteral("before.bak"));
        home.write(QStringLiteral("dbupd.xml"), QString::fromUtf8(oldHomeFile()));
        ASSERT_TRUE(start(company.db()));
        const QString theirs = home.read(QStringLiteral("dbupd-local.xml"));
        const auto withCommand = [&](const QString& command) {
            home.write(QStringLiteral("dbupd-local.xml"), QString(theirs).insert(theirs.lastIndexOf(QStringLiteral("</commands>")), command));
        };

        withCommand(fault.command);
        prompt.clear();
        EXPECT_EQ(test::errorOf([&] { TDatabaseBackup(company.db()).restore(backup); }).toStdString(), "(no error)");
        ASSERT_EQ(prompt.texts().size(), 1) << shown().toStdString();
        EXPECT_TRUE(prompt.texts().front().startsWith(TSchemaUpgrade::AdministratorsCommandFailed(90, QString()))
                    || prompt.texts().front().startsWith(QStringLiteral("Το αρχείο αναβάθμισης %1 δεν είναι έγκυρο XML")
                                                             .arg(home.file(QStringLiteral("dbupd-local.xml")))))
            << shown().toStdString();
        EXPECT_FALSE(company.db().tableExists(QStringLiteral("SHOPMORE")));
        expectEachCommandRanOnce(company.db(), false);

        withCommand(mended);
        prompt.clear();
        ASSERT_TRUE(start(company.db()));
        EXPECT_EQ(shown(), QString());
        EXPECT_TRUE(company.db().tableExists(QStringLiteral("SHOPMORE")));
        expectEachCommandRanOnce(company.db(), false);
    }
}

QV_INSTANTIATE_ENGINES(RestoreAcrossTheUpdate);
