#include "shell/app/TDmMain.h"
#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/OldHomeUpgradeFile.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/ReleaseBeforeTheRecord.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qv;

// The program's upgrade commands and the administrator's, through the
// workstations' starts (the shared data module's creation): the program's
// always run, whatever the administrator added; theirs run once; and whether
// a program is older than the database follows what the programs ship alone.
class UpgradeOrigins : public test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        own = ProgramSchemaVersion();
        admins = own + 10;
        // As the README of the programs before invited: a command numbered
        // above the shipped ones that moves DBVersion on.
        adminsCommand = test::UpgradeCommand(
            admins, QStringLiteral("CREATE TABLE IF NOT EXISTS SHOPNOTES (Note INTEGER NOT NULL)\nGO\n"
                                   "INSERT INTO SHOPNOTES (Note) VALUES (1)"));
        // The next program: one command numbered below the administrator's,
        // one above; the second builds on the first.
        later = test::LaterUpgradeFile(
            {test::UpgradeCommand(own + 5, QStringLiteral("CREATE TABLE LATER (Step INTEGER NOT NULL)\nGO\n"
                                                          "INSERT INTO LATER (Step) VALUES (%1)")
                                               .arg(own + 5)),
             test::UpgradeCommand(own + 15, QStringLiteral("INSERT INTO LATER (Step) VALUES (%1)").arg(own + 15))});
    }

    // A workstation's start of the program played now; false when refused.
    bool start(int role) { return start(db(), role); }
    bool start(Database& company, int role)
    {
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=%1\nCurrentVersion=2.0.0.100\n").arg(role));
        prompt.clear();
        TDmMain dm(company, 0, 0, QStringLiteral("demo"));
        return dm.DataModuleCreate();
    }
    // The home's dbupd.xml as the release before the record left it, with
    // the administrator's commands added at its end.
    void oldHomeFile(const QString& commands)
    {
        home.write(QStringLiteral("dbupd.xml"), QString::fromUtf8(test::ReleaseBeforeTheRecord::homeFile({commands})));
    }
    static QList<int> rows(Database& company, const QString& table, const QString& column)
    {
        QList<int> values;
        QSqlQuery q = company.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(column, table));
        while (q.next())
            values << q.value(0).toInt();
        return values;
    }
    QString shown() { return prompt.texts().join(QLatin1Char('|')); }

    test::TestHome home;
    test::RecordingUserPrompt prompt;
    int own = 0;
    int admins = 0;
    QString adminsCommand;
    QByteArray later;
};

// A home whose dbupd.xml holds an administrator's command numbered above the
// shipped ones: the command is taken to the administrator's file and runs
// once, the administrator told once where it lives; a later program's two
// new commands, one numbered below it and one above, both run at the next
// start, in order, once. So it goes whether the command is new, was run by a
// program from before (which moved DBVersion past the later program's
// first command), or was added the old way after this program's first start.
TEST_P(UpgradeOrigins, ALaterProgramsCommandsRunPastTheAdministratorsOwn)
{
    enum class Before { NewCommand, RunByAProgramBefore, AddedTheOldWayLater };
    for (const Before before : {Before::NewCommand, Before::RunByAProgramBefore, Before::AddedTheOldWayLater}) {
        SCOPED_TRACE(int(before));
        test::TestDatabase fresh(engine());
        Database& company = fresh.db();
        QFile::remove(home.file(QStringLiteral("dbupd-local.xml")));
        if (before == Before::AddedTheOldWayLater)
            test::CreateCompanySchema(company);
        else
            test::ReleaseBeforeTheRecord::makeCompany(
                company, test::ReleaseBeforeTheRecord::homeFile(before == Before::RunByAProgramBefore ? QStringList{adminsCommand}
                                                                                                    : QStringList{}));
        oldHomeFile(adminsCommand);

        ASSERT_TRUE(start(company, 0));
        EXPECT_EQ(prompt.texts(), QStringList{OldHomeUpgradeFile::MovedText({{admins, admins}})});
        EXPECT_EQ(rows(company, QStringLiteral("SHOPNOTES"), QStringLiteral("Note")), QList<int>{1});
        EXPECT_EQ(TSchemaUpgrade(company).currentVersion(), SchemaRecord::VersionPastEveryFile)
            << "past the administrator's old number, which the release before knows, and past any other";
        EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("dbupd.xml"))));
        EXPECT_TRUE(home.read(QStringLiteral("dbupd.xml.old")).contains(QStringLiteral("SHOPNOTES")));
        EXPECT_TRUE(home.read(QStringLiteral("dbupd-local.xml")).contains(QStringLiteral("SHOPNOTES")));
        // Told once; nobody is refused for it, a client without the
        // administrator's file included.
        ASSERT_TRUE(start(company, 0));
        EXPECT_EQ(shown(), QString());
        QFile::rename(home.file(QStringLiteral("dbupd-local.xml")), home.file(QStringLiteral("kept.xml")));
        EXPECT_TRUE(start(company, 1));
        EXPECT_EQ(shown(), QString());
        QFile::rename(home.file(QStringLiteral("kept.xml")), home.file(QStringLiteral("dbupd-local.xml")));

        ScopedShippedUpgrades laterProgram(later);
        for (int again = 0; again < 2; ++again) {
            ASSERT_TRUE(start(company, 0));
            EXPECT_EQ(shown(), QString());
            EXPECT_EQ(rows(company, QStringLiteral("LATER"), QStringLiteral("Step")), (QList<int>{own + 5, own + 15}));
            EXPECT_EQ(rows(company, QStringLiteral("SHOPNOTES"), QStringLiteral("Note")), QList<int>{1});
            EXPECT_EQ(TSchemaUpgrade(company).currentVersion(), SchemaRecord::VersionPastEveryFile);
        }
    }
}

// Whether a program is older than the database follows what the programs
// ship: after the later program's server workstation raised the database,
// this program is refused on every workstation and the later one is not,
// whether the workstation's home holds the administrator's file (as their
// file, or as the dbupd.xml of the programs before, numbered past every
// program's command) or none.
TEST_P(UpgradeOrigins, TheOlderProgramIsRefusedWhateverTheAdministratorsFile)
{
    {
        ScopedShippedUpgrades laterProgram(later);
        ASSERT_TRUE(start(0));
    }
    ASSERT_TRUE(TSchemaUpgrade(db()).newerThanProgram());
    const QString farCommand = test::UpgradeCommand(own + 100, QStringLiteral("CREATE TABLE IF NOT EXISTS FARNOTES (Note INTEGER)"));
    enum class AdministratorsFile { None, Theirs, OfTheProgramsBefore };
    for (const AdministratorsFile file : {AdministratorsFile::None, AdministratorsFile::Theirs, AdministratorsFile::OfTheProgramsBefore}) {
        SCOPED_TRACE(int(file));
        QFile::remove(home.file(QStringLiteral("dbupd.xml")));
        QFile::remove(home.file(QStringLiteral("dbupd-local.xml")));
        if (file == AdministratorsFile::Theirs)
            home.write(QStringLiteral("dbupd-local.xml"), QString::fromUtf8(test::UpgradeFile({farCommand})));
        if (file == AdministratorsFile::OfTheProgramsBefore)
            oldHomeFile(farCommand);
        for (const int role : {1, 0}) {
            SCOPED_TRACE(role);
            EXPECT_FALSE(start(role)) << "this program is older than the database";
            EXPECT_EQ(prompt.texts(), QStringList{TSchemaUpgrade::NewerDatabase});
        }
        ScopedShippedUpgrades laterProgram(later);
        EXPECT_TRUE(start(1));
        EXPECT_EQ(shown(), QString());
    }
    EXPECT_EQ(TSchemaUpgrade(db()).currentVersion(), SchemaRecord::VersionPastEveryFile);
    EXPECT_FALSE(db().tableExists(QStringLiteral("FARNOTES"))) << "a refused start runs nothing";
}

QV_INSTANTIATE_ENGINES(UpgradeOrigins);
