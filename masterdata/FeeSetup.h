#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace qv {

class Database;

// The statutory fees a document carries through a charge (EXPENSES) and the
// item that names it (MTRLS): selling the item adds the charge. Each fee's
// rows are made once per company: every step checks, inside its own
// transaction and under a lock that other workstations wait for, that its
// row is still missing, so a step run twice (or on two workstations at once)
// leaves one set of rows. The charges made count in the amount due.
class TFeeSetup {
public:
    explicit TFeeSetup(Database& db) : m_db(db) {}

    // ---- the environmental fee on plastic carrier bags ----
    bool BagChargeExists();
    bool BagItemExists();
    // Each answers whether it wrote its row (false: it was there already).
    bool AddBagCharge();
    // Raises ChargeFirst while the charge is missing.
    bool AddBagItem();

    // ---- the climate-resilience fee on accommodation (TDmMain::ClimateFeeName) ----
    struct Category {
        QString text;
        int id; // MyData_ExpCatId
    };
    static const QList<Category>& ClimateCategories();
    // The fee of a category, 0 when it has none.
    double ClimateCategoryAmount(int categoryId);
    bool ClimateChargeExists();
    bool ClimateItemExists();
    // Raise ChooseCategory without a category; the item also ChargeFirst
    // while there is no charge and WrongCategory when the charge is of
    // another category.
    bool AddClimateCharge(std::optional<int> categoryId);
    bool AddClimateItem(std::optional<int> categoryId);

    // ---- the items of the VAT-deduction credit ----
    bool CreditVatItemsExist();
    // Both items (goods, then services) in one transaction, so a failure
    // leaves neither; raises NoCreditVatCharge when the system's charge is missing.
    bool AddCreditVatItems();

    static inline const QString BagChargeName = QStringLiteral("Περιβαλλοντικό τέλος");
    static inline const QString BagItemName = QStringLiteral("Πλαστική σακούλα μεταφοράς");
    static inline const QString CreditVatName = QStringLiteral("ΠΙΣΤΩΤΙΚΟ ΦΠΑ");

    static inline const QString ChargeAdded = QStringLiteral("Η επιβάρυνση καταχωρήθηκε!.");
    static inline const QString ItemAdded = QStringLiteral("Το είδος καταχωρήθηκε!.");
    static inline const QString ChargeFirst =
        QStringLiteral("Πρέπει πρώτα να καταχωθηθεί η επιβάρυνση\r\nκαι μετά το είδος.");
    static inline const QString ChooseCategory = QStringLiteral("Παρακαλώ επιλέξτε κατηγορία φόρου\r\nγια να συνεχίσετε.");
    static inline const QString WrongCategory = QStringLiteral("Έχετε επιλέξει λάθος κατηγορία φόρου!");
    static inline const QString EnterItemValue = QStringLiteral("Πρέπει να εισάγετε την τιμή\r\nτου εξόδου στο είδος!");
    static inline const QString NoCreditVatCharge = QStringLiteral("Δεν βρέθηκε η επιβάρυνση!");
    static inline const QString CreditVatAdded = QStringLiteral("Η εισαγωγή των ειδών ολοκληρώθηκε!.");

private:
    // Waits for any other workstation's fee set-up (inside the caller's transaction).
    void lock();
    bool itemExists(const QString& description);
    int count(const QString& sql, const QVariantList& values);
    int insertCharge(const QString& name, int myDataType, std::optional<int> categoryId, int vatCat, double value,
                     int kind);

    Database& m_db;
};

} // namespace qv
