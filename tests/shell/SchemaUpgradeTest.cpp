#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/OldHomeUpgradeFile.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"
#include "shell/schema/UpgradePlan.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <algorithm>

using namespace qv;

namespace {

QString command(int number, const QString& sql)
{
    return QStringLiteral("<command><dbversion>%1</dbversion><sql>%2</sql></command>").arg(number).arg(sql);
}

// The database's version at the start of these cases is Local + 5, above
// which the program's commands run: as a program from before the record left
// it (they shipped nothing past SchemaRecord::LastCommandBeforeTheRecord).
constexpr int Local = 0;

} // namespace

// The program's commands are played through ScopedShippedUpgrades, the
// administrator's are their file in the home.
class SchemaUpgradeTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().execRaw(QStringLiteral("CREATE TABLE DBVersion (VersionId INTEGER NOT NULL)"));
        db().execRaw(QStringLiteral("INSERT INTO DBVersion (VersionId) VALUES (%1)").arg(Local + 5));
        db().execRaw(QStringLiteral("CREATE TABLE RAN (Step INTEGER NOT NULL)"));
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=1.3.0.501\n"));
    }
    QList<int> ran()
    {
        QList<int> steps;
        QSqlQuery q = db().exec(QStringLiteral("SELECT Step FROM RAN"));
        while (q.next())
            steps << q.value(0).toInt();
        return steps;
    }
    int version() { return TSchemaUpgrade(db()).currentVersion(); }
    static QString step(int n)
    {
        return QStringLiteral("INSERT INTO RAN (Step) VALUES (%1)\nGO\nUPDATE DBVersion SET VersionId = %1").arg(n);
    }
    void administrators(const QStringList& commands)
    {
        home.write(QStringLiteral("dbupd-local.xml"), QString::fromUtf8(test::UpgradeFile(commands)));
    }
    // Their file saved in another encoding, which its declaration names.
    void administratorsIn(const char* encoding, const QStringList& commands)
    {
        QString text = QString::fromUtf8(test::UpgradeFile(commands));
        text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"%1\"").arg(QLatin1String(encoding)));
        QStringEncoder encoder(encoding);
        const QByteArray bytes = encoder(text);
        ASSERT_FALSE(encoder.hasError()) << encoding;
        QFile file(home.file(QStringLiteral("dbupd-local.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The line of their file a command starts on.
    int lineOf(const QString& command) const
    {
        const QString file = home.read(QStringLiteral("dbupd-local.xml"));
        const qsizetype at = file.indexOf(command);
        return at < 0 ? 0 : int(file.left(at).count(QLatin1Char('\n'))) + 1;
    }
    // The record's rows, in order.
    QStringList recordRows()
    {
        QStringList rows;
        for (QSqlQuery q = db().exec(QStringLiteral("SELECT Origin, VersionId, Part, Checksum FROM DBUpdatesApplied")); q.next();)
            rows << QStringLiteral("%1/%2/%3/%4").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt()).arg(q.value(3).toString());
        rows.sort();
        return rows;
    }
    static std::string lines(const QStringList& rows) { return rows.join(QLatin1Char('\n')).toStdString(); }

    test::TestHome home;
    test::RecordingUserPrompt prompt;
};

// Only the record proves that a command ran: a database without it (as the
// programs before the record left it) runs every command, in ascending order,
// whatever its DBVersion says; one recorded with a time does not run again.
TEST_P(SchemaUpgradeTest, CommandsRunInAscendingOrderUnlessTheRecordSaysTheyRan)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile(
        {command(Local + 7, step(Local + 7)), command(Local + 3, step(Local + 3)), command(Local + 6, step(Local + 6))}));
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 3, Local + 6, Local + 7}));
    EXPECT_EQ(version(), SchemaRecord::VersionPastEveryFile);
    EXPECT_TRUE(prompt.shown().isEmpty());

    db().exec(QStringLiteral("UPDATE DBVersion SET VersionId = %1").arg(Local + 5));
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 3, Local + 6, Local + 7})) << "a DBVersion put back runs nothing again";
}

TEST_P(SchemaUpgradeTest, AFailingCommandIsShownRolledBackAndStopsTheUpgrade)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile(
        {command(Local + 6, QStringLiteral("INSERT INTO RAN (Step) VALUES (6)\nGO\nINSERT INTO NOWHERE VALUES (1)")),
         command(Local + 7, step(Local + 7))}));
    administrators({command(1, step(1))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_TRUE(ran().isEmpty()) << "neither the program's next command nor the administrator's";
    // Past every file's number from the record's making on, before any command.
    EXPECT_EQ(version(), SchemaRecord::VersionPastEveryFile);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_TRUE(prompt.shown()[0].text.contains(QStringLiteral("\r\nΛάθος κατά την εκτέλεση του SQL: INSERT INTO NOWHERE")));
}

TEST_P(SchemaUpgradeTest, GatesAndRefusals)
{
    // A client workstation never reads a file.
    ScopedShippedUpgrades unreadable(QByteArray("not xml at all"));
    home.write(QStringLiteral("dbupd.xml"), QStringLiteral("not xml at all"));
    home.write(QStringLiteral("dbupd-local.xml"), QStringLiteral("not xml at all"));
    EXPECT_NO_THROW(TSchemaUpgrade(db()).ApplyDbUpdates(1));

    // Version 1.3.0.500 and below does not upgrade.
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nCurrentVersion=1.3.0.500\n"));
    EXPECT_NO_THROW(TSchemaUpgrade(db()).ApplyDbUpdates(0));
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nCurrentVersion=abc\n"));
    EXPECT_THROW(TSchemaUpgrade(db()).ApplyDbUpdates(0), Error);

    // Commands missing their script are refused; a file without commands
    // has nothing to upgrade with.
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nCurrentVersion=1.3.0.501\n"));
    QFile::remove(home.file(QStringLiteral("dbupd.xml")));
    QFile::remove(home.file(QStringLiteral("dbupd-local.xml")));
    {
        ScopedShippedUpgrades scriptless(
            test::UpgradeFile({QStringLiteral("<command><dbversion>%1</dbversion></command>").arg(Local + 9)}));
        EXPECT_THROW(TSchemaUpgrade(db()).ApplyDbUpdates(0), Error);
    }
    {
        ScopedShippedUpgrades none(test::UpgradeFile({}));
        EXPECT_EQ(test::errorOf([&] { TSchemaUpgrade(db()).ApplyDbUpdates(0); }), TSchemaUpgrade::NoCommands);
    }

    db().execRaw(QStringLiteral("DROP TABLE DBVersion"));
    EXPECT_EQ(test::errorOf([&] { TSchemaUpgrade(db()).ApplyDbUpdates(0); }),
              QStringLiteral("Η βάση δεδομένων είναι σε παλαιότερη έκδοση."));
    EXPECT_TRUE(ran().isEmpty());
}

// The installed version decides part by part whether the upgrade runs: a
// release numbered 2.0.1.5 runs it, though its digits (2015) are below 130500.
TEST_P(SchemaUpgradeTest, TheInstalledVersionIsComparedPartByPart)
{
    struct Case {
        const char* version;
        bool runs;
    } cases[] = {
        {"1.3.0.500", false}, {"1.3.0.501", true}, {"1.2.9.999", false}, {"1.3.1.615", true},
        {"2.0.1.5", true},    {"1.3.1.5", true},   {"1.3.10.1", true},   {"10.0", true},
        {"1.3", false},       {"1.3.0.500.1", true}, {"130500", false},  {"130501", true},
    };
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        db().execRaw(QStringLiteral("DELETE FROM RAN"));
        db().execRaw(QStringLiteral("DROP TABLE IF EXISTS DBUpdatesApplied"));
        db().execRaw(QStringLiteral("UPDATE DBVersion SET VersionId = %1").arg(Local + 5));
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=%1\n").arg(QLatin1String(c.version)));
        TSchemaUpgrade(db()).ApplyDbUpdates(0);
        EXPECT_EQ(ran(), c.runs ? QList<int>{Local + 6} : QList<int>{});
    }
    // A part that is no number stops the start as before.
    for (const char* version : {"abc", "1..3", "1.3.x.500", "1.3.0.-1", "2.0 beta"}) {
        SCOPED_TRACE(version);
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nCurrentVersion=%1\n").arg(QLatin1String(version)));
        EXPECT_THROW(TSchemaUpgrade(db()).ApplyDbUpdates(0), Error);
    }
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_P(SchemaUpgradeTest, MissingInstalledVersionIsThisProgramsAndIsWritten)
{
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\n"));
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 8, step(Local + 8))}));
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), QList<int>{Local + 8});
    EXPECT_FALSE(ReadIniString(QStringLiteral("MainModule"), QStringLiteral("CurrentVersion"), SettingsFile::Workstation, {})
                     .isEmpty());
}

TEST_P(SchemaUpgradeTest, EngineSpecificScriptWins)
{
    const QString engineName = engine() == Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    const QString both = QStringLiteral("<command><dbversion>%4</dbversion><sql>%1</sql><sql engine=\"%2\">%3</sql></command>");
    ScopedShippedUpgrades shipped(test::UpgradeFile({both.arg(step(Local + 60), engineName, step(Local + 6)).arg(Local + 6)}));
    administrators({both.arg(step(20), engineName, step(2)).arg(2)});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 2}));
}

// The administrator's commands are numbered on their own: each runs once, after
// the program's, in ascending order (several of one number all), whatever
// DBVersion says, and leave DBVersion past every upgrade file's number, also
// when one moves it.
TEST_P(SchemaUpgradeTest, TheAdministratorsCommandsRunOnceEachAfterTheProgramsInTheirOwnOrder)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    administrators({command(3, step(3)), command(1, step(1)), command(1, step(11)), command(Local + 90, step(Local + 90))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 1, 11, 3, Local + 90}));
    EXPECT_EQ(version(), SchemaRecord::VersionPastEveryFile);
    EXPECT_FALSE(TSchemaUpgrade(db()).newerThanProgram()) << "their command numbered past the program's is theirs";

    // A command added later runs at the next start, alone.
    administrators({command(3, step(3)), command(1, step(1)), command(1, step(11)), command(Local + 90, step(Local + 90)),
                    command(2, step(2))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 1, 11, 3, Local + 90, 2}));
    EXPECT_EQ(version(), SchemaRecord::VersionPastEveryFile);
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
}

// Several commands of one number all run and each is recorded: when the
// second fails, the next start runs it alone, not the first again.
TEST_P(SchemaUpgradeTest, SeveralCommandsOfOneNumberAreEachRecorded)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    administrators({command(1, step(1)), command(1, QStringLiteral("INSERT INTO NOWHERE VALUES (1)"))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 1}));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(TSchemaUpgrade::AdministratorsCommandFailed(1, QString())))
        << prompt.shown()[0].text.toStdString();

    administrators({command(1, step(1)), command(1, step(11))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 1, 11}));
    EXPECT_EQ(prompt.shown().size(), 1);
}

// A failing command of the administrator's stops theirs, not the program's,
// which ran before; a file of theirs that cannot be read is told after the
// program's commands ran. Once mended, the next start goes on from there.
TEST_P(SchemaUpgradeTest, TheAdministratorsFailuresStopTheirsOnly)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    home.write(QStringLiteral("dbupd-local.xml"), QStringLiteral("<commands><command>"));
    EXPECT_THROW(TSchemaUpgrade(db()).ApplyDbUpdates(0), Error);
    EXPECT_EQ(ran(), QList<int>{Local + 6});

    administrators({command(1, QStringLiteral("INSERT INTO NOWHERE VALUES (1)")), command(2, step(2))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), QList<int>{Local + 6});
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_TRUE(prompt.shown()[0].text.contains(QStringLiteral("INSERT INTO NOWHERE")));

    administrators({command(1, step(1)), command(2, step(2))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 1, 2}));
}

// The administrator's commands are known by their number and their text, not
// by their place: a new command written above one of the same number that ran
// is new and runs, and the one that ran is not run again (here it would fail).
TEST_P(SchemaUpgradeTest, ACommandWrittenAboveAnotherOfItsNumberIsANewOne)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    const QString once = QStringLiteral("CREATE TABLE SHOPNOTES (Note INTEGER NOT NULL)\nGO\nINSERT INTO RAN (Step) VALUES (1)");
    administrators({command(1, once)});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    administrators({command(1, step(11)), command(1, once)});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 1, 11}));
    EXPECT_EQ(prompt.texts(), QStringList());
}

// A command whose text changed after it ran is not run again, and the
// administrator is told once which one; a new command, under a new number at
// the end, runs. Laid out anew (blanks, line ends), a command is the same.
TEST_P(SchemaUpgradeTest, ACommandEditedAfterItRanIsToldOnceAndNotRunAgain)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    administrators({command(2, step(2)), command(3, step(3))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    administrators({command(2, step(22)), command(3, QStringLiteral("  ") + step(3).replace(QLatin1Char('\n'), QStringLiteral("\r\n\n")))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(prompt.texts(), QStringList{TextChangedText({{2, {lineOf(command(2, step(22)))}}})});
    prompt.clear();
    administrators({command(2, step(22)), command(3, step(3)), command(4, step(4))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 2, 3, 4}));
    EXPECT_EQ(prompt.texts(), QStringList()) << "told once";
}

// A command that ran (a price raised by 10 %), edited afterwards (a comment
// added), with a new command of its number written above it: nothing tells
// which of the two is the one that ran, so neither runs, nor a command of
// theirs numbered after, and the administrator is told which lines, at every
// start, until the new one takes a new number. Then it runs, the edited one
// counts as run and is told once, and the price was raised once.
TEST_P(SchemaUpgradeTest, AnAmbiguousNumberRunsNoneOfItsNewTextsAndSaysWhich)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    const QString prices = command(1, QStringLiteral("CREATE TABLE SHOPPRICES (Price INTEGER NOT NULL)\nGO\n"
                                                     "INSERT INTO SHOPPRICES (Price) VALUES (100)"));
    const QString raise = QStringLiteral("UPDATE SHOPPRICES SET Price = Price * 11 / 10");
    const auto price = [&] {
        QList<int> values;
        for (QSqlQuery q = db().exec(QStringLiteral("SELECT Price FROM SHOPPRICES ORDER BY Price")); q.next();)
            values << q.value(0).toInt();
        return values;
    };
    administrators({prices, command(2, raise), command(3, step(3))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    ASSERT_EQ(price(), QList<int>{110});

    const QString added = command(2, QStringLiteral("INSERT INTO SHOPPRICES (Price) VALUES (7)"));
    const QString edited = command(2, QStringLiteral("-- οι τιμές +10 %\n") + raise);
    administrators({prices, added, edited, command(3, step(3)), command(4, step(4))});
    for (int again = 0; again < 2; ++again) {
        prompt.clear();
        EXPECT_NO_THROW(TSchemaUpgrade(db()).ApplyDbUpdates(0));
        EXPECT_EQ(price(), QList<int>{110}) << "neither text of number 2 ran";
        EXPECT_EQ(ran(), (QList<int>{Local + 6, 3})) << "nor the one numbered after";
        ASSERT_EQ(prompt.shown().size(), 1);
        EXPECT_EQ(prompt.shown()[0].kind, PromptKind::Error);
        EXPECT_EQ(prompt.shown()[0].text, AmbiguousNumbersText({{2, {lineOf(added), lineOf(edited)}}}, true));
    }

    const QString renumbered = command(5, QStringLiteral("INSERT INTO SHOPPRICES (Price) VALUES (7)"));
    administrators({prices, edited, command(3, step(3)), command(4, step(4)), renumbered});
    prompt.clear();
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(price(), (QList<int>{7, 110}));
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 3, 4}));
    EXPECT_EQ(prompt.texts(), QStringList{TextChangedText({{2, {lineOf(edited)}}})});
    prompt.clear();
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(price(), (QList<int>{7, 110}));
    EXPECT_EQ(prompt.texts(), QStringList());
}

// A number used again after its command was deleted cannot be told from the
// command edited: the new text does not run, and the administrator is told
// which line counts as the command that ran and that a new command takes a
// new number; so numbered, it runs.
TEST_P(SchemaUpgradeTest, ANumberUsedAgainAfterItsCommandWasDeletedIsToldWhichCountsAsRun)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    administrators({command(1, step(1)), command(2, step(2))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    administrators({command(1, step(1))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(prompt.texts(), QStringList());

    const QString again = command(2, step(22));
    administrators({command(1, step(1)), again});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 1, 2}));
    EXPECT_EQ(prompt.texts(), QStringList{TextChangedText({{2, {lineOf(again)}}})});

    prompt.clear();
    administrators({command(1, step(1)), command(3, step(22))});
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(ran(), (QList<int>{Local + 6, 1, 2, 22}));
    EXPECT_EQ(prompt.texts(), QStringList());
}

// Their file is read in the encoding its declaration names: the same commands
// saved in ISO-8859-7 or windows-1253 are the ones that ran from UTF-8 (no
// message, no row more in the record), and a command added in ISO-8859-7
// writes its Greek text as it reads. An encoding the program does not know is
// told, naming the file. A copy from an old home file into it writes it again
// in UTF-8.
TEST_P(SchemaUpgradeTest, TheAdministratorsFileIsReadInTheEncodingItDeclares)
{
    ScopedShippedUpgrades shipped(test::UpgradeFile({command(Local + 6, step(Local + 6))}));
    const QStringList commands{
        command(1, QStringLiteral("CREATE TABLE SHOPNOTES (Note VARCHAR(60) NOT NULL)\nGO\n"
                                  "INSERT INTO SHOPNOTES (Note) VALUES ('Σημειώσεις του καταστήματος')")),
        command(2, QStringLiteral("UPDATE SHOPNOTES SET Note = Note || ': ΑΒΓ άέήίόύώ ϊΐ'"))};
    const auto notes = [&] {
        QStringList values;
        for (QSqlQuery q = db().exec(QStringLiteral("SELECT Note FROM SHOPNOTES ORDER BY Note")); q.next();)
            values << q.value(0).toString();
        return values;
    };
    administrators(commands);
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    const QStringList written{QStringLiteral("Σημειώσεις του καταστήματος: ΑΒΓ άέήίόύώ ϊΐ")};
    ASSERT_EQ(notes(), written);
    const QStringList record = recordRows();

    for (const char* encoding : {"ISO-8859-7", "windows-1253", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        administratorsIn(encoding, commands);
        TSchemaUpgrade(db()).ApplyDbUpdates(0);
        EXPECT_EQ(prompt.texts(), QStringList());
        EXPECT_EQ(lines(recordRows()), lines(record));
        EXPECT_EQ(notes(), written);
    }

    administratorsIn("ISO-8859-7", QStringList(commands) << command(3, QStringLiteral("INSERT INTO SHOPNOTES (Note) VALUES ('Ωραία')")));
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(notes(), QStringList(written) << QStringLiteral("Ωραία"));
    EXPECT_EQ(prompt.texts(), QStringList());
    administrators(QStringList(commands) << command(3, QStringLiteral("INSERT INTO SHOPNOTES (Note) VALUES ('Ωραία')")));
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(notes(), QStringList(written) << QStringLiteral("Ωραία"));
    EXPECT_EQ(prompt.texts(), QStringList());

    // An old home file's command copied into their file saved so: the file
    // is written again in UTF-8, their commands as they were.
    const QStringList all = QStringList(commands) << command(3, QStringLiteral("INSERT INTO SHOPNOTES (Note) VALUES ('Ωραία')"));
    administratorsIn("ISO-8859-7", all);
    home.write(QStringLiteral("dbupd.xml"),
               QString::fromUtf8(test::UpgradeFile({command(Local + 6, step(Local + 6)),
                                                    command(90, QStringLiteral("INSERT INTO SHOPNOTES (Note) VALUES ('Παλιά')"))})));
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(prompt.texts(), QStringList{OldHomeUpgradeFile::MovedText({{90, 90}})});
    EXPECT_EQ(notes(), (QStringList{QStringLiteral("Παλιά"), written.front(), QStringLiteral("Ωραία")}));
    const QString rewritten = home.read(QStringLiteral("dbupd-local.xml"));
    EXPECT_TRUE(rewritten.contains(QStringLiteral("Σημειώσεις του καταστήματος"))) << rewritten.toStdString();
    EXPECT_FALSE(rewritten.contains(QStringLiteral("ISO-8859-7"))) << rewritten.toStdString();
    prompt.clear();
    TSchemaUpgrade(db()).ApplyDbUpdates(0);
    EXPECT_EQ(prompt.texts(), QStringList());
    EXPECT_EQ(notes(), (QStringList{QStringLiteral("Παλιά"), written.front(), QStringLiteral("Ωραία")}));

    QString unknown = QString::fromUtf8(test::UpgradeFile(commands));
    unknown.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"x-greek-of-its-own\""));
    home.write(QStringLiteral("dbupd-local.xml"), unknown);
    EXPECT_EQ(test::errorOf([&] { TSchemaUpgrade(db()).ApplyDbUpdates(0); }),
              QStringLiteral("Το αρχείο αναβάθμισης %1 δηλώνει την κωδικοποίηση x-greek-of-its-own, που το πρόγραμμα δεν "
                             "γνωρίζει: αποθηκεύστε το σε UTF-8, με encoding=\"UTF-8\".")
                  .arg(AdministratorsUpgradeFile()));
    QStringList added = record;
    added << QStringLiteral("1/3/0/%1").arg(CommandChecksum(QStringLiteral("INSERT INTO SHOPNOTES (Note) VALUES ('Ωραία')")))
          << QStringLiteral("1/90/0/%1").arg(CommandChecksum(QStringLiteral("INSERT INTO SHOPNOTES (Note) VALUES ('Παλιά')")));
    added.sort();
    EXPECT_EQ(lines(recordRows()), lines(added)) << "the commands added, and nothing more";
}

QV_INSTANTIATE_ENGINES(SchemaUpgradeTest);

class ShippedUpgradeTest : public test::EngineTest {};

// The shipped commands run again over a company's rows, as two server
// workstations starting together may run them: ShippedUpgradeAgain
// (tests/purchases, where the writers of those rows are linked).

// The upgrade that gives the goods-movement delivery-note series sent to
// myDATA without a type the type of a delivery note mends only those: a
// series that does not send, does not move goods, has a type or is not a
// delivery note keeps what it has.
TEST_P(ShippedUpgradeTest, ADeliveryNoteSeriesSentWithoutAMyDataTypeGetsADeliveryNotesType)
{
    test::CreateCompanySchema(db());
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(engine());
    const auto mending = std::find_if(shipped.begin(), shipped.end(), [](const TDbUpdateCommand& c) {
        return c.SQLCmd.contains(QStringLiteral("MyData_invoiceTypeType = '9.3'"));
    });
    ASSERT_NE(mending, shipped.end());
    struct Case {
        const char* what;
        int saleMv, sendDoc, movesGoods;
        QVariant type, expected;
    };
    const QVariant none;
    const Case cases[] = {
        {"a delivery note sent without type", 110, 1, 1, none, 28},
        {"a retail delivery note sent without type", 210, 1, 1, none, 28},
        {"a delivery note not sent", 110, 0, 1, none, none},
        {"a delivery note that moves no goods", 110, 1, 0, none, none},
        {"a delivery note with a type", 110, 1, 1, 1, 1},
        {"an invoice - delivery note without type", 130, 1, 1, none, none},
    };
    int id = 7600;
    for (const Case& c : cases)
        db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, IsActive, "
                                 "SrValMv, SrQtyMv, SrSaleMv, UsePrice, MyData_sendDoc, isDeliveryNote, "
                                 "MyData_invoiceTypeID) VALUES (?, ?, ?, 1, 'Δελτίο', 1, 0, 1, ?, 1, ?, ?, ?)"),
                  {++id, QStringLiteral("Σ%1").arg(id), QString::fromUtf8(c.what), c.saleMv, c.sendDoc, c.movesGoods,
                   c.type});
    test::RecordingUserPrompt prompt;
    ASSERT_TRUE(test::UpgradeFromBefore(db(), mending->DBVersion));
    id = 7600;
    for (const Case& c : cases) {
        const QVariant type = db().scalar(QStringLiteral("SELECT MyData_invoiceTypeID FROM SERIES WHERE SeriesID = ?"), {++id});
        EXPECT_EQ(type.isNull() ? QVariant() : QVariant(type.toInt()), c.expected) << c.what;
    }
    // The seeded delivery note, which does not send, is left to "Ενημέρωση Στοιχείων Διακίνησης".
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT MyData_invoiceTypeID FROM SERIES WHERE SeriesID = 7201")).isNull());
}

QV_INSTANTIATE_ENGINES(ShippedUpgradeTest);

// A database upgraded past a number never runs a lower one: a command that
// lands after another branch's must take a higher number and go after it.
TEST(ShippedUpgradeNumbers, RiseStrictlyInFileOrder)
{
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(engine);
        for (qsizetype i = 1; i < shipped.size(); ++i)
            EXPECT_LT(shipped[i - 1].DBVersion, shipped[i].DBVersion) << "command at position " << i;
    }
}

TEST(ScriptSplitting, CutsOnlyAtLinesHoldingGoAlone)
{
    const QStringList pieces = DatabaseSchema::splitStatements(
        QStringLiteral("SELECT CATEGORY FROM T -- ends with GO\r\n  go  \r\nSELECT 2\nGO\nGO\n"));
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_TRUE(pieces[0].startsWith(QStringLiteral("SELECT CATEGORY FROM T -- ends with GO")));
    EXPECT_EQ(pieces[1].trimmed(), QStringLiteral("SELECT 2"));
    EXPECT_EQ(DatabaseSchema::splitStatements(QStringLiteral("SELECT 1")), QStringList{QStringLiteral("SELECT 1")});
}
