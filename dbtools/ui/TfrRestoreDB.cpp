#include "dbtools/ui/TfrRestoreDB.h"

#include "dbtools/BackupSettings.h"
#include "dbtools/DatabaseBackup.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TfrRestoreDB::TfrRestoreDB(Database& company, QWidget* parent)
    : QDialog(parent), m_company(company), m_file(new QLineEdit(this)),
      m_choose(new QPushButton(QStringLiteral("Επιλογή αρχείου"), this)),
      m_execute(new QPushButton(QStringLiteral("Εκτέλεση"), this))
{
    setObjectName(QStringLiteral("frRestoreDB"));
    setWindowTitle(QStringLiteral("Επαναφορά Βάσης Δεδομένων"));
    m_file->setObjectName(QStringLiteral("edFile"));
    m_choose->setObjectName(QStringLiteral("btnChooseFile"));
    m_execute->setObjectName(QStringLiteral("btnExecute"));
    auto* cancel = new QPushButton(QStringLiteral("Άκυρο"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_choose);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Αντίγραφο ασφαλείας:"), fileRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_execute);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(560);

    connect(m_choose, &QPushButton::clicked, this, &TfrRestoreDB::ChooseFileClick);
    connect(m_execute, &QPushButton::clicked, this, &TfrRestoreDB::ExecuteClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (CheckBackupAccess() == BackupAccess::ClientWorkstation) {
        m_choose->setEnabled(false);
        m_execute->setEnabled(false);
        UserPrompt::current().inform(ClientText);
    }
}

void TfrRestoreDB::ChooseFileClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Επιλογή αρχείου"), BackupSettings::folder(),
                                                      QStringLiteral("Αρχεία bak (*.bak)"));
    if (!file.isEmpty())
        m_file->setText(file);
}

void TfrRestoreDB::ExecuteClick()
{
    const QString file = m_file->text().trimmed();
    if (file.isEmpty()) {
        UserPrompt::current().warn(NoFile);
        m_file->setFocus();
        return;
    }
    try {
        WaitMessageScope wait(QStringLiteral("Επαναφορά της βάσης δεδομένων"));
        TDatabaseBackup(m_company).restore(file);
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        return;
    }
    UserPrompt::current().inform(Done);
    accept();
}

} // namespace qv
