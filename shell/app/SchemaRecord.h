#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace qv {

class Database;

// Whose an upgrade command is: the program's own (shipped with it, replaced
// by every update) or the administrator's (their file in the home).
enum class CommandOrigin { Program = 0, Administrator = 1 };

// A command in the record: its number and, among the commands of that number
// in its file (which all run, in file order), its place.
struct CommandKey {
    int number = 0;
    int part = 0;
    friend bool operator==(const CommandKey&, const CommandKey&) = default;
};
inline size_t qHash(const CommandKey& key, size_t seed = 0) { return qHashMulti(seed, key.number, key.part); }

// The record of the upgrade commands applied to the company's database, table
// DBUpdatesApplied beside DBVersion: one row per origin and command, written
// in the command's own transaction (AppliedAt the server's time in UTC, NULL
// for what ran before the record was kept). The two origins number apart, so
// neither can hide or skip the other's commands.
//
// Two more kinds of row say what the programs from before the record knew,
// as they decide by DBVersion alone: the DBVersion the database had when its
// record was made (which of their commands had run), and the highest number
// an upgrade file of theirs held (an old home file's, or that DBVersion when
// an administrator's command had moved it past their own). DBVersion.VersionId
// is kept at the last of the program's commands recorded, and past that
// number: such a program refuses a database whose DBVersion is past every
// number it knows (its own commands and its home's dbupd.xml), on a client
// that kept the administrator's old file too.
class SchemaRecord {
public:
    explicit SchemaRecord(Database& db) : m_db(db) {}

    static inline const QString Table = QStringLiteral("DBUpdatesApplied");
    // The last of the program's commands that a program without the record
    // shipped: a database without the record ran none past it.
    static constexpr int LastCommandBeforeTheRecord = 70;

    // What the record holds, read in one statement.
    struct Contents {
        bool exists = false;
        // Each command applied, with its AppliedAt.
        QHash<CommandKey, QVariant> program;
        QHash<CommandKey, QVariant> administrator;
        // DBVersion when the record was made.
        std::optional<int> versionBefore;
        // The highest number an upgrade file of the programs before held.
        int olderProgramsKnew = 0;
        // The table as the record's first release made it (no Part, its
        // times local): nothing else of it is read here (FirstReleaseRecord).
        bool firstRelease = false;
    };

    bool exists();
    Contents read();
    // The highest number of the program's commands recorded, 0 when none.
    int highestOfProgram();

    // Inside a transaction, first: the upgrade's lock (DBVersion's row),
    // which the upgrades of other workstations wait for. Where the write
    // transaction holds the whole database (SQLite) it costs no statement.
    void lock();
    // Inside a command's transaction, first: the upgrade's lock and the
    // command's entry as it stands now (its AppliedAt), empty when the record
    // lacks it. Another workstation's upgrade waits at the lock until this
    // transaction ends.
    std::optional<QVariant> lockEntry(CommandOrigin origin, const CommandKey& key);
    // Inside a command's transaction, after its statements (which may ask
    // whether it ran before): the command recorded as applied now.
    void record(CommandOrigin origin, const CommandKey& key);

    // Inside a transaction: the table, empty.
    void makeTable();
    // Inside the upgrade's lock: the record made when there is none, with
    // DBVersion as it stands now as the version before it (past the last
    // command the programs before shipped, it is also a number an upgrade
    // file of theirs held); answers the version before, whoever made it.
    int makeWithVersionBefore();
    // Inside the upgrade's lock, on a record that has none: the DBVersion
    // the database had when its record was made, or the highest it may have
    // had where that was not kept.
    void versionBefore(int version);
    // Inside the upgrade's lock: commands that ran before the record.
    void ranBefore(CommandOrigin origin, const QList<CommandKey>& keys);
    // Inside the upgrade's lock: an upgrade file of the programs before held
    // this number.
    void olderProgramsKnew(int number);
    // Inside a transaction, last: DBVersion at the last of the program's
    // commands recorded, past every number the programs before knew.
    void keepVersion();

private:
    Database& m_db;
};

} // namespace qv
