#pragma once

#include "shell/schema/OldHomeUpgradeFile.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

// The home's old dbupd.xml as the record's first release took it over, once:
// that program copied the administrator's commands to their file without the
// numbers that tell which ran, and dropped those numbered as a command it
// shipped (FirstReleaseRecord).
class FirstReleaseRecovery {
public:
    // While the set-aside file (OldHomeUpgradeFile::SetAsideFile) is not
    // marked as taken over and no command of the administrator's file carries
    // those numbers, it is read as OldHomeUpgradeFile::takeOver reads the old
    // one: a copy the first release made gets them, and a command it dropped
    // is copied as takeOver copies one; then it is marked, so a command the
    // administrator deletes afterwards is not copied back. Answers those
    // copied now, nothing when there is nothing to do. Raises qv::Error naming
    // a file that cannot be read or written.
    static std::optional<QList<MovedCommand>> recover(Engine engine);

    // What the administrator is told once the commands the record's first
    // release dropped were recovered.
    static QString RecoveredText(const QList<MovedCommand>& recovered);
};

} // namespace qv
