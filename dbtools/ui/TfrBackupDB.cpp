#include "dbtools/ui/TfrBackupDB.h"

#include "dbtools/BackupSettings.h"
#include "dbtools/DatabaseBackup.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/Database.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TfrBackupDB::TfrBackupDB(Database& company, QString databaseName, QWidget* parent)
    : QDialog(parent), m_company(company), m_databaseName(std::move(databaseName)), m_folder(new QLineEdit(this)),
      m_file(new QLabel(this)), m_choose(new QPushButton(QStringLiteral("Επιλογή φακέλλου"), this)),
      m_execute(new QPushButton(QStringLiteral("Εκτέλεση"), this))
{
    setObjectName(QStringLiteral("frBackupDB"));
    setWindowTitle(QStringLiteral("Αντίγραφο Ασφαλείας Βάσης Δεδομένων"));
    m_folder->setObjectName(QStringLiteral("edFolder"));
    m_file->setObjectName(QStringLiteral("lbFileName"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_choose->setObjectName(QStringLiteral("btnChooseFolder"));
    m_execute->setObjectName(QStringLiteral("btnExecute"));
    auto* cancel = new QPushButton(QStringLiteral("Άκυρο"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_choose);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Φάκελλος:"), folderRow);
    form->addRow(QStringLiteral("Αρχείο:"), m_file);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_execute);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(560);

    connect(m_choose, &QPushButton::clicked, this, &TfrBackupDB::ChooseFolderClick);
    connect(m_execute, &QPushButton::clicked, this, &TfrBackupDB::ExecuteClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_fileName = ManualBackupFileName(m_databaseName, BackupVersionText(), Clock::current().now());
    m_file->setText(m_fileName);
    m_folder->setText(BackupSettings::folder());
    if (CheckBackupAccess() == BackupAccess::ClientWorkstation) {
        m_choose->setEnabled(false);
        m_execute->setEnabled(false);
        UserPrompt::current().inform(ClientText);
    }
}

void TfrBackupDB::ChooseFolderClick()
{
    QFileDialog dialog(this, QStringLiteral("Επιλογή φακέλλου"), m_folder->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Επιλογή"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_folder->setText(dialog.selectedFiles().first());
}

void TfrBackupDB::ExecuteClick()
{
    const QString folder = m_folder->text().trimmed();
    if (folder.isEmpty()) {
        UserPrompt::current().warn(NoFolder);
        m_folder->setFocus();
        return;
    }
    try {
        WaitMessageScope wait(QStringLiteral("Δημιουργία αντιγράφου ασφαλείας"));
        TDatabaseBackup(m_company).backup(folder, m_fileName);
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        return;
    }
    UserPrompt::current().inform(Done);
    BackupSettings::saveFolder(folder);
    accept();
}

} // namespace qv
