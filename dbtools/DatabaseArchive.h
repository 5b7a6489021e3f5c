#pragma once

#include "shell/db/ConnectionSettings.h"

#include <QString>
#include <memory>

namespace qv {

class Database;

// Copies the company database to a backup file and back, in the engine's own
// way: SQLite through its online backup API, PostgreSQL through pg_dump and
// pg_restore (custom format) started with an argument list, the password
// coming from libpq's password file. A restore is done in steps so that the
// company is never left half restored: stage() restores the file into a new
// database beside the company's, replace() puts it in the company's place and
// keeps the old data aside, and either dropOld() lets the old data go once
// the new company opens or rollBack() puts it back.
class DatabaseArchive {
public:
    virtual ~DatabaseArchive() = default;
    static std::unique_ptr<DatabaseArchive> forCompany(const ConnectionSettings& company);

    // Writes the backup file; a file of that name is never overwritten, and
    // none is left behind when the backup fails. Raises qv::Error.
    virtual void backup(const QString& file) = 0;

    // Restores the file into a new database and answers where it lies.
    // Raises qv::Error (with the engine's or the tool's text) when the file is
    // not a backup this engine can restore; nothing is left behind then.
    virtual ConnectionSettings stage(const QString& file) = 0;
    // Engine checks of a staged database (SQLite: its integrity check).
    virtual void verify(Database& staged) = 0;
    // Removes a staged database that will not be used.
    virtual void discard(const ConnectionSettings& staged) = 0;

    // Puts the staged database in the company's place; the company's
    // connection of this thread is closed first and reopens on the restored
    // data. Other connections to the company are ended (PostgreSQL) or see the
    // restored data (SQLite). Raises qv::Error with the company untouched.
    virtual void replace(Database& company, const ConnectionSettings& staged) = 0;
    // After replace(): the old data is no longer needed.
    virtual void dropOld() = 0;
    // After replace(): the old data goes back into the company's place.
    virtual void rollBack(Database& company) = 0;

    static inline const QString BackupExists =
        QStringLiteral("Το αρχείο του αντιγράφου ασφαλείας υπάρχει ήδη:\r\n");
    static inline const QString NotABackup =
        QStringLiteral("Το αρχείο δεν είναι αντίγραφο ασφαλείας της βάσης δεδομένων.\r\n");
};

namespace detail {
// Moves a finished temporary file (made private from the start, as every
// file that holds company data) to its name, refusing to replace a file.
// Raises qv::Error.
void PublishBackupFile(const QString& temporary, const QString& file);
// A name for the work file of a backup, in the same folder.
QString PartFileName(const QString& file);
} // namespace detail

} // namespace qv
