#pragma once

namespace qv {

class Database;

// The record of applied commands as earlier programs left it, brought to the
// present form (SchemaRecord) once, without reading any file, so that what it
// holds stays for every later start to judge (UpgradePlan):
// - the first release's (FirstReleaseRecord: one row per origin and number,
//   its times local): its times read in UTC; its administrator's rows stand
//   for every command of their number, until their file is read; the
//   program's commands it counted as run stay, not proven, with how far it
//   trusted DBVersion (which also tells whether it counted upgrade 71 as run,
//   and so wrote the times in UTC that 71 converts);
// - the next one's (the administrator's commands known by their place among
//   those of their number): kept as they are, known by their text once the
//   administrator's file is read.
// DBVersion takes its number past every upgrade file's (SchemaRecord::keepVersion).
class RecordForms {
public:
    // In a transaction of its own behind the upgrade's lock; a second server
    // workstation starting at once finds it done.
    static void bringToPresent(Database& db);
};

} // namespace qv
