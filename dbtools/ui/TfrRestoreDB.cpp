/*
 * Takes a .bak path from the user and passes it to TDatabaseBackup::restore on the company
 * database. A failure is shown and leaves the dialog open for another try. Success runs the
 * afterRestore callback, tells the user and closes the dialog.
 */
#include "dbtools/ui/TfrRestoreDB.h"

#include "dbtools/BackupSettings.h"
#include "dbtools/DatabaseBackup.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"

#include <QFileDialog>
#include <QLineEdit>

namespace qv {

TfrRestoreDB::TfrRestoreDB(Database& company, QWidget* parent, std::function<void()> afterRestore)
    : TDbToolDialog({"frRestoreDB", QStringLiteral("Επαναφορά Βάσης Δεδομένων"), QStringLiteral("Αντίγραφο ασφαλείας:"),
                     "edFile", QStringLiteral("Επιλογή αρχείου"), "btnChooseFile"},
                    parent),
      m_company(company), m_afterRestore(std::move(afterRestore))
{
    lockOnClientWorkstation(ClientText);
}

void TfrRestoreDB::ChooseFileClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Επιλογή αρχείου"), BackupSettings::folder(),
                                                      QStringLiteral("Αρχεία bak (*.bak)"));
    // A cancelled file dialog returns an empty string; the path already in the field then stays.
    if (!file.isEmpty())
        m_path->setText(file);
}

void TfrRestoreDB::ExecuteClick()
{
    const QString file = m_path->text().trimmed();
    if (file.isEmpty()) {
        UserPrompt::current().warn(NoFile);
        m_path->setFocus();
        return;
    }
    try {
        // The scope object is destroyed on leaving the try block, by success or by exception, so
        // before either prompt below is shown.
        WaitMessageScope wait(QStringLiteral("Επαναφορά της βάσης δεδομένων"));
        TDatabaseBackup(m_company).restore(file);
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        return;
    }
    if (m_afterRestore)
        m_afterRestore();
    UserPrompt::current().inform(Done);
    accept();
}

} // namespace qv
