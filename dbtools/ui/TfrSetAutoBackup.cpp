/*
 * Shows whether the automatic backup is on and lets one button flip it. BackupSettings holds the
 * state; the dialog keeps no copy, so SwitchClick reads it afresh, stores the opposite and only
 * then redraws through showState. The constructor uses the same showState for the first display,
 * which keeps the label and the button caption in step.
 */
#include "dbtools/ui/TfrSetAutoBackup.h"

#include "dbtools/BackupSettings.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TfrSetAutoBackup::TfrSetAutoBackup(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_switch(new QPushButton(this))
{
    setObjectName(QStringLiteral("frSetAutoBackup"));
    setWindowTitle(QStringLiteral("Διαδικασία Αυτόματου Backup"));
    m_text->setObjectName(QStringLiteral("lbText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_switch->setObjectName(QStringLiteral("btnSwitch"));
    auto* close = new QPushButton(QStringLiteral("Κλείσιμο"), this);
    close->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_switch);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(m_switch, &QPushButton::clicked, this, &TfrSetAutoBackup::SwitchClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Built once, with the backup folder in the system's own separators; showState puts it in
    // front of the changing part of the text.
    m_fixedText = QStringLiteral("Με την ενεργοποίηση της διαδικασίας, κάθε φορά που κλείνει η εφαρμογή δημιουργείται "
                                 "αντίγραφο ασφαλείας της βάσης δεδομένων (ένα για κάθε διάστημα της ημέρας) στο "
                                 "φάκελλο %1.")
                      .arg(QDir::toNativeSeparators(BackupSettings::folder()));
    showState(BackupSettings::autoBackupOn());
}

void TfrSetAutoBackup::showState(bool on)
{
    // The label tells the present state while the button names the opposite action, so both must
    // be set from the same flag.
    m_text->setText(m_fixedText + QStringLiteral("\r\nΗ διαδικασία Αυτόματου Backup\r\n") + (on ? OnLine : OffLine));
    m_switch->setText(on ? QStringLiteral("Απενεργοποιήση Αυτόματου Backup")
                         : QStringLiteral("Ενεργοποιήση Αυτόματου Backup"));
}

QString TfrSetAutoBackup::text() const { return m_text->text(); }

void TfrSetAutoBackup::SwitchClick()
{
    // The new state is the reverse of the stored one, not of what the button says.
    const bool on = !BackupSettings::autoBackupOn();
    try {
        BackupSettings::setAutoBackup(on);
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        // Leaving here keeps the old texts, which still match the setting the dialog last showed.
        return;
    }
    UserPrompt::current().inform(on ? TurnedOn : TurnedOff);
    showState(on);
}

} // namespace qv
