#pragma once

#include <QString>

namespace qv {

class Database;

// Custom print forms (TfrAddCustomForm's work): a label and a form name are
// registered in SRPRINTFORMS as "_" + the name, under the next form id.
class CustomPrintForms {
public:
    explicit CustomPrintForms(Database& db) : m_db(db) {}

    // Checks and registers the form in one transaction; the id is drawn by the
    // insert itself, so two workstations never take the same one. A refusal is
    // a FieldError of "SrName" (the label) or "SrFileName" (the name).
    void Register(const QString& label, const QString& name);

    static constexpr int MaxNameLength = 14; // the stored name gains a leading "_"

    static inline const QString NoLabel = QStringLiteral("Παρακαλώ συμπληρώστε το λεκτικό.");
    static inline const QString NoName = QStringLiteral("Παρακαλώ συμπληρώστε το όνομα της φόρμας.");
    static inline const QString NameTooLong =
        QStringLiteral("Το μέγεθος του όνόματος δεν πρέπει\r\nνα ξεπερνά τους 14 χαρακτήρες.");
    static inline const QString AlreadyThere = QStringLiteral("Η φόρμα υπάρχει ήδη!");
    static inline const QString NotInserted = QStringLiteral("Παραουσιάστηκε σφάλμα\r\nκατά την εισαγωγή.");
    static inline const QString Inserted = QStringLiteral("Η εισαγωγή ολοκληρώθηκε.");

private:
    bool exists(const QString& fileName);
    Database& m_db;
};

} // namespace qv
