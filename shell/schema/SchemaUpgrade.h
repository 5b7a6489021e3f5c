#pragma once

#include "shell/db/Dialect.h"
#include "shell/schema/SchemaRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pugi {
class xml_node;
}

namespace qv {

class Database;
struct AdministratorsCommand;
struct DependentObject;
class UpgradeHold;
struct PlannedCommand;
class ProgramViews;
struct UpgradePlan;

// One upgrade command of dbupd.xml: its number and its script.
struct TDbUpdateCommand {
    int DBVersion = 0;
    QString SQLCmd;
};

// Reads an upgrade file: <commands> holding <command> elements, each with one
// <dbversion> and one <sql> (an <sql engine="..."> for the given engine wins
// over the plain one). Commands come back in ascending order of number (file
// order among equal numbers). Raises qv::Error when the file cannot be read or
// a command lacks its number or script. The programs before the record read
// their files so: it is how their commands are read still.
QList<TDbUpdateCommand> ReadDbUpdateFile(const QString& path, Engine engine);
QList<TDbUpdateCommand> ParseDbUpdates(const QByteArray& file, Engine engine);
// One <command> element as the engine runs it; raises as above.
TDbUpdateCommand DbUpdateCommandOf(const pugi::xml_node& command, Engine engine);
// Its number (the last <dbversion>, elements of other names passed over);
// raises as above.
int DbUpdateNumberOf(const pugi::xml_node& command);
// Its script for the engine: the last <sql> whose engine attribute names it
// ("postgres" and "pg" name PostgreSQL, any other name SQLite), else the last
// plain one; nothing when it has none.
std::optional<QString> DbUpdateScriptOf(const pugi::xml_node& command, Engine engine);

// The commands this version of the program carries (compiled in, never read
// from the home: an update replaces them with the new version's).
QList<TDbUpdateCommand> ShippedDbUpdates(Engine engine);
// The number of the last of them: the newest schema this program ships.
int ProgramSchemaVersion();

// Tests play another version of the program: while one lives, the program's
// commands are those of this upgrade file's text instead of the shipped ones
// (an empty text plays the shipped ones).
class ScopedShippedUpgrades {
public:
    explicit ScopedShippedUpgrades(QByteArray file);
    ~ScopedShippedUpgrades();
    ScopedShippedUpgrades(const ScopedShippedUpgrades&) = delete;
    ScopedShippedUpgrades& operator=(const ScopedShippedUpgrades&) = delete;

private:
    QByteArray m_before;
};

// Whether the version of the program that runs carries this one's schema
// beyond its commands (its views, dbviews.xml, and the catalogue of a new
// company): always, but while a test plays a version that ships fewer
// commands than this one (a few commands of a test's own), which carries
// none, so that nothing of this version's is made or asked of a database of
// that version's.
bool ShippedSchemaCarried();

// What an upgrade did: whether the program's commands brought the schema to
// what this program uses (false: failure says why; nothing of the
// administrator's ran then), whether every administrator's command due ran
// (a failure is shown, and runs again at the next start), and the home's
// files it could not read (each message names its file).
struct UpgradeOutcome {
    bool programsRan = true;
    QString failure;
    bool administratorsRan = true;
    QStringList unread;
};

// Brings the schema up to date: only on the server workstation (clientRole 0)
// and only past version 1.3.0.500 of the program (RgRw.dat CurrentVersion,
// VersionRunsUpgrades). At every start one decision (PlanUpgrade) works out
// from all that is known which commands are due: the program's shipped ones,
// the record of applied commands (SchemaRecord) with what earlier starts
// learned of the programs before it, and the administrator's file
// (AdministratorsUpgradeFile) as it reads today. What the start learns is kept
// in the record first (one transaction, only when there is something to
// keep); then the program's commands run, each in its own transaction with
// its entry in the record, in ascending order of number; then the company is
// compared with the catalogue of a new company and what differs mended
// (converge); then the administrator's commands. The first that fails is
// shown and stops the upgrade (a failing administrator's command stops
// theirs only), so nothing after it builds on what it left undone; a
// program's command that fails, or a schema that still lacks what the
// program uses, ends the start. Each command's transaction first takes the
// upgrade's lock and reads its entry again: of two server workstations
// starting at once, one runs it and the other finds it run.
// Raises qv::Error for the conditions that keep the upgrade from starting.
class TSchemaUpgrade {
public:
    explicit TSchemaUpgrade(Database& db) : m_db(db) {}

    // False when the program must not go on: its commands could not bring
    // the schema to what it uses (shown, with the program's end).
    bool ApplyDbUpdates(int clientRole);
    // The whole upgrade, without the workstation's gates (a restored backup
    // is brought to this program's schema so): the home's dbupd.xml of the
    // programs before the record taken over (OldHomeUpgradeFile), the record
    // made or brought to the present form, then the commands due. A home file
    // that cannot be read keeps none of the program's commands from running:
    // it is in the outcome once they ran.
    UpgradeOutcome run();
    int currentVersion();
    // True when a newer program upgraded the database: the record holds a
    // command of the program past every one this program ships, so this
    // program does not know what the schema asks of the rows it writes. An
    // administrator's command never makes a program refuse the database, nor
    // lets an older one in. A database without the record was upgraded by
    // programs from before it, all older than this one.
    bool newerThanProgram();
    // Runs the program's commands that are due, in order, reading no file,
    // and brings the views to their present definitions; false when one
    // failed (shown, and the rest not run). A new company is made so.
    bool applyCommands(const QList<TDbUpdateCommand>& commands);
    // Runs these commands of the program's again, whatever the record says
    // (each recorded anew), as the upgrade mends a schema that lacks what one
    // of them makes, then the views as applyCommands; false when one failed
    // (shown, and the rest not run).
    bool runAgain(const QList<TDbUpdateCommand>& commands);

    static inline const QString OlderDatabase = QStringLiteral("Η βάση δεδομένων είναι σε παλαιότερη έκδοση.");
    static inline const QString NoUpgradeFile =
        QStringLiteral("Δεν βρέθηκε το αρχείο αναβάθμισης\r\nτης βάσης δεδομένων!");
    static inline const QString NoCommands = QStringLiteral("Υπάρχει προβλήμα με τις εγγραφές της αναβάθμισης.");
    // Said after what kept the program's commands from bringing the schema
    // to what the program uses: it does not go on.
    static inline const QString ProgramEnds = QStringLiteral("Το πρόγραμμα θα τερματιστεί.");
    static inline const QString NewerDatabase =
        QStringLiteral("Η βάση δεδομένων έχει αναβαθμιστεί από νεότερη έκδοση του προγράμματος.\r\n"
                       "Ενημερώστε το πρόγραμμα αυτού του σταθμού εργασίας στη νεότερη έκδοση.\r\n"
                       "Το πρόγραμμα θα τερματιστεί.");
    // An administrator's command that failed: the file, its number, why.
    static QString AdministratorsCommandFailed(int number, const QString& why);

private:
    // The record in the present form, what this start learned kept in it,
    // and the commands due by it (PlanUpgrade).
    UpgradePlan settle(const QList<TDbUpdateCommand>& programs,
                       const std::optional<QList<AdministratorsCommand>>& administrators);
    // The program's commands due, then the views and the rest of its schema
    // brought to what this program uses; the administrator's objects that
    // could not be made again kept and told.
    void runPrograms(const QList<PlannedCommand>& commands, UpgradeOutcome& outcome);
    // After the program's commands (changed: some ran), the company compared
    // with the catalogue of a new company this program carries: what it lacks
    // or holds otherwise made by running again the program's command that
    // makes it, the views made at their present definitions, and what still
    // differs told (the outcome's failure). A company that is whole costs the
    // one read of its catalogue.
    void converge(ProgramViews& views, UpgradeHold& hold, bool changed, QList<DependentObject>& lost,
                  UpgradeOutcome& outcome);

    Database& m_db;
    // The schema's fingerprint when the record last found it whole.
    QString m_schemaWhole;
};

// The upgrade held for this connection across its transactions (Dialect::
// holdUpgrade), from take() (waiting for another server workstation's upgrade
// to end, on the panel and stoppably) to the end of the scope.
class UpgradeHold {
public:
    explicit UpgradeHold(Database& db) : m_db(db) {}
    ~UpgradeHold();
    UpgradeHold(const UpgradeHold&) = delete;
    UpgradeHold& operator=(const UpgradeHold&) = delete;
    void take();
    bool held() const { return m_held; }

private:
    Database& m_db;
    bool m_held = false;
};

// RgRw.dat [MainModule] CurrentVersion as its numbers ("2.0.1.5": 2, 0, 1,
// 5). A missing value is the running program's own version, which is
// written. Raises qv::Error when a part is not a number.
QList<int> InstalledVersion();

// Whether a version is past the last one that ran no upgrade, 1.3.0.500:
// compared part by part (a missing part is 0), not by its digits run
// together, which put 2.0.1.5 (2015) below 130500. A version written without
// dots is the old form, those digits: above 130500.
bool VersionRunsUpgrades(const QList<int>& version);

} // namespace qv
