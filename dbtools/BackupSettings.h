#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv {

// Where backups go and when the automatic one runs, from cfg.dat [Config]:
//   QuorvBackupFolder  the folder of the last manual backup, also that of the
//                      automatic ones (default <home>/backup, created when missing)
//   AutoBackup         "1": back up when the program closes
namespace BackupSettings {

QString folder();
void saveFolder(const QString& folder);
bool autoBackupOn();
// Raises qv::Error when cfg.dat cannot be written.
void setAutoBackup(bool on);

} // namespace BackupSettings

// A manual backup: <database>_<version>_<ddMMyyyy-hhmmss>.bak.
QString ManualBackupFileName(const QString& database, const QString& version, const QDateTime& when);
// An automatic backup: <database>_<version>_<ddMMyyyy->-<slot>.bak, at most one per slot of the day.
QString AutomaticBackupFileName(const QString& database, const QString& version, const QDateTime& when);
// "01" for the hours 8 to 12, "02" for 13 to 18, "03" for 19 to 23, empty for 0 to 7.
QString BackupSlot(const QTime& time);

// The company database's name as cSr.dat [DbConnect] DATABASE gives it.
QString CompanyDatabaseName();

// The program's version as backup names carry it.
QString BackupVersionText();

// Who may back up and restore: only the server workstation, and never a
// hosted database, which its administrator looks after.
enum class BackupAccess { Allowed, Hosted, ClientWorkstation };
BackupAccess CheckBackupAccess();

} // namespace qv
