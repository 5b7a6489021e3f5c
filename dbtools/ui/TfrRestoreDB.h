#pragma once

#include "dbtools/ui/TDbToolDialog.h"

#include <functional>

namespace qv {

class Database;

// "Επαναφορά Βάσης Δεδομένων": puts a backup in the company's place. The
// file is restored into a new database and checked first; a file that is
// not a backup of this company's kind is refused and nothing changes.
class TfrRestoreDB : public TDbToolDialog {
    Q_OBJECT
public:
    // afterRestore runs once the restored company is in place (the program's
    // shared data module reads the company's settings again).
    explicit TfrRestoreDB(Database& company, QWidget* parent = nullptr, std::function<void()> afterRestore = {});

    void ChooseFileClick();
    void ExecuteClick();
    QLineEdit* fileField() const { return m_path; }

    static inline const QString ClientText =
        QStringLiteral("Παρακαλώ εκτελέστε την εργασία της Επαναφοράς\r\nαπό τον κεντρικό υπολογιστή.");
    static inline const QString HostedText = QStringLiteral(
        "΄Παρακαλώ επικοινωνήστε με το διαχειριστή σας\r\nγια τη διαδικασία επαναφοράς της βάσης δεδομένων.");
    static inline const QString NoFile =
        QStringLiteral("Πρέπει να επιλέξετε το αντίγραφο αφαλείας \r\nπου θέλετε να επαναφέρετε.");
    static inline const QString Done = QStringLiteral("Η επαναφορά της βάσης ολοκληρώθηκε.");

protected:
    void chooseClicked() override { ChooseFileClick(); }
    void executeClicked() override { ExecuteClick(); }

private:
    Database& m_company;
    std::function<void()> m_afterRestore;
};

} // namespace qv
