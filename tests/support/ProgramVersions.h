#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {
class Database;
}

namespace qv::test {

// A command of an upgrade file (<command> element): its number and its
// script, which ends by moving DBVersion on to its number, as the program's
// commands do.
QString UpgradeCommand(int number, const QString& sql);
// An upgrade file of these commands.
QByteArray UpgradeFile(const QStringList& commands);
// The upgrade file of a later version of this program: what this one ships
// with these commands added at its end (ScopedShippedUpgrades plays it).
QByteArray LaterUpgradeFile(const QStringList& commands);

// The upgrade file of a version of this program whose command of this number
// is worded as the one in another upgrade file's text (its <command> element).
QByteArray UpgradeFileWithCommandOf(int number, const QByteArray& otherFile);

// The upgrade file of a version of this program whose commands from this
// number on fail: a start stops at the first of them that is due.
QByteArray UpgradeFileFailingFrom(int number);

// The upgrade file of the next version of this program, which ships one
// command past this one's, numbered ProgramSchemaVersion() + 1 (asked while
// no other version is played).
QByteArray NewerUpgradeFile();
// Brings the database to the schema of that version, as its server
// workstation does.
void UpgradeAsANewerProgram(Database& db);

// The upgrade of a database the program left before its command of this
// number ran: the record without that command and those after it, DBVersion
// just below it. False when a command failed (shown).
bool UpgradeFromBefore(Database& db, int number);

} // namespace qv::test
