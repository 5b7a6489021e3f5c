#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/db/LockWaits.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/FirstReleaseRecovery.h"
#include "shell/schema/OldHomeUpgradeFile.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/TestHome.h"
#include "tests/support/UpgradeHistory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimeZone>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

using namespace qv;

namespace {

// Installed on a thread, its waits for a database another program holds
// pause until the test lets them go: the thread's start goes on at a moment
// the test chooses, whatever the machine's speed.
class HeldLockWaits final : public LockWaitView {
public:
    std::unique_ptr<Wait> begin(Engine) override { return std::make_unique<Held>(*this); }
    int tryMs() const override { return 50; }
    int pauseMs() const override { return 0; }

    bool waitUntilPaused()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_paused; });
    }
    void letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }

private:
    class Held final : public Wait {
    public:
        explicit Held(HeldLockWaits& owner) : m_owner(owner) {}
        bool pause(qint64) override
        {
            std::unique_lock lock(m_owner.m_mutex);
            m_owner.m_paused = true;
            m_owner.m_changed.notify_all();
            return m_owner.m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_owner.m_letGo; });
        }

    private:
        HeldLockWaits& m_owner;
    };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused = false;
    bool m_letGo = false;
};

} // namespace

// Every database a shop updating from the release before the record meets,
// through the server workstation's start (the shared data module's
// creation), upgraded by what happened to it: each command, the program's and
// the administrator's, runs once, and the release before stays out.
class UpgradeHistory : public test::UpgradeHistoryTest {
protected:
    static QString moved(int before, int now) { return OldHomeUpgradeFile::MovedText({{before, now}}); }
    // DBVersion and the record's rows, what ran (with a time) and what is known.
    static std::string endOf(Database& company)
    {
        QStringList end{QStringLiteral("DBVersion %1").arg(TSchemaUpgrade(company).currentVersion())};
        for (QSqlQuery q = company.exec(QStringLiteral("SELECT Origin, VersionId, Part, Checksum, AppliedAt FROM DBUpdatesApplied "
                                                       "ORDER BY Origin, VersionId, Part, Checksum"));
             q.next();)
            end << QStringLiteral("%1/%2/%3/%4 %5")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       // The fingerprint of the schema found whole is each database's own.
                       .arg(q.value(0).toInt() == 6 ? QStringLiteral("<schema>") : q.value(3).toString(),
                            q.value(4).isNull() ? QStringLiteral("counted") : QStringLiteral("ran"));
        return end.join(QLatin1Char('\n')).toStdString();
    }
    void writeOldHomeFile(test::TestHome& home, const QByteArray& file) const
    {
        home.write(QStringLiteral("dbupd.xml"), QString::fromUtf8(file));
    }
};

// The company the old home file was taken over for, a second company started
// from the same home afterwards, and a company first started by a new server
// workstation whose home never held the old file: the release before ran the
// administrator's command on each and moved DBVersion past the program's
// next commands. Under this program and under a later one, each command runs
// once, at the first start and at every start after.
TEST_P(UpgradeHistory, EveryCompanyOfTheShopRunsEachCommandOnce)
{
    enum class Company { TakenOverFor, SecondOnTheSameHome, FirstStartedByANewServer };
    for (const bool later : {false, true}) {
        for (const Company which : {Company::TakenOverFor, Company::SecondOnTheSameHome, Company::FirstStartedByANewServer}) {
            SCOPED_TRACE(testing::Message() << "company " << int(which) << (later ? ", a later program" : ", this program"));
            test::TestHome home;
            std::optional<ScopedShippedUpgrades> laterVersion;
            if (later)
                laterVersion.emplace(laterProgram());
            test::TestDatabase company(engine());
            makeOldCompany(company.db());
            if (which != Company::FirstStartedByANewServer)
                writeOldHomeFile(home, oldHomeFile());
            if (which == Company::SecondOnTheSameHome) {
                test::TestDatabase first(engine());
                makeOldCompany(first.db());
                ASSERT_TRUE(start(first.db()));
                EXPECT_EQ(shown(), moved(administratorsNumber(), administratorsNumber()));
                expectEachCommandRanOnce(first.db(), later);
            }

            for (int again = 0; again < 2; ++again) {
                prompt.clear();
                ASSERT_TRUE(start(company.db()));
                EXPECT_EQ(shown(), which == Company::TakenOverFor && again == 0
                                       ? moved(administratorsNumber(), administratorsNumber())
                                       : QString());
                expectEachCommandRanOnce(company.db(), later);
            }
        }
    }
}

// The README of the release before told administrators to number a command
// of theirs past the shipped ones: the next free number then is the update's
// own. Theirs is still theirs: run once beside the update's, whether the
// release before ran it or it was added after its last start.
TEST_P(UpgradeHistory, TheAdministratorsCommandNumberedAsTheUpdatesOwnRunsOnceBesideIt)
{
    const int next = test::ReleaseBeforeTheRecord::lastCommand() + 1;
    ASSERT_EQ(next, SchemaRecord::LastCommandBeforeTheRecord + 1);
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(engine());
    ASSERT_TRUE(std::any_of(shipped.begin(), shipped.end(), [&](const TDbUpdateCommand& c) { return c.DBVersion == next; }))
        << "the update ships a command of that number";
    numberAdministratorsCommand(next);
    for (const bool ranBefore : {false, true}) {
        SCOPED_TRACE(ranBefore ? "run by the release before" : "not yet run");
        test::TestHome home;
        test::TestDatabase company(engine());
        makeOldCompany(company.db(), ranBefore ? oldHomeFile() : test::ReleaseBeforeTheRecord::homeFile());
        writeOldHomeFile(home, oldHomeFile());
        prompt.clear();
        ASSERT_TRUE(start(company.db()));
        EXPECT_EQ(shown(), moved(next, next));
        expectEachCommandRanOnce(company.db(), false);
        ASSERT_TRUE(start(company.db()));
        expectEachCommandRanOnce(company.db(), false);
    }
}

// The release before read a command of its home file for the engine it ran
// on: one written only for that engine ran there. The update's take-over
// reads it so: the program's commands run, and the administrator's is theirs,
// run once.
TEST_P(UpgradeHistory, AnOldCommandWrittenForOneEngineIsReadForItsEngine)
{
    const QByteArray oldFile = test::ReleaseBeforeTheRecord::homeFile(
        {QStringLiteral("<command><dbversion>%1</dbversion><sql engine=\"%2\"><![CDATA[\n"
                        "CREATE TABLE SHOPNOTES (Note INTEGER NOT NULL)\nGO\nINSERT INTO SHOPNOTES (Note) VALUES (%1)\nGO\n"
                        "UPDATE DBVersion SET VersionId = %1\n]]></sql></command>")
             .arg(administratorsNumber())
             .arg(engineName(engine()))});
    test::TestHome home;
    test::TestDatabase company(engine());
    makeOldCompany(company.db(), oldFile);
    writeOldHomeFile(home, oldFile);
    ASSERT_TRUE(start(company.db()));
    EXPECT_EQ(shown(), moved(administratorsNumber(), administratorsNumber()));
    expectEachCommandRanOnce(company.db(), false, oldFile);
    EXPECT_TRUE(home.read(QStringLiteral("dbupd-local.xml")).contains(QStringLiteral("engine=\"%1\"").arg(engineName(engine()))));
}

// An old home file that cannot be read keeps none of the program's commands
// from running: it is told, naming it, and left as it is for the next start.
TEST_P(UpgradeHistory, AnOldHomeFileThatCannotBeReadIsToldAfterTheProgramsCommandsRan)
{
    test::TestHome home;
    test::TestDatabase company(engine());
    makeOldCompany(company.db());
    QByteArray broken = oldHomeFile();
    broken.chop(broken.size() - broken.lastIndexOf("</commands>"));
    writeOldHomeFile(home, broken);
    ASSERT_TRUE(start(company.db()));
    EXPECT_TRUE(shown().startsWith(QStringLiteral("Το αρχείο αναβάθμισης %1 δεν είναι έγκυρο XML")
                                       .arg(home.file(QStringLiteral("dbupd.xml")))))
        << shown().toStdString();
    EXPECT_EQ(home.read(QStringLiteral("dbupd.xml")), QString::fromUtf8(broken));
    expectEachCommandRanOnce(company.db(), false);

    // Mended, it is taken over: the administrator's command ran before the
    // record was made, and is not run again.
    writeOldHomeFile(home, oldHomeFile());
    prompt.clear();
    ASSERT_TRUE(start(company.db()));
    EXPECT_EQ(shown(), moved(administratorsNumber(), administratorsNumber()));
    expectEachCommandRanOnce(company.db(), false);
}

// The administrator's file is read strictly: what the program cannot take as
// their commands (malformed, or not well-formed XML such as a bare &, which
// the reader of the programs before took as text) is told in Greek, naming
// the file and the command or the line, and none of theirs runs; the
// program's commands ran all the same. A command of theirs
// that fails names the file and its number.
TEST_P(UpgradeHistory, TheAdministratorsFileIsReadStrictlyAndItsFaultsNamed)
{
    const QString otherEngine = engineName(engine() == Engine::SQLite ? Engine::PostgreSQL : Engine::SQLite);
    const QString table = QStringLiteral("CREATE TABLE ADMINS (x INTEGER)");
    // Said in Greek, the parser's own words after it.
    const QString NotXml = QStringLiteral("κάθε στοιχείο κλείνει με το όνομα με το οποίο άνοιξε, και ένα < ή & μιας "
                                          "εντολής γράφεται μέσα σε <![CDATA[ … ]]>.\r\n(");
    struct Case {
        const char* what;
        QString file;
        QString told; // after the file's name
    };
    const Case cases[] = {
        {"commands without their root",
         QStringLiteral("<command><dbversion>1</dbversion><sql>%1</sql></command>").arg(table),
         QStringLiteral(" πρέπει να βρίσκονται μέσα σε ένα στοιχείο <commands>")},
        {"two commands without their root",
         QStringLiteral("<command><dbversion>1</dbversion><sql>%1</sql></command>\n"
                        "<command><dbversion>2</dbversion><sql>%1</sql></command>")
             .arg(table),
         QStringLiteral(" πρέπει να βρίσκονται μέσα σε ένα στοιχείο <commands>")},
        {"malformed", QStringLiteral("<commands>\n<command><dbversion>1</dbversion><sql>%1</sql>\n</commands>").arg(table),
         QStringLiteral(" δεν είναι έγκυρο XML (γραμμή 3): ") + NotXml},
        {"not well-formed: a bare &",
         QStringLiteral("<commands>\n<command><dbversion>1</dbversion><sql>%1\nGO\n"
                        "UPDATE CUSTOMERS SET CustName = 'Α & Β' WHERE CustID = 0</sql></command>\n</commands>")
             .arg(table),
         QStringLiteral(" δεν είναι έγκυρο XML (γραμμή 4): ") + NotXml},
        {"another element among the commands",
         QStringLiteral("<commands>\n<comand><dbversion>1</dbversion><sql>%1</sql></comand>\n</commands>").arg(table),
         QStringLiteral(" έχει στη γραμμή 2 το στοιχείο <comand>")},
        {"a number that is no number",
         QStringLiteral("<commands><command><dbversion>1a</dbversion><sql>%1</sql></command></commands>").arg(table),
         QStringLiteral(" (γραμμή 1) δεν είναι ακέραιος")},
        {"no SQL for the engine",
         QStringLiteral("<commands><command><dbversion>7</dbversion><sql engine=\"%2\">%1</sql></command></commands>")
             .arg(table, otherEngine),
         QStringLiteral(" δεν έχει SQL για %1").arg(engineName(engine()))},
        {"an engine the program does not know",
         QStringLiteral("<commands><command><dbversion>7</dbversion><sql>%1</sql><sql engine=\"postgres\">%1</sql>"
                        "</command></commands>")
             .arg(table),
         QStringLiteral(" έχει <sql engine=\"postgres\">")},
        {"a command that fails",
         QStringLiteral("<commands><command><dbversion>7</dbversion><sql>INSERT INTO NOWHERE (x) VALUES (1)</sql>"
                        "</command></commands>"),
         QStringLiteral(" απέτυχε:\r\n")},
    };
    test::TestHome home;
    test::TestDatabase company(engine());
    makeOldCompany(company.db());
    const QString file = home.file(QStringLiteral("dbupd-local.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home.write(QStringLiteral("dbupd-local.xml"), c.file);
        prompt.clear();
        EXPECT_TRUE(start(company.db()));
        ASSERT_EQ(prompt.texts().size(), 1) << shown().toStdString();
        const QString told = prompt.texts().value(0);
        EXPECT_TRUE(told.contains(file + c.told)) << told.toStdString();
        EXPECT_FALSE(company.db().tableExists(QStringLiteral("ADMINS")));
    }
    expectEachCommandRanOnce(company.db(), false);

    // Mended as the README shows, a statement with "<" in CDATA: it runs.
    home.write(QStringLiteral("dbupd-local.xml"),
               QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<commands>\n  <command>\n"
                              "    <dbversion>7</dbversion>\n    <sql><![CDATA[\n%1\nGO\n"
                              "INSERT INTO ADMINS (x) SELECT COUNT(*) FROM SHOPNOTES WHERE Note < 1000\n]]></sql>\n"
                              "  </command>\n</commands>\n")
                   .arg(table));
    prompt.clear();
    EXPECT_TRUE(start(company.db()));
    EXPECT_EQ(shown(), QString()) << shown().toStdString();
    EXPECT_EQ(company.db().scalar(QStringLiteral("SELECT x FROM ADMINS")).toInt(), 1);
}

// A take-over that stopped half-way (the power went after the commands were
// copied and before the old file was set aside) is done again at the next
// start: it finds its copy, also one it numbered anew beside a command of the
// administrator's own file, and copies nothing twice.
TEST_P(UpgradeHistory, ATakeOverStoppedHalfWayCopiesNothingTwice)
{
    test::TestHome home;
    test::TestDatabase company(engine());
    makeOldCompany(company.db());
    writeOldHomeFile(home, oldHomeFile());
    home.write(QStringLiteral("dbupd-local.xml"),
               QString::fromUtf8(test::UpgradeFile({test::UpgradeCommand(
                   administratorsNumber(), QStringLiteral("CREATE TABLE SHOPSETTINGS (x INTEGER)"))})));
    ASSERT_TRUE(start(company.db()));
    EXPECT_EQ(shown(), moved(administratorsNumber(), administratorsNumber() + 1));
    const QString copied = home.read(QStringLiteral("dbupd-local.xml"));

    // The files as they stood when the power went.
    ASSERT_TRUE(QFile::copy(home.file(OldHomeUpgradeFile::SetAsideFile().section(QLatin1Char('/'), -1)),
                            home.file(QStringLiteral("dbupd.xml"))));
    prompt.clear();
    ASSERT_TRUE(start(company.db()));
    EXPECT_EQ(shown(), moved(administratorsNumber(), administratorsNumber() + 1));
    EXPECT_EQ(home.read(QStringLiteral("dbupd-local.xml")), copied);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("dbupd.xml"))));
    EXPECT_TRUE(company.db().tableExists(QStringLiteral("SHOPSETTINGS")));
    expectEachCommandRanOnce(company.db(), false);
}

// After the update's server workstation took the old home file over, the
// release before refuses the company on every workstation: one whose home
// holds no upgrade file, the one it wrote, or the administrator's old one (a
// client kept it, as its README told), whatever it was numbered. The
// administrator was told that clients need no upgrade file now.
TEST_P(UpgradeHistory, TheReleaseBeforeStaysOutOnEveryWorkstation)
{
    for (const int number : {administratorsNumber(), SchemaRecord::LastCommandBeforeTheRecord + 1, 5000}) {
        SCOPED_TRACE(number);
        numberAdministratorsCommand(number);
        test::TestHome home;
        test::TestDatabase company(engine());
        makeOldCompany(company.db());
        EXPECT_FALSE(test::ReleaseBeforeTheRecord::refuses(company.db(), oldHomeFile())) << "its own";
        writeOldHomeFile(home, oldHomeFile());
        prompt.clear();
        ASSERT_TRUE(start(company.db()));
        EXPECT_TRUE(shown().contains(QStringLiteral("Οι σταθμοί εργασίας-πελάτες δεν χρειάζονται πλέον αρχείο αναβάθμισης")));
        for (const QByteArray& file : {QByteArray(), test::ReleaseBeforeTheRecord::shippedFile(), oldHomeFile()})
            EXPECT_TRUE(test::ReleaseBeforeTheRecord::refuses(company.db(), file));
        // This program's workstations are not refused, with or without a file.
        EXPECT_TRUE(start(company.db(), 1));
        EXPECT_TRUE(start(company.db(), 0));
        EXPECT_FALSE(TSchemaUpgrade(company.db()).newerThanProgram());
    }
}

// A company this program made, and one a version of it made while DBVersion
// followed the program's last command, which its server workstation then
// starts with nothing to run: the release before is refused on a client whose
// home kept the administrator's old dbupd.xml, whatever number their command
// took there (any an upgrade file of that release can hold), and this
// program's workstations are not.
TEST_P(UpgradeHistory, ACompanyThisProgramMadeKeepsTheReleaseBeforeOutWhateverItsHomeHolds)
{
    for (const bool sealedSince : {false, true}) {
        SCOPED_TRACE(sealedSince ? "made while DBVersion followed the last command" : "made by this program");
        test::TestHome home;
        test::TestDatabase company(engine());
        test::CreateCompanySchema(company.db());
        if (sealedSince) {
            company.db().exec(QStringLiteral("UPDATE DBVersion SET VersionId = ?"), {ProgramSchemaVersion()});
            ASSERT_FALSE(test::ReleaseBeforeTheRecord::refuses(company.db(), oldHomeFile())) << "as it was";
            ASSERT_TRUE(start(company.db()));
            EXPECT_EQ(shown(), QString());
        }
        for (const int number : {80, 5000, 20240101, std::numeric_limits<qint32>::max() - 1}) {
            SCOPED_TRACE(number);
            numberAdministratorsCommand(number);
            EXPECT_TRUE(test::ReleaseBeforeTheRecord::refuses(company.db(), oldHomeFile()));
        }
        EXPECT_TRUE(test::ReleaseBeforeTheRecord::refuses(company.db(), {}));
        EXPECT_TRUE(test::ReleaseBeforeTheRecord::refuses(company.db(), test::ReleaseBeforeTheRecord::shippedFile()));
        EXPECT_TRUE(start(company.db(), 1));
        EXPECT_TRUE(start(company.db(), 0));
        EXPECT_EQ(shown(), QString());
    }
}

// The record says when each command ran by the server's clock in UTC, as
// every time that workstations compare, whatever the zone of the session
// that ran it (here Greece's).
TEST_P(UpgradeHistory, TheRecordKeepsTheServersTimeInUtc)
{
    test::TestHome home;
    makeOldCompany(db());
    writeOldHomeFile(home, oldHomeFile());
    const auto serverUtc = [&] {
        return StoredDateTime(db().scalar(QStringLiteral("SELECT ") + db().dialect().utcTimestampIn(QStringLiteral("0"))));
    };
    const QDateTime before = serverUtc();
    ASSERT_TRUE(start(db()));
    const QDateTime after = serverUtc();
    QSqlQuery q = db().exec(QStringLiteral("SELECT Origin, VersionId, AppliedAt FROM DBUpdatesApplied "
                                           "WHERE AppliedAt IS NOT NULL AND Origin IN (0, 1)"));
    int ran = 0;
    while (q.next()) {
        const QDateTime at = StoredDateTime(q.value(2));
        EXPECT_TRUE(before <= at && at <= after)
            << q.value(0).toInt() << "/" << q.value(1).toInt() << " at " << at.toString(Qt::ISODateWithMs).toStdString()
            << ", the server's UTC from " << before.toString(Qt::ISODateWithMs).toStdString() << " to "
            << after.toString(Qt::ISODateWithMs).toStdString();
        ++ran;
    }
    EXPECT_EQ(ran, ShippedDbUpdates(engine()).size())
        << "every command of the program's ran now (nothing proved it had run), the administrator's before the record";
}

// The record's first release took the old home file over for one company and
// met others without the record (a second company, a backup restored, a new
// server's), where the administrator's command had run or not; it dropped a
// command of theirs numbered as its own (71), kept no old number with the one
// it moved (80), counted the program's commands as run up to DBVersion, and
// wrote its times in local time. Under this program and a later one, each
// command runs once on each of its companies, its times read in UTC once, and
// it stays out after. A dropped command is recovered and the administrator
// told; where that release left no sign whether it ran, it counts as run.
TEST_P(UpgradeHistory, EveryCompanyTheRecordsFirstReleaseUpgradedRunsEachCommandOnce)
{
    for (const int administrators : {80, 71}) {
        for (const bool later : {false, true}) {
            SCOPED_TRACE(testing::Message() << "command " << administrators << (later ? ", a later program" : ", this program"));
            numberAdministratorsCommand(administrators);
            test::TestHome home;
            test::RecordFirstRelease::leaveHome(home, administrators, oldHomeFile());
            std::optional<ScopedShippedUpgrades> laterVersion;
            if (later)
                laterVersion.emplace(laterProgram());
            bool first = true;
            for (const test::RecordFirstRelease::Company& played : test::RecordFirstRelease::companies(administrators)) {
                SCOPED_TRACE(played.scenario.toStdString());
                test::TestDatabase company(engine());
                makeFirstReleaseCompany(company.db(), played);
                ASSERT_FALSE(test::RecordFirstRelease::refuses(company.db())) << "it took its own company";
                const bool administratorsRan = played.administratorsRanBefore || administrators != 71;
                for (int again = 0; again < 2; ++again) {
                    prompt.clear();
                    ASSERT_TRUE(start(company.db()));
                    EXPECT_EQ(shown(), first && administrators == 71
                                           ? FirstReleaseRecovery::RecoveredText({{administrators, administrators}})
                                           : QString());
                    first = false;
                    expectEachCommandRanOnce(company.db(), later, {}, administratorsRan);
                }
                const QString digits = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
                for (const test::RecordFirstRelease::Row& row : played.rows) {
                    if (row.appliedAt.isEmpty())
                        continue;
                    const QDateTime written = QDateTime::fromString(row.appliedAt, Qt::ISODateWithMs);
                    EXPECT_EQ(StoredDateTime(company.db().scalar(
                                                 QStringLiteral("SELECT AppliedAt FROM DBUpdatesApplied "
                                                                "WHERE Origin = ? AND VersionId = ? AND Part = 0"),
                                                 {row.origin, row.number}))
                                  .toString(digits),
                              QDateTime(written.date(), written.time(), QTimeZone("Europe/Athens")).toUTC().toString(digits))
                        << row.origin << "/" << row.number << " read in UTC once";
                }
            }
        }
    }
}

// Two server workstations start the update at once on a company the release
// before left, or one the record's first release left (its record brought to
// the present form once), both waiting for another program that holds the
// database, so both read what is due before either runs anything: each
// command, the program's and the administrator's, runs once, and the old home
// file is taken over once.
TEST_P(UpgradeHistory, TwoServerWorkstationsStartingAtOnceRunEachCommandOnce)
{
    ScopedShippedUpgrades laterVersion(laterProgram());
    WriteIniString(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, QStringLiteral("0"));
    WriteIniString(QStringLiteral("MainModule"), QStringLiteral("CurrentVersion"), SettingsFile::Workstation,
                   QStringLiteral("2.0.0.100"));
    for (const bool firstRelease : {false, true}) {
        SCOPED_TRACE(firstRelease ? "left by the record's first release" : "left by the release before");
        test::TestHome home;
        test::TestDatabase company(engine());
        if (firstRelease) {
            makeFirstReleaseCompany(company.db(), test::RecordFirstRelease::companies(administratorsNumber()).front());
            test::RecordFirstRelease::leaveHome(home, administratorsNumber(), oldHomeFile());
        } else {
            makeOldCompany(company.db());
            writeOldHomeFile(home, oldHomeFile());
        }
        // One server workstation alone, on the same company and home.
        std::string aloneEnd;
        {
            const std::unique_ptr<test::TestDatabase> alone = copyOfCompany(company);
            test::TestHome aloneHome;
            for (const QString& name : {QStringLiteral("dbupd.xml"), QStringLiteral("dbupd.xml.old"), QStringLiteral("dbupd-local.xml")}) {
                if (QFile::exists(home.file(name)))
                    aloneHome.write(name, home.read(name));
            }
            ASSERT_TRUE(start(alone->db()));
            aloneEnd = endOf(alone->db());
        }
        AppHome::setOverride(home.path());
        prompt.clear();
        test::FakeClock clock(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
        std::atomic<int> started{0};
        {
            test::HeldDatabase held(company.openAnother(), QStringLiteral("UPDATE DBVersion SET VersionId = VersionId"),
                                    120000);
            const auto server = [&] {
                TDmMain dm(company.db(), 0, 0, QStringLiteral("demo"));
                if (dm.DataModuleCreate())
                    ++started;
                company.db().closeThreadConnection();
            };
            std::thread first(server);
            std::thread second(server);
            EXPECT_TRUE(clock.waitForPauses(2)) << "both wait for the database";
            held.release();
            first.join();
            second.join();
            EXPECT_FALSE(held.guardRanOut());
        }
        EXPECT_EQ(started.load(), 2);
        EXPECT_EQ(shown(), firstRelease ? QString() : moved(administratorsNumber(), administratorsNumber()))
            << shown().toStdString();
        expectEachCommandRanOnce(company.db(), true);
        EXPECT_EQ(endOf(company.db()), aloneEnd);
    }
}

// Two server workstations start the update at once on a company the release
// before left, each program in a process of its own (two instances on one
// computer, or two computers): one looked for the record before the other
// made it and waits for the database meanwhile, then goes on once the other
// is done. The end is the one a server workstation alone reaches, DBVersion
// and every row of the record included.
TEST_P(UpgradeHistory, TwoServerWorkstationsInProcessesOfTheirOwnEndAsOneAlone)
{
    test::TestHome home;
    WriteIniString(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, QStringLiteral("0"));
    WriteIniString(QStringLiteral("MainModule"), QStringLiteral("CurrentVersion"), SettingsFile::Workstation,
                   QStringLiteral("2.0.0.100"));
    test::TestDatabase company(engine());
    makeOldCompany(company.db());
    writeOldHomeFile(home, oldHomeFile());

    std::string aloneEnd;
    {
        const std::unique_ptr<test::TestDatabase> alone = copyOfCompany(company);
        test::TestHome aloneHome;
        for (const QString& name : QDir(home.path()).entryList(QDir::Files))
            aloneHome.write(name, home.read(name));
        ASSERT_TRUE(start(alone->db()));
        EXPECT_EQ(shown(), moved(administratorsNumber(), administratorsNumber()));
        expectEachCommandRanOnce(alone->db(), false);
        aloneEnd = endOf(alone->db());
    }
    AppHome::setOverride(home.path());
    prompt.clear();

    HeldLockWaits waits;
    std::optional<test::HeldDatabase> held;
    held.emplace(company.openAnother(), QStringLiteral("UPDATE DBVersion SET VersionId = VersionId"), 120000);
    bool started = false;
    std::thread first([&] {
        LockWaitView::installForThisThread(&waits);
        started = TDmMain(company.db(), 0, 0, QStringLiteral("demo")).DataModuleCreate();
        LockWaitView::installForThisThread(nullptr);
        company.db().closeThreadConnection();
    });
    const bool paused = waits.waitUntilPaused();
    held->releaseAndWait();
    held.reset();
    if (paused) {
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVANTELA_HOME"), home.path());
        other.setProcessEnvironment(environment);
        other.start(QStringLiteral(QV_SERVER_START_CHILD),
                    {engine() == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"),
                     engine() == Engine::SQLite ? company.settings().sqliteFile : company.settings().database});
        EXPECT_TRUE(other.waitForFinished(120000));
        EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    }
    waits.letGo();
    first.join();
    ASSERT_TRUE(paused) << "the first waited for the database";
    EXPECT_TRUE(started);
    EXPECT_EQ(shown(), moved(administratorsNumber(), administratorsNumber()));
    expectEachCommandRanOnce(company.db(), false);
    EXPECT_EQ(endOf(company.db()), aloneEnd);
}

// The release after the record's first kept the administrator's commands in
// its record by their place among those of their number. Its record is known
// by the text there once: nothing of theirs runs again, nothing is said. A
// command the administrator then writes above the two numbered 5 is a new
// one and runs; they do not run again.
TEST_P(UpgradeHistory, TheAdministratorsCommandsRecordedByTheirPlaceAreKnownByTheirText)
{
    test::TestHome home;
    test::TestDatabase company(engine());
    makeOldCompany(company.db());
    test::RecordByPlace::upgrade(company.db());
    home.write(QStringLiteral("dbupd.xml.old"), QString::fromUtf8(oldHomeFile()));
    home.write(QStringLiteral("dbupd-local.xml"), test::RecordByPlace::administratorsFile());
    const auto steps = [&] {
        QList<int> values;
        for (QSqlQuery q = company.db().exec(QStringLiteral("SELECT Step FROM SHOPINDEX ORDER BY Step")); q.next();)
            values << q.value(0).toInt();
        return values;
    };
    for (int again = 0; again < 2; ++again) {
        prompt.clear();
        ASSERT_TRUE(start(company.db()));
        EXPECT_EQ(shown(), QString());
        EXPECT_EQ(steps(), QList<int>{5});
        expectEachCommandRanOnce(company.db(), false);
    }

    QString file = home.read(QStringLiteral("dbupd-local.xml"));
    file.insert(file.indexOf(QStringLiteral("  <command>\n    <dbversion>5</dbversion>")),
                QStringLiteral("  <command>\n    <dbversion>5</dbversion>\n"
                               "    <sql>INSERT INTO SHOPINDEX (Step) VALUES (55)</sql>\n  </command>\n"));
    home.write(QStringLiteral("dbupd-local.xml"), file);
    for (int again = 0; again < 2; ++again) {
        prompt.clear();
        ASSERT_TRUE(start(company.db()));
        EXPECT_EQ(shown(), QString());
        EXPECT_EQ(steps(), (QList<int>{5, 55}));
    }
}

// The release before read its home file's commands passing over an element
// it did not know, and took an engine's SQL by any of its names ("postgres"):
// an administrator's command so written ran. Taken over now, its copy is in
// the form the administrator's file is read in; where the release after the
// record's first copied it as it stood (and its own reader refused it since),
// the copy is read as the release before read it. Either way it counts as
// run, nothing is refused, and a command of theirs added after it runs.
TEST_P(UpgradeHistory, ATakenOverCommandIsReadAsTheReleaseBeforeReadIt)
{
    const QString script = QStringLiteral("CREATE TABLE SHOPNOTES (Note INTEGER NOT NULL)\nGO\n"
                                          "INSERT INTO SHOPNOTES (Note) VALUES (80)\nGO\nUPDATE DBVersion SET VersionId = 80");
    const QByteArray oldFile = test::ReleaseBeforeTheRecord::homeFile(
        {QStringLiteral("<command><dbversion>80</dbversion><description>Σημειώσεις του καταστήματος</description>"
                        "<sql engine=\"postgres\"><![CDATA[\n%1\n]]></sql><sql engine=\"sqlite\"><![CDATA[\n%1\n]]></sql>"
                        "</command>")
             .arg(script)});
    const QString added = QStringLiteral("  <command>\n    <dbversion>90</dbversion>\n"
                                         "    <sql>CREATE TABLE SHOPMORE (Note INTEGER)</sql>\n  </command>\n");
    for (const bool copiedBefore : {false, true}) {
        SCOPED_TRACE(copiedBefore ? "copied as it stood by the release after the first" : "taken over now");
        test::TestHome home;
        test::TestDatabase company(engine());
        makeOldCompany(company.db(), oldFile);
        if (copiedBefore) {
            home.write(QStringLiteral("dbupd.xml.old"), QString::fromUtf8(oldFile));
            home.write(QStringLiteral("dbupd-local.xml"), test::RecordByPlace::describedAdministratorsFile());
        } else {
            writeOldHomeFile(home, oldFile);
        }
        prompt.clear();
        ASSERT_TRUE(start(company.db()));
        EXPECT_EQ(shown(), copiedBefore ? QString() : moved(80, 80));
        expectEachCommandRanOnce(company.db(), false, oldFile);
        const QString copy = home.read(QStringLiteral("dbupd-local.xml"));
        if (!copiedBefore) {
            EXPECT_FALSE(copy.contains(QStringLiteral("description"))) << copy.toStdString();
            EXPECT_TRUE(copy.contains(QStringLiteral("<sql><![CDATA[\n%1\n]]></sql>").arg(script))) << copy.toStdString();
        }

        home.write(QStringLiteral("dbupd-local.xml"), QString(copy).insert(copy.lastIndexOf(QStringLiteral("</commands>")), added));
        prompt.clear();
        ASSERT_TRUE(start(company.db()));
        EXPECT_EQ(shown(), QString());
        EXPECT_TRUE(company.db().tableExists(QStringLiteral("SHOPMORE")));
        expectEachCommandRanOnce(company.db(), false, oldFile);
    }
}

// The record's first release's record is brought to the present form before
// any command runs. A start that stops then (the next command fails, on a day
// the administrator's file has a typo, so nothing of the old files is read)
// leaves DBVersion where it keeps the release before out, on a workstation
// without an upgrade file, with the one it shipped, and, where the first
// release recorded the administrator's command, with their old file: never
// put back to the release before's last command. The next start, mended, ends
// as any other.
TEST_P(UpgradeHistory, AStartStoppedOnceTheFirstReleasesRecordIsBroughtToTheFormLetsNoOlderProgramIn)
{
    const QByteArray failing71 = test::UpgradeFileWithCommandOf(
        71, test::UpgradeFile({test::UpgradeCommand(71, QStringLiteral("INSERT INTO NOWHERE (x) VALUES (1)"))}));
    for (const test::RecordFirstRelease::Company& played : test::RecordFirstRelease::companies(administratorsNumber())) {
        SCOPED_TRACE(played.scenario.toStdString());
        test::TestHome home;
        test::RecordFirstRelease::leaveHome(home, administratorsNumber(), oldHomeFile());
        test::TestDatabase company(engine());
        makeFirstReleaseCompany(company.db(), played);
        const QString theirs = home.read(QStringLiteral("dbupd-local.xml"));
        home.write(QStringLiteral("dbupd-local.xml"), QStringLiteral("<commands>\n<command><dbversion>1</dbversion>\n</commands>\n"));
        {
            // A program's command that fails ends the start; 71 is due where
            // the first release did not run it.
            const bool ran71 = std::any_of(played.rows.begin(), played.rows.end(), [](const auto& row) {
                return row.origin == 0 && row.number == 71 && !row.appliedAt.isEmpty();
            });
            ScopedShippedUpgrades stopping(failing71);
            EXPECT_EQ(start(company.db()), ran71);
        }
        EXPECT_TRUE(test::ReleaseBeforeTheRecord::refuses(company.db(), {}));
        EXPECT_TRUE(test::ReleaseBeforeTheRecord::refuses(company.db(), test::ReleaseBeforeTheRecord::shippedFile()));
        if (std::any_of(played.rows.begin(), played.rows.end(), [](const auto& row) { return row.origin == 1; }))
            EXPECT_TRUE(test::ReleaseBeforeTheRecord::refuses(company.db(), oldHomeFile()));

        home.write(QStringLiteral("dbupd-local.xml"), theirs);
        ASSERT_TRUE(start(company.db()));
        expectEachCommandRanOnce(company.db(), false);
    }
}

// The record is made in its present form, or brought to it, in a transaction
// of its own before any command runs. From that moment each program that kept
// a record before stays out, as the release before the record does: a start
// stopped at the first command due lets none of them in, whatever form the
// record had, and the start after it runs each command once.
TEST_P(UpgradeHistory, AStartStoppedOnceTheRecordTookItsFormLetsNoProgramThatKeptARecordIn)
{
    const QByteArray stopping = test::UpgradeFileFailingFrom(test::RecordFirstRelease::LastCommand);
    enum class Record { None, FirstRelease, ByPlace };
    for (const Record form : {Record::None, Record::FirstRelease, Record::ByPlace}) {
        SCOPED_TRACE(testing::Message() << "the record's form " << int(form));
        test::TestHome home;
        test::TestDatabase company(engine());
        if (form == Record::FirstRelease) {
            test::RecordFirstRelease::leaveHome(home, administratorsNumber(), oldHomeFile());
            makeFirstReleaseCompany(company.db(), test::RecordFirstRelease::companies(administratorsNumber()).front());
        } else if (form == Record::ByPlace) {
            makeOldCompany(company.db());
            test::RecordByPlace::upgrade(company.db());
            home.write(QStringLiteral("dbupd.xml.old"), QString::fromUtf8(oldHomeFile()));
            home.write(QStringLiteral("dbupd-local.xml"), test::RecordByPlace::administratorsFile());
        } else {
            makeOldCompany(company.db());
            home.write(QStringLiteral("dbupd.xml"), QString::fromUtf8(oldHomeFile()));
        }
        {
            ScopedShippedUpgrades stopped(stopping);
            start(company.db());
        }
        EXPECT_TRUE(test::ReleaseBeforeTheRecord::refuses(company.db(), oldHomeFile()));
        EXPECT_TRUE(test::RecordFirstRelease::refuses(company.db()));
        EXPECT_TRUE(test::RecordByPlace::refuses(company.db()));

        ASSERT_TRUE(start(company.db()));
        EXPECT_EQ(company.db()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM DBUpdatesApplied WHERE Origin = 0 AND VersionId = ? "
                                             "AND AppliedAt IS NOT NULL"),
                              {ProgramSchemaVersion()})
                      .toInt(),
                  1)
            << "the program's last command ran";
        EXPECT_TRUE(test::RecordFirstRelease::refuses(company.db()));
        EXPECT_TRUE(test::RecordByPlace::refuses(company.db()));
        if (form != Record::ByPlace)
            expectEachCommandRanOnce(company.db(), false);
    }
}

// The record's first release dropped the administrator's command numbered as
// its own 71. The update recovers it from the set-aside old file once, and
// marks that file: once the administrator deletes the command, it is not
// copied back, at the start of another company without the record or any
// later one.
TEST_P(UpgradeHistory, ACommandTheAdministratorDeletedIsNotCopiedBack)
{
    numberAdministratorsCommand(test::RecordFirstRelease::LastCommand);
    test::TestHome home;
    test::RecordFirstRelease::leaveHome(home, administratorsNumber(), oldHomeFile());
    test::TestDatabase first(engine());
    makeFirstReleaseCompany(first.db(), test::RecordFirstRelease::companies(administratorsNumber()).front());
    ASSERT_TRUE(start(first.db()));
    EXPECT_EQ(shown(), FirstReleaseRecovery::RecoveredText({{administratorsNumber(), administratorsNumber()}}));
    QString file = home.read(QStringLiteral("dbupd-local.xml"));
    const qsizetype command = file.indexOf(QStringLiteral("<command "), file.indexOf(QStringLiteral("<commands>")));
    const QString end = QStringLiteral("</command>");
    ASSERT_GE(command, 0);
    file.remove(command, file.indexOf(end, command) + end.size() - command);
    home.write(QStringLiteral("dbupd-local.xml"), file);

    test::TestDatabase second(engine());
    makeOldCompany(second.db(), test::ReleaseBeforeTheRecord::homeFile());
    for (int again = 0; again < 2; ++again) {
        prompt.clear();
        ASSERT_TRUE(start(second.db()));
        EXPECT_EQ(shown(), QString());
        EXPECT_EQ(home.read(QStringLiteral("dbupd-local.xml")), file);
        EXPECT_EQ(shopNotes(second.db()), QList<int>());
    }
}

QV_INSTANTIATE_ENGINES(UpgradeHistory);
