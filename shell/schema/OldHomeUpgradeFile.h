#pragma once

#include "shell/db/Dialect.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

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
// over once, on the server workstation, and set aside. (What the record's
// first release left of such a take-over: FirstReleaseRecovery.)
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

    // Where the file is set aside once taken over: dbupd.xml.old.
    static QString SetAsideFile();
    // What the administrator is told once their commands moved.
    static QString MovedText(const QList<MovedCommand>& moved);
};

} // namespace qv
