/*
 * Declares the dialog that shows the automatic backup setting and switches it with one button.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qv {

// "Διαδικασία Αυτόματου Backup": switches the backup at close on and off.
class TfrSetAutoBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrSetAutoBackup(QWidget* parent = nullptr);

    // Flips the stored setting; a failure to store it is reported and the display stays.
    void SwitchClick();
    QString text() const;
    QPushButton* switchButton() const { return m_switch; }

    static inline const QString OnLine = QStringLiteral("είναι ενεργοποιήμενη!");
    static inline const QString OffLine = QStringLiteral("είναι απενεργοποιήμενη!");
    static inline const QString TurnedOff =
        QStringLiteral("Η διαδικασία αυτόματου backup\r\nτης βάσης δεδομένων απενεργοποιήθηκε!");
    static inline const QString TurnedOn =
        QStringLiteral("Η διαδικασία αυτόματου backup\r\nτης βάσης δεδομένων ενεργοποιήθηκε!");

private:
    void showState(bool on);

    // The unchanging first part of the label, folder included; it must be filled before showState
    // is first called.
    QString m_fixedText;
    QLabel* m_text;
    QPushButton* m_switch;
};

} // namespace qv
