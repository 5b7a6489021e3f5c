#pragma once

#include "shell/schema/OldHomeUpgradeFile.h"
#include "shell/schema/SchemaUpgrade.h"
#include "shell/schema/UpgradeFile.h"

#include <QList>
#include <QString>

namespace qv {

// What the take-over of the home's old dbupd.xml (OldHomeUpgradeFile) and the
// recovery of the first release's take-over (FirstReleaseRecovery) share:
// finding the administrator's commands in the old file and copying them to
// the administrator's file, and the mark and lock of the file set aside.

// The commands of an old home file of the programs before the record that are
// not the program's own, read as they read them on the engine: under its
// first element, whatever its name, each numbered by its last <dbversion>.
struct OldFileCommands {
    QList<pugi::xml_node> theirs;
    // The last program's command the file holds as this program ships it.
    int programsUpTo = 0;
};
OldFileCommands AdministratorsCommandsOf(const UpgradeFile& old, const QList<TDbUpdateCommand>& programs,
                                         Engine engine);

// The administrator's file read as its commands are read (a copy goes into
// no file that has a fault), or a new one.
void LoadOrBeginAdministratorsFile(UpgradeFile& file);

// Whether a command of the administrator's file was moved from an old file
// by this program (it carries its number there).
bool HasNumberBefore(const pugi::xml_node& command);

// Whose copies the administrator's file may hold already: this program's
// (with the numbers of the old file) or also the record's first release's
// (without them, numbered as the old file or past the last there).
enum class OldFileCopies { OfThisProgram, AlsoOfTheFirstRelease };

// Copies the old file's commands of the administrator's to their file (an
// existing copy found, not made again; one of the first release numbered
// then); answers each one's number there, or with AlsoOfTheFirstRelease only
// those copied now: the ones it dropped (FirstReleaseRecord::movedByIt).
QList<MovedCommand> CopyToAdministratorsFile(UpgradeFile& file, const UpgradeFile& old, const OldFileCommands& found,
                                             OldFileCopies copies, const QList<TDbUpdateCommand>& programs);

// The set-aside file is marked once this program took it over, or recovered
// what the record's first release left out of it.
bool MarkedAsTakenOver(const QString& path);
void MarkAsTakenOver(const QString& path);

// The lock the program's instances on one computer take the old file over
// (or recover from it) in turn with: dbupd-local.xml.lock, which holds nothing.
QString OldFileLock();

// The commands moved, a line each: their number then and now.
QString MovedLines(const QList<MovedCommand>& moved);

} // namespace qv
