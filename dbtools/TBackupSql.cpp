/*
 * Decides whether an automatic backup is due and carries it out. RunAutomaticBackup calls
 * PrepareBackup first, since the folder, the file name and IsABackup that the other methods test
 * are set there. The existence of the named file is the only record that a slot is done.
 */
#include "dbtools/TBackupSql.h"

#include "dbtools/BackupSettings.h"
#include "dbtools/DatabaseBackup.h"
#include "shell/core/WorkstationRole.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/LogCategories.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/Database.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

TBackupSql::TBackupSql(Database& company, QString databaseName)
    : vDbName(std::move(databaseName)), m_company(company)
{
}

void TBackupSql::PrepareBackup()
{
    vDBver = BackupVersionText();
    vBackupPath = BackupSettings::folder();
    MakeFolder(vBackupPath);
    // The name is fixed here, so a backup that starts a little later still counts for the slot in
    // which it was prepared.
    vBckFileName = AutomaticBackupFileName(vDbName, vDBver, Clock::current().now());
    IsABackup = IsServerWorkstation() && BackupSettings::autoBackupOn();
}

bool TBackupSql::fileExists() const { return QFileInfo::exists(QDir(vBackupPath).filePath(vBckFileName)); }

bool TBackupSql::IsTimeToExec() const { return IsABackup && !fileExists(); }

void TBackupSql::ExecBackup()
{
    // Tested again because time passes after IsTimeToExec, and the file may have appeared
    // meanwhile.
    if (!IsABackup || fileExists())
        return;
    auto logged = [](const QString& text) {
        WriteDailyLog(text + Clock::current().now().toString(QStringLiteral("ddMMyyyy-HHmmss")), LogCategory::General);
    };
    try {
        TDatabaseBackup(m_company).backup(vBackupPath, vBckFileName);
    } catch (...) {
        logged(Failed);
        throw;
    }
    // Success is logged only if the file is really in the folder, not merely because nothing was
    // raised.
    logged(fileExists() ? Done : Failed);
}

void RunAutomaticBackup(Database& company, const QString& databaseName)
{
    if (ReadCloudSetting() == 1 || !Database::probe(company.settings()).isEmpty())
        return;
    TBackupSql backup(company, databaseName);
    backup.PrepareBackup();
    if (!backup.IsTimeToExec())
        return;
    WaitMessageScope wait(TBackupSql::WaitText);
    // The count ends before the backup starts: 101 steps of 10 ms delay the close by about one
    // second.
    for (int i = 1; i <= 101; ++i) {
        ShowWaitMessage(TBackupSql::WaitText + QString::number(i));
        Clock::current().sleepMs(10);
    }
    backup.ExecBackup();
}

} // namespace qv

namespace qv {

std::function<void()> AutomaticBackupAtClose()
{
    // Nothing is captured, so the database and its name are looked up when the hook runs, not when
    // it is installed.
    return [] { RunAutomaticBackup(Database::main(), CompanyDatabaseName()); };
}

} // namespace qv
