#pragma once

#include "shell/db/Dialect.h"

#include <QList>
#include <QString>

namespace qv {

class Database;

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

// The commands this version of the program carries.
QList<TDbUpdateCommand> ShippedDbUpdates(Engine engine);
// The number of the last of them: the newest schema this program ships.
int ProgramSchemaVersion();

// The upgrade file of the home folder, refreshed from the one this version of
// the program carries when it is missing or knows fewer commands (a file that
// knows more may hold the administrator's own commands). Written for the user
// alone.
QString InstallDbUpdateFile();

// The newest schema this program knows: the last command it ships or of the
// home folder's upgrade file, which the server workstation applies with them.
// A home file that is missing or cannot be read adds nothing.
int KnownSchemaVersion(Engine engine);

// Brings the schema up to date with the upgrade file: only on the server
// workstation (clientRole 0) and only past version 1.3.0.500 of the program
// (RgRw.dat CurrentVersion, VersionRunsUpgrades). Every command above
// DBVersion.VersionId runs in its own transaction, in ascending order; the
// first one that fails is shown and stops the upgrade, so no later command
// moves the version past it.
// Raises qv::Error for the conditions that keep the upgrade from starting.
class TSchemaUpgrade {
public:
    explicit TSchemaUpgrade(Database& db) : m_db(db) {}

    void ApplyDbUpdates(int clientRole);
    int currentVersion();
    // True when a newer program upgraded the database: its version is past
    // every command this program knows (KnownSchemaVersion), so this program
    // does not know what the schema asks of the rows it writes. A command of
    // the home's upgrade file, which this program applied itself, never
    // makes it refuse the database.
    bool newerThanProgram();
    // Runs the commands above the database's version in order; false when one
    // failed (shown, and the rest not run).
    bool applyCommands(const QList<TDbUpdateCommand>& commands);

    static inline const QString OlderDatabase = QStringLiteral("Η βάση δεδομένων είναι σε παλαιότερη έκδοση.");
    static inline const QString NoUpgradeFile =
        QStringLiteral("Δεν βρέθηκε το αρχείο αναβάθμισης\r\nτης βάσης δεδομένων!");
    static inline const QString NoCommands = QStringLiteral("Υπάρχει προβλήμα με τις εγγραφές της αναβάθμισης.");
    static inline const QString NewerDatabase =
        QStringLiteral("Η βάση δεδομένων έχει αναβαθμιστεί από νεότερη έκδοση του προγράμματος.\r\n"
                       "Ενημερώστε το πρόγραμμα αυτού του σταθμού εργασίας στη νεότερη έκδοση.\r\n"
                       "Το πρόγραμμα θα τερματιστεί.");

private:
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
