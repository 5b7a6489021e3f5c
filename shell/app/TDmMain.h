#pragma once

#include "shell/app/EpsilonSession.h"
#include "shell/app/MyDataRec.h"
#include "shell/db/StoredValues.h"

#include <QSqlRecord>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class Database;

// The shared data module: creates and upgrades the schema at start, keeps the
// workstation's parameter row (APPLPARAMS), keeps the company settings (read
// at the start, and again by each act that decides by them), draws keys and
// numbers, answers the usage and date checks that windows ask before they
// delete or transmit, and keeps the provider-2 session.
class TDmMain {
public:
    // programType, cloud and databaseName come from cSr.dat through the
    // connection module; epsilonSessions from the providers' library (none:
    // no provider login at start).
    TDmMain(Database& db, int programType, int cloud, QString databaseName, EpsilonSessionFactory epsilonSessions = {});
    ~TDmMain();
    TDmMain(const TDmMain&) = delete;
    TDmMain& operator=(const TDmMain&) = delete;

    // The start-up work: tables, workstation row, upgrade, provider login.
    // False when the program must end (tables missing and not created, a
    // database a newer program upgraded: TSchemaUpgrade::NewerDatabase, or
    // one the program's commands could not bring to what it uses); the user
    // has been told why. Any other failure of the workstation row or the
    // upgrade is shown and start-up goes on.
    bool DataModuleCreate();
    // The start was refused because a newer program upgraded the database.
    bool olderThanDatabase() const { return m_olderThanDatabase; }

    // Schema.
    bool ChkTableExists(const QString& table);
    // Workstation row: found, created from the server's, or moved to this workstation.
    void SetUpWorkstationRow();

    int vClntSrv = 0; // WorkstationRole::Server or Client, never another value
    QString vClntVlSer;
    // The workstation's APPLPARAMS row; when there is none it is not found and
    // every column reads NULL. A column the table lacks is an error.
    DbRow Params();
    QVariant Param(const QString& column);

    TMyDataRec GetMyDataRec();
    // The next GetMyDataRec() reads the company again (after a restore).
    void ForgetMyDataRec() { FMyDataRec = TMyDataRec(); }
    // Reads the company again and keeps it: what another workstation changed
    // (the goods-movement start, the myDATA start, the provider) counts from
    // now on here too. Every act that issues, stages or sends by these
    // settings reads them so once, at its start (the issue and the list's
    // recalculation through TDocumentTransmission, a window's search through
    // StageUnstagedDocuments, a run of the recalculation window or of a
    // provider's window), and decides everything after by the copy it got
    // (its staging verdict and date checks too, TMyDataRec's own): one
    // statement an act, none a document. The copy kept here is another
    // act's as soon as one starts, so an act never reads it back.
    TMyDataRec FreshMyDataRec()
    {
        ForgetMyDataRec();
        return GetMyDataRec();
    }
    EpsilonSession* EpsilonConnection() const { return FEpsilonConnection.get(); }
    // cSr.dat CLOUD: 1 for a hosted company database.
    int cloud() const { return m_cloud; }

    int NextVal(const QString& seqId);
    int NextSeriesNum(int invId);
    int NextPOSSeriesNum(int posPmntId);

    bool CheckCustInv(int custId);
    bool CheckMtrlInv(int mtrlId);
    bool checkIfMarkExists(int invId);
    bool ChkInvIdInMyDAtaHeader(int invId);
    bool chkInvExistPerYear(int invId, const QDate& invDate, int seriesId, int invNum);
    bool ChkInvYearExists();
    bool CheckDefSeries(int seriesId);
    bool CheckIfIManualSeries(int seriesId);
    bool CheckIfIManualSeriesFromInvId(int invId);
    int GetAcmdMtrlIdFromSeries(int seriesId);
    int GetTaxSeriesID(int invId);
    void SetVatCompName();
    void UpdSeriesNumYear();
    bool Existsexp();
    // The largest material code that is a whole number, 0 when none.
    int MaxNumericMaterialCode();
    static int MaxNumericMaterialCode(Database& db);

    QString vVatNum;
    QString VCompName;

    static inline const QString TablesCannotBeCreated =
        QStringLiteral("Οι πίνακες της βάσης δεν μπορούν\r\nνα δημιουργηθούν.\r\nΤο πρόγραμμα θα τερματιστεί.");
    static inline const QString TablesMissing =
        QStringLiteral("Οι πίνακες της βάσης δεν υπάρχουν.\r\nΤο πρόγραμμα θα τερματιστεί.");
    static inline const QString ConnectionProblem =
        QStringLiteral("Υπάρχει πρόβλημα με τη σύνδεση\r\nστη βάση δεδομένων.");
    static inline const QString& NoMyDataStartDate = TMyDataRec::NoMyDataStartDate;
    static inline const QString ClimateFeeName = QStringLiteral("Τέλος Ανθεκτικότητας Κλιματικής Κρίσης");

private:
    bool createTablesWhenMissing();
    bool refuseNewerSchema();
    std::optional<DbRow> findWorkstationRow();
    void loginToProvider();

    Database& m_db;
    int m_programType;
    int m_cloud;
    QString m_databaseName;
    EpsilonSessionFactory m_epsilonSessions;
    TMyDataRec FMyDataRec;
    std::unique_ptr<EpsilonSession> FEpsilonConnection;
    bool m_olderThanDatabase = false;
};

// Where a module that outlives its acts (a window's) takes the company's
// settings from: read as they stand at each act (TDmMain::FreshMyDataRec), or
// a copy given once (an act's own, a test's). A window kept open while
// another workstation switches its provider on acts on the switch.
class TMyDataSettings {
public:
    TMyDataSettings(TDmMain& dm) : m_read([&dm] { return dm.FreshMyDataRec(); }) {}
    TMyDataSettings(TMyDataRec given) : m_read([rec = std::move(given)] { return rec; }) {}
    // At the start of an act; the act goes by this copy.
    TMyDataRec atAct() const { return m_read(); }

private:
    std::function<TMyDataRec()> m_read;
};

} // namespace qv
