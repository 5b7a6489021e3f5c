#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace qv {

// The register's JSON: members keep the order they came in or were written in.
using RegisterJson = nlohmann::ordered_json;

// The register middleware's super user, who may create the users of the
// companies and signs every request. Never built in: cSr.dat [ClientRegister]
// SuperUser and SuperUserPassword (plain, or sealed with SecretBox as "sb1:...").
struct RegisterSuperUser {
    QString name;
    QString password;

    // Raises qv::Error with NotConfigured when either is missing.
    static RegisterSuperUser fromSettings();

    static inline const QString NotConfigured =
        QStringLiteral("Δεν έχουν οριστεί τα στοιχεία του διαχειριστή του ψηφιακού πελατολογίου (cSr.dat [ClientRegister]).");
};

// The company's user at the register: who it is and the credentials it will
// log in with.
struct RegisterNewUser {
    QString afm;      // the company's VAT number
    QString userName; // its myDATA user name
    QString password; // its myDATA subscription key
};

// One service type of the business and the names the register uses for it.
struct RegisterServiceProfile {
    int internalType = 0;      // 10, 20, 21, 22, 30
    int aadeServiceType = 0;   // the register's own: 1 rental, 2 parking and car wash, 3 repair
    const char* typeTable = ""; // the register's table of the service data
    QString description;
    const char* jsonSt = "";         // the member of a new entry's "useCase"
    const char* jsonDataTypeSt = ""; // the member of an entry that holds its service data
};

// The five service types in their order; nothing for any other type.
const QList<RegisterServiceProfile>& RegisterServiceProfiles();
const RegisterServiceProfile* RegisterServiceProfileOf(int internalType);

// Which entries a search by state lists.
enum class TSearchType { stPending, stCompleted, stCanceled };

// The client of the tax authority's digital client register middleware, one
// object per service type of the business (the classes below). Every request
// is JSON over HTTPS (plain http only to this computer) signed with the super
// user of the settings, read afresh for each request; the company's register
// user id goes into every body. Nothing here shows a message: reads and
// searches answer nothing when the register refused, the boolean operations
// false, Insert and Update their result object; a failed exchange raises
// HttpTransportError to the caller. Searches page through the register on the
// caller's thread: a window runs them off its own (RegisterCallRunner).
class TeCustomer {
public:
    virtual ~TeCustomer();
    TeCustomer(const TeCustomer&) = delete;
    TeCustomer& operator=(const TeCustomer&) = delete;

    static constexpr int PageSize = 50;
    static constexpr int DefaultChargeTypeValue = 7;

    // A client of the class the service type selects (10 TCarRental, 20
    // TParking, 21 TCarWash, 22 TParkingAndCarWash, 30 TCarRepair) with its
    // predefined values loaded; nothing, and nothing sent, for another type.
    // aaedeUserID may be the stored (sealed) form: it is opened per request.
    static std::unique_ptr<TeCustomer> CreateCustomer(int serviceType, const QString& url, const QString& userName,
                                                      const QString& aaedeUserID, const QString& afm, int branch);

    // Creates the company's user at the register's middleware: POST
    // <url>/int/pspel/createUser with {"username", "password", "afm"} and the
    // super user's basic authentication. Answers the user id the register
    // gave ("aaedeUserId" of the reply's "response"); an empty text when the
    // register refused (any status but 200, or an "apiError" in the reply).
    // The reply is kept as log/"<afm> UserData Response.json" (mode 0600), the
    // user id in it masked. A VAT number that is not all digits, or a missing
    // address, raises qv::Error before anything is sent; a failed exchange
    // raises HttpTransportError.
    static QString CreateUser(const QString& url, const RegisterSuperUser& superUser, const RegisterNewUser& user);
    // The file the reply of CreateUser for a VAT number is kept in.
    static QString CreateUserReplyFile(const QString& afm);

    // The register's form of a plate: trimmed, Latin letters upper-cased,
    // blanks and punctuation dropped, Greek letters to their Latin capitals.
    static QString ConvertToLatin(const QString& text);
    static QChar ConvertCharToEng(QChar c);

    // The service type's names.
    const RegisterServiceProfile& profile() const { return m_profile; }
    int InternalServiceType() const { return m_profile.internalType; }
    int aadeServiceType() const { return m_profile.aadeServiceType; }
    QString ServiceDescription() const { return m_profile.description; }
    QString ServiceJSONSt() const { return QString::fromLatin1(m_profile.jsonSt); }
    QString ServiceJSONDataTypeSt() const { return QString::fromLatin1(m_profile.jsonDataTypeSt); }
    int DefaultChargeType() const { return DefaultChargeTypeValue; }
    int Branch() const { return m_branch; }
    QString UserName() const { return m_userName; }
    QString AFM() const { return m_afm; }
    QString URL() const { return m_url; }
    bool IsActive() const { return true; }

    // The predefined values: the whole reply, the provided service categories
    // and the document kinds (empty when the register did not answer them).
    const RegisterJson& Predefines() const { return m_predefines; }
    const RegisterJson& AvailableServices() const;
    const RegisterJson& InvoiceTypes() const;

    // The company's branches as the caller hands them ({"ID", "Name",
    // "BranchCode"} each); rental and repair keep them, parking and car wash
    // do not. The client reads nothing from them.
    virtual void SetBranches(RegisterJson branches) = 0;
    const RegisterJson& Branches() const { return m_branches; }

    // The Latin plate of the latest plate lookup.
    QString LastPlateNumber() const { return m_lastPlateNumber; }

    // The first open entry of the branch with that plate; nothing when none.
    std::optional<RegisterJson> GetVehicleData(const QString& plateNumber);
    bool GetIsInUse(const QString& plateNumber);
    std::optional<RegisterJson> GetVehicleDataByID(quint64 id) const;
    // The open entries of the branch with that plate (page 1 of 50).
    std::optional<RegisterJson> GetVehicleEntries(const QString& plateNumber);
    // Every entry of the service type and branch in a group of states, page
    // after page; nothing when a page failed.
    std::optional<RegisterJson> DetailedSearch(const QString& plateNumber, TSearchType searchType) const;
    // The entries in states 2 to 5 that a document may settle (with a first
    // update not marked "nonIssueInvoice"), without those correlated already
    // when nonCorrelatedOnly; nothing when a page failed.
    std::optional<RegisterJson> DetailedSearch(const QString& plateNumber, bool nonCorrelatedOnly) const;
    // One page of the open entries of the service type and branch, the reply
    // as it came; nothing when the status is not 200 or the body not JSON.
    std::optional<RegisterJson> GetVehicles(int page, int pageSize, const QString& lookingForPlate) const;
    // Every open entry (page after page; what came before a failed page).
    RegisterJson GetAllVehicles() const;
    RegisterJson GetSimilarVehicles(const QString& plateNumber) const;

    // A new entry and an entry's charge: the caller's body (the company's
    // user id put in), the result object {"UserRequestID", "ErrorID",
    // "ErrorDescription", "ClientID"}.
    RegisterJson Insert(RegisterJson data) const;
    RegisterJson Update(RegisterJson data) const;
    // The vehicle's exit of an entry, its first update's members copied;
    // false without an entry or updates (nothing sent) or when refused.
    bool Completed(const std::optional<RegisterJson>& entry) const;
    bool Cancel(quint64 id) const;
    bool Cancel(const RegisterJson& entry) const;
    // A document's MARK (trimmed, a 64-bit number) linked to an entry; a MARK
    // that is not a number raises qv::Error before anything is sent.
    bool Corellation(quint64 vehicleId, const QString& mark) const;
    bool Corellation(RegisterJson data) const;

    static inline const QString NotValidJson = QStringLiteral("Not valid JSON");
    static inline const QString NoAddress =
        QStringLiteral("Δεν έχει οριστεί η διεύθυνση της υπηρεσίας του ψηφιακού πελατολογίου.");
    static inline const QString InvalidAfm =
        QStringLiteral("Το ΑΦΜ της εταιρείας πρέπει να αποτελείται μόνο από ψηφία.");
    static inline const QString InvalidMark = QStringLiteral("Το ΜΑΡΚ του παραστατικού δεν είναι αριθμός.");

protected:
    TeCustomer(const RegisterServiceProfile& profile, const QString& url, const QString& userName,
               const QString& aaedeUserID, const QString& afm, int branch);
    // Loads the predefined values of the service type; a refusal leaves them empty.
    void LoadPredefines();

    RegisterJson m_branches = RegisterJson::array();

private:
    struct Reply;
    // An array of the predefined values' "response"; empty when there is none.
    const RegisterJson& predefinedList(const char* name) const;
    Reply post(const char* path, RegisterJson body) const;
    Reply clientDocInfo(const QString& where, int page, int pageSize) const;
    std::optional<RegisterJson> firstEntry(const QString& where) const;
    std::optional<RegisterJson> pageThrough(const QString& where, const std::function<bool(const RegisterJson&)>& keep) const;
    RegisterJson pageVehicles(const QString& plate) const;
    RegisterJson sendEntry(const char* path, RegisterJson data, const char* idMember) const;
    // The open entries of the branch with that plate.
    QString openPlateCondition(const QString& plateNumber);
    QString plateLike(const QString& plateNumber) const;

    RegisterServiceProfile m_profile;
    QString m_url;
    QString m_userName;
    QString m_aaedeUserId; // as given: plain, or sealed and opened per request
    QString m_afm;
    int m_branch = 0;
    RegisterJson m_predefines = RegisterJson::object();
    QString m_lastPlateNumber;
};

// Parking, car wash, both: the register's service type 2. Branches are not kept.
class TParkingOrCarWash : public TeCustomer {
public:
    void SetBranches(RegisterJson) override {}

protected:
    using TeCustomer::TeCustomer;
};

class TParking : public TParkingOrCarWash {
public:
    TParking(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm, int branch);
};

class TCarWash : public TParkingOrCarWash {
public:
    TCarWash(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm, int branch);
};

class TParkingAndCarWash : public TParkingOrCarWash {
public:
    TParkingAndCarWash(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm,
                       int branch);
};

// Car repair: the register's service type 3; keeps the branches.
class TCarRepair : public TeCustomer {
public:
    TCarRepair(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm, int branch);
    void SetBranches(RegisterJson branches) override { m_branches = std::move(branches); }
};

// Car rental: the register's service type 1; keeps the branches.
class TCarRental : public TeCustomer {
public:
    TCarRental(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm, int branch);
    void SetBranches(RegisterJson branches) override { m_branches = std::move(branches); }
};

} // namespace qv
