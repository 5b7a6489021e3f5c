#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qv {

class Database;

// "Επαναφορά Βάσης Δεδομένων": puts a backup in the company's place. The
// file is restored into a new database and checked first; a file that is
// not a backup of this company's kind is refused and nothing changes.
class TfrRestoreDB : public QDialog {
    Q_OBJECT
public:
    explicit TfrRestoreDB(Database& company, QWidget* parent = nullptr);

    void ChooseFileClick();
    void ExecuteClick();
    QLineEdit* fileField() const { return m_file; }

    static inline const QString ClientText =
        QStringLiteral("Παρακαλώ εκτελέστε την εργασία της Επαναφοράς\r\nαπό τον κεντρικό υπολογιστή.");
    static inline const QString HostedText = QStringLiteral(
        "΄Παρακαλώ επικοινωνήστε με το διαχειριστή σας\r\nγια τη διαδικασία επαναφοράς της βάσης δεδομένων.");
    static inline const QString NoFile =
        QStringLiteral("Πρέπει να επιλέξετε το αντίγραφο αφαλείας \r\nπου θέλετε να επαναφέρετε.");
    static inline const QString Done = QStringLiteral("Η επαναφορά της βάσης ολοκληρώθηκε.");

private:
    Database& m_company;
    QLineEdit* m_file;
    QPushButton* m_choose;
    QPushButton* m_execute;
};

} // namespace qv
