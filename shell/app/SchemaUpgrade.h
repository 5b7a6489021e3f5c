#pragma once

#include "shell/app/SchemaRecord.h"
#include "shell/db/Dialect.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pugi {
class xml_node;
}

namespace qv {

class Database;
struct AdministratorsCommand;

// One upgrade command of dbupd.xml: its number and its script.
struct TDbUpdateCommand {
    int DBVersion = 0;
    QString SQLCmd;
};

// Reads an upgrade file: <commands> holding <command> elements, each with one
// <dbversion> and one <sql> (an <sql engine="..."> for the given engine wins
// over the plain one). Commands come back in ascending order of number (file
// order among equal numbers). Raises qv::Error when the file cannot be read or
// a command lacks its number or script.
QList<TDbUpdateCommand> ReadDbUpdateFile(const QString& path, Engine engine);
QList<TDbUpdateCommand> ParseDbUpdates(const QByteArray& file, Engine engine);
// One <command> element as the engine runs it; raises as above.
TDbUpdateCommand DbUpdateCommandOf(const pugi::xml_node& command, Engine engine);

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

// Brings the schema up to date: only on the server workstation (clientRole 0)
// and only past version 1.3.0.500 of the program (RgRw.dat CurrentVersion,
// VersionRunsUpgrades). First the program's own commands, then the
// administrator's (AdministratorsUpgradeFile), each command in its own
// transaction with its entry in the record of applied commands
// (SchemaRecord), in ascending order of number; the first one that fails is
// shown and stops the upgrade, so nothing after it builds on what it left
// undone. A program's command runs when its number is above
// DBVersion.VersionId or the record lacks it, so nothing the administrator
// did (a command of theirs that moved DBVersion, a home file kept in place of
// the program's) can hide or skip one; an administrator's command runs when
// the record lacks it. Each command's transaction first takes the upgrade's
// lock and reads its entry again: of two server workstations starting at
// once, one runs it and the other finds it run.
// Raises qv::Error for the conditions that keep the upgrade from starting.
class TSchemaUpgrade {
public:
    explicit TSchemaUpgrade(Database& db) : m_db(db) {}

    void ApplyDbUpdates(int clientRole);
    // The whole upgrade, without the workstation's gates (a restored backup
    // is brought to this program's schema so): the home's dbupd.xml of the
    // programs before the record taken over (OldHomeUpgradeFile), the record
    // made on a database that has none, then the program's commands and the
    // administrator's. False when a command failed (shown). A home file that
    // cannot be read keeps none of the program's commands from running: it
    // is raised (qv::Error, naming it) once they ran.
    bool upgrade();
    int currentVersion();
    // True when a newer program upgraded the database: the record holds a
    // command of the program past every one this program ships, so this
    // program does not know what the schema asks of the rows it writes. An
    // administrator's command never makes a program refuse the database, nor
    // lets an older one in. A database without the record was upgraded by
    // programs from before it, all older than this one.
    bool newerThanProgram();
    // Runs the program's commands above the database's version or missing
    // from the record, in order; false when one failed (shown, and the rest
    // not run). Makes the record first on a database that has none.
    bool applyCommands(const QList<TDbUpdateCommand>& commands);

    static inline const QString OlderDatabase = QStringLiteral("Η βάση δεδομένων είναι σε παλαιότερη έκδοση.");
    static inline const QString NoUpgradeFile =
        QStringLiteral("Δεν βρέθηκε το αρχείο αναβάθμισης\r\nτης βάσης δεδομένων!");
    static inline const QString NoCommands = QStringLiteral("Υπάρχει προβλήμα με τις εγγραφές της αναβάθμισης.");
    static inline const QString NewerDatabase =
        QStringLiteral("Η βάση δεδομένων έχει αναβαθμιστεί από νεότερη έκδοση του προγράμματος.\r\n"
                       "Ενημερώστε το πρόγραμμα αυτού του σταθμού εργασίας στη νεότερη έκδοση.\r\n"
                       "Το πρόγραμμα θα τερματιστεί.");
    // An administrator's command that failed: the file, its number, why.
    static QString AdministratorsCommandFailed(int number, const QString& why);

private:
    // A database without the record was last upgraded by a program from
    // before it: its record is made with what such a program could have run
    // (SchemaRecord::LastCommandBeforeTheRecord at most, and none of the
    // program's commands that an administrator's command of the old home
    // file moved DBVersion past), and the administrator's commands moved from
    // that file are recorded as run as far as its DBVersion went. A record in
    // the form of its first release is brought to the present one first
    // (FirstReleaseRecord). Writes nothing when the record holds all that
    // already. Answers the record.
    SchemaRecord::Contents recordWhatRanBefore(SchemaRecord::Contents contents, const QList<TDbUpdateCommand>& programs,
                                               const QList<AdministratorsCommand>& administrators);
    // Runs the program's commands that are due by the record read, then the
    // administrator's (when given); false when one failed.
    bool runDue(const SchemaRecord::Contents& record, const QList<TDbUpdateCommand>& programs,
                const QList<AdministratorsCommand>* administrators);

    Database& m_db;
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
