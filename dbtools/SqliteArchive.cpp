/*
 * Makes, checks and puts back copies of the company's SQLite file. A backup is copied to a part
 * file and published under its final name only when complete. A restore goes through stage, verify
 * and replace, and then either dropOld, which confirms it, or rollBack, which copies the old data
 * back. m_staged and m_oldCopy carry the names of the two temporary files between these calls, and
 * an empty name means there is no such file.
 */
#include "dbtools/SqliteArchive.h"

#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace qv {

namespace {

// Closes its handle when it leaves scope, also after an exception; closing a null handle does
// nothing.
struct Connection {
    sqlite3* handle = nullptr;
    ~Connection() { sqlite3_close_v2(handle); }
    QString error() const { return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString(); }
};

// SQLite usually hands out a handle even when opening fails, so the error text can be read from it
// and the destructor still closes it.
void open(Connection& c, const QString& file, int flags)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &c.handle, flags, nullptr);
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Δεν ήταν δυνατό το άνοιγμα του αρχείου %1:\r\n%2").arg(file, c.error()));
    sqlite3_busy_timeout(c.handle, 5000);
}

// Copies every page of the source into the destination in one step; waits
// while another connection holds a lock. Raises with SQLite's text.
void copyPages(Connection& from, Connection& to)
{
    // The destination comes first in this call, and a failure to start is recorded on the
    // destination's handle.
    sqlite3_backup* backup = sqlite3_backup_init(to.handle, "main", from.handle, "main");
    if (!backup)
        throw Error(to.error());
    int rc;
    int waits = 0;
    // The -1 asks for all remaining pages at once. Busy and locked are the results worth another
    // try: up to 100 sleeps of 50 ms, about 5 seconds besides any waiting inside the step itself.
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++waits > 100)
            break;
        sqlite3_sleep(50);
    }
    // Needed after a failed copy too: it frees the backup object and rolls back what was written
    // to the destination. When the lock never cleared it returns SQLITE_OK, so the text then comes
    // from rc.
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        QString text = QString::fromUtf8(sqlite3_errstr(rc));
        if (finish != SQLITE_OK)
            text = to.error();
        throw Error(text);
    }
}

void exec(Connection& c, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(c.handle, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The text is copied before SQLite's own buffer is freed.
        const QString text = QString::fromUtf8(message ? message : "error");
        sqlite3_free(message);
        throw Error(text);
    }
}

void removeDatabaseFiles(const QString& file)
{
    if (file.isEmpty())
        return;
    // SQLite keeps up to three companion files beside a database; removing one that does not exist
    // is harmless.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// A copy of a database file into a new file that stands alone (no WAL beside it).
void copyToNewFile(const QString& from, int fromFlags, const QString& to)
{
    // A journal or WAL left from an earlier file of this name must not be taken as belonging to
    // the new one.
    removeDatabaseFiles(to);
    // Made the user's alone before anything is written into it.
    if (!CreatePrivateFile(to))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η δημιουργία του αρχείου:\r\n") + to);
    {
        Connection source, target;
        open(source, from, fromFlags);
        open(target, to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copyPages(source, target);
        // The copied pages include the header, which carries the source's WAL mode, so the copy
        // has to be switched back to a single file.
        exec(target, "PRAGMA journal_mode=DELETE");
    }
}

} // namespace

// Builds a name in the company file's own folder: firm.sqlite with the kind "restore" gives
// firm.restore-, 17 digits of date and time down to the millisecond, then .sqlite.
QString SqliteArchive::besideCompany(const QString& kind) const
{
    const QFileInfo company(m_company.sqliteFile);
    return company.dir().filePath(company.completeBaseName() + QLatin1Char('.') + kind + QLatin1Char('-')
                                  + Clock::current().now().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
                                  + QStringLiteral(".sqlite"));
}

void SqliteArchive::backup(const QString& file)
{
    if (QFileInfo::exists(file))
        throw Error(BackupExists + file);
    const QString part = detail::PartFileName(file);
    try {
        copyToNewFile(m_company.sqliteFile, SQLITE_OPEN_READWRITE, part);
    } catch (...) {
        // A half-written part file is removed before the error goes on to the caller.
        removeDatabaseFiles(part);
        throw;
    }
    detail::PublishBackupFile(part, file);
}

ConnectionSettings SqliteArchive::stage(const QString& file)
{
    if (!QFileInfo(file).isFile())
        throw Error(NotABackup + file);
    // The backup is copied, and only the copy is opened as a database later, so the user's file is
    // only read.
    m_staged = besideCompany(QStringLiteral("restore"));
    try {
        copyToNewFile(file, SQLITE_OPEN_READONLY, m_staged);
    } catch (const Error& e) {
        removeDatabaseFiles(m_staged);
        m_staged.clear();
        throw Error(NotABackup + e.message());
    }
    return ConnectionSettings::sqlite(m_staged);
}

void SqliteArchive::verify(Database& staged)
{
    // SQLite answers with the single word "ok" for a sound database; otherwise the answer
    // describes a problem and goes into the error.
    const QString answer = staged.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (answer != QLatin1String("ok"))
        throw Error(NotABackup + answer);
}

void SqliteArchive::discard(const ConnectionSettings& staged)
{
    removeDatabaseFiles(staged.sqliteFile);
    if (staged.sqliteFile == m_staged)
        m_staged.clear();
}

void SqliteArchive::replace(Database& company, const ConnectionSettings& staged)
{
    // The company as it is now stays aside until the restored one is confirmed.
    m_oldCopy = besideCompany(QStringLiteral("before-restore"));
    copyToNewFile(m_company.sqliteFile, SQLITE_OPEN_READWRITE, m_oldCopy);

    // This thread's connection is closed so that it holds no lock the copy would have to wait for.
    company.closeThreadConnection();
    Connection source, target;
    open(source, staged.sqliteFile, SQLITE_OPEN_READWRITE);
    open(target, m_company.sqliteFile, SQLITE_OPEN_READWRITE);
    try {
        copyPages(source, target);
    } catch (...) {
        // A failed copy is rolled back, so the company file still has its old data and the copy
        // set aside is not needed.
        removeDatabaseFiles(m_oldCopy);
        m_oldCopy.clear();
        throw;
    }
}

void SqliteArchive::dropOld()
{
    removeDatabaseFiles(m_oldCopy);
    removeDatabaseFiles(m_staged);
    m_oldCopy.clear();
    m_staged.clear();
}

void SqliteArchive::rollBack(Database& company)
{
    if (m_oldCopy.isEmpty())
        return;
    company.closeThreadConnection();
    {
        Connection source, target;
        open(source, m_oldCopy, SQLITE_OPEN_READWRITE);
        open(target, m_company.sqliteFile, SQLITE_OPEN_READWRITE);
        copyPages(source, target);
    }
    dropOld();
}

} // namespace qv
