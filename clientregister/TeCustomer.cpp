/*
 * Talks to the digital client register's middleware for one service type of a company: it builds
 * the search conditions and JSON bodies, sends them and turns the replies into entries, flags or
 * result objects. CreateCustomer picks the class by service type and loads the predefined values
 * before handing the client out. After that, searches, inserts, updates, cancellations and
 * correlations all go through post, which reads the super user afresh, opens the company's user id
 * and returns a Reply that tells acceptance from refusal. CreateUser stands apart: it is static,
 * takes its credentials from the caller and keeps a masked copy of the reply on disk. Plates pass
 * through ConvertToLatin before they reach a condition, so Greek and Latin spellings of a plate
 * meet in one form.
 */
#include "clientregister/TeCustomer.h"

#include "clientregister/RegisterEntry.h"

#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/PrivateFiles.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ReplyJson.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/NoCoreDump.h"
#include "shell/security/SecretBox.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

namespace qv {

namespace {

// The section of the connection settings that holds both SuperUser and SuperUserPassword.
const QString Section = QStringLiteral("ClientRegister");
// Replies are pages of 50 entries; anything far larger is not a reply of the register.
constexpr qint64 MaxReplyBytes = 16LL * 1024 * 1024;

// The reply as it is kept: the user id is a credential of the company at the
// register, so the copy on disk never holds it.
QByteArray MaskedReply(const QByteArray& body)
{
    RegisterJson reply = ParseReplyJson<RegisterJson>(body);
    if (reply.is_discarded() || !reply.is_object())
        return body;
    // Only the member inside a "response" object is replaced; the other members keep their values
    // and order, and the text is indented again by two spaces.
    auto response = reply.find("response");
    if (response != reply.end() && response->is_object() && response->contains("aaedeUserId"))
        (*response)["aaedeUserId"] = "***";
    return QByteArray::fromStdString(reply.dump(2));
}

// The middleware's base address without a closing slash.
QString RegisterBase(const QString& configured)
{
    QString base = ServiceEndpoints::url(ServiceKey::ClientRegister, configured.trimmed());
    // All closing slashes go, not just one, because the paths appended by the callers begin with a
    // slash of their own. The check for an empty base comes after this, so an address made only of
    // slashes counts as missing too.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        throw Error(TeCustomer::NoAddress);
    return base;
}

// Every request: JSON, the super user's basic authentication sent at once,
// marked as carrying a credential so it never leaves this computer in the clear.
HttpRequest RegisterRequest(const QByteArray& method, const QString& url, const RegisterSuperUser& superUser)
{
    // The common part of GET and POST: a POST caller adds the body afterwards, and CreateUser also
    // lowers the reply limit set here.
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers.set("Content-Type", "application/json");
    request.basicAuth = HttpBasicAuth{superUser.name, superUser.password};
    request.service = ServiceKey::ClientRegister;
    request.carriesCredential = true;
    request.maxReplyBytes = MaxReplyBytes;
    return request;
}

// RegisterJson is an ordered type, so the members go out in the order in which the caller inserted
// them.
QByteArray BodyText(const RegisterJson& body) { return QByteArray::fromStdString(body.dump(4)); }

// Valid JSON that is not an object, such as an array or a bare number, is turned away as well.
// Callers may therefore use value() on the result, which in nlohmann's library throws on anything
// but an object.
std::optional<RegisterJson> ParsedObject(const QByteArray& body)
{
    RegisterJson json = ParseReplyJson<RegisterJson>(body);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// "response" holds a refusal of the middleware or of the tax authority.
bool IsRefusal(const RegisterJson& response)
{
    // The presence of either member decides, whatever its value. A response that is not an object
    // cannot carry a refusal and gives false.
    return response.is_object() && (response.contains("apiError") || response.contains("aaedeError"));
}

// A plate as it may stand inside a quoted text of a search condition: the
// register's form keeps letters and digits only, so nothing else reaches the
// middleware's query (a quote could end the text and change the condition).
QString PlateLiteral(const QString& plate)
{
    // ConvertToLatin drops its own list of punctuation; the letter-or-number test then removes
    // what that list does not name, such as a currency sign. For example "αβε-1234" becomes
    // "ABE1234".
    QString literal;
    for (const QChar c : TeCustomer::ConvertToLatin(plate))
        if (c.isLetterOrNumber())
            literal += c;
    return literal;
}

// The outer parentheses keep the "or" together when the text is joined to other conditions with
// "and". The arg() overload with three texts replaces all places in one pass, so the percent signs
// of a pattern such as "%12%" are not taken for placeholders.
QString PlateCondition(const char* typeTable, const QString& op, const QString& literal)
{
    const QString table = QString::fromLatin1(typeTable);
    return QStringLiteral("(( %1.vehicle_registration_number %2 '%3' ) or ( %1.foreign_vehicle_registration_number %2 '%3' ))")
        .arg(table, op, literal);
}

} // namespace

// --- the service types -------------------------------------------------------

const QList<RegisterServiceProfile>& RegisterServiceProfiles()
{
    // Built once and never changed, so pointers to its rows stay valid while the program runs.
    // Types 20, 21 and 22 share register type 2 and the same table: a condition on
    // client_service_type_id alone therefore does not separate parking from car wash.
    static const QList<RegisterServiceProfile> profiles{
        {10, 1, "rental_types", QStringLiteral("Υπηρεσίες ενοικίασης αυτοκινήτων"), "rental", "rentalType"},
        {20, 2, "parking_car_wash_types", QStringLiteral("Υπηρεσίες πάρκινγκ"), "parkingCarWash", "parkingCarWashType"},
        {21, 2, "parking_car_wash_types", QStringLiteral("Υπηρεσίες πλυντηρίου αυτοκινήτων"), "parkingCarWash",
         "parkingCarWashType"},
        {22, 2, "parking_car_wash_types", QStringLiteral("Υπηρεσίες πάρκινγκ και πλυντηρίου αυτοκινήτων"),
         "parkingCarWash", "parkingCarWashType"},
        {30, 3, "garage_types", QStringLiteral("Συνεργεία αυτοκινήτων"), "garage", "garageType"},
    };
    return profiles;
}

// The result points into the shared table and must not be deleted; an unknown type gives null.
const RegisterServiceProfile* RegisterServiceProfileOf(int internalType)
{
    for (const RegisterServiceProfile& p : RegisterServiceProfiles())
        if (p.internalType == internalType)
            return &p;
    return nullptr;
}

// --- the super user ----------------------------------------------------------

RegisterSuperUser RegisterSuperUser::fromSettings()
{
    const IniFile csr(SettingsFile::Connection);
    RegisterSuperUser user;
    // Only the name is trimmed; the password is taken exactly as it stands in the settings, blanks
    // included.
    user.name = csr.readString(Section, QStringLiteral("SuperUser"), {}).trimmed();
    const QString password = csr.readString(Section, QStringLiteral("SuperUserPassword"), {});
    user.password = SecretBox::isSealed(password) ? SecretBox::fromHome().open(password) : password;
    // Tested after the password has been opened, so a sealed value that opens to an empty text
    // counts as not configured.
    if (user.name.isEmpty() || user.password.isEmpty())
        throw Error(NotConfigured);
    return user;
}

// --- one reply ---------------------------------------------------------------

struct TeCustomer::Reply {
    // What post makes of an HTTP answer. The body is parsed whatever the status, so code that
    // needs a successful exchange must ask parsed() or accepted() and not just look at body.
    int status = 0;
    QString reason;
    std::optional<RegisterJson> body; // the body when it is a JSON object

    bool parsed() const { return status == 200 && body.has_value(); }
    // "response" of a parsed reply; null when there is none.
    const RegisterJson& response() const
    {
        // The method returns a reference, so the null value has to outlive the call. In the other
        // case the reference points into this Reply's body, which is why callers keep the Reply in
        // a local variable while they read from it.
        static const RegisterJson none;
        if (!parsed())
            return none;
        const auto r = body->find("response");
        return r == body->end() ? none : *r;
    }
    // The register did what was asked: a parsed reply with a "response" that
    // holds neither the middleware's nor the tax authority's refusal.
    bool accepted() const
    {
        // A missing "response" and one that is null both fail here. One that is neither null nor
        // an object, such as a text, has no refusal member and counts as accepted.
        const RegisterJson& r = response();
        return !r.is_null() && !IsRefusal(r);
    }
};

// --- the client --------------------------------------------------------------

TeCustomer::TeCustomer(const RegisterServiceProfile& profile, const QString& url, const QString& userName,
                       const QString& aaedeUserID, const QString& afm, int branch)
    : m_profile(profile), m_url(url), m_userName(userName), m_aaedeUserId(aaedeUserID), m_afm(afm), m_branch(branch)
{
}

TeCustomer::~TeCustomer() = default;

// The result of the lookup is dereferenced at once, so the type number in each of these five
// constructors must remain a row of RegisterServiceProfiles. The base class copies the row into
// the object.
TParking::TParking(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm, int branch)
    : TParkingOrCarWash(*RegisterServiceProfileOf(20), url, userName, aaedeUserID, afm, branch)
{
}

TCarWash::TCarWash(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm, int branch)
    : TParkingOrCarWash(*RegisterServiceProfileOf(21), url, userName, aaedeUserID, afm, branch)
{
}

TParkingAndCarWash::TParkingAndCarWash(const QString& url, const QString& userName, const QString& aaedeUserID,
                                       const QString& afm, int branch)
    : TParkingOrCarWash(*RegisterServiceProfileOf(22), url, userName, aaedeUserID, afm, branch)
{
}

TCarRepair::TCarRepair(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm,
                       int branch)
    : TeCustomer(*RegisterServiceProfileOf(30), url, userName, aaedeUserID, afm, branch)
{
}

TCarRental::TCarRental(const QString& url, const QString& userName, const QString& aaedeUserID, const QString& afm,
                       int branch)
    : TeCustomer(*RegisterServiceProfileOf(10), url, userName, aaedeUserID, afm, branch)
{
}

// The numbers in this switch must agree with those the constructors look up, since the caller's
// number selects the class and the class selects its profile.
std::unique_ptr<TeCustomer> TeCustomer::CreateCustomer(int serviceType, const QString& url, const QString& userName,
                                                       const QString& aaedeUserID, const QString& afm, int branch)
{
    std::unique_ptr<TeCustomer> client;
    switch (serviceType) {
    case 10: client = std::make_unique<TCarRental>(url, userName, aaedeUserID, afm, branch); break;
    case 20: client = std::make_unique<TParking>(url, userName, aaedeUserID, afm, branch); break;
    case 21: client = std::make_unique<TCarWash>(url, userName, aaedeUserID, afm, branch); break;
    case 22: client = std::make_unique<TParkingAndCarWash>(url, userName, aaedeUserID, afm, branch); break;
    case 30: client = std::make_unique<TCarRepair>(url, userName, aaedeUserID, afm, branch); break;
    default: return nullptr;
    }
    // If this raises, for a missing address or super user or a failed exchange, the unique_ptr
    // frees the client and the caller gets none. A mere refusal does not raise: the client is
    // returned with empty lists.
    client->LoadPredefines();
    return client;
}

// Looks for the array under "response" of the stored reply. The reference points into
// m_predefines, or at one shared empty array, so it lasts only until the predefined values are
// loaded again or the client is destroyed.
const RegisterJson& TeCustomer::predefinedList(const char* name) const
{
    static const RegisterJson empty = RegisterJson::array();
    const auto r = m_predefines.find("response");
    if (r == m_predefines.end() || !r->is_object())
        return empty;
    const auto a = r->find(name);
    return a != r->end() && a->is_array() ? *a : empty;
}

const RegisterJson& TeCustomer::AvailableServices() const { return predefinedList("providedCategoryServiceTypes"); }

const RegisterJson& TeCustomer::InvoiceTypes() const { return predefinedList("invoiceTypes"); }

void TeCustomer::LoadPredefines()
{
    // The address is checked before any credential is read. The number sent is the register's own
    // type, so internal types 20, 21 and 22 all ask for type 2.
    const QString url =
        RegisterBase(m_url) + QStringLiteral("/getPredefines?clientServiceType=%1").arg(m_profile.aadeServiceType);
    RegisterSuperUser superUser;
    // The order of these locals matters: they are destroyed in reverse, so the password is wiped
    // while noDump is still in force and before superUser goes away. The guard is set before the
    // settings are read, so it also runs when reading them or sending raises.
    NoCoreDumpScope noDump;
    auto wipe = qScopeGuard([&] { WipeSecret(superUser.password); });
    superUser = RegisterSuperUser::fromSettings();
    const HttpResponse reply = HttpClient().send(RegisterRequest("GET", url, superUser));
    // Cleared only once an answer has come: an exchange that raises leaves the earlier values in
    // place, while a refusal or an unreadable body leaves an empty object.
    m_predefines = RegisterJson::object();
    if (reply.status != 200)
        return;
    if (std::optional<RegisterJson> body = ParsedObject(reply.body))
        m_predefines = std::move(*body);
}

// The one way out for the client's POST requests. It returns a Reply for any HTTP status and
// leaves it to the caller to judge it; only missing settings or a failed exchange raise.
TeCustomer::Reply TeCustomer::post(const char* path, RegisterJson body) const
{
    const QString url = RegisterBase(m_url) + QString::fromLatin1(path);
    RegisterSuperUser superUser;
    QString userId;
    NoCoreDumpScope noDump;
    // Covers both secrets before either is filled, so a failure while opening the user id still
    // wipes the password already read.
    auto wipe = qScopeGuard([&] {
        WipeSecret(superUser.password);
        WipeSecret(userId);
    });
    superUser = RegisterSuperUser::fromSettings();
    // The opened id lives only in this local; m_aaedeUserId keeps the form it was given in.
    userId = SecretBox::isSealed(m_aaedeUserId) ? SecretBox::fromHome().open(m_aaedeUserId) : m_aaedeUserId;

    // The company's user id goes where the caller put it, else first.
    if (body.contains("aaedeUserId")) {
        // Assigning to an existing member of an ordered object changes its value and not its
        // position. The empty "aaedeUserId" that methods such as clientDocInfo put first is
        // therefore just a place holder, filled here.
        body["aaedeUserId"] = userId.toStdString();
    } else {
        // A new member of an ordered object goes to the end, so putting the id first takes a new
        // object: {"mark": 5} becomes {"aaedeUserId": ..., "mark": 5}.
        RegisterJson withUser = RegisterJson::object();
        withUser["aaedeUserId"] = userId.toStdString();
        // The values are moved out, which leaves the old body hollow; it must not be read again
        // until the next statement replaces it.
        for (auto it = body.begin(); it != body.end(); ++it)
            withUser[it.key()] = std::move(it.value());
        body = std::move(withUser);
    }
    HttpRequest request = RegisterRequest("POST", url, superUser);
    request.body = BodyText(body);
    const HttpResponse response = HttpClient().send(request);
    Reply reply;
    reply.status = response.status;
    reply.reason = response.reason;
    reply.body = ParsedObject(response.body);
    return reply;
}

// Pages count from 1. The condition is sent as it is, so texts from the user must have passed
// PlateLiteral before they get here.
TeCustomer::Reply TeCustomer::clientDocInfo(const QString& where, int page, int pageSize) const
{
    RegisterJson body = RegisterJson::object();
    body["aaedeUserId"] = "";
    body["WhereClause"] = where.toStdString();
    body["Page"] = page;
    body["PageSize"] = pageSize;
    return post("/clientDocInfo", std::move(body));
}

QString TeCustomer::plateLike(const QString& plateNumber) const
{
    // A blank plate adds no condition, so the search then covers all plates. Otherwise the text
    // starts with " and " and can only follow another condition: " abc-12" gives a pattern of
    // '%ABC12%'.
    if (plateNumber.trimmed().isEmpty())
        return {};
    return QStringLiteral(" and ")
           + PlateCondition(m_profile.typeTable, QStringLiteral("like"),
                            QLatin1Char('%') + PlateLiteral(plateNumber) + QLatin1Char('%'));
}

QString TeCustomer::openPlateCondition(const QString& plateNumber)
{
    // Noted before the request goes out, so LastPlateNumber changes even when the lookup finds
    // nothing or is refused. This is also why the plate lookups are not const.
    m_lastPlateNumber = ConvertToLatin(plateNumber);
    // Open means neither completed nor cancelled. The plate must match exactly here, unlike the
    // pattern of plateLike. The branch is filled in before the plate condition is appended, so
    // arg() never scans the plate.
    return QStringLiteral("( client_docs.completion_date_time is NULL ) and ( client_docs.cancel_id is NULL ) and "
                          "( client_docs.branch = %1 ) and ")
               .arg(m_branch)
           + PlateCondition(m_profile.typeTable, QStringLiteral("="), PlateLiteral(plateNumber));
}

// Nothing is the answer both for no match and for a refused or unreadable reply; a caller cannot
// tell them apart.
std::optional<RegisterJson> TeCustomer::firstEntry(const QString& where) const
{
    const Reply reply = clientDocInfo(where, 1, PageSize);
    const RegisterJson& response = reply.response();
    if (!response.is_object())
        return std::nullopt;
    // Both the total and the list must show an entry: a total of 3 with an empty "results" still
    // gives nothing, and so does a list without a readable total.
    const std::optional<qint64> total = RegisterJsonInteger(response.value("totalRecords", RegisterJson()));
    const auto results = response.find("results");
    if (!total || *total <= 0 || results == response.end() || !results->is_array() || results->empty())
        return std::nullopt;
    // Copied into the result, since the reply it stands in ends with this method.
    return results->front();
}

std::optional<RegisterJson> TeCustomer::GetVehicleData(const QString& plateNumber)
{
    return firstEntry(openPlateCondition(plateNumber));
}

// Since it rests on GetVehicleData, false also covers a refused or unreadable reply, and the call
// changes LastPlateNumber.
bool TeCustomer::GetIsInUse(const QString& plateNumber) { return GetVehicleData(plateNumber).has_value(); }

// No condition on branch or state: a completed or cancelled entry is found as well.
std::optional<RegisterJson> TeCustomer::GetVehicleDataByID(quint64 id) const
{
    return firstEntry(QStringLiteral("( %1.id_dcl = %2 )").arg(QString::fromLatin1(m_profile.typeTable)).arg(id));
}

// Unlike firstEntry, this does not look at the total: an empty "results" comes back as an empty
// array, and nothing is returned only when there is no list to read.
std::optional<RegisterJson> TeCustomer::GetVehicleEntries(const QString& plateNumber)
{
    const Reply reply = clientDocInfo(openPlateCondition(plateNumber), 1, PageSize);
    const RegisterJson& response = reply.response();
    if (!response.is_object())
        return std::nullopt;
    const auto results = response.find("results");
    if (results == response.end() || !results->is_array())
        return std::nullopt;
    return *results;
}

// All or nothing: one failed or refused page discards the entries gathered so far, so a caller
// never takes a partial list for a whole one. The keep test runs here, after the register has
// answered, and does not change the paging.
std::optional<RegisterJson> TeCustomer::pageThrough(const QString& where,
                                                    const std::function<bool(const RegisterJson&)>& keep) const
{
    RegisterJson found = RegisterJson::array();
    for (int page = 1;; ++page) {
        const Reply reply = clientDocInfo(where, page, PageSize);
        if (!reply.parsed())
            return std::nullopt;
        const RegisterJson& response = reply.response();
        if (IsRefusal(response))
            return std::nullopt;
        if (!response.is_object())
            break; // no response: no entries
        if (const auto results = response.find("results"); results != response.end() && results->is_array())
            for (const RegisterJson& entry : *results)
                if (keep(entry))
                    found.push_back(entry);
        // Read again from each reply. With 120 matches at 50 a page the total is 3, and the loop
        // ends after page 3. A missing or unreadable total counts as 0 and ends it after the first
        // page.
        const qint64 pages = RegisterJsonInteger(response.value("totalPages", RegisterJson())).value_or(0);
        if (page >= pages)
            break;
    }
    return found;
}

std::optional<RegisterJson> TeCustomer::DetailedSearch(const QString& plateNumber, TSearchType searchType) const
{
    // plateLike is appended after both arg() calls; a pattern such as '%12%' inside the text would
    // otherwise be taken for a placeholder.
    QString where = QStringLiteral("( client_docs.client_service_type_id = %1 ) and ( client_docs.branch = %2 )")
                        .arg(m_profile.aadeServiceType)
                        .arg(m_branch)
                    + plateLike(plateNumber);
    // State 5 is completed and 6 cancelled; all lower states count as pending.
    switch (searchType) {
    case TSearchType::stPending: where += QStringLiteral(" and ( client_docs.state < 5 )"); break;
    case TSearchType::stCompleted: where += QStringLiteral(" and ( client_docs.state = 5 )"); break;
    case TSearchType::stCanceled: where += QStringLiteral(" and ( client_docs.state = 6 )"); break;
    }
    return pageThrough(where, [](const RegisterJson&) { return true; });
}

// The second parameter alone selects this overload. TSearchType is a scoped enumeration and does
// not convert to bool, so the two cannot be confused.
std::optional<RegisterJson> TeCustomer::DetailedSearch(const QString& plateNumber, bool nonCorrelatedOnly) const
{
    // "between" includes both ends, so completed entries (5) are listed and cancelled ones (6) are
    // not.
    const QString where = QStringLiteral("( client_docs.client_service_type_id = %1 ) and ( client_docs.branch = %2 ) "
                                         "and ( client_docs.state between 2 and 5 )")
                              .arg(m_profile.aadeServiceType)
                              .arg(m_branch)
                          + plateLike(plateNumber);
    return pageThrough(where, [nonCorrelatedOnly](const RegisterJson& entry) {
        if (!entry.is_object())
            return false;
        // An entry without any update is left out, as there is nothing to judge it by.
        const auto updates = entry.find("updates");
        if (updates == entry.end() || !updates->is_array() || updates->empty())
            return false;
        const RegisterJson& first = updates->front();
        // A missing "nonIssueInvoice" reads as false, so the entry stays in.
        if (first.is_object() && first.value("nonIssueInvoice", false) == true)
            return false;
        if (nonCorrelatedOnly) {
            // A missing member and an empty array both mean not correlated yet; one element is
            // enough to drop the entry.
            const auto correlations = entry.find("correlations");
            if (correlations != entry.end() && correlations->is_array() && !correlations->empty())
                return false;
        }
        return true;
    });
}

// The whole reply is handed on, not just its "response". A refusal sent with status 200 therefore
// also arrives as a value, and the caller has to look for it, as pageVehicles does.
std::optional<RegisterJson> TeCustomer::GetVehicles(int page, int pageSize, const QString& lookingForPlate) const
{
    const QString where = QStringLiteral("( client_docs.client_service_type_id = %1 ) and ( client_docs.branch = %2 ) and "
                                         "( client_docs.completion_date_time is NULL ) and ( client_docs.cancel_id is NULL )")
                              .arg(m_profile.aadeServiceType)
                              .arg(m_branch)
                          + plateLike(lookingForPlate);
    Reply reply = clientDocInfo(where, page, pageSize);
    if (!reply.parsed())
        return std::nullopt;
    return std::move(reply.body);
}

// Unlike pageThrough, a failed or refused page only ends the loop: if page 3 fails, the entries of
// pages 1 and 2 are returned. The result may thus be partial, and an empty array does not prove
// that there are no open entries.
RegisterJson TeCustomer::pageVehicles(const QString& plate) const
{
    RegisterJson found = RegisterJson::array();
    for (int page = 1;; ++page) {
        const std::optional<RegisterJson> reply = GetVehicles(page, PageSize, plate);
        if (!reply)
            break;
        const RegisterJson response = reply->value("response", RegisterJson());
        if (!response.is_object() || IsRefusal(response))
            break;
        if (const auto results = response.find("results"); results != response.end() && results->is_array())
            for (const RegisterJson& entry : *results)
                found.push_back(entry);
        if (page >= RegisterJsonInteger(response.value("totalPages", RegisterJson())).value_or(0))
            break;
    }
    return found;
}

RegisterJson TeCustomer::GetAllVehicles() const { return pageVehicles({}); }

RegisterJson TeCustomer::GetSimilarVehicles(const QString& plateNumber) const { return pageVehicles(plateNumber); }

// Checks run from the outside in: HTTP status, JSON body, the middleware's refusal, the tax
// authority's refusal, then the id. The first that fails fills the result and ends the method, so
// "ClientID" is present only on success, together with an "ErrorID" of 0.
RegisterJson TeCustomer::sendEntry(const char* path, RegisterJson data, const char* idMember) const
{
    const Reply reply = post(path, std::move(data));
    RegisterJson result = RegisterJson::object();
    if (reply.status != 200) {
        result["UserRequestID"] = "";
        // The HTTP status itself serves as the error number: a 503 is reported as 503 with its
        // reason text.
        result["ErrorID"] = reply.status;
        result["ErrorDescription"] = reply.reason.toStdString();
        return result;
    }
    if (!reply.body) {
        result["ErrorID"] = -1;
        result["ErrorDescription"] = NotValidJson.toStdString();
        return result;
    }
    result["UserRequestID"] = RegisterJsonText(reply.body->value("userRequestID", RegisterJson())).toStdString();
    const RegisterJson& response = reply.response();
    // A refusal never reads as success, whatever code it carries.
    const auto refusalCode = [](std::optional<qint64> code) { return code && *code != 0 ? *code : -1; };
    if (response.is_object() && response.contains("apiError")) {
        // On a const object, operator[] requires that the member exists; the contains() test above
        // provides for that.
        const RegisterJson& error = response["apiError"];
        const RegisterJson none;
        // A code of 0 or one that cannot be read becomes -1, while 105 stays 105.
        result["ErrorID"] = refusalCode(RegisterJsonInteger(error.is_object() ? error.value("code", none) : none));
        // An "apiError" that is not an object is itself used as the description.
        result["ErrorDescription"] = RegisterJsonText(error.is_object() ? error.value("description", none) : error).toStdString();
        return result;
    }
    if (response.is_object() && response.contains("aaedeError")) {
        const RegisterJson& error = response["aaedeError"];
        const RegisterJson none;
        // Only the first of the listed errors is reported. Its members are spelled "Code" and
        // "Message" with capitals, unlike those of "apiError", and nlohmann's lookup is
        // case-sensitive.
        const RegisterJson errors = error.is_object() ? error.value("errors", none) : none;
        const RegisterJson first = errors.is_array() && !errors.empty() ? errors.front() : none;
        result["ErrorID"] = refusalCode(RegisterJsonInteger(first.is_object() ? first.value("Code", none) : none));
        result["ErrorDescription"] = RegisterJsonText(first.is_object() ? first.value("Message", none) : none).toStdString();
        return result;
    }
    // Success only with the register's id of what it made.
    const auto id = response.is_object() ? response.find(idMember) : response.end();
    const std::optional<qint64> clientId =
        response.is_object() && id != response.end() ? RegisterJsonInteger(*id) : std::optional<qint64>();
    // A reply with no refusal but without an integer id is reported as an error too, so the caller
    // never stores an entry without a number.
    if (!clientId) {
        result["ErrorID"] = -1;
        result["ErrorDescription"] = NotValidJson.toStdString();
        return result;
    }
    result["ErrorID"] = 0;
    result["ErrorDescription"] = "";
    result["ClientID"] = *clientId;
    return result;
}

// The last argument names the reply member that must hold the id. "ClientID" is thus the
// "newClientDclId" here, and the "updateUniqueId" in Update.
RegisterJson TeCustomer::Insert(RegisterJson data) const { return sendEntry("/sendClient", std::move(data), "newClientDclId"); }

RegisterJson TeCustomer::Update(RegisterJson data) const
{
    return sendEntry("/updateClient", std::move(data), "updateUniqueId");
}

// Works from an entry as a search returned it. The charge data of the exit is taken from the first
// update, so an entry that lacks one, or its own id, is turned away before anything is sent.
bool TeCustomer::Completed(const std::optional<RegisterJson>& entry) const
{
    if (!entry || !entry->is_object())
        return false;
    const std::optional<quint64> id = RegisterEntryId(*entry);
    const auto updates = entry->find("updates");
    if (!id || updates == entry->end() || !updates->is_array() || updates->empty() || !updates->front().is_object())
        return false;
    const RegisterJson& first = updates->front();
    RegisterJson body = RegisterJson::object();
    body["aaedeUserId"] = "";
    body["initialDclId"] = *id;
    body["entryCompletion"] = true;
    // A member missing from the update is left out of the body instead of being sent empty. The
    // order of this list is the order in the body.
    for (const char* member : {"providedServiceCategoryId", "clientServiceTypeId", "amount", "invoiceKindId",
                               "providedServiceCategoryOther", "invoiceCounterparty", "invoiceCounterpartyCountry",
                               "comments"})
        if (const auto it = first.find(member); it != first.end())
            body[member] = *it;
    return post("/updateClient", std::move(body)).accepted();
}

bool TeCustomer::Cancel(quint64 id) const
{
    RegisterJson body = RegisterJson::object();
    body["aaedeUserId"] = "";
    body["dclId"] = id;
    return post("/cancelClient", std::move(body)).accepted();
}

// An entry whose id cannot be read gives false with nothing sent. The inner call takes the quint64
// overload, since an exact match is preferred to a conversion to RegisterJson.
bool TeCustomer::Cancel(const RegisterJson& entry) const
{
    const std::optional<quint64> id = RegisterEntryId(entry);
    return id && Cancel(*id);
}

bool TeCustomer::Corellation(quint64 vehicleId, const QString& mark) const
{
    bool ok = false;
    // An empty text, "12a" and a number beyond 64 bits all leave ok false; " 4000123 " is sent as
    // the number 4000123. Negative numbers parse but are turned away as well.
    const qint64 number = mark.trimmed().toLongLong(&ok);
    if (!ok || number < 0)
        throw Error(InvalidMark);
    RegisterJson body = RegisterJson::object();
    body["aaedeUserId"] = "";
    body["correlatedDCLids"] = vehicleId;
    body["mark"] = number;
    // Moving the body selects the RegisterJson overload below, which does the sending.
    return Corellation(std::move(body));
}

bool TeCustomer::Corellation(RegisterJson data) const { return post("/clientCorrelation", std::move(data)).accepted(); }

// --- the company's user ------------------------------------------------------

QString TeCustomer::CreateUserReplyFile(const QString& afm)
{
    // The number becomes part of a file name, so a text such as "../12" must not pass. An empty
    // one is turned away as well; the length is not checked.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(afm).hasMatch())
        throw Error(InvalidAfm);
    return AppHome::filePath(QStringLiteral("log/") + afm + QStringLiteral(" UserData Response.json"));
}

QString TeCustomer::CreateUser(const QString& url, const RegisterSuperUser& superUser, const RegisterNewUser& user)
{
    // Both lines can raise, and they stand first so that a bad VAT number or address stops the
    // call before a user is created at the register.
    const QString replyFile = CreateUserReplyFile(user.afm);
    const QString base = RegisterBase(url);

    // Sent directly and not through post, which would add an "aaedeUserId"; that id is what this
    // request is meant to obtain.
    RegisterJson body = RegisterJson::object();
    body["username"] = user.userName.toStdString();
    body["password"] = user.password.toStdString();
    body["afm"] = user.afm.toStdString();
    HttpRequest request = RegisterRequest("POST", base + QStringLiteral("/int/pspel/createUser"), superUser);
    request.body = BodyText(body);
    // Replaces the general limit of 16 MiB with 1 MiB, as this reply describes a single user.
    request.maxReplyBytes = 1024 * 1024;
    const HttpResponse reply = HttpClient().send(request);

    // Written before the status is examined, so the reply to a refused request is kept as well.
    WritePrivateFile(replyFile, MaskedReply(reply.body));
    if (reply.status != 200)
        return {};
    const std::optional<RegisterJson> json = ParsedObject(reply.body);
    if (!json)
        return {};
    const auto response = json->find("response");
    if (response == json->end() || !response->is_object() || response->contains("apiError"))
        return {};
    const auto id = response->find("aaedeUserId");
    // The id may come as text or as an integer; null, a fraction or an object counts as no id and
    // gives an empty text.
    if (id == response->end() || !(id->is_string() || id->is_number_integer()))
        return {};
    return RegisterJsonText(*id);
}

// --- plates ------------------------------------------------------------------

QChar TeCustomer::ConvertCharToEng(QChar c)
{
    // Built on the first call and shared afterwards. Each of the 24 rows has a Latin letter of its
    // own, so different Greek letters never fall together; Θ, Ξ, Ψ and Ω take U, J, C and V. A new
    // row has to keep that.
    static const QHash<QChar, QChar> latin = [] {
        const struct {
            const char16_t* greek;
            char latin;
        } table[] = {
            {u"ΑΆαά", 'A'}, {u"Ββ", 'B'},     {u"Γγ", 'G'},   {u"Δδ", 'D'},     {u"ΕΈεέ", 'E'}, {u"Ζζ", 'Z'},
            {u"ΗΉηή", 'H'}, {u"Θθ", 'U'},     {u"ΙΊΪιίϊ", 'I'}, {u"Κκ", 'K'},   {u"Λλ", 'L'},   {u"Μμ", 'M'},
            {u"Νν", 'N'},   {u"Ξξ", 'J'},     {u"ΟΌοό", 'O'}, {u"Ππ", 'P'},     {u"Ρρ", 'R'},   {u"Σσς", 'S'},
            {u"Ττ", 'T'},   {u"ΥΎυύ", 'Y'},   {u"Φφ", 'F'},   {u"Χχ", 'X'},     {u"Ψψ", 'C'},   {u"ΩΏωώ", 'V'},
        };
        QHash<QChar, QChar> map;
        // Each character of a row becomes a key, so the listed accented forms, small letters and
        // the final sigma lead to the same capital.
        for (const auto& row : table)
            for (const QChar g : QString::fromUtf16(row.greek))
                map.insert(g, QLatin1Char(row.latin));
        return map;
    }();
    // A character outside the table, such as a digit or a Latin letter, comes back unchanged.
    return latin.value(c, c);
}

QString TeCustomer::ConvertToLatin(const QString& text)
{
    static const QString dropped = QStringLiteral(" `~!@#$%^&*()-_=+[]{}\\|;:'\",<.>/?");
    QString plate;
    for (QChar c : text.trimmed()) {
        // Only a to z are raised here; small Greek letters need no such step, as the table maps
        // them straight to capitals.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
        // Blanks and punctuation inside the plate go too, so "YXB 1234" and "yxb-1234" both become
        // "YXB1234".
        if (dropped.contains(c))
            continue;
        plate += ConvertCharToEng(c);
    }
    return plate;
}

} // namespace qv
