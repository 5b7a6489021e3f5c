#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace qv {

class Database;

// Whose an upgrade command is: the program's own (shipped with it, replaced
// by every update) or the administrator's (their file in the home).
enum class CommandOrigin { Program = 0, Administrator = 1 };

// The record of the upgrade commands applied to the company's database, table
// DBUpdatesApplied beside DBVersion: one row per origin and command number,
// written in the command's own transaction (AppliedAt the server's time, NULL
// for what ran before the record was kept). The two origins number apart, so
// neither can hide or skip the other's commands. DBVersion.VersionId is kept at
// the last of the program's commands recorded, whatever a command wrote there:
// programs from before the record decide on it whether they are older than the
// database.
class SchemaRecord {
public:
    explicit SchemaRecord(Database& db) : m_db(db) {}

    static inline const QString Table = QStringLiteral("DBUpdatesApplied");

    bool exists();
    // Makes the record of a database upgraded before it was kept, in one
    // transaction: these commands of each origin count as applied.
    void create(const QList<int>& programs, const QList<int>& administrators);
    QSet<int> applied(CommandOrigin origin);
    // The highest number recorded, 0 when none.
    int highest(CommandOrigin origin);

    // Inside a command's transaction: the command recorded as applied now.
    void record(CommandOrigin origin, int number);
    // Inside a command's transaction: DBVersion back at the last of the
    // program's commands recorded.
    void keepVersion();

private:
    Database& m_db;
};

} // namespace qv
