/*
 * Chooses the archive for the company's engine, SQLite standing for whatever is not PostgreSQL,
 * and holds the file steps for backups. The dump is written under the ".part" name and gets its
 * real name only when it is complete.
 */
#include "dbtools/DatabaseArchive.h"

#include "dbtools/PostgresArchive.h"
#include "dbtools/SqliteArchive.h"
#include "shell/core/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

std::unique_ptr<DatabaseArchive> DatabaseArchive::forCompany(const ConnectionSettings& company)
{
    if (company.engine == Engine::PostgreSQL)
        return std::make_unique<PostgresArchive>(company);
    return std::make_unique<SqliteArchive>(company);
}

namespace detail {

QString PartFileName(const QString& file) { return file + QStringLiteral(".part"); }

void PublishBackupFile(const QString& temporary, const QString& file)
{
    // link() fails when the name is taken, so a backup never replaces another.
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(file);
    if (::link(from.constData(), to.constData()) != 0) {
        // Looked up only to choose the message; the work file goes in either case.
        const bool exists = QFileInfo::exists(file);
        QFile::remove(temporary);
        throw Error(exists ? DatabaseArchive::BackupExists + file
                           : QStringLiteral("Δεν ήταν δυνατή η δημιουργία του αρχείου:\r\n") + file);
    }
    // link() gave the data a second name, so this takes away only the temporary one.
    QFile::remove(temporary);
}

} // namespace detail

} // namespace qv
