/*
 * Builds the common frame of the path dialogs and passes its button clicks to the derived class.
 * The derived constructor adds its rows, fills in the path and may then lock the buttons; "Άκυρο"
 * closes the dialog as rejected.
 */
#include "dbtools/ui/TDbToolDialog.h"

#include "dbtools/BackupSettings.h"
#include "shell/core/UserPrompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TDbToolDialog::TDbToolDialog(const Captions& c, QWidget* parent)
    : QDialog(parent), m_path(new QLineEdit(this)), m_choose(new QPushButton(c.chooseCaption, this)),
      m_execute(new QPushButton(QStringLiteral("Εκτέλεση"), this)), m_form(new QFormLayout)
{
    setObjectName(QLatin1String(c.objectName));
    setWindowTitle(c.title);
    m_path->setObjectName(QLatin1String(c.pathName));
    m_choose->setObjectName(QLatin1String(c.chooseName));
    m_execute->setObjectName(QStringLiteral("btnExecute"));
    auto* cancel = new QPushButton(QStringLiteral("Άκυρο"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_choose);
    m_form->addRow(c.pathLabel, pathRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_execute);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    // The form was created without a parent and gets its owner here; rows added later still appear
    // in it, below the path.
    layout->addLayout(m_form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // The handlers are pure virtual here, so they are reached through lambdas at click time, when
    // the derived object is complete.
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseClicked(); });
    connect(m_execute, &QPushButton::clicked, this, [this] { executeClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDbToolDialog::addRow(const QString& label, QWidget* field) { m_form->addRow(label, field); }

void TDbToolDialog::lockOnClientWorkstation(const QString& text)
{
    if (CheckBackupAccess() != BackupAccess::ClientWorkstation)
        return;
    // The path field and "Άκυρο" stay usable, so the dialog can still be read and closed.
    m_choose->setEnabled(false);
    m_execute->setEnabled(false);
    UserPrompt::current().inform(text);
}

} // namespace qv
