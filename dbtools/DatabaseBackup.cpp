#include "dbtools/DatabaseBackup.h"

#include "dbtools/DatabaseArchive.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

// A company's tables, brought to the schema this program expects. Only the
// program's commands decide whether the backup can be restored: a failing
// command of the administrator's, or a fault in their file, is told as at a
// start and runs again at the next one.
void checkStaged(DatabaseArchive& archive, const ConnectionSettings& settings)
{
    Database staged(settings);
    archive.verify(staged);
    if (!staged.tableExists(QStringLiteral("SERIES")) || !staged.tableExists(QStringLiteral("DBVersion")))
        throw Error(TDatabaseBackup::NotACompany);
    if (TSchemaUpgrade(staged).newerThanProgram())
        throw Error(TDatabaseBackup::NewerBackup);
    const UpgradeOutcome upgraded = TSchemaUpgrade(staged).run();
    if (!upgraded.programsRan) {
        UserPrompt::current().error(upgraded.failure);
        throw Error(TDatabaseBackup::UpgradeFailed);
    }
    if (!upgraded.unread.isEmpty())
        UserPrompt::current().error(upgraded.unread.join(QStringLiteral("\r\n")));
}

} // namespace

QString TDatabaseBackup::backup(const QString& folder, const QString& fileName)
{
    if (!MakeFolder(folder))
        throw Error(BackupFailed + QStringLiteral("\r\n") + folder);
    const QString file = QDir(folder).filePath(fileName);
    try {
        DatabaseArchive::forCompany(m_company.settings())->backup(file);
    } catch (const Error& e) {
        throw Error(BackupFailed + QStringLiteral("\r\n") + e.message());
    }
    if (!QFileInfo(file).isFile())
        throw Error(BackupFailed);
    return file;
}

void TDatabaseBackup::restore(const QString& file)
{
    const std::unique_ptr<DatabaseArchive> archive = DatabaseArchive::forCompany(m_company.settings());
    const ConnectionSettings staged = archive->stage(file);
    try {
        checkStaged(*archive, staged);
        archive->replace(m_company, staged);
    } catch (...) {
        archive->discard(staged);
        throw;
    }
    try {
        if (!m_company.tableExists(QStringLiteral("SERIES")))
            throw Error(NotACompany);
    } catch (...) {
        archive->rollBack(m_company);
        throw;
    }
    archive->dropOld();
}

} // namespace qv
