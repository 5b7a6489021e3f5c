#pragma once

#include "dbtools/ui/TDbToolDialog.h"

class QLabel;

namespace qv {

class Database;

// "Αντίγραφο Ασφαλείας Βάσης Δεδομένων": a backup on demand into a chosen
// folder. Only the server workstation may run it (the buttons stay disabled
// elsewhere); a hosted database does not open it at all (see
// DbToolsModule).
class TfrBackupDB : public TDbToolDialog {
    Q_OBJECT
public:
    TfrBackupDB(Database& company, QString databaseName, QWidget* parent = nullptr);

    void ChooseFolderClick();
    void ExecuteClick();

    QString fileName() const { return m_fileName; }
    QLineEdit* folderField() const { return m_path; }

    static inline const QString ClientText =
        QStringLiteral("Παρακαλώ εκτελέστε την εργασία Backup\r\nαπό τον κεντρικό υπολογιστή.");
    static inline const QString HostedText =
        QStringLiteral("΄Παρακαλώ επικοινωνήστε με το διαχειριστή σας\r\nγια τη διαδικασία backup της βάσης δεδομένων.");
    static inline const QString NoFolder = QStringLiteral("Πρέπει να επιλέξετε το φάκελλο προορισμού.");
    static inline const QString Done = QStringLiteral("Το αντίγραφο ασφαλείας δημιουργήθηκε επιτυχώς.");

protected:
    void chooseClicked() override { ChooseFolderClick(); }
    void executeClicked() override { ExecuteClick(); }

private:
    Database& m_company;
    QString m_databaseName;
    QString m_fileName;
};

} // namespace qv
