#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {
class Database;
}

namespace qv::test {

// The last release of the program that kept no record of the upgrade
// commands applied, played from its own files: its shipped dbupd.xml, kept
// as it stood in this repository (f1cfd15) in release-before-record/, and
// what that release did with it. Its creation script is this program's
// (unchanged since), and so is the statement runner of a command.
struct ReleaseBeforeTheRecord {
    // Its shipped dbupd.xml.
    static QByteArray shippedFile();
    // The last command it shipped.
    static int lastCommand();
    // Its home's dbupd.xml, which it wrote as a copy of the shipped file,
    // with an administrator's commands added at the end as its README told.
    // A release before it that shipped the commands up to shippedUpTo (0:
    // none; -1, the default: this one) wrote
    // the same file without the ones past that: kept in place of the later
    // release's file once the administrator's commands were added, it hid
    // those from the later release.
    static QByteArray homeFile(const QStringList& administratorsCommands = {}, int shippedUpTo = -1);

    // A new company as its server workstation made it, then upgraded from the
    // home's dbupd.xml (upgrade).
    static void makeCompany(Database& db, const QByteArray& homeFile);
    // Its server workstation's start: the workstation's row, then the commands
    // of the home's dbupd.xml (the shipped file where the home's holds no
    // command past the shipped ones, as it wrote the shipped one over it) above
    // DBVersion, in ascending order, stopping at the first that fails (false).
    static bool upgrade(Database& db, const QByteArray& homeFile);
    // The server workstation's start of a release before it, which shipped
    // the commands up to those its home's dbupd.xml holds (homeFile(...,
    // shippedUpTo)) and read that file: its commands above DBVersion, in
    // ascending order, stopping at the first that fails (false).
    static bool upgradeAsAnOlderRelease(Database& db, const QByteArray& homeFile);
    // A background job's lock as its jobs took it: the session's local time.
    static void takeBackgroundLock(Database& db);
    // Whether its workstation refuses the database as newer than itself:
    // DBVersion past the last command it shipped and past the last its home's
    // dbupd.xml holds (empty: the home has none).
    static bool refuses(Database& db, const QByteArray& homeFile);
};

} // namespace qv::test
