#pragma once

#include <QString>
#include <functional>

namespace qv {

class Database;

// The automatic backup of the close: at most one per slot of the day (08-12,
// 13-18, 19-23, and the early hours), only on the server workstation and only
// when cfg.dat asks for it. A slot whose file exists is skipped; nothing is
// ever overwritten.
class TBackupSql {
public:
    explicit TBackupSql(Database& company, QString databaseName);

    // Reads the version, the folder (created when missing) and the setting,
    // and names the file of the current slot.
    void PrepareBackup();
    bool IsTimeToExec() const;
    // Backs up when still due and writes the outcome to the daily log; a
    // failure is logged and raised.
    void ExecBackup();

    QString vDbName;
    QString vDBver;
    QString vBackupPath;
    QString vBckFileName;
    bool IsABackup = false;

    static inline const QString Done = QStringLiteral("Το αντίγραφο ασφαλείας δημιουργήθηκε επιτυχώς. ");
    static inline const QString Failed = QStringLiteral("Παρουσιάστηκε πρόβλημα κατά τηδημιουργία του αντιγράφου ασφαλείας. ");
    static inline const QString WaitText = QStringLiteral("Αυτόματο Backup Κορβαντέλας! ");

private:
    bool fileExists() const;
    Database& m_company;
};

// What the main window runs at close: only when the company database answers
// and is not hosted; shows the wait panel with its count while the backup runs.
void RunAutomaticBackup(Database& company, const QString& databaseName);

// The main window's hook for the close: the automatic backup of the
// program's database under the name cSr.dat gives it.
std::function<void()> AutomaticBackupAtClose();

} // namespace qv
