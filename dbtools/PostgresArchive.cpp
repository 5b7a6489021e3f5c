/*
 * Runs PostgreSQL's own tools for the dump and the restore, and SQL on the server's "postgres"
 * database for creating, renaming and dropping databases. A restore goes through stage(), which
 * fills a new database, and replace(), which swaps names so that no data is copied. replace()
 * keeps the old database's name in m_oldName; dropOld() and rollBack() work from it and do nothing
 * while it is empty. Each step that fails halfway undoes what it did before it raises again.
 */
#include "dbtools/PostgresArchive.h"

#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace qv {

namespace {

QString quotedValue(QString value)
{
    // Backslashes are doubled first; the other way round, the ones added before quotes would be
    // doubled as well. The value a'b\c becomes 'a\'b\\c'.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Runs a tool to its end (no time limit: a large database takes its time).
// Raises with the tool's own error text when it fails.
void runTool(const QString& tool, const QStringList& arguments)
{
    const QString program = PostgresArchive::toolPath(tool);
    if (program.isEmpty())
        throw Error(QStringLiteral("Δεν βρέθηκε το πρόγραμμα %1 της PostgreSQL.").arg(tool));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Never a password in the environment: libpq's password file gives it.
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("quorvantela"));
    process.setProcessEnvironment(env);
    // A tool that reads its input meets the end at once instead of waiting for someone to type.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η εκκίνηση του προγράμματος %1:\r\n%2").arg(program, process.errorString()));
    process.waitForFinished(-1);
    // Both are needed: the exit code means nothing after a crash, and a tool that ends normally
    // may still report failure by its code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
        throw Error(errors.isEmpty() ? QStringLiteral("%1: %2").arg(tool, process.errorString()) : errors);
    }
}

// PostgreSQL names are at most 63 bytes: the company's name is shortened to
// leave room for the suffix.
QString withSuffix(const QString& name, const QString& suffix)
{
    // Cut by characters but measured in UTF-8 bytes. A "_restore_" suffix with its 14 digits takes
    // 23 bytes, which leaves 40 for the name: 40 Latin letters, but only 20 Greek ones.
    QString base = name;
    while ((base + suffix).toUtf8().size() > 63)
        base.chop(1);
    return base + suffix;
}

} // namespace

QString PostgresConnInfo(const ConnectionSettings& s)
{
    QStringList parts;
    // Host and user are left out when empty, so that libpq applies its own defaults.
    if (!s.host.isEmpty())
        parts << QStringLiteral("host=") + quotedValue(s.host);
    parts << QStringLiteral("port=") + quotedValue(QString::number(s.port));
    parts << QStringLiteral("dbname=") + quotedValue(s.database);
    if (!s.user.isEmpty())
        parts << QStringLiteral("user=") + quotedValue(s.user);
    parts << QStringLiteral("connect_timeout=") + quotedValue(QString::number(s.connectTimeoutSec));
    for (const QString& option : s.extraOptions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        // "sslmode=require;abc" adds sslmode='require' and drops "abc", which has no "=". A piece
        // that starts with "=" has no name and is dropped too.
        if (eq > 0)
            parts << option.left(eq).trimmed() + QLatin1Char('=') + quotedValue(option.mid(eq + 1));
    }
    return parts.join(QLatin1Char(' '));
}

QString PostgresArchive::toolPath(const QString& tool)
{
    // The newest installed version can read and write the dumps of every older server.
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    int best = -1;
    QString found;
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int number = version.toInt(&ok);
        const QString candidate = root.filePath(version + QStringLiteral("/bin/") + tool);
        // Compared as numbers, so 16 beats 9, which would win as text. A folder such as "9.6" is
        // no whole number and is passed over, as is a version without this tool. If none is left,
        // the search path decides.
        if (ok && number > best && QFileInfo(candidate).isExecutable()) {
            best = number;
            found = candidate;
        }
    }
    return found.isEmpty() ? QStandardPaths::findExecutable(tool) : found;
}

// PostgreSQL can neither rename nor drop the database a session is connected to, so such commands
// run from "postgres".
ConnectionSettings PostgresArchive::server() const { return m_company.withDatabase(QStringLiteral("postgres")); }

QString PostgresArchive::nameWith(const QString& kind) const
{
    return withSuffix(m_company.database, QLatin1Char('_') + kind + QLatin1Char('_')
                                              + Clock::current().now().toString(QStringLiteral("yyyyMMddHHmmss")));
}

void PostgresArchive::backup(const QString& file)
{
    // Spares a long dump when the name is already taken. PublishBackupFile() tests it again, since
    // the file may appear while the dump runs.
    if (QFileInfo::exists(file))
        throw Error(BackupExists + file);
    const QString part = detail::PartFileName(file);
    // A work file left by an interrupted backup would stand in the way of the new one.
    QFile::remove(part);
    // Made the user's alone before the dump is written into it.
    if (!CreatePrivateFile(part))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η δημιουργία του αρχείου:\r\n") + part);
    try {
        runTool(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                            QStringLiteral("--file=") + part,
                                            QStringLiteral("--dbname=") + PostgresConnInfo(m_company)});
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    detail::PublishBackupFile(part, file);
}

ConnectionSettings PostgresArchive::stage(const QString& file)
{
    if (!QFileInfo(file).isFile())
        throw Error(NotABackup + file);
    const ConnectionSettings staged = m_company.withDatabase(nameWith(QStringLiteral("restore")));
    {
        Database srv(server());
        // template0 holds nothing added locally that could clash with the dump, and it accepts an
        // encoding other than its own.
        srv.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                        .arg(QuotedIdentifier(staged.database)));
    }
    try {
        // The first error ends the restore, and the single transaction keeps none of its work. The
        // "--" ends the options, so a file name that starts with a dash is still read as a file.
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--no-password"), QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--single-transaction"), QStringLiteral("--dbname=") + PostgresConnInfo(staged),
                 QStringLiteral("--"), file});
    } catch (const Error& e) {
        discard(staged);
        throw Error(NotABackup + e.message());
    }
    return staged;
}

// Adds no check of its own: stage() has already raised if pg_restore could not finish.
void PostgresArchive::verify(Database&) {}

void PostgresArchive::discard(const ConnectionSettings& staged)
{
    Database srv(server());
    srv.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QuotedIdentifier(staged.database)));
}

void PostgresArchive::renameDatabase(Database& srv, const QString& from, const QString& to)
{
    srv.execRaw(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(QuotedIdentifier(from), QuotedIdentifier(to)));
}

void PostgresArchive::allowConnections(Database& srv, const QString& database, bool allow)
{
    srv.execRaw(QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2")
                    .arg(QuotedIdentifier(database), allow ? QStringLiteral("true") : QStringLiteral("false")));
}

// Every other session on the database is ended, as a restore must: the
// other workstations reconnect afterwards. Waits until they are gone.
void PostgresArchive::endOtherConnections(Database& srv, const QString& database)
{
    const QString others = QStringLiteral("FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()");
    // Ending a session is only a request and takes effect a little later, so it is repeated and
    // the sessions counted again. With 200 rounds of 50 ms it gives up after about ten seconds.
    for (int attempt = 0; attempt < 200; ++attempt) {
        srv.exec(QStringLiteral("SELECT pg_terminate_backend(pid) ") + others, {database});
        if (srv.scalar(QStringLiteral("SELECT COUNT(*) ") + others, {database}).toInt() == 0)
            return;
        QThread::msleep(50);
    }
    throw Error(QStringLiteral("Η βάση δεδομένων χρησιμοποιείται ακόμη από άλλη σύνδεση."));
}

void PostgresArchive::replace(Database& company, const ConnectionSettings& staged)
{
    // This thread's own session would block the rename like any other.
    company.closeThreadConnection();
    Database srv(server());
    const QString old = nameWith(QStringLiteral("old"));
    // Shut before the sessions are ended, or a workstation that reconnects at once would hold the
    // database again. The setting stays with the database through its rename, so the old data
    // remains closed while the staged one, never shut, is open under the company's name.
    allowConnections(srv, m_company.database, false);
    try {
        endOtherConnections(srv, m_company.database);
        renameDatabase(srv, m_company.database, old);
    } catch (...) {
        allowConnections(srv, m_company.database, true);
        throw;
    }
    try {
        renameDatabase(srv, staged.database, m_company.database);
    } catch (...) {
        // The name goes back first, because allowConnections() finds the database by the company's
        // name.
        renameDatabase(srv, old, m_company.database);
        allowConnections(srv, m_company.database, true);
        throw;
    }
    // Set only after both renames, so after a failed replace() neither dropOld() nor rollBack()
    // touches anything.
    m_oldName = old;
}

void PostgresArchive::dropOld()
{
    if (m_oldName.isEmpty())
        return;
    Database srv(server());
    srv.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QuotedIdentifier(m_oldName)));
    m_oldName.clear();
}

void PostgresArchive::rollBack(Database& company)
{
    if (m_oldName.isEmpty())
        return;
    company.closeThreadConnection();
    Database srv(server());
    const QString failed = nameWith(QStringLiteral("failed"));
    endOtherConnections(srv, m_company.database);
    // The restored database has to leave the company's name before the old one can take it back.
    renameDatabase(srv, m_company.database, failed);
    renameDatabase(srv, m_oldName, m_company.database);
    // Undoes the block replace() put on the old database, which it has carried under its other
    // name.
    allowConnections(srv, m_company.database, true);
    // Dropped last, when the company's data is already back in its place and open.
    srv.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QuotedIdentifier(failed)));
    m_oldName.clear();
}

} // namespace qv
