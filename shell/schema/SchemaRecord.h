#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <limits>
#include <optional>

namespace qv {

class Database;

// Whose an upgrade command is: the program's own (shipped with it, replaced
// by every update) or the administrator's (their file in the home).
enum class CommandOrigin { Program = 0, Administrator = 1 };

// A command in the record. The program's is known by its number and its place
// among the shipped commands of that number (a later wording of it is the same
// command); the administrator's by its number and a checksum of its text
// (AdministratorsCommand), whatever its place in their file.
struct CommandKey {
    int number = 0;
    int part = 0;
    QString checksum;
    friend bool operator==(const CommandKey&, const CommandKey&) = default;
};
inline size_t qHash(const CommandKey& key, size_t seed = 0) { return qHashMulti(seed, key.number, key.part, key.checksum); }

// The record of the upgrade commands applied to the company's database, table
// DBUpdatesApplied beside DBVersion, one row per origin and command, written
// in the command's own transaction (AppliedAt the server's time in UTC). The
// two origins number apart, so neither can hide or skip the other's commands.
//
// A program's command recorded without a time was counted as run by a
// program from before (it only inferred it from DBVersion): nothing proves
// it, so it is not taken as run (TSchemaUpgrade decides, UpgradePlan). An
// administrator's command without a time ran before the record was kept.
// (Rows that said what the programs before knew of their files and how far
// their commands had run are read past: Origin 3 and 4.)
//
// The other rows are no command: what is known of the programs from before
// the record, which decide by DBVersion alone, learned once and kept here so
// that a start that lacks a file does not lose it:
// - the DBVersion the database had when its record was made (or, where the
//   record's first release made it, the highest it may have had), and how far
//   that release trusted DBVersion;
// - an administrator's command whose text changed after it ran (told once);
// - the schema's fingerprint when it was last found whole;
// - the program's last command's number, in a row of the program's that is
//   no command, which keeps the programs that kept a record before out from
//   the moment the record takes its present form (keepRecordingProgramsOut).
//
// DBVersion says nothing of which commands ran: on every database this
// program touched it holds VersionPastEveryFile (keepVersion), which keeps the
// programs before the record out.
class SchemaRecord {
public:
    explicit SchemaRecord(Database& db) : m_db(db) {}

    static inline const QString Table = QStringLiteral("DBUpdatesApplied");
    // The last of the program's commands that a program without the record
    // shipped: a database without the record ran none past it.
    static constexpr int LastCommandBeforeTheRecord = 70;
    // DBVersion on every database this program touched. The programs before
    // the record refuse a database whose DBVersion is past the last command
    // of their shipped file and of their home's dbupd.xml, and they read
    // those numbers (and DBVersion) as 32-bit integers: no number their files
    // can hold is past this one, so they stay out whatever a workstation's
    // home holds. The column is INTEGER on both engines.
    static constexpr int VersionPastEveryFile = std::numeric_limits<qint32>::max();

    // The forms the record had: the first release's (0a5f6b3: no Part, its
    // times local), the next one's (administrator's commands known by their
    // place, no Checksum), and the present one.
    enum class Form { FirstRelease, ByPlace, Present };

    // An administrator's row of a form before the present one: known by its
    // place among the commands of its number, or (Part AllOfTheNumber, as the
    // first release recorded them) every command of that number.
    struct PlacedRow {
        int number = 0;
        int part = 0;
        QVariant appliedAt;
    };
    static constexpr int AllOfTheNumber = -1;
    // The Part of the program's row that keeps the programs that kept a
    // record before out (keepRecordingProgramsOut).
    static constexpr int FormGuard = -2;

    // What the record holds, read in one statement.
    struct Contents {
        bool exists = false;
        Form form = Form::Present;
        // Each command with its AppliedAt (NULL: see above).
        QHash<CommandKey, QVariant> program;
        QHash<CommandKey, QVariant> administrator;
        // The administrator's rows not yet known by their text.
        QList<PlacedRow> administratorByPlace;
        // The administrator's commands whose text changed after they ran.
        QSet<CommandKey> textChanged;
        // The schema's fingerprint when it was last found whole (see
        // schemaWhole); empty when it never was.
        QString schemaWhole;
        // DBVersion when the record was made; where the record's first release
        // made it, the highest it may have had (once the administrator's file
        // was read), and how far that release trusted it.
        std::optional<int> versionBefore;
        std::optional<int> firstReleaseTrusted;
    };

    bool exists();
    // A record of an earlier form is told as such, its contents left to
    // RecordForms; asked only when the usual read fails, so the present form
    // costs nothing more.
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

    // Inside a transaction: the table in its present form, empty.
    void makeTable();
    // Inside the upgrade's lock: the record made when there is none, with
    // DBVersion as it stands now as the version before it.
    void makeWithVersionBefore();
    // Inside the transaction that writes the record's present form (made, or
    // brought to it from an earlier one): the number of the program's last
    // command in a row of the program's that is no command (Part FormGuard).
    // The programs that kept a record before refuse a database whose record
    // holds a program's command past their last, and the form is written
    // before any command runs: they stay out from that moment, not only once
    // the last command ran. No command is known by that row, and DBVersion
    // does not follow it.
    void keepRecordingProgramsOut();

    // Inside the upgrade's lock, what the start learned (RecordUpkeep):
    void versionBefore(int version);
    void firstReleaseTrusted(int version);
    // Administrator's commands that ran before the record.
    void ranBefore(const QList<CommandKey>& keys);
    // An administrator's row known by its place, now by the text there
    // (several rows where it stood for every command of its number).
    void keyByText(const PlacedRow& row, const QList<CommandKey>& keys);
    // An administrator's command whose text changed after it ran, told now.
    void textChanged(const CommandKey& key);
    // Inside a transaction: the company's schema found whole, with its
    // fingerprint then (of the schema as the engine keeps it, and of the
    // catalogue it was compared with): a start that finds the same one has
    // nothing to compare.
    void schemaWhole(const QString& fingerprint);

    // Inside a transaction, last: DBVersion at VersionPastEveryFile.
    void keepVersion();

private:
    void insertFact(int origin, int number, int part = 0);

    Database& m_db;
};

} // namespace qv
