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

} // namespace qv
