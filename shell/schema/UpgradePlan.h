#pragma once

#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QList>
#include <optional>
#include <utility>

namespace qv {

// Everything a start knows of the database in hand: its record (in the
// present form), its DBVersion, the commands the program ships, and the
// administrator's file as it reads today (nothing when it could not be read,
// or was not asked for).
struct UpgradeFacts {
    SchemaRecord::Contents record;
    int version = 0;
    QList<TDbUpdateCommand> programs;
    std::optional<QList<AdministratorsCommand>> administrators;
};

// A command to run: its entry in the record and its script, with the entry as
// the record held it when the plan was made (a run finds it changed when
// another server workstation ran the command meanwhile).
struct PlannedCommand {
    CommandKey key;
    QString sql;
    std::optional<QVariant> entry;
};

// What a start learned and keeps in the record before any command runs, so
// that a start that lacks a file later does not lose it.
struct RecordUpkeep {
    // The record is made, with the DBVersion before it.
    bool makeRecord = false;
    // DBVersion is not yet past every upgrade file's number (a database of a
    // program from before it took that number): it takes it now, so that no
    // program before the record opens it, whatever its home holds.
    bool keepOlderProgramsOut = false;
    // The highest DBVersion the record's first release's company may have had.
    std::optional<int> versionBefore;
    // The administrator's commands that ran before the record.
    QList<CommandKey> ranBefore;
    // Their rows known by their place, now known by the text there.
    QList<std::pair<SchemaRecord::PlacedRow, QList<CommandKey>>> keyedByText;
    // Their commands whose text changed after they ran: told now, not run.
    QList<CommandKey> textChanged;

    bool isEmpty() const;
    // Inside the upgrade's lock.
    void writeTo(SchemaRecord& record) const;
};

// A number of theirs with a command that ran whose text is no longer in the
// file: the texts of that number in the file that never ran, by their line.
struct ChangedNumber {
    int number = 0;
    QList<int> lines;
};

// What the administrator is told once of texts that never ran, numbered as a
// command that ran whose text is no longer in the file, where there are no
// more of them than such commands: each counts as that command with its text
// changed and does not run; a new command written under that number (edited
// or used again after its command was deleted, which cannot be told apart)
// runs once it takes a new number.
QString TextChangedText(const QList<ChangedNumber>& numbers);
// What the administrator is told at every start while there are more of them
// than such commands: nothing tells which count as those commands, so none of
// them runs (nor, where laterWait, any command of theirs numbered after), until
// the number is left to the ones that ran and the others take new numbers.
QString AmbiguousNumbersText(const QList<ChangedNumber>& numbers, bool laterWait);

struct UpgradePlan {
    RecordUpkeep upkeep;
    // Due, in the order they run: the program's, then the administrator's.
    QList<PlannedCommand> programs;
    QList<PlannedCommand> administrators;
    // The administrator's numbers whose texts that never ran are more than
    // their commands that ran with a text no longer in the file: none of
    // them runs, and none of theirs numbered after the first (waiting).
    QList<ChangedNumber> ambiguous;
    int waiting = 0;
};

// Which commands are due on the database, decided at every start from all it
// knows, so that the end is the same whatever start comes first:
// - a program's command runs unless the record says, with a time, that it
//   ran: nothing is inferred from DBVersion (an administrator's command of a
//   program before the record may have moved it past commands of the
//   program's that never ran), and the program's commands are safe to run
//   again on any database a history leaves (ShippedUpgradeAgain);
// - an administrator's command runs once: it is known by its number and its
//   text; one that ran before the record (its number in the old file at most
//   the DBVersion before) is recorded so; where commands of its number that
//   ran are gone from the file, the texts of that number that never ran are
//   theirs with the text changed (edited, or the number used again after its
//   command was deleted: nothing tells which), told once and not run, unless
//   there are more of them than commands gone: then nothing tells which are
//   and none runs, nor any of theirs numbered after, until the administrator
//   numbers them anew; any other is new and runs, wherever it stands.
UpgradePlan PlanUpgrade(const UpgradeFacts& facts);

// The program's commands, each with its key in the record (its number and
// its place among the commands of that number), no entry given.
QList<PlannedCommand> ProgramCommandsKeyed(const QList<TDbUpdateCommand>& commands);

} // namespace qv
