#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

namespace qv {

// A row of SERIES: the kind of document the user issues, with its numbering,
// its title and its behaviour in stock, value, myDATA and print.
struct TSeries {
    // The first of the cancellation series; the all-series commands stop below it.
    static constexpr int FirstCancellationSeries = 9401;

    std::optional<int> SeriesID;
    QString SeriesCode;
    QString SeriesName;
    int SeriesNum = 0;
    std::optional<int> SeriesType;
    QString PrintName;
    QString PrintForm;
    QString SeriesSr;
    bool IsActive = true;
    std::optional<int> SSeries;
    std::optional<int> CancelDate;
    std::optional<int> SrQtyMv;
    std::optional<int> SrValMv;
    std::optional<int> SrSaleMv;
    std::optional<int> CnSeries;
    std::optional<int> InvSigned;  // 1 yes, 0 no
    std::optional<int> UseSrForm;  // 1 yes, 0 no
    std::optional<int> SrPrintForm;
    std::optional<int> UseSndForm; // 1 yes, 0 no
    std::optional<int> SndPrintForm;
    std::optional<int> UsePrice;
    std::optional<int> RetailVatMode;
    std::optional<int> GsisSeriesID;
    std::optional<int> MyData_invoiceTypeID;
    std::optional<int> MyData_sendDoc;
    bool UseMtrlDesc2 = false;
    std::optional<int> SrMyData_branchCode;
    std::optional<int> MyData_vatExemptionCategory;
    bool IsManual = false;
    std::optional<int> Cseriesid;
    std::optional<int> MyData_CharsCategoryID;
    bool MyData_vatPaymentSuspension = false;
    std::optional<int> MyData_selfPricing; // kept, not shown
    std::optional<int> MyData_specialInvoiceCategory;
    std::optional<int> SpecialInvoiceType;
    std::optional<int> SrAcmdnTaxMtrlID;
    bool isDeliveryNote = false;
    bool ReverseDeliveryNote = false;
};

const ColumnMap<TSeries>& SeriesColumns();

// The list of series (TSeriesListDM).
ListSpec SeriesListSpec();

// The choices the series window offers for its coded columns (value, text).
QList<LookupItem> SeriesBehaviourCodes();  // SrSaleMv
QList<LookupItem> SeriesDirections();      // SrQtyMv, SrValMv
QList<LookupItem> SeriesYesNo();           // InvSigned, UseSrForm, UseSndForm
QList<LookupItem> SeriesSpecialCategories(); // MyData_specialInvoiceCategory

// The statements on series by key (TSeriesRepository).
class TSeriesRepository {
public:
    explicit TSeriesRepository(Database& db) : m_db(db) {}
    QString GetSeriesName(int seriesId);
    void UpdateSeriesActive(int seriesId, bool active);
    // Every series below the cancellation series, in one transaction.
    void UpdateAllSeriesActive(bool active);

private:
    Database& m_db;
};

// A target of a series's transformation (SERIES_TRFTO).
struct TSeriesTarget {
    int SeriesTrfTo = 0;
    QString SeriesTrfToCode;
    QString SeriesTrfToName;
};

// The series being edited (TNewSeriesDM). The key is typed by the user; a
// stored series keeps it. A series with documents keeps how it prices and
// what it is used for.
class TNewSeriesDM : public TMasterEditDM<TSeries> {
public:
    using TMasterEditDM::TMasterEditDM;

    int messageId() const override { return Msg::WM_REFRESH_SERIES; }

    // The pickers, this series left out.
    QList<LookupItem> OtherSeries();
    QList<LookupItem> CancellationSeries();
    QList<LookupItem> AccommodationSeries();
    QList<LookupItem> AccommodationItems();
    QList<LookupItem> GsisKinds();
    QList<LookupItem> MyDataTypes();
    QList<LookupItem> Exemptions();
    QList<LookupItem> PrintForms();
    QList<LookupItem> SpecialCharsCategories();

    // Documents use the stored series.
    bool HasDocuments();

    // The transformation targets: the rows of the series and the series that
    // may be added (active, not cancellation series, not this one).
    QList<TSeriesTarget> Targets();
    QList<LookupItem> CandidateTargets();
    // Adds a target (the checks of the "Προσθήκη" button); nothing chosen is
    // an empty target.
    void AddTrfToSeries(std::optional<int> target);
    void DeleteTrfToSeries(int target);

    static inline const QString NoId = QStringLiteral("Παρακαλώ καταχωρήστε τον κωδικό της σειράς.");
    static inline const QString IdTaken = QStringLiteral("Ο κωδικός της σειράς είναι ήδη καταχωρημένος.");
    static inline const QString CodeTaken = QStringLiteral("Η σύντμηση της σειράς είναι ήδη καταχωρημένη.");
    static inline const QString RetailVatModeKept = QStringLiteral(
        "Δεν μπορεί να γίνει αλλαγή στο πεδίο Λιανική ΦΠΑ \r\nγιατί υπάρχουν καταχωρημένα παραστατικά.");
    static inline const QString UsePriceKept = QStringLiteral(
        "Δεν μπορεί να γίνει αλλαγή στο πεδίο Χρησιμοποιεί Τιμή \r\nγιατί υπάρχουν καταχωρημένα παραστατικά.");
    static inline const QString SeriesTypeKept = QStringLiteral(
        "Δεν μπορεί να γίνει αλλαγή στο πεδίο Χρήση Παραστατικού \r\nγιατί υπάρχουν καταχωρημένα παραστατικά.");
    static inline const QString NoCode = QStringLiteral("Παρακαλώ καταχωρήστε την σύντμηση της σειράς.");
    static inline const QString NoName = QStringLiteral("Παρακαλώ καταχωρήστε την περιγραφή της σειράς.");
    static inline const QString NoPrintName = QStringLiteral("Παρακαλώ καταχωρήστε το λεκτικό εκτύπωσης της σειράς.");
    static inline const QString WholesaleWithVat = QStringLiteral(
        "Οι τιμές χονδρικής είναι χωρίς ΦΠΑ.\r\nΧρησιμοποιείστε τιμές λιανικής για να περιέχουν το ΦΠΑ.");
    static inline const QString ReverseOnlyDeliveryNotes =
        QStringLiteral("Η αντίστροφη διακίνηση είναι αποδεκτή\r\nμόνο για δελτία αποστολής!");
    // SQLite keeps any length: the window holds the texts to their columns on both engines.
    static inline const QString TooLong = QStringLiteral("Το πεδίο %1 δέχεται έως %2 χαρακτήρες.");
    // A series takes its numbers from one that keeps its own counter.
    static inline const QString NumberingFromItself =
        QStringLiteral("Η σειρά δεν μπορεί να παίρνει την αρίθμηση από τον εαυτό της.");
    static inline const QString NumberingSeriesMissing = QStringLiteral("Η σειρά αρίθμησης %1 δεν υπάρχει.");
    static inline const QString NumberingShared = QStringLiteral(
        "Η σειρά %1 παίρνει την αρίθμηση από άλλη σειρά.\r\nΕπιλέξτε τη σειρά που κρατά την αρίθμηση.");
    static inline const QString NumberingGiven = QStringLiteral(
        "Άλλες σειρές παίρνουν την αρίθμηση από αυτή τη σειρά.\r\nΔεν μπορεί να πάρει την αρίθμηση από άλλη σειρά.");
    static inline const QString NothingChosen = QStringLiteral("Πρέπει να επιλέξετε σειρά!");
    static inline const QString CancellationNotTransformed =
        QStringLiteral("Δεν μπορεί να μετασχηματιστεί\r\nμια σειρά ακύρωσης!");
    static inline const QString SaveBeforeTargets =
        QStringLiteral("Πρέπει να γίνει καταχώρηση της σειράς\r\nγια να προστεθεί σειρά μετασχηματισμού!");
    static inline const QString TargetNotFound = QStringLiteral("Η επιλεγμένη σειρά δεν βρέθηκε!");
    static inline const QString TargetTaken = QStringLiteral("Η σειρά μετασχηματισμού είναι\r\nήδη καταχωρημένη!");
    static inline const QString OnDocuments =
        QStringLiteral("Η σειρά δεν μπορεί να διαγραφεί\r\nγιατί υπάρχουν καταχωρημένα παραστατικά.");
    static inline const QString UsedBySeries =
        QStringLiteral("Η σειρά δεν μπορεί να διαγραφεί\r\nγιατί τη χρησιμοποιεί η σειρά %1.");
    static inline const QString WorkstationDefault =
        QStringLiteral("Η σειρά δεν μπορεί να διαγραφεί\r\nγιατί είναι η προεπιλεγμένη σειρά σταθμού εργασίας.");
    static inline const QString NotFound = QStringLiteral("Η σειρά %1 δεν βρέθηκε.");
    static inline const QString CopyWithoutSelection =
        QStringLiteral("Πρέπει να επιλέξετε κάποια σειρά\r\nγια να κάνετε αντιγραφή.");

protected:
    const ColumnMap<TSeries>& map() const override { return SeriesColumns(); }
    void initNew(TSeries& r) override;
    void copy(const TSeries& source, TSeries& target) override;
    void validate(TSeries& r, bool inserting) override;
    void checkDelete(const TSeries& r) override;
    QString notFoundText(const ListKey& key) const override;
    QString copyWithoutSelectionText() const override { return CopyWithoutSelection; }

private:
    int thisSeries() const;
    void checkLength(const char* field, const QString& caption, const QString& text, int length) const;
    void checkNumbering(const TSeries& r, bool inserting);
};

} // namespace qv
