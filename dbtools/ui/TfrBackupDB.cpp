/*
 * Lets the user pick a folder and writes one backup into it through TDatabaseBackup. The dialog
 * closes itself only after success; after an error it stays open for another try.
 */
#include "dbtools/ui/TfrBackupDB.h"

#include "dbtools/BackupSettings.h"
#include "dbtools/DatabaseBackup.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/Database.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

namespace qv {

TfrBackupDB::TfrBackupDB(Database& company, QString databaseName, QWidget* parent)
    : TDbToolDialog({"frBackupDB", QStringLiteral("Αντίγραφο Ασφαλείας Βάσης Δεδομένων"), QStringLiteral("Φάκελλος:"),
                     "edFolder", QStringLiteral("Επιλογή φακέλλου"), "btnChooseFolder"},
                    parent),
      m_company(company), m_databaseName(std::move(databaseName))
{
    auto* file = new QLabel(this);
    file->setObjectName(QStringLiteral("lbFileName"));
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(QStringLiteral("Αρχείο:"), file);

    // The name is made once, at opening, so the file written is the one shown, however long the
    // window stays open.
    m_fileName = ManualBackupFileName(m_databaseName, BackupVersionText(), Clock::current().now());
    file->setText(m_fileName);
    m_path->setText(BackupSettings::folder());
    // On a client workstation this shows its message from within the constructor, before the
    // window itself appears.
    lockOnClientWorkstation(ClientText);
}

void TfrBackupDB::ChooseFolderClick()
{
    QFileDialog dialog(this, QStringLiteral("Επιλογή φακέλλου"), m_path->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Επιλογή"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_path->setText(dialog.selectedFiles().first());
}

void TfrBackupDB::ExecuteClick()
{
    const QString folder = m_path->text().trimmed();
    if (folder.isEmpty()) {
        UserPrompt::current().warn(NoFolder);
        m_path->setFocus();
        return;
    }
    try {
        // The wait panel belongs to this block, so it is gone before either message box opens.
        WaitMessageScope wait(QStringLiteral("Δημιουργία αντιγράφου ασφαλείας"));
        TDatabaseBackup(m_company).backup(folder, m_fileName);
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        return;
    }
    UserPrompt::current().inform(Done);
    // Saved only after success, so a folder that failed is not remembered. The automatic backup
    // reads the same setting and will use this folder too.
    BackupSettings::saveFolder(folder);
    accept();
}

} // namespace qv
