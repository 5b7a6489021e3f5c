#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Database;

// "Αντίγραφο Ασφαλείας Βάσης Δεδομένων": a backup on demand into a chosen
// folder. Only the server workstation may run it (the buttons stay disabled
// elsewhere); a hosted database does not open it at all (see
// DbToolsModule).
class TfrBackupDB : public QDialog {
    Q_OBJECT
public:
    TfrBackupDB(Database& company, QString databaseName, QWidget* parent = nullptr);

    void ChooseFolderClick();
    void ExecuteClick();

    QString fileName() const { return m_fileName; }
    QLineEdit* folderField() const { return m_folder; }

    static inline const QString ClientText =
        QStringLiteral("Παρακαλώ εκτελέστε την εργασία Backup\r\nαπό τον κεντρικό υπολογιστή.");
    static inline const QString HostedText =
        QStringLiteral("΄Παρακαλώ επικοινωνήστε με το διαχειριστή σας\r\nγια τη διαδικασία backup της βάσης δεδομένων.");
    static inline const QString NoFolder = QStringLiteral("Πρέπει να επιλέξετε το φάκελλο προορισμού.");
    static inline const QString Done = QStringLiteral("Το αντίγραφο ασφαλείας δημιουργήθηκε επιτυχώς.");

private:
    Database& m_company;
    QString m_databaseName;
    QString m_fileName;
    QLineEdit* m_folder;
    QLabel* m_file;
    QPushButton* m_choose;
    QPushButton* m_execute;
};

} // namespace qv
