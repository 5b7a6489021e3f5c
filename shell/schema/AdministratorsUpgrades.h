#pragma once

#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

// The administrator's own upgrade commands: <home>/dbupd-local.xml of the
// server workstation, in the form of dbupd.xml. Each runs once, after the
// program's commands, in ascending order of its number, which is the
// administrator's own (SchemaRecord keeps it apart from the program's).
QString AdministratorsUpgradeFile();

// A command's checksum: of its text as it runs, blanks and line ends aside
// (a command laid out anew is the same command).
QString CommandChecksum(const QString& sql);

// One command of theirs.
struct AdministratorsCommand {
    TDbUpdateCommand command;
    // Of its text for the engine (CommandChecksum): with its number, what
    // the record knows it by, wherever it stands in the file.
    QString checksum;
    // A command moved from the home's dbupd.xml of the programs before the
    // record: its number there, and the last of the program's commands that
    // file held. They tell, on a database without the record (a backup from
    // before, a second company), whether it ran.
    std::optional<int> numberBefore;
    int programsBefore = 0;
    // The line of the file it starts on, to name it to the administrator.
    int line = 0;

    CommandKey key() const { return {command.DBVersion, 0, checksum}; }
    // Whether a program before the record ran it on a database it left at
    // that DBVersion: they ran every command above DBVersion, in order.
    bool ranBefore(int versionBefore) const { return numberBefore && *numberBefore <= versionBefore; }
    // Whether, run, it moved DBVersion past the program's commands that
    // came after its file's (which that file then hid, so they never ran).
    bool movedVersionPastPrograms() const { return numberBefore && *numberBefore > programsBefore; }
};

// Their commands for the engine, in ascending order of number (file order
// among equal numbers); none when there is no such file. The file is read
// strictly: well-formed XML, one <commands> root holding <command> elements
// only, each with one <dbversion>, an integer, and an <sql> for the engine
// (plain or engine="sqlite" / "postgresql"). A command moved from the old
// dbupd.xml (it carries olddbversion) is read as the programs before read it.
// Raises qv::Error naming the file (and the command's number, or the line) in
// Greek when it is not so.
QList<AdministratorsCommand> AdministratorsUpgrades(Engine engine);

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

// A command of the home's old dbupd.xml moved to the administrator's file:
// its number there and its number now.
struct MovedCommand {
    int before = 0;
    int now = 0;
};

// The home's dbupd.xml that the programs before the record kept: a copy of
// the commands the program that wrote it shipped, kept in place of a later
// program's when the administrator had added commands of theirs above those.
// This program reads its own commands from what it ships; the file is taken
// over once, on the server workstation, and set aside.
class OldHomeUpgradeFile {
public:
    // Takes the file over when the home has one, read for the engine as the
    // programs before read it: its commands that are not the program's own
    // (the administrator's, whatever their number) are copied to the
    // administrator's file in the form its reader takes (what they ran on
    // each engine, nothing else), each with its number there and the last
    // program's command the file held; then the file is kept as
    // dbupd.xml.old, marked as taken over. A copy made by a take-over that
    // stopped before the file was set aside is found, not made again. The
    // program's instances on this computer take it over in turn (a lock on
    // dbupd-local.xml.lock). Answers what was moved, nothing when the home
    // has no such file. Raises qv::Error naming the file when it cannot be
    // read or written; nothing of it is lost then.
    static std::optional<QList<MovedCommand>> takeOver(Engine engine);

    // The file as the record's first release took it over, once: that
    // program copied the administrator's commands to their file without the
    // numbers that tell which ran, and dropped those numbered as a command it
    // shipped (FirstReleaseRecord). While the set-aside file is not marked as
    // taken over and no command of the administrator's file carries those
    // numbers, it is read as takeOver reads the old one: a copy it made gets
    // them, and a command it dropped is copied as takeOver copies one; then
    // it is marked, so a command the administrator deletes afterwards is not
    // copied back. Answers those copied now, nothing when there is nothing
    // to do. Raises qv::Error naming a file that cannot be read or written.
    static std::optional<QList<MovedCommand>> recoverFromTheFirstRelease(Engine engine);

    static QString SetAsideFile();
    // What the administrator is told once their commands moved.
    static QString MovedText(const QList<MovedCommand>& moved);
    // What the administrator is told once the commands the record's first
    // release dropped were recovered.
    static QString RecoveredText(const QList<MovedCommand>& recovered);
};

} // namespace qv
