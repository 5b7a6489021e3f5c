#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A row of EXPENSES: a charge a document can carry besides its lines.
struct TExpense {
    // ExpCalcMethod: typed on the document, a fixed amount, a percentage.
    static constexpr int TypedOnDocument = 0;
    static constexpr int FixedAmount = 1;
    static constexpr int Percentage = 2;
    // MyData_ExpType of a deduction, which needs no category.
    static constexpr int Deduction = 5;
    // MyData_ExpType whose category may change on a charge documents use.
    static constexpr int OtherTaxes = 3;
    // ExpType of the system's own charge (the credit VAT), never deleted.
    static constexpr int SystemCharge = 9999;

    int ExpID = 0;
    QString ExpName;
    std::optional<int> MyData_ExpType;
    std::optional<int> MyData_ExpCatId;
    std::optional<int> ExpVatCat;
    std::optional<double> ExpVal;
    std::optional<int> ExpCalcMethod;
    std::optional<int> ExpType;
    bool ExpIsActive = true;
    bool ExpReducesAmount = true;
};

const ColumnMap<TExpense>& ExpenseColumns();

// The texts of the stored positions of ExpCalcMethod and ExpType.
QStringList ExpenseCalcMethods();
QStringList ExpenseKinds();

// The list of charges (TExpnsDM) with the name of the myDATA tax type.
ListSpec ExpensesListSpec();

// What the window says beside the amount of a charge of this myDATA type:
// whether it is added to a document or taken from it, and so the sign it is
// kept with (empty without a type).
QString ChargeSignText(std::optional<int> myDataType);

// The charge being edited (TNewExpnDM). A charge that documents use keeps
// its myDATA type and kind; of other taxes (type 3) the category may change.
class TNewExpnDM : public TMasterEditDM<TExpense> {
public:
    using TMasterEditDM::TMasterEditDM;

    int messageId() const override { return Msg::WM_REFRESH_EXPENSES; }

    QList<LookupItem> TaxTypes();
    // The categories of a myDATA tax type; all of them when there is none.
    QList<LookupItem> Categories(std::optional<int> taxType);
    // A document carries the stored charge (CheckExpDelete); never a new one.
    bool CheckExpDelete();

    static inline const QString NoName = QStringLiteral("Παρακαλώ καταχωρήστε την περιγραφή της επιβάρυνσης.");
    static inline const QString NoTaxType =
        QStringLiteral("Παρακαλώ καταχωρήστε το είδος φόρου MyData της επιβάρυνσης.");
    static inline const QString NoCategory =
        QStringLiteral("Παρακαλώ καταχωρήστε την κατηγορία φόρου MyData της επιβάρυνσης.");
    static inline const QString NoValue = QStringLiteral("Παρακαλώ καταχωρήστε το ποσό / ποσοστό της επιβάρυνσης.");
    static inline const QString NoMethod =
        QStringLiteral("Παρακαλώ καταχωρήστε τον τρόπο υπολογισμού της επιβάρυνσης.");
    static inline const QString NoKind = QStringLiteral("Παρακαλώ καταχωρήστε τον τύπο της επιβάρυνσης.");
    static inline const QString OnDocuments =
        QStringLiteral("Η επιβάρυνση έχει καταχωρηθεί σε παραστατικό\r\n\r\nκαι δεν μπορεί να διαγραφεί.");
    static inline const QString SystemChargeKept = QStringLiteral("Η επιβάρυνση δεν μπορεί να διαγραφεί!");
    // The database deletes a charge's fee items with it: one that documents
    // name would leave their lines without a material.
    static inline const QString ItemOnDocuments = QStringLiteral(
        "Η επιβάρυνση δεν μπορεί να διαγραφεί.\r\nΤο είδος %1 που συνδέεται με αυτή\r\nέχει καταχωρημένες εγγραφές σε παραστατικά.");
    // A category of another myDATA type would be sent with no category at all.
    static inline const QString CategoryOfOtherType =
        QStringLiteral("Η κατηγορία φόρου MyData δεν ανήκει στο είδος φόρου MyData της επιβάρυνσης.");
    // A kind the myDATA type has no total for; %1 the kinds it allows.
    static inline const QString KindOfOtherType =
        QStringLiteral("Ο τύπος επιβάρυνσης δεν ταιριάζει στο είδος φόρου MyData.\r\nΕπιτρέπεται: %1.");
    static inline const QString Subtracted =
        QStringLiteral("Αφαιρείται από το σύνολο του παραστατικού: καταχωρείται με αρνητικό πρόσημο.");
    static inline const QString Added =
        QStringLiteral("Προστίθεται στο σύνολο του παραστατικού: καταχωρείται με θετικό πρόσημο.");
    static inline const QString NotFound = QStringLiteral("Η επιβάρυνση %1 δεν βρέθηκε.");
    static inline const QString CopyWithoutSelection =
        QStringLiteral("Πρέπει να επιλέξετε κάποια επιβάρυνση\r\nγια να κάνετε αντιγραφή.");

protected:
    const ColumnMap<TExpense>& map() const override { return ExpenseColumns(); }
    void initNew(TExpense& r) override;
    void copy(const TExpense& source, TExpense& target) override;
    void validate(TExpense& r, bool inserting) override;
    void checkDelete(const TExpense& r) override;
    bool identityKey() const override { return true; }
    QString notFoundText(const ListKey& key) const override;
    QString copyWithoutSelectionText() const override { return CopyWithoutSelection; }
};

} // namespace qv
