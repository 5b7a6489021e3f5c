/*
 * Prepares the database and the workstation's parameter row at start, then answers the windows'
 * questions with queries. DataModuleCreate fixes the order: tables, the schema version check, the
 * workstation row, the upgrade, the administrator code and last the provider login.
 * SetUpWorkstationRow sets vClntSrv and vClntVlSer, which select the row that Params and Param
 * read, so it must run before them. The company settings are kept in FMyDataRec after their first
 * read, while the checks further down ask the database anew at each call.
 */
#include "shell/app/TDmMain.h"

#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/WorkstationRole.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/Numbering.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/SchemaUpgrade.h"
#include "shell/security/AdminCode.h"
#include "shell/security/SecretBox.h"

#include <QSqlQuery>

namespace qv {

namespace {

bool truthy(const QVariant& v) { return !v.isNull() && v.toInt() != 0; }

} // namespace

TDmMain::TDmMain(Database& db, int programType, int cloud, QString databaseName, EpsilonSessionFactory epsilonSessions)
    : m_db(db), m_programType(programType), m_cloud(cloud), m_databaseName(std::move(databaseName)),
      m_epsilonSessions(std::move(epsilonSessions))
{
}

TDmMain::~TDmMain() = default;

// ---- start-up ----------------------------------------------------------------

bool TDmMain::DataModuleCreate()
{
    // The order matters: the version check runs only once the tables are known to exist, and
    // nothing has been written to existing tables when it refuses.
    if (!createTablesWhenMissing() || refuseNewerSchema())
        return false;
    try {
        // Must precede the upgrade, which is given the vClntSrv set here.
        SetUpWorkstationRow();
        // A schema the program's commands could not bring to what the
        // program uses is not worked on (shown, and the program ends).
        if (!TSchemaUpgrade(m_db).ApplyDbUpdates(vClntSrv))
            return false;
        AdminCode(m_db).adoptInitialCode();
    } catch (const std::exception& e) {
        // As any failure of this start-up step: shown, and start-up goes on
        // without the provider login.
        UserPrompt::current().error(errorText(e));
        return true;
    }
    loginToProvider();
    return true;
}

// False has two meanings: the table is missing, or the look-up failed, in which case the user has
// already seen ConnectionProblem.
bool TDmMain::ChkTableExists(const QString& table)
{
    try {
        return m_db.tableExists(table);
    } catch (const std::exception&) {
        UserPrompt::current().error(ConnectionProblem);
        return false;
    }
}

bool TDmMain::createTablesWhenMissing()
{
    // SERIES stands for the whole set of tables; the others are not looked for.
    if (ChkTableExists(QStringLiteral("SERIES")))
        return true;

    // Only the server workstation of a local database creates the tables; any
    // other start ends here instead of running on a database without tables.
    const bool mayCreate = IsServerWorkstation() && m_cloud == 0 && !m_databaseName.isEmpty()
                           && m_databaseName != QLatin1String("Empty");
    // The question is asked only where creation is allowed; a start that may not create and a user
    // who declines end with the same message.
    if (!mayCreate || !AskCreateTables()) {
        UserPrompt::current().error(TablesMissing);
        return false;
    }
    if (m_programType == -1) {
        UserPrompt::current().error(TablesCannotBeCreated);
        return false;
    }
    try {
        // Program type 1 gets the doctors' edition and any other value the normal one; -1 was
        // turned away above.
        DatabaseSchema::create(m_db, m_programType == 1 ? DatabaseSchema::DoctorsEdition : DatabaseSchema::NormalEdition);
    } catch (const std::exception& e) {
        // The script ran in one transaction and left nothing behind.
        UserPrompt::current().error(errorText(e));
        return false;
    }
    return true;
}

bool TDmMain::refuseNewerSchema()
{
    // Before anything is written: this program would write rows as its own
    // schema has them (a ledger row without the document's key, say), which
    // the newer program's schema may read otherwise.
    try {
        if (!TSchemaUpgrade(m_db).newerThanProgram())
            return false;
        // Set only when the schema was found to be newer. A failed version check also refuses the
        // start, but leaves this false, so olderThanDatabase() tells the two apart.
        m_olderThanDatabase = true;
        UserPrompt::current().error(TSchemaUpgrade::NewerDatabase);
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
    return true;
}

void TDmMain::loginToProvider()
{
    const TMyDataRec rec = GetMyDataRec();
    // ParoxosId is filled only for an active provider. The last test is needed because calling an
    // empty std::function throws.
    if (!rec.IsParoxos || !rec.ParoxosIsActive || rec.ParoxosId != Provider::Epsilon || !m_epsilonSessions)
        return;
    // The session is kept even when the login below fails, so a non-null EpsilonConnection() does
    // not mean logged in.
    FEpsilonConnection = m_epsilonSessions();
    QString answer;
    try {
        answer = FEpsilonConnection->GetJwtLogin();
    } catch (const std::exception& e) {
        // An exception's text takes the place of the answer, so a refusal and a failure reach the
        // daily log the same way and neither stops the start.
        answer = errorText(e);
    }
    if (answer != QLatin1String("Logged in"))
        WriteDailyLog(answer, LogCategory::EpsilonConnectError);
}

// ---- workstation row -----------------------------------------------------------

std::optional<DbRow> TDmMain::findWorkstationRow()
{
    // Role and volume serial together identify the row; should several match, one is taken.
    const DbRow row = FirstRow(m_db.exec(QStringLiteral("SELECT * FROM APPLPARAMS WHERE IsClnt = ? AND ClntSer = ?")
                                             + m_db.dialect().limit(1),
                                         {vClntSrv, vClntVlSer}));
    if (!row.found())
        return std::nullopt;
    return row;
}

// Looks for the row after each remedy and stops at the first that helps. A server whose serial
// changed from A to B finds no row for B and none without a serial, so the last update moves its
// row from A to B. A client with a new serial gets a fresh copy of the server's row instead, and
// reaches the last update only when there was no server row to copy.
void TDmMain::SetUpWorkstationRow()
{
    vClntSrv = ReadWorkstationRole();
    vClntVlSer = GetVolumeSerialText();

    if (!findWorkstationRow() && vClntSrv == WorkstationRole::Client) {
        // A client's first start: a copy of the server's row, without its
        // printers and logo.
        m_db.exec(QStringLiteral(
                      "INSERT INTO APPLPARAMS (DriverB, PrintCopies, Printer, FooterMessage, LogoPath, PrintForm, SeriesID, "
                      "PrintInvTime, Sver, EsExPNum, EsExSepr, PrintCopiesNoSig, PrinterNoSig, FooterMessageEng, IsClnt, "
                      "ClntSer, ProgramType, RepeatedInvLine, UseRcmndCustm, RcmndCustmId, PrintCustBalance, CreditPrintForm, "
                      "IsHotel, AcmdnTaxSeriesID, AcmdnTaxMtrlID) "
                      "SELECT DriverB, PrintCopies, NULL, FooterMessage, NULL, PrintForm, SeriesID, PrintInvTime, Sver, "
                      "EsExPNum, EsExSepr, PrintCopiesNoSig, NULL, FooterMessageEng, ?, ?, ProgramType, RepeatedInvLine, "
                      "UseRcmndCustm, RcmndCustmId, PrintCustBalance, CreditPrintForm, IsHotel, AcmdnTaxSeriesID, "
                      "AcmdnTaxMtrlID FROM APPLPARAMS WHERE IsClnt = 0"),
                  {vClntSrv, vClntVlSer});
    }
    if (findWorkstationRow())
        return;
    // Filling only an empty ClntSer claims the seeded row without touching one that already has an
    // identity.
    if (vClntSrv == WorkstationRole::Server) {
        // The server row the creation script seeds has no identity yet.
        m_db.exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = ? WHERE IsClnt = ? AND ClntSer IS NULL"),
                  {vClntVlSer, vClntSrv});
    }
    if (findWorkstationRow())
        return;
    // The workstation's identity changed: its rows move to the new one.
    m_db.exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = ? WHERE IsClnt = ? AND ClntSer IS NOT NULL"),
              {vClntVlSer, vClntSrv});
}

DbRow TDmMain::Params() { return findWorkstationRow().value_or(DbRow()); }

// Each call runs a query for the whole row; code that needs several columns does better to take
// one Params() and read them from it.
QVariant TDmMain::Param(const QString& column) { return Params().value(column); }

// ---- settings record -----------------------------------------------------------

TMyDataRec TDmMain::GetMyDataRec()
{
    // Company 0 marks the record as not read yet, which is what ForgetMyDataRec restores. Without
    // a company row it stays 0, and every call asks the database again.
    if (FMyDataRec.Company != 0)
        return FMyDataRec;

    // The LEFT JOIN keeps a company that has no provider; its provider columns then read NULL.
    // With several companies the lowest COMPANY is used.
    const DbRow r = FirstRow(m_db.exec(
        QStringLiteral("SELECT c.AFM, c.MyData_StartDate, c.MyData_autoSubmit, c.MyData_paroxosSubmit, c.COMPANY, "
                       "c.MyData_StartDateDiak, p.ProviderSubmitType, p.ProviderStartDate, p.ProviderSendUrl, "
                       "p.ProviderLoginUrl, p.ProviderLogin, p.ProviderPass, p.ProviderApiKey, p.ProviderId, "
                       "p.ProviderIsActive, p.ProviderSendPort "
                       "FROM COMPANY c LEFT JOIN E_PROVIDERS p ON c.ProviderId = p.ProviderId ORDER BY c.COMPANY")
        + m_db.dialect().limit(1)));
    TMyDataRec rec;
    // Until an active provider supplies its own date, the provider's start lies five years ahead
    // of now.
    rec.ParoxosStartDate = Clock::current().now().addMonths(60);
    if (r.found()) {
        rec.CompanyVatNum = r.text("AFM");
        rec.MyDataStartDate = r.dateTime("MyData_StartDate");
        rec.MyDataAutoSubmit = r.flag("MyData_autoSubmit");
        rec.IsParoxos = r.flag("MyData_paroxosSubmit");
        rec.Company = r.integer("COMPANY");
        rec.MyDataStartDateDiak = r.dateTime("MyData_StartDateDiak");
        rec.ParoxosIsActive = r.flag("ProviderIsActive");
        // For an inactive provider the fields below keep their defaults, ParoxosId included, even
        // when the table holds values for them.
        if (rec.ParoxosIsActive) {
            rec.ParoxosSubmitType = r.integer("ProviderSubmitType");
            rec.ParoxosStartDate = r.dateTime("ProviderStartDate");
            rec.ParoxosServerUrl = r.text("ProviderSendUrl");
            rec.ParoxosLoginUrl = r.text("ProviderLoginUrl");
            rec.ParoxosLoginName = r.text("ProviderLogin");
            // The stored secrets are opened here, so the record and every copy of it carry them in
            // readable form.
            rec.ParoxosLoginPass = OpenStoredSecret(r.value("ProviderPass"));
            rec.ParoxosApiKey = OpenStoredSecret(r.value("ProviderApiKey"));
            rec.ParoxosId = r.integer("ProviderId");
            // -1 says that no port is stored, apart from a stored 0.
            rec.ParoxosServerPort = r.optInteger("ProviderSendPort").value_or(-1);
        }
    }
    // Callers get a copy, so a later re-read does not change the settings an act is already
    // working with.
    FMyDataRec = rec;
    return FMyDataRec;
}

// ---- numbering -------------------------------------------------------------------

int TDmMain::NextVal(const QString& seqId) { return qv::NextVal(m_db, seqId); }
// The qv:: prefix reaches the free function; without it the method's own name would hide that
// function and the call would not compile.
int TDmMain::NextSeriesNum(int invId) { return qv::NextSeriesNum(m_db, invId); }
int TDmMain::NextPOSSeriesNum(int posPmntId) { return qv::NextPOSSeriesNum(m_db, posPmntId); }

// ---- checks ----------------------------------------------------------------------

bool TDmMain::CheckCustInv(int custId)
{
    // One invoice is enough to answer yes, so a single row is fetched instead of counting them
    // all.
    return !m_db.scalar(QStringLiteral("SELECT InvID FROM INVOICES WHERE CustID = ?") + m_db.dialect().limit(1), {custId})
                .isNull();
}

// Looks in the invoice lines, where the materials stand, not in the invoice headers.
bool TDmMain::CheckMtrlInv(int mtrlId)
{
    return !m_db.scalar(QStringLiteral("SELECT InvID FROM INVLINES WHERE MtrlID = ?") + m_db.dialect().limit(1), {mtrlId})
                .isNull();
}

bool TDmMain::checkIfMarkExists(int invId)
{
    const int headers =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId}).toInt();
    const int marked = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM MyData_DocHeader WHERE MyData_DHInvID = ? "
                                                  "AND MyData_DHMark IS NOT NULL"),
                                   {invId})
                           .toInt();
    // True only for a single header that has its mark. One unmarked header gives 1 and 0, two
    // headers with one mark give 2 and 1, and both answer false.
    return headers == 1 && marked == 1;
}

bool TDmMain::ChkInvIdInMyDAtaHeader(int invId)
{
    // Exactly one header counts as yes; a document with two answers false, like one with none.
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId}).toInt()
           == 1;
}

// The same number may recur in another year or another series. The document's own invId is left
// out, so document 12 saved again with its number 5 does not clash with itself.
bool TDmMain::chkInvExistPerYear(int invId, const QDate& invDate, int seriesId, int invNum)
{
    return m_db
               .scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICES WHERE %1 = ? AND InvNum = ? AND SeriesID = ? "
                                      "AND InvID <> ?")
                           .arg(m_db.dialect().year(QStringLiteral("InvDate"))),
                       {invDate.year(), invNum, seriesId, invId})
               .toInt()
           > 0;
}

bool TDmMain::ChkInvYearExists()
{
    // The year comes from the program's Clock, not from the database server's date.
    return m_db
               .scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICES WHERE %1 = ?")
                           .arg(m_db.dialect().year(QStringLiteral("InvDate"))),
                       {Clock::current().now().date().year()})
               .toInt()
           > 0;
}

bool TDmMain::CheckDefSeries(int seriesId)
{
    // An unknown series yields no value, which truthy reads as not active.
    return truthy(m_db.scalar(QStringLiteral("SELECT IsActive FROM SERIES WHERE SeriesID = ?"), {seriesId}));
}

bool TDmMain::CheckIfIManualSeries(int seriesId)
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE SeriesID = ? AND IsManual = 1"), {seriesId})
               .toInt()
           > 0;
}

bool TDmMain::CheckIfIManualSeriesFromInvId(int invId)
{
    return truthy(m_db.scalar(
        QStringLiteral("SELECT s.IsManual FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE i.InvID = ?"),
        {invId}));
}

int TDmMain::GetAcmdMtrlIdFromSeries(int seriesId)
{
    // COALESCE covers a series with no material set; for an unknown series there is no row, and
    // toInt gives 0 as well.
    return m_db.scalar(QStringLiteral("SELECT COALESCE(SrAcmdnTaxMtrlID, 0) FROM SERIES WHERE SeriesID = ?"), {seriesId})
        .toInt();
}

// The document's series decides first, through its Cseriesid; when that is missing, NULL or 0, the
// workstation's AcmdnTaxSeriesID applies. An unknown document takes the second way too, since a
// NULL series matches no row. The result is 0 when neither is set.
int TDmMain::GetTaxSeriesID(int invId)
{
    const QVariant series = m_db.scalar(QStringLiteral("SELECT SeriesID FROM INVOICES WHERE InvID = ?"), {invId});
    const int taxSeries =
        m_db.scalar(QStringLiteral("SELECT Cseriesid FROM SERIES WHERE SeriesID = ?"), {series}).toInt();
    if (taxSeries > 0)
        return taxSeries;
    return Param(QStringLiteral("AcmdnTaxSeriesID")).toInt();
}

void TDmMain::SetVatCompName()
{
    const DbRow r = FirstRow(m_db.exec(QStringLiteral("SELECT NAME, AFM FROM COMPANY ORDER BY COMPANY") + m_db.dialect().limit(1)));
    // Without a company row both fields keep what they held.
    if (r.found()) {
        VCompName = r.text("NAME");
        vVatNum = r.text("AFM");
    }
}

// There is no condition: the counter of every series goes back to 0, inactive and manual ones
// included.
void TDmMain::UpdSeriesNumYear() { m_db.exec(QStringLiteral("UPDATE SERIES SET SeriesNum = 0")); }

bool TDmMain::Existsexp()
{
    // Two expenses of this name and type answer false, just as none does.
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM EXPENSES WHERE ExpName = ? AND ExpType = 2"), {ClimateFeeName})
               .toInt()
           == 1;
}

int TDmMain::MaxNumericMaterialCode() { return MaxNumericMaterialCode(m_db); }

// Static, so that code holding only a Database can ask too. Codes are compared as numbers: of "7",
// "12" and "AB" the answer is 12, where text order would put "7" above "12". COALESCE turns the
// NULL of a table without numeric codes into 0.
int TDmMain::MaxNumericMaterialCode(Database& db)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(TryConvertInt(MtrlCode)), 0) FROM MTRLS")).toInt();
}

} // namespace qv
