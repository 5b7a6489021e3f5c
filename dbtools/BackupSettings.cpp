/*
 * Reads and writes the backup settings, builds the names of backup files and decides whether this
 * workstation may back up. The settings are read from their file at each call and nothing is
 * cached, so a saved change holds from the next read. Automatic names take their last part from
 * BackupSlot(), manual ones from the full time.
 */
#include "dbtools/BackupSettings.h"

#include "shell/core/WorkstationRole.h"
#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/SafeFileName.h"
#include "shell/core/SystemInfo.h"

#include <QDir>

namespace qv {

namespace {

const QString Section = QStringLiteral("Config");
const QString FolderKey = QStringLiteral("QuorvBackupFolder");
const QString AutoKey = QStringLiteral("AutoBackup");

// A saved folder written as a drive path ("C:\Backupquorvantela") names no
// folder on this system: the home's backup folder stands for it.
bool isWindowsPath(const QString& path)
{
    // The length is tested first so that path[1] exists. "C:\Data" and "d:x" match, "/srv/data"
    // does not.
    return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
}

QString defaultFolder() { return AppHome::filePath(QStringLiteral("backup")); }

} // namespace

QString BackupSettings::folder()
{
    const QString saved = IniFile(SettingsFile::Config).readString(Section, FolderKey, {}).trimmed();
    if (saved.isEmpty() || isWindowsPath(saved))
        return defaultFolder();
    const QString path = QDir::fromNativeSeparators(saved);
    // A relative folder is placed under the program's home: "copies/day" becomes
    // <home>/copies/day. cleanPath() then resolves "." and ".." and doubled separators.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : AppHome::filePath(path));
}

void BackupSettings::saveFolder(const QString& folder)
{
    IniFile(SettingsFile::Config).write(Section, FolderKey, QDir::toNativeSeparators(folder));
}

bool BackupSettings::autoBackupOn()
{
    // A missing key or a value other than "1" counts as off.
    return IniFile(SettingsFile::Config).readString(Section, AutoKey, {}).trimmed() == QLatin1String("1");
}

void BackupSettings::setAutoBackup(bool on)
{
    if (!IniFile(SettingsFile::Config).write(Section, AutoKey, on ? QStringLiteral("1") : QStringLiteral("0")))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η αποθήκευση της ρύθμισης στο αρχείο cfg.dat."));
}

QString BackupSlot(const QTime& time)
{
    // An invalid time has the hour -1 and falls through to the empty slot, as the hours 0 to 7 do.
    const int h = time.hour();
    if (h >= 8 && h <= 12)
        return QStringLiteral("01");
    if (h >= 13 && h <= 18)
        return QStringLiteral("02");
    if (h >= 19)
        return QStringLiteral("03");
    return {};
}

QString ManualBackupFileName(const QString& database, const QString& version, const QDateTime& when)
{
    return SafeFileName(database) + QLatin1Char('_') + version + QLatin1Char('_')
           + when.toString(QStringLiteral("ddMMyyyy-HHmmss")) + QStringLiteral(".bak");
}

QString AutomaticBackupFileName(const QString& database, const QString& version, const QDateTime& when)
{
    // 09:30 and 11:00 of one day both give "01" and thus the same name, while 03:00 gives no slot
    // and a name ending in "-.bak".
    return SafeFileName(database) + QLatin1Char('_') + version + QLatin1Char('_')
           + when.toString(QStringLiteral("ddMMyyyy-")) + BackupSlot(when.time()) + QStringLiteral(".bak");
}

QString BackupVersionText() { return GetFileVersionText(); }

QString CompanyDatabaseName()
{
    return IniFile(SettingsFile::Connection).readString(QStringLiteral("DbConnect"), QStringLiteral("DATABASE"), {}).trimmed();
}

BackupAccess CheckBackupAccess()
{
    // Asked first, so a hosted database is answered as Hosted on a client workstation too.
    if (ReadCloudSetting() == 1)
        return BackupAccess::Hosted;
    if (!IsServerWorkstation())
        return BackupAccess::ClientWorkstation;
    return BackupAccess::Allowed;
}

} // namespace qv
