#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

#include <QStringList>

namespace qv {

class TDmMain;

// The workstation's row of APPLPARAMS as the parameters window edits it; the
// row is named by IsClnt (the role) and ClntSer (the workstation's serial).
struct TApplParams {
    QString ClntSer;
    // "Γενικά στοιχεία"
    int PrintCopies = 0;
    QString Printer;
    std::optional<int> SeriesID;
    QString PrinterNoSig;
    std::optional<int> PrintCopiesNoSig;
    std::optional<int> DriverB = 0;
    bool CheckAfmExists = true;
    bool IsHotel = false;
    std::optional<int> AcmdnTaxSeriesID;
    std::optional<int> AcmdnTaxMtrlID;
    // "Εκτυπώσεις"
    QString LogoPath;
    QString FooterMessage;
    QString PrintForm = QStringLiteral("A4P");
    bool PrintInvTime = false;
    bool PrintCustBalance = false;
    QString CreditPrintForm;
    // "Λογιστικά"
    std::optional<int> EsExPNum;
    QString EsExSepr;
    // "Ξενόγλωση εκτύπωση"
    QString FooterMessageEng;
    // "Ρυθμίσεις Λιαν."
    bool RepeatedInv = false;
    bool RepeatedInvLine = false;
    bool UseRcmndCustm = false;
    std::optional<int> RcmndCustmId;
};

const ColumnMap<TApplParams>& ApplParamsColumns();

// The fiscal device modes (DriverB 0..7) as the window offers them.
QStringList FiscalDeviceModeTexts();
// The page layouts: stored code and text shown.
QList<LookupItem> PrintFormChoices();
// The account levels (EsExPNum 0, 1).
QStringList AccountLevelTexts();
// The accommodation tax categories offered for the initialisation: the text
// and the id of AADE_EXPENSES_CATEGORIES.
QList<LookupItem> AccommodationTaxCategories();

// The workstation's parameters (TfrParams' data): the row, its pickers and
// the one-step accommodation initialisation.
class TParamsDM : public TMasterEditDM<TApplParams> {
public:
    TParamsDM(Database& db, TDmMain& dm);

    // Opens this workstation's row.
    void openWorkstation();

    int messageId() const override { return 0; }
    bool canCreate() const override { return false; }
    bool canDelete() const override { return false; }

    // The copies of validated documents are typed only for the device of mode 2.
    bool copiesEditable() const { return record().DriverB == 2; }

    // Pickers: active series but cancellations ("id - name"), active special
    // materials, retail customers (accounting category 1901).
    QList<LookupItem> Series();
    QList<LookupItem> SpecialMaterials();
    QList<LookupItem> RetailCustomers();

    // What "Αρχικοποίηση Hotel" did: made already (the climate fee exists),
    // or done, with the codes of the series it deactivated.
    struct THotelInitialisation {
        bool alreadyDone = false;
        QStringList deactivatedSeries;
        // What the window shows: done, the series deactivated, and that the
        // stay's fields come with the program's next start.
        QString text() const;
    };
    // "Αρχικοποίηση Hotel" with a tax category id (-1: none chosen). Raises
    // NoTaxCategory. The row is saved first when it is not marked as a
    // hotel; the batch runs in one transaction and leaves nothing behind when
    // a statement fails.
    THotelInitialisation InitialiseHotel(int taxCategoryId);

    static inline const QString Mode4Warning =
        QStringLiteral("ΠΡΟΣΟΧΗ!!! Αν χρησιμοποιείτε την Σειρά θεώρησης\n\rαυτή πρέπει να είναι αριθμός (πχ 1) και όχι "
                       "γράμμα (πχ Α)");
    static inline const QString NoTaxCategory = QStringLiteral("Παρακαλώ επιλέξτε κατηγορία φόρου\r\nγια να συνεχίσετε.");
    static inline const QString HotelAlreadyDone =
        QStringLiteral("Έχει γίνει η αρχικοποιήση των δεδομένων για Ξενοδοχείο-Κατάλυμα");
    static inline const QString HotelDone = QStringLiteral("H αρχικοποιήση για Ξενοδοχείο-Κατάλυμα εγίνε με επιτυχία");
    static inline const QString HotelDeactivated = QStringLiteral("Απενεργοποιήθηκαν οι σειρές: %1.");
    static inline const QString HotelRestart = QStringLiteral(
        "Το πρόγραμμα πρέπει να ξεκινήσει ξανά, για να εμφανιστούν τα πεδία της διαμονής στα παραστατικά.");
    static inline const QString LogoMissing = QStringLiteral("Το αρχείο δεν υπάρχει.");

protected:
    const ColumnMap<TApplParams>& map() const override { return ApplParamsColumns(); }
    void initNew(TApplParams& r) override { (void)r; }
    void validate(TApplParams& r, bool inserting) override { (void)r, (void)inserting; }
    QString notFoundText(const ListKey& key) const override;
    QString rowCondition() const override { return QStringLiteral("IsClnt = ?"); }
    QVariantList rowConditionValues(const TApplParams& r) const override;
    QVariantList rowConditionValues(const ListKey& key) const override { return {key.value(1)}; }

private:
    // Answers the codes of the series it deactivated.
    QStringList runHotelBatch(int taxCategoryId);

    TDmMain& m_dm;
};

} // namespace qv
