#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

#include <array>

namespace qv {

// A row of MTRLS: a good or a service that document lines name.
struct TMaterial {
    static constexpr int Goods = 1;
    static constexpr int Service = 2;
    // MtrType: an ordinary item, or the item of a fee that names its charge.
    static constexpr int Ordinary = 0;
    static constexpr int BagFee = 1;
    static constexpr int ClimateFee = 2;

    int MtrlID = 0;
    int Kind = Goods;
    QString MtrlCode;
    QString MtrlDesc;
    std::optional<int> VatCat;
    std::optional<int> MtrunitID;
    double Price = 0;
    QString Remarks;
    QString Barcode;
    double PriceRet = 0;
    QString MtrlDesc2;
    std::optional<int> MtrType;
    std::optional<int> ExpID;
    double MtrExpVal = 0;
    std::array<double, 12> PriceZone{};    // Price01 .. Price12
    std::array<double, 12> PriceRetZone{}; // PriceRet01 .. PriceRet12
    std::optional<int> MtrlAcnID;
    bool IsActive = true;
    std::optional<int> MtrlSpecialType;
    std::optional<int> Cashier_DeptNum;
    QString CPVCode;
    QString CPVName;
    std::optional<int> MyData_discountOption; // 1 with the right to deduct VAT, 0 without
};

const ColumnMap<TMaterial>& MaterialColumns();

// The list of materials (TMtrlsDM over V_MTRLS), in code order.
ListSpec MaterialsListSpec();
// The fields of the Excel export, in the order the import reads them back.
QStringList MaterialExportFields();

// The next automatic material code: the largest code that is a whole number,
// plus one, six digits at least ("000001" on an empty table).
QString NextMaterialCode(Database& db);

// The materials search (TfrSearchMtrl): what each field narrows; the
// active flag always filters.
struct MaterialSearch {
    QString code;
    QString barcode;
    QString description;
    std::optional<int> vatCat;
    std::optional<int> acnId;
    bool active = true;
};
SqlFilter MaterialSearchFilter(const Database& db, const MaterialSearch& search);

// The statements on single materials (TMaterialRepository).
class TMaterialRepository {
public:
    explicit TMaterialRepository(Database& db) : m_db(db) {}

    // A document line names the material.
    bool HasTransactions(int mtrlId);
    // Deletes it in a transaction of its own; a database failure is raised as
    // "Δημιουργηθήκε το λάθος: (class) message".
    void DeleteMaterial(int mtrlId);
    QString GetMaterialName(int mtrlId);

    // The list's delete (after the question): the fee item that names a
    // charge and the material on documents are refused.
    void DeleteMaterialWithValidation(int mtrlId);

    static inline const QString DeleteFailed = QStringLiteral("Δημιουργηθήκε το λάθος: (%1) %2");
    static inline const QString OnDocuments =
        QStringLiteral("Το είδος %1 έχει καταχωρημένα παραστατικά.\r\nΔεν είναι δυνατή η διαγραφή.");

private:
    Database& m_db;
};

// The material being edited (TNewMtrlDM). The doctors' edition (programType
// 1) starts a new one as a service.
class TNewMtrlDM : public TMasterEditDM<TMaterial> {
public:
    TNewMtrlDM(Database& db, int programType) : TMasterEditDM(db), m_programType(programType) {}

    int messageId() const override { return 0; } // the callers refresh when the window is gone
    int programType() const { return m_programType; }

    QList<LookupItem> Units();
    QList<LookupItem> Charges();
    QList<LookupItem> AccountingCategories();

    static inline const QString NoCode = QStringLiteral("Παρακαλώ καταχωρήστε τον κωδικό του είδους.");
    static inline const QString NoDescription = QStringLiteral("Παρακαλώ καταχωρήστε την περιγραφή του είδους.");
    static inline const QString NoVat = QStringLiteral("Παρακαλώ καταχωρήστε τον Φ.Π.Α. του είδους.");
    static inline const QString NoUnit = QStringLiteral("Παρακαλώ καταχωρήστε την μονάδα μέτρησης του είδους.");
    static inline const QString NoAutomaticCode = QStringLiteral(
        "Δεν μπορεί να δημιουργηθεί αυτόματα κωδικός.\r\nΈχετε δημιουργήσει είδος χωρίς αυτόματη αρίθμηση!!!\r\n"
        "Παρακαλώ συμπληρώστε των κωδικό χωρίς το *.");
    static inline const QString CodeTaken = QStringLiteral("Ο κωδικός υπάρχει ήδη στο αρχείο!");
    static inline const QString TypeWithoutCharge = QStringLiteral(
        "Έχετε επιλέξει τύπο διαφορετικό του κανονικού\r\nαλλά δεν επιλέξατε έξοδο.\r\nΠαρακαλώ ελέξτε την επιλογή σας.");
    static inline const QString CopyWithoutSelection =
        QStringLiteral("Πρέπει να επιλέξετε κάποιο είδος\r\nγια να κάνετε αντιγραφή.");
    static inline const QString UsedOnDocuments =
        QStringLiteral("Το είδος %1 δεν μπορεί να διαγραφεί.\r\nΥπάρχουν καταχωρημένες εγγραφές σε παραστατικά.");
    static inline const QString TiedToCharge = QStringLiteral(
        "Το είδος %1 δεν μπορεί να διαγραφεί.\r\nΥπάρχει συσχετιζόμενο έξοδο το οποίο πρέπει να διαγραφεί.");
    static inline const QString NotFound = QStringLiteral("Το είδος %1 δεν βρέθηκε.");
    // What a typed code of "*" asks for.
    static inline const QString AutomaticCode = QStringLiteral("*");

protected:
    const ColumnMap<TMaterial>& map() const override { return MaterialColumns(); }
    void initNew(TMaterial& r) override;
    void copy(const TMaterial& source, TMaterial& target) override;
    void validate(TMaterial& r, bool inserting) override;
    void checkDelete(const TMaterial& r) override;
    bool identityKey() const override { return true; }
    QString notFoundText(const ListKey& key) const override;
    QString copyWithoutSelectionText() const override { return CopyWithoutSelection; }

private:
    int m_programType;
};

} // namespace qv
