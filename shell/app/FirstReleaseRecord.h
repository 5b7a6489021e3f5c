#pragma once

#include "shell/app/AdministratorsUpgrades.h"
#include "shell/app/SchemaUpgrade.h"

#include <QList>

namespace qv {

class Database;

// The record of applied commands as the first program that kept one left it:
// one row per origin and number (no Part), AppliedAt in the database's local
// time, and DBVersion put at the last of the program's commands recorded, so
// the DBVersion a database had before its record was not kept. That program
// took the home's old dbupd.xml over as this one does, but kept no old number
// with the commands it moved, took every one numbered as a command it shipped
// (up to LastCommand) for the program's and dropped it, and on every other
// database without the record (a backup restored, a second company, a new
// server workstation) counted the program's commands as run up to DBVersion:
// past 70 too, which none had run.
//
// Its record is brought to the present form once, judged by what that program
// could know; the program's commands are safe to run again, the
// administrator's are not:
// - a program's command it ran (AppliedAt) ran; its time is read in UTC;
// - a program's command it counted as run before the record counts only as
//   far as a database without the record at the highest DBVersion it may have
//   had would count it (never past 70): the others run;
// - an administrator's number it recorded ran, every command of that number;
// - an administrator's command moved from the old file that it did not record
//   ran before the record unless its old number is above the highest
//   DBVersion the database may have had then (SchemaRecord::versionBefore).
// That highest DBVersion is told by its rows: a program's command past 70
// counted as run means an administrator's command had moved DBVersion past 70
// (it may have been any number of the old file); else a command it moved and
// counted as run (only on the company it took the file over for) leaves the
// others it moved above DBVersion there, and on any other company DBVersion
// was 70 at most.
class FirstReleaseRecord {
public:
    // The last command the record's first release shipped.
    static constexpr int LastCommand = 71;

    explicit FirstReleaseRecord(Database& db) : m_db(db) {}

    // In a transaction of its own behind the upgrade's lock (a second server
    // workstation starting at once finds it done): the record in the present
    // form, with what it holds judged as above.
    void bringToPresentForm(const QList<TDbUpdateCommand>& programs, const QList<AdministratorsCommand>& administrators);

    // Whether it moved a command of the old file numbered so to the
    // administrator's file: it took a number it shipped for the program's.
    static bool movedByIt(int numberBefore, const QList<TDbUpdateCommand>& programs);

private:
    Database& m_db;
};

} // namespace qv
