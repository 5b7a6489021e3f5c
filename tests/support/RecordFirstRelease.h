#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qv {
class Database;
}

namespace qv::test {

class TestHome;

// The program's first release that kept a record of the upgrade commands
// applied (0a5f6b3), played from what its own build wrote (kept in
// record-first-release/): its record on the companies of a shop whose old
// home file held an administrator's command, the administrator's file it
// wrote, and the gate its workstations keep.
struct RecordFirstRelease {
    // A row of its record; AppliedAt as it wrote it (local time), empty for NULL.
    struct Row {
        int origin = 0;
        int number = 0;
        QString appliedAt;
    };
    // A company as its server workstation's start left it.
    struct Company {
        QString scenario;
        // The administrator's command of the old home file, by its number.
        int administrators = 0;
        // The company it took the old home file over for.
        bool takenOver = false;
        // Whether the release before had run the administrator's command there.
        bool administratorsRanBefore = false;
        int versionBefore = 0;
        int version = 0;
        QList<Row> rows;
    };

    // The last command it shipped.
    static constexpr int LastCommand = 71;

    // Its companies, for an old home file holding the administrator's
    // command of this number (80 or 71): the one taken over first.
    static QList<Company> companies(int administrators);
    // Its upgrade 71 in its own wording.
    static QByteArray command71File();
    // What its start did to a company the release before the record made (its
    // record made, its upgrade 71 and the administrator's command run where
    // it recorded them run, DBVersion where it left it). The administrator's
    // command is given as the old home file held it.
    static void upgrade(Database& db, const Company& company, const QString& administratorsCommand);
    // A background job's lock as its jobs took it: by the server's clock in UTC.
    static void takeBackgroundLock(Database& db);
    // The home's files as it left them: the old home file set aside (checked
    // to be the one it saw) and the administrator's file it wrote, if any.
    static void leaveHome(const TestHome& home, int administrators, const QByteArray& oldHomeFile);
    // Whether its workstation refuses the database as newer than itself: the
    // highest of the program's commands recorded past its last.
    static bool refuses(Database& db);
};

// The program's release after it (5528df0), which kept the administrator's
// commands in its record by their place among the commands of their number,
// played from what its own build wrote (kept in record-by-place/): its
// record on the company it took an old home file over for (the
// administrator's command 80 moved; two commands of theirs numbered 5 added
// since), and the administrator's files it left: that one, and the copy it
// made of an old command holding an element and an engine name that the
// release before passed over and took (which its own reader then refused).
struct RecordByPlace {
    // Its administrator's file on that company, and the other copy.
    static QString administratorsFile();
    static QString describedAdministratorsFile();
    // What its starts did to a company the release before made with the old
    // home file holding the administrator's command 80: its record, with the
    // commands it ran run, and DBVersion where it left it.
    static void upgrade(Database& db);
    // Whether its workstation refuses the database as newer than itself: the
    // highest of the program's commands recorded past its last (72).
    static bool refuses(Database& db);
};

} // namespace qv::test
