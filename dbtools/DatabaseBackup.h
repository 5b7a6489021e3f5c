#pragma once

#include <QString>

namespace qv {

class Database;

// Backs the company database up to a file and restores it from one. A restore
// first restores into a new database, checks it (a company's tables, the
// engine's own check) and brings it to this version's schema; only then does
// it take the company's place, and the old data is let go once the restored
// company opens. Whatever fails before that leaves the company untouched.
class TDatabaseBackup {
public:
    explicit TDatabaseBackup(Database& company) : m_company(company) {}

    // Writes folder/fileName (the folder is created when missing) and answers
    // its path. Raises qv::Error.
    QString backup(const QString& folder, const QString& fileName);
    // Raises qv::Error; the company is as it was then.
    void restore(const QString& file);

    static inline const QString BackupFailed =
        QStringLiteral("Παρουσιάστηκε πρόβλημα κατά τηδημιουργία του αντιγράφου ασφαλείας.");
    static inline const QString NotACompany =
        QStringLiteral("Το αντίγραφο ασφαλείας δεν περιέχει βάση δεδομένων της εφαρμογής.");
    static inline const QString UpgradeFailed =
        QStringLiteral("Η βάση δεδομένων του αντιγράφου δεν ήταν δυνατό να αναβαθμιστεί.\r\n"
                       "Η βάση δεδομένων δεν άλλαξε.");
    // A backup of a company a newer program upgraded: this program would
    // write rows its schema no longer reads the same way.
    static inline const QString NewerBackup =
        QStringLiteral("Το αντίγραφο ασφαλείας προέρχεται από νεότερη έκδοση του προγράμματος.\r\n"
                       "Ενημερώστε το πρόγραμμα πριν το επαναφέρετε.\r\nΗ βάση δεδομένων δεν άλλαξε.");

private:
    Database& m_company;
};

} // namespace qv
