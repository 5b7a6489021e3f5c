/*
 * Runs the start-up module against a test database, from the first start of a workstation to the
 * creation of missing tables. The workstation's role is read from RgRw.dat in a temporary home,
 * its settings live in one APPLPARAMS row found by volume serial, and company and provider data
 * form a settings record. Tests prepare the file and the rows first, then build a TDmMain and call
 * either DataModuleCreate for the whole start or one step such as SetUpWorkstationRow. A recording
 * prompt and, in the first fixture, a fake clock make messages and dates checkable.
 */
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/SystemInfo.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"
#include "shell/security/SecretBox.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A provider session that answers as told and counts its logins.
class ScriptedSession : public EpsilonSession {
public:
    // The counter belongs to the test and must outlive the session, which is why the tests declare
    // it before the module that holds the session.
    explicit ScriptedSession(QString answer, int* logins) : m_answer(std::move(answer)), m_logins(logins) {}
    QString GetJwtLogin() override
    {
        ++*m_logins;
        return m_answer;
    }
    bool IsSessionValid() override { return true; }
    const QString& JWT() const override { return m_empty; }
    const QString& SendURL() const override { return m_empty; }
    // Gives the same text as GetJwtLogin, so the login's result and its message cannot disagree.
    const QString& LoginMessage() const override { return m_answer; }

private:
    QString m_answer;
    // JWT and SendURL return references, so their empty text has to be a member; a temporary would
    // dangle.
    QString m_empty;
    int* m_logins;
};

} // namespace

class DmMainTest : public test::CompanyTest {
protected:
    void SetUp() override
    {
        // No TClnt is written here, so a test that leaves the file alone starts without a stored
        // role and is treated as the server.
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nCurrentVersion=2.0.0.100\n"));
        CompanyTest::SetUp();
    }
    // The condition is pasted into the statement as it stands, so pass only literal SQL; the
    // default counts every row.
    int applparamsRows(const QString& where = QStringLiteral("1 = 1"))
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM APPLPARAMS WHERE ") + where).toInt();
    }
    // Stores a provider and makes it the company's own. The password and API key are sealed as in
    // real data, so a reader has to open them, and the port stays NULL to exercise the -1 that the
    // settings record gives for it.
    void addProvider(int id, bool active, int submitType = 0)
    {
        db().exec(QStringLiteral("INSERT INTO E_PROVIDERS (ProviderId, ProviderName, ProviderWebsite, ProviderStartDate, "
                                 "ProviderLoginUrl, ProviderSendUrl, ProviderSendPort, ProviderLogin, ProviderPass, "
                                 "ProviderApiKey, ProviderSubmitType, ProviderIsActive) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)"),
                  {id, QStringLiteral("Πάροχος"), QStringLiteral("www.provider.example"), QDateTime(QDate(2025, 1, 1), QTime()),
                   QStringLiteral("https://login.example"), QStringLiteral("https://send.example"),
                   QStringLiteral("user"), SealForStorage(QStringLiteral("κωδικός")), SealForStorage(QStringLiteral("key-1")),
                   submitType, active});
        db().exec(QStringLiteral("UPDATE COMPANY SET ProviderId = ?, MyData_paroxosSubmit = 1"), {id});
    }

    test::TestHome home;
    test::RecordingUserPrompt prompt;
    // Tests derive their expected dates from this moment: the 2031 provider start date, the day in
    // the log's file name and the current invoice year.
    test::FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
};

TEST_P(DmMainTest, ServerFirstStartBindsTheSeededRowAndFindsItLater)
{
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    // The seeded row belongs to no workstation yet, which is what lets the first server start
    // claim it instead of adding another.
    ASSERT_EQ(applparamsRows(QStringLiteral("ClntSer IS NULL")), 1);
    EXPECT_TRUE(dm.DataModuleCreate());
    EXPECT_EQ(dm.vClntSrv, 0);
    EXPECT_EQ(dm.vClntVlSer, GetVolumeSerialText());
    // The default of -1 tells a role that was written as 0 from one that was never written.
    EXPECT_EQ(ReadIniInteger(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, -1), 0);
    EXPECT_EQ(applparamsRows(), 1);
    EXPECT_EQ(dm.Param(QStringLiteral("ClntSer")).toString(), dm.vClntVlSer);
    EXPECT_EQ(dm.Param(QStringLiteral("PrintForm")).toString(), QStringLiteral("A4P"));

    // A second module stands for the next start: it finds the row by the same serial, so the count
    // stays at 1.
    TDmMain again(db(), 0, 0, QStringLiteral("demo"));
    again.SetUpWorkstationRow();
    EXPECT_EQ(applparamsRows(), 1);
}

TEST_P(DmMainTest, ClientFirstStartCopiesTheServerRowWithoutPrintersAndLogo)
{
    // Binds the seeded row to another machine, so it can serve only as the model for the client's
    // row. DriverB is set as well, to show that ordinary settings are copied while printers and
    // logo, which differ by machine, are not.
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = 'AAAAAAAA', Printer = 'HP', PrinterNoSig = 'HP2', "
                             "LogoPath = '/logo.png', DriverB = 2"));
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=1\nCurrentVersion=2.0.0.100\n"));
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    dm.SetUpWorkstationRow();
    EXPECT_EQ(applparamsRows(), 2);
    const DbRow row = dm.Params();
    EXPECT_EQ(row.value(QStringLiteral("IsClnt")).toInt(), 1);
    EXPECT_TRUE(row.value(QStringLiteral("Printer")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("PrinterNoSig")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("LogoPath")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("DriverB")).toInt(), 2);
}

// The role is 0 or any other value: every value but 0 makes a client, which
// gets its own row (IsClnt 1) and finds it again at the next start.
TEST_P(DmMainTest, AnyRoleButTheServersIsAClient)
{
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = 'AAAAAAAA'"));
    // Each role is a full first start followed by a second one: the server's row plus one client
    // row makes 2, and the second start must not make it 3.
    for (const char* tClnt : {"1", "2", "-3"}) {
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=%1\n").arg(QLatin1String(tClnt)));
        TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
        dm.SetUpWorkstationRow();
        EXPECT_EQ(dm.vClntSrv, 1) << tClnt;
        EXPECT_EQ(dm.Params().value(QStringLiteral("IsClnt")).toInt(), 1) << tClnt;
        // The raw role is not stored: 2 and -3 also end up as IsClnt 1.
        EXPECT_EQ(applparamsRows(QStringLiteral("IsClnt = 1")), 1) << tClnt;
        EXPECT_EQ(applparamsRows(QStringLiteral("IsClnt NOT IN (0, 1)")), 0) << tClnt;
        TDmMain again(db(), 0, 0, QStringLiteral("demo"));
        again.SetUpWorkstationRow();
        EXPECT_EQ(applparamsRows(), 2) << tClnt;
        // Removes the client row, so the next role starts again from the server's row alone.
        db().exec(QStringLiteral("DELETE FROM APPLPARAMS WHERE IsClnt = 1"));
    }
}

TEST_P(DmMainTest, ANewIdentityTakesOverTheRowsOfItsRole)
{
    // The only row carries a serial that is not this machine's, as after a change of disk. It is
    // rebound, not copied, so the count stays 1 and DriverB keeps its 7.
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = 'OLDDISK1', DriverB = 7"));
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    dm.SetUpWorkstationRow();
    EXPECT_EQ(applparamsRows(), 1);
    EXPECT_EQ(dm.Param(QStringLiteral("DriverB")).toInt(), 7);
}

TEST_P(DmMainTest, SettingsRecordWithoutAnActiveProvider)
{
    // A company without a myDATA start date (the seeded one starts on 1 January 2020).
    EXPECT_EQ(StoredDateTime(db().scalar(QStringLiteral("SELECT MyData_StartDate FROM COMPANY"))).date(), QDate(2020, 1, 1));
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDate = NULL"));
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    const TMyDataRec rec = dm.GetMyDataRec();
    EXPECT_EQ(rec.Company, 1);
    // Without an active provider the numeric fields hold -1, which cannot be mistaken for a real
    // id, port or submit type.
    EXPECT_EQ(rec.ParoxosId, -1);
    EXPECT_EQ(rec.ParoxosServerPort, -1);
    EXPECT_EQ(rec.ParoxosSubmitType, -1);
    // The provider's start date is put five years past the clock, 14 December 2026 becoming 14
    // December 2031, so no current document reaches it.
    EXPECT_EQ(rec.ParoxosStartDate, QDateTime(QDate(2031, 12, 14), QTime(10, 0)));
    EXPECT_TRUE(rec.ParoxosLoginUrl.isEmpty());
    EXPECT_FALSE(rec.MyDataStartDate.isValid());
    // With no start date there is nothing to compare with, so this check throws, while the next
    // one reports 2, a result apart from the -1, 0 and 1 of its dated answers.
    EXPECT_THROW(rec.CheckMyDataInvDate(clock.now()), Error);
    EXPECT_EQ(rec.CheckMyDataDiakInvDate(clock.now()), 2);

    // Read once per run: a later change is not seen.
    db().exec(QStringLiteral("UPDATE COMPANY SET AFM = '094019245'"));
    EXPECT_EQ(dm.GetMyDataRec().CompanyVatNum, rec.CompanyVatNum);
}

TEST_P(DmMainTest, SettingsRecordOfAnActiveProviderOpensItsSecrets)
{
    addProvider(2, true, 1);
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    const TMyDataRec rec = dm.GetMyDataRec();
    EXPECT_TRUE(rec.IsParoxos);
    EXPECT_TRUE(rec.ParoxosIsActive);
    EXPECT_EQ(rec.ParoxosId, 2);
    EXPECT_EQ(rec.ParoxosSubmitType, 1);
    EXPECT_EQ(rec.ParoxosLoginPass, QStringLiteral("κωδικός"));
    EXPECT_EQ(rec.ParoxosApiKey, QStringLiteral("key-1"));
    // The NULL port of an active provider reads as -1 too, so -1 here does not mean that there is
    // no provider.
    EXPECT_EQ(rec.ParoxosServerPort, -1);
    EXPECT_EQ(rec.ParoxosStartDate.date(), QDate(2025, 1, 1));
}

TEST_P(DmMainTest, StartUpLogsInToProvider2AndLogsAFailedAnswer)
{
    addProvider(2, true);
    int logins = 0;
    // The module gets a factory, not a session, so the login count also shows whether a session
    // was ever asked for.
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"),
               [&logins]() { return std::make_unique<ScriptedSession>(QStringLiteral("λάθος κωδικός"), &logins); });
    // A refused login does not stop the start: the module still returns true, keeps the session
    // and shows the user nothing. The answer goes only to the day's log.
    EXPECT_TRUE(dm.DataModuleCreate());
    EXPECT_EQ(logins, 1);
    ASSERT_NE(dm.EpsilonConnection(), nullptr);
    // File name and line both take their time from the fake clock; the line is the time, a tab,
    // the provider's answer and a CRLF.
    EXPECT_EQ(home.read(QStringLiteral("log/epsilon_connect_error_20261214.log")),
              QStringLiteral("14/12/2026 10:00:00\tλάθος κωδικός\r\n"));
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_P(DmMainTest, NoSessionForAnInactiveOrOtherProvider)
{
    // This provider is active, so it is its id, 1 instead of 2, that keeps the factory from being
    // called.
    addProvider(1, true);
    int logins = 0;
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"),
               [&logins]() { return std::make_unique<ScriptedSession>(QStringLiteral("Logged in"), &logins); });
    dm.DataModuleCreate();
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(dm.EpsilonConnection(), nullptr);
}

TEST_P(DmMainTest, DateAndUsageChecks)
{
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDate = ?, MyData_StartDateDiak = ?"),
              {QDateTime(QDate(2026, 1, 1), QTime(12, 0)), QDateTime(QDate(2026, 6, 1), QTime(18, 0))});
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    const TMyDataRec rec = dm.FreshMyDataRec();
    // The start counts to the minute and includes itself: 12:00 on the first day passes, 11:59
    // does not.
    EXPECT_TRUE(rec.CheckMyDataInvDate(QDateTime(QDate(2026, 1, 1), QTime(12, 0))));
    EXPECT_FALSE(rec.CheckMyDataInvDate(QDateTime(QDate(2026, 1, 1), QTime(11, 59))));
    // This check compares days and ignores the time: 00:01 on 1 June counts as the start day
    // although the start is stored as 18:00. The result is 0 on that day, -1 after it and 1 before
    // it.
    EXPECT_EQ(rec.CheckMyDataDiakInvDate(QDateTime(QDate(2026, 6, 1), QTime(0, 1))), 0);
    EXPECT_EQ(rec.CheckMyDataDiakInvDate(QDateTime(QDate(2026, 6, 2), QTime())), -1);
    EXPECT_EQ(rec.CheckMyDataDiakInvDate(QDateTime(QDate(2026, 5, 31), QTime(23, 59))), 1);

    const int customer = db().scalar(QStringLiteral("SELECT MIN(CustID) FROM CUSTOMERS")).toInt();
    // Both questions are asked before and after the insert, so the single invoice is what turns
    // them from false to true.
    EXPECT_FALSE(dm.CheckCustInv(customer));
    EXPECT_FALSE(dm.ChkInvYearExists());
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                             "VALUES (10, 7101, 5, ?, ?, 1000, 0)"),
              {QDate(2026, 3, 1), customer});
    EXPECT_TRUE(dm.CheckCustInv(customer));
    EXPECT_TRUE(dm.ChkInvYearExists());
    // Number 5 of series 7101 is taken for the whole of 2026, so another document dated 9
    // September collides with the one of 1 March. The same number in 2025 is free, because
    // numbering is checked by year.
    EXPECT_TRUE(dm.chkInvExistPerYear(11, QDate(2026, 9, 9), 7101, 5));
    EXPECT_FALSE(dm.chkInvExistPerYear(10, QDate(2026, 9, 9), 7101, 5)); // the document itself
    EXPECT_FALSE(dm.chkInvExistPerYear(11, QDate(2025, 9, 9), 7101, 5));

    // A mark counts when the document's one staging header carries it.
    auto addHeader = [&](const QVariant& mark) {
        db().exec(QStringLiteral("INSERT INTO MyData_DocHeader (MyData_DHInvID, MyData_DHMark, MyData_DHSeriesSr, "
                                 "MyData_DHinvAA, MyData_DHissueDate) VALUES (10, ?, 'A', 5, ?)"),
                  {mark, QDate(2026, 3, 1)});
    };
    // The invoice exists but has no header yet, so the answer must come from the staging table and
    // not from the invoice.
    EXPECT_FALSE(dm.checkIfMarkExists(10));
    addHeader(QStringLiteral("400001"));
    EXPECT_TRUE(dm.checkIfMarkExists(10));
    EXPECT_TRUE(dm.ChkInvIdInMyDAtaHeader(10));
    // A second header for the same document is refused by the database.
    EXPECT_THROW(addHeader(QStringLiteral("400002")), DbError);
    // The refused insert must leave the first header and its mark as they were.
    EXPECT_TRUE(dm.checkIfMarkExists(10));
}

TEST_P(DmMainTest, SeriesQuestionsAndNumbers)
{
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    // The workstation's row has to be bound first, since GetTaxSeriesID falls back to a setting in
    // that row.
    dm.SetUpWorkstationRow();
    db().exec(QStringLiteral("UPDATE SERIES SET IsManual = 1, Cseriesid = 7301 WHERE SeriesID = 7101"));
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET AcmdnTaxSeriesID = 7401"));
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                             "VALUES (20, 7101, 0, ?, (SELECT MIN(CustID) FROM CUSTOMERS), 1000, 0), "
                             "(21, 7201, 0, ?, (SELECT MIN(CustID) FROM CUSTOMERS), 1000, 0)"),
              {QDate(2026, 3, 1), QDate(2026, 3, 1)});
    EXPECT_TRUE(dm.CheckIfIManualSeries(7101));
    EXPECT_FALSE(dm.CheckIfIManualSeries(7201));
    EXPECT_TRUE(dm.CheckIfIManualSeriesFromInvId(20));
    EXPECT_FALSE(dm.CheckIfIManualSeriesFromInvId(21));
    // Invoice 20 is in series 7101, whose own Cseriesid is 7301. Invoice 21 is in 7201, which was
    // given none here, so it falls to the 7401 of APPLPARAMS.
    EXPECT_EQ(dm.GetTaxSeriesID(20), 7301);
    EXPECT_EQ(dm.GetTaxSeriesID(21), 7401); // the workstation's series when the document's has none
    EXPECT_TRUE(dm.CheckDefSeries(7101));
    EXPECT_FALSE(dm.CheckDefSeries(1));
    EXPECT_EQ(dm.GetAcmdMtrlIdFromSeries(7101), 0);

    // A sequence needs no preparation: a name not used before starts at 1.
    EXPECT_EQ(dm.NextVal(QStringLiteral("TestSeq")), 1);
    EXPECT_EQ(dm.NextVal(QStringLiteral("TestSeq")), 2);
    // The argument is the document's id, not the series: 21 is the invoice in series 7201. An id
    // that finds no document gives 0, which callers must not take for a number.
    EXPECT_EQ(dm.NextSeriesNum(21), 1);
    EXPECT_EQ(dm.NextSeriesNum(999), 0);
    dm.UpdSeriesNumYear();
    // The maximum covers all series at once: 0 means that none kept a higher number, not even the
    // one that has just given out 1.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MAX(SeriesNum) FROM SERIES")).toInt(), 0);

    db().exec(QStringLiteral("UPDATE MTRLS SET MtrlCode = '0042' WHERE MtrlID = (SELECT MIN(MtrlID) FROM MTRLS)"));
    // Leading zeros do not matter, so 0042 counts as 42. The bound is not exact because other
    // seeded materials may carry higher codes.
    EXPECT_GE(dm.MaxNumericMaterialCode(), 42);
    dm.SetVatCompName();
    EXPECT_FALSE(dm.VCompName.isEmpty());
}

// A database a newer program upgraded (a command past the last one this
// program carries) is refused at the start, on the server and on a client,
// before anything is written; one of this program's schema or an older one
// starts as before, the server upgrading it.
TEST_P(DmMainTest, ADatabaseANewerProgramUpgradedIsRefusedAtTheStart)
{
    const int own = ProgramSchemaVersion();
    const int sealed = SchemaRecord::VersionPastEveryFile;
    // The later cases lean on this: a database brought up to date carries the sealed version and
    // not the program's own number.
    ASSERT_EQ(TSchemaUpgrade(db()).currentVersion(), sealed);
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = 'AAAAAAAA'"));
    // A server start brings an accepted database to the sealed version, while a client start
    // leaves the version as found: own - 1 stays own - 1. A refused start changes nothing for
    // either role.
    const struct Case {
        bool newer;      // the next version's server workstation upgraded it
        int version;     // else its DBVersion, as a program before this one's numbering left it
        int role;
        bool starts;
        int versionAfter;
    } cases[] = {
        {false, own, 0, true, sealed},      {false, own, 1, true, own},  {false, own - 1, 0, true, sealed},
        {false, own - 1, 1, true, own - 1}, {true, 0, 0, false, sealed}, {true, 0, 1, false, sealed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("newer %1, version %2, role %3").arg(c.newer).arg(c.version).arg(c.role).toStdString());
        db().exec(QStringLiteral("DELETE FROM APPLPARAMS WHERE IsClnt = 1"));
        // The newer cases come last because this upgrade is made once and kept: the second of them
        // finds the database already newer and skips it.
        if (c.newer && !TSchemaUpgrade(db()).newerThanProgram())
            test::UpgradeAsANewerProgram(db());
        if (!c.newer) {
            // An older schema: its record lacks the commands past its version.
            db().exec(QStringLiteral("UPDATE DBVersion SET VersionId = ?"), {c.version});
            // Version and record must agree. For own - 1 this drops the entries of the last
            // version, so the server has those commands to apply again.
            db().exec(QStringLiteral("DELETE FROM DBUpdatesApplied WHERE Origin = 0 AND VersionId > ? AND Part >= 0"),
                      {c.version});
        }
        home.write(QStringLiteral("RgRw.dat"),
                   QStringLiteral("[MainModule]\nTClnt=%1\nCurrentVersion=2.0.0.100\n").arg(c.role));
        // The recorder is shared by all cases, so texts of an earlier one would spoil the exact
        // comparison below.
        prompt.clear();
        TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
        EXPECT_EQ(dm.DataModuleCreate(), c.starts);
        EXPECT_EQ(prompt.texts(), c.starts ? QStringList{} : QStringList{TSchemaUpgrade::NewerDatabase});
        EXPECT_EQ(TSchemaUpgrade(db()).currentVersion(), c.versionAfter);
        // A refused client is not given its workstation row.
        EXPECT_EQ(applparamsRows(QStringLiteral("IsClnt = 1")), c.starts && c.role == 1 ? 1 : 0);
    }
}

// Tests written with TEST_P run only for a fixture that is instantiated, so a new fixture here
// needs a line like this too.
QV_INSTANTIATE_ENGINES(DmMainTest);

// Start-up with the tables missing.
class DmMainCreationTest : public test::EngineTest {
protected:
    // This fixture stands on EngineTest and not on CompanyTest, so the database has no company
    // tables when a test begins.
    test::TestHome home;
    test::RecordingUserPrompt prompt;
};

TEST_P(DmMainCreationTest, ServerWorkstationCreatesTheEditionsTablesAfterTheQuestion)
{
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
    // The second argument is the program type; its 1 comes back below as the ProgramType of the
    // created settings row.
    TDmMain dm(db(), 1, 0, QStringLiteral("demo"));
    EXPECT_TRUE(dm.DataModuleCreate());
    // Comparing the whole list shows that the question was asked once and that nothing else was
    // shown during creation and upgrade.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Οι πίνακες της βάσης δεν υπάρχουν.\r\nΝα δημιουργηθούν ;")});
    EXPECT_TRUE(db().tableExists(QStringLiteral("SERIES")));
    EXPECT_EQ(dm.Param(QStringLiteral("ProgramType")).toInt(), 1); // the doctors' edition's rows
    EXPECT_TRUE(db().tableExists(QStringLiteral("E_PROVIDERS"))); // upgraded after creation
}

TEST_P(DmMainCreationTest, ProgramTypeMinusOneEndsWithItsText)
{
    TDmMain dm(db(), -1, 0, QStringLiteral("demo"));
    EXPECT_FALSE(dm.DataModuleCreate());
    // Only the last text is compared, so the test does not depend on what was shown before the
    // ending message.
    EXPECT_EQ(prompt.texts().last(),
              QStringLiteral("Οι πίνακες της βάσης δεν μπορούν\r\nνα δημιουργηθούν.\r\nΤο πρόγραμμα θα τερματιστεί."));
    EXPECT_FALSE(db().tableExists(QStringLiteral("SERIES")));
}

TEST_P(DmMainCreationTest, ClientWorkstationEndsInsteadOfRunningWithoutTables)
{
    home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=1\n"));
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    EXPECT_FALSE(dm.DataModuleCreate());
    // A client is never offered the creation: it gets a plain statement in place of the server's
    // question, and the start returns false.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Οι πίνακες της βάσης δεν υπάρχουν.\r\nΤο πρόγραμμα θα τερματιστεί.")});
}

TEST_P(DmMainCreationTest, AFailingCreationScriptLeavesNothingAndEnds)
{
    // A table of the script already there under another shape makes it fail half way.
    db().execRaw(QStringLiteral("CREATE TABLE VAT (Placeholder INTEGER)"));
    // The lone VAT table does not make the start take the database for a complete one; creation is
    // still attempted and stops at that table.
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    EXPECT_FALSE(dm.DataModuleCreate());
    // This must be an assertion that ends the test, because the next line reads the second entry.
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_TRUE(prompt.shown()[1].text.contains(QStringLiteral("Λάθος κατά την εκτέλεση του SQL: ")));
    // Creation is all or nothing: tables made before the failure must be gone as well, or the next
    // start would meet a half-built database.
    EXPECT_FALSE(db().tableExists(QStringLiteral("COMPANY")));
    EXPECT_FALSE(db().tableExists(QStringLiteral("SERIES")));
}

QV_INSTANTIATE_ENGINES(DmMainCreationTest);
