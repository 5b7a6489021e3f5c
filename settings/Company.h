#pragma once

#include "clientregister/RegisterServices.h"
#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

#include <functional>

namespace qv {

class TDmMain;

// The company's row of COMPANY as its window edits it. The secrets
// (CHKAFMPASSWD, MyData_SubscriptionKey, ePelatesPass) hold their sealed
// stored form; what the user types for them is kept apart by TCompanyDM.
struct TCompany {
    int COMPANY = 0;
    // "Γενικά στοιχεία"
    QString NAME;
    QString TITLE;
    QString GemiNum;
    QString ACTIVITY;
    QString AFM;
    std::optional<int> DOYDATA;
    bool COMPANYCHECKAFM = false;
    std::optional<int> MyData_branchCode;
    QString Remarks;
    // "Διεύθυνση / Επικοινωνία"
    QString ADDRESS;
    QString STREETNUMBER;
    QString DISTRICT;
    QString CITY;
    QString ZIP;
    std::optional<int> CountryID;
    QString PHONE1;
    QString PHONE2;
    QString PHONE3;
    QString FAX;
    QString EMAIL;
    QString EMAIL1;
    QString WEBSITE;
    // "Ξενόγλωσσα στοιχεία"
    QString NAMEENG;
    QString TITLEENG;
    QString ACTIVITYENG;
    QString AFMENG;
    QString ADDRESSENG;
    QString STREETNUMBERENG;
    QString DISTRICTENG;
    QString CITYENG;
    QString REMARKSENG;
    // "Κωδικοί Web Services"
    QString CHKAFMUSRNAME;
    QString CHKAFMPASSWD; // sealed
    QDateTime MyData_StartDate;
    QDateTime MyData_StartDateDiak;
    bool MyData_autoSubmit = false;
    bool MyData_IsProdUrl = false;
    QString MyData_AADE_UserId;
    QString MyData_SubscriptionKey; // sealed
    QString ePelatesSrvUrl;
    QString ePelatesPass; // sealed: the company's user id at the client register
    // "Πάροχος Ηλ.Τιμ."
    bool MyData_paroxosSubmit = false;
    std::optional<int> ProviderId;
};

const ColumnMap<TCompany>& CompanyColumns();

// An e-invoicing provider as the company window shows it (E_PROVIDERS, read only).
struct TProviderInfo {
    int ProviderId = 0;
    QString ProviderName;
    QString ProviderWebsite;
    QString ProviderLoginUrl;
    QString ProviderSendUrl;
    QDateTime ProviderStartDate;
    int ProviderSubmitType = 0;
    bool ProviderIsActive = false;
};

// "Σύνολο εσόδων", "Μόνο χονδρική", "Μόνο λιανική" by ProviderSubmitType.
QString ProviderSubmitTypeText(int submitType);

// The company's settings (TCompanyDM): the one COMPANY row with its checks,
// the secrets sealed when stored (a secret field left empty keeps the stored
// one), the pickers, the chosen provider, the register services and user.
// The company and provider settings are read once per run, so a save or a
// change of the register services asks for the program to start again.
class TCompanyDM : public TMasterEditDM<TCompany> {
public:
    explicit TCompanyDM(Database& db);
    ~TCompanyDM() override;

    // Opens the company's row (the first one; a new row when there is none).
    void openCompany();

    int messageId() const override { return 0; }
    bool canDelete() const override { return false; }

    // The secrets as typed; sealed on saving, wiped afterwards.
    QString& enteredChkAfmPassword() { return m_chkAfmPassword; }
    QString& enteredSubscriptionKey() { return m_subscriptionKey; }

    // Pickers: active tax offices by name, every provider (the countries: CountryLookup).
    QList<LookupItem> TaxOffices();
    QList<LookupItem> Providers();
    // The English name of a country ("" for none).
    QString CountryNameEng(std::optional<int> countryId);
    // A provider by its id; nothing for none or an id without a row.
    std::optional<TProviderInfo> Provider(std::optional<int> providerId);

    // The record as it stands passes the save's checks (a save would store it).
    bool PassesChecks();

    // The VAT number typed is worth a warning: not empty, the check is on and
    // it fails the check (a letter, "0", a wrong check digit).
    bool AfmWarning() const;

    // The register services of the company, by id.
    QList<TRegisterService> RegisterServices();
    // "UPDATE COMPANY SET ePelatesPass" in its own transaction, stored sealed;
    // true when exactly one row changed. The record keeps the new value.
    bool AddePelatesPass(const QString& pass, int company);
    // Deletes one register service in its own transaction; true when exactly one row went.
    bool DeleteePlatesService(int srvcId, int company);
    // The company's user at the digital client register ("Λήψη κωδικού"),
    // created with the super user of the settings and the company's myDATA
    // user name and subscription key, then stored. Answers the text to show
    // and whether the user was stored (the program must then end). A failed
    // exchange answers the exception's class and message. The register's call
    // runs through runOutside when given (a window runs it off its thread
    // behind the wait panel), else on the caller's thread; it touches no
    // database.
    struct RegisterUserResult {
        bool stored = false;
        QString message;
    };
    using OutsideCall = std::function<QString(std::function<QString()> call)>;
    RegisterUserResult CreateRegisterUser(const OutsideCall& runOutside = {});

    static inline const QString InvalidAfm = QStringLiteral("Το ΑΦΜ δεν είναι σωστό.");
    static inline const QString NoName = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο επωνυμία.");
    static inline const QString NoActivity = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο δραστηριότητα.");
    static inline const QString NoTaxOffice = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο Δ.Ο.Υ.");
    static inline const QString NoAddress = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο διεύθυνση.");
    static inline const QString NoCity = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο πόλη.");
    static inline const QString NoCountry = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο χώρα.");
    static inline const QString NoBranchCode =
        QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο\r\nκωδικός υποκαταστήματος mydata.");
    static inline const QString NoProvider = QStringLiteral("Δεν έχετε επιλέξει\r\nπάροχο ηλεκτρονικής τιμολόγησης!");
    static inline const QString ProviderInactive = QStringLiteral("ο πάροχος που επιλέξατε\r\nδεν είναι ενεργός!");
    static inline const QString ProviderStartsLater =
        QStringLiteral("ΠΡΟΣΟΧΗ!!! Η ημερομηνία είναι\r\nμεγαλύτερη της σημερινής.");
    // The settings are read once per run: a save ends the program, which
    // starts again by itself. Asked before the save; told before a restart
    // that follows another change (the register services, its user).
    static inline const QString RestartOnSave = QStringLiteral(
        "Η κορβαντέλα θα κλείσει μετά την καταχώρηση και θα ξεκινήσει ξανά αμέσως,\r\n"
        "για να ισχύσουν οι αλλαγές.\r\n\r\nΝα γίνει η καταχώρηση;");
    static inline const QString RestartProgram = QStringLiteral(
        "Η κορβαντέλα θα κλείσει και θα ξεκινήσει ξανά αμέσως,\r\nγια να ισχύσουν οι αλλαγές.");
    // Documents sent to production count with the tax authority.
    static inline const QString ConfirmProduction = QStringLiteral(
        "Στο παραγωγικό περιβάλλον του myDATA τα παραστατικά διαβιβάζονται οριστικά στην ΑΑΔΕ.\r\n"
        "Στο δοκιμαστικό περιβάλλον διαβιβάζονται μόνο για δοκιμή.\r\n\r\n"
        "Να γίνεται η αποστολή στο παραγωγικό περιβάλλον;");
    static inline const QString RegisterUserFailed =
        QStringLiteral("Παρουσιάστηκε σφάλμα κατά τη δημιουργία\r\nτου κωδικού για το ePelatologio!");
    static inline const QString RegisterUserStored = QStringLiteral("Ο κωδικός για το ePelatologio καταχωρήθηκε!");
    static inline const QString RegisterUserNotStored =
        QStringLiteral("Παρουσιάστηκε σφάλμα κατά την καταχώρηση\r\nτου κωδικού για το ePelatologio!");
    static inline const QString ErrorPrefix = QStringLiteral("Παρουσιάστηκε το λάθος:\r\n");
    static inline const QString ServiceDeleted = QStringLiteral("Η εγγραφή έχει διαγραφεί!");
    static inline const QString ServiceNotDeleted = QStringLiteral("Παρουσιάστηκε σφάλμα κατά τη διαγραφή!");

protected:
    const ColumnMap<TCompany>& map() const override { return CompanyColumns(); }
    void initNew(TCompany& r) override;
    void validate(TCompany& r, bool inserting) override;
    bool identityKey() const override { return true; }
    void afterSave() override;
    QString notFoundText(const ListKey& key) const override;

private:
    QString m_chkAfmPassword;
    QString m_subscriptionKey;
};

} // namespace qv
