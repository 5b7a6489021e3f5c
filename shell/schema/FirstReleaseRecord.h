#pragma once

#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QList>

namespace qv {

// What the first program that kept a record of the applied commands (0a5f6b3)
// did, as far as the upgrade needs to know it. It took the home's old
// dbupd.xml over as this one does, but kept no old number with the commands
// it moved, took every one numbered as a command it shipped (up to
// LastCommand) for the program's and dropped it, and on every database
// without the record (a backup restored, a second company, a new server
// workstation) counted the program's commands as run up to DBVersion: past 70
// too, which none had run. Its record (RecordForms brings it to the present
// form) keeps what it counted; its administrator's rows stand for every
// command of their number.
struct FirstReleaseRecord {
    // The last command it shipped.
    static constexpr int LastCommand = 71;

    // Whether it moved a command of the old file numbered so to the
    // administrator's file: it took a number it shipped for the program's.
    static bool movedByIt(int numberBefore, const QList<TDbUpdateCommand>& programs);

    // The highest DBVersion the database may have had when it made its
    // record, told by what it recorded and by the numbers the administrator's
    // commands it moved had in the old file: a program's command past 70
    // counted as run means an administrator's command had moved DBVersion
    // past 70 (it may have been any number of the old file); else a command
    // it moved and counted as run (only on the company it took the file over
    // for) leaves the others it moved above DBVersion there, and on any other
    // company DBVersion was 70 at most.
    static int highestVersionBefore(const SchemaRecord::Contents& record,
                                    const QList<AdministratorsCommand>& administrators,
                                    const QList<TDbUpdateCommand>& programs);
};

} // namespace qv
