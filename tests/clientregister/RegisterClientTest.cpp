/*
 * Drives TeCustomer and the register entry helpers against a fake register, checking both the
 * requests that leave and what is made of the answers. The fixture writes the super user's
 * settings into a test home first, since creating a client needs them. Creation itself already
 * sends a GET for the predefined values, so tests that count requests clear the fake's record
 * after it, or before it when that GET is what they look at. Entries put in with add() are what
 * the searches find, and faults are queued with failNext or failPage ahead of the call that is to
 * meet them.
 */
#include "clientregister/RegisterEntry.h"
#include "clientregister/TeCustomer.h"
#include "shell/net/Http.h"
#include "shell/security/SecretBox.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeClientRegister.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace qv;
using json = nlohmann::ordered_json;

namespace {

// The expected bodies spell this number out ("client_docs.branch = 3", "branch":3), so a change
// here has to be made in them too.
constexpr int Branch = 3;
// Digits only, as CreateUser demands of a VAT number before it names a file after it.
const QString Afm = QStringLiteral("094014201");

// Googletest builds a new fixture object for each test, so home and reg are constructed again
// every time and no test may count on entries added by another.
class RegisterClientTest : public ::testing::Test {
protected:
    // Runs before each test body, hence before any client() call. With only the user name in this
    // file the creation of a client raises NotConfigured, as WithoutTheSuperUserNothingIsSent
    // shows.
    void SetUp() override { home.write(QStringLiteral("cSr.dat"), test::FakeClientRegister::superUserSettings()); }

    // The company's user id as the company's row keeps it: sealed.
    static QString storedUserId() { return SecretBox::fromHome().seal(QLatin1String(test::FakeClientRegister::UserId)); }
    // Without a url the client talks to the fixture's own register; a test that sets up another
    // one has to pass that one's address. The pointer is null for a service type that has no
    // class.
    std::unique_ptr<TeCustomer> client(int serviceType, const QString& url = {})
    {
        return TeCustomer::CreateCustomer(serviceType, url.isEmpty() ? reg.url() : url, QStringLiteral("demo-user"),
                                          storedUserId(), Afm, Branch);
    }
    // Puts a single entry into an array so that ids() can read it; nullopt is passed on and reads
    // there as "none".
    static std::optional<json> one(const std::optional<json>& entry)
    {
        return entry ? std::optional<json>(json::array({*entry})) : std::nullopt;
    }
    // Lists the ids in the order the entries came, so a comparison checks the order as well:
    // entries 3 and 5 give "3,5", not "5,3". An empty array gives an empty text and nullopt gives
    // "none", which keeps nothing found apart from no answer.
    static QString ids(const std::optional<json>& entries)
    {
        if (!entries)
            return QStringLiteral("none");
        // An entry without idDcl shows as 0 in the list instead of dropping out unnoticed.
        QStringList out;
        for (const json& e : *entries)
            out << QString::number(e.value("idDcl", qint64(0)));
        return out.join(QLatin1Char(','));
    }

    // Members are constructed in this order and destroyed in the reverse one, so the home is there
    // before the register starts and until after it has gone.
    test::TestHome home;
    test::FakeClientRegister reg;
};

} // namespace

TEST_F(RegisterClientTest, EachServiceTypeHasItsClassNamesAndPredefinedValues)
{
    // Internal types 20, 21 and 22 all map to the register's type 2 and share its two JSON names;
    // what tells them apart is the class that is created, checked after the loop.
    const struct {
        int type;
        int aade;
        const char* dataType;
        const char* jsonSt;
        bool keepsBranches;
    } cases[] = {
        {10, 1, "rentalType", "rental", true},
        {20, 2, "parkingCarWashType", "parkingCarWash", false},
        {21, 2, "parkingCarWashType", "parkingCarWash", false},
        {22, 2, "parkingCarWashType", "parkingCarWash", false},
        {30, 3, "garageType", "garage", true},
    };
    for (const auto& c : cases) {
        // Cleared in each round and before the creation, so that the count below covers the GET of
        // this one client.
        reg.peer().clearRequests();
        std::unique_ptr<TeCustomer> made = client(c.type);
        ASSERT_TRUE(made) << c.type;
        EXPECT_EQ(made->InternalServiceType(), c.type);
        EXPECT_EQ(made->aadeServiceType(), c.aade);
        EXPECT_EQ(made->ServiceJSONDataTypeSt(), QLatin1String(c.dataType));
        EXPECT_EQ(made->ServiceJSONSt(), QLatin1String(c.jsonSt));
        EXPECT_EQ(made->ServiceDescription(), RegisterServiceProfileOf(c.type)->description);
        EXPECT_EQ(made->DefaultChargeType(), 7);
        EXPECT_EQ(made->AvailableServices().size(), 3u) << c.type;
        EXPECT_EQ(made->InvoiceTypes().size(), 4u) << c.type;
        EXPECT_EQ(TChargeType::of(made->AvailableServices()[2]).ChargeType, 1);

        // One GET of the service's predefined values, signed by the super user.
        const QList<test::FakeRequest> asked = reg.requests(test::FakeClientRegister::GetPredefines);
        // An ASSERT, because asked[0] below needs an element to read.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].method, QStringLiteral("GET"));
        // The query carries the register's type, not the internal one: a client of type 21 asks
        // with clientServiceType=2.
        EXPECT_EQ(asked[0].target, QStringLiteral("/getPredefines?clientServiceType=%1").arg(c.aade));
        EXPECT_EQ(asked[0].header("Authorization"),
                  "Basic " + QByteArray("pspel-admin:fake-super-pass-0001").toBase64());

        // The same single branch is offered to each client. Types 10 and 30 keep it and report 1;
        // types 20, 21 and 22 pass it over and report 0.
        made->SetBranches(json::array({{{"ID", 1}, {"Name", "Κεντρικό"}, {"BranchCode", 0}}}));
        EXPECT_EQ(made->Branches().size(), c.keepsBranches ? 1u : 0u) << c.type;
    }
    EXPECT_TRUE(dynamic_cast<TCarRental*>(client(10).get()));
    EXPECT_TRUE(dynamic_cast<TParking*>(client(20).get()));
    EXPECT_TRUE(dynamic_cast<TCarWash*>(client(21).get()));
    EXPECT_TRUE(dynamic_cast<TParkingAndCarWash*>(client(22).get()));
    EXPECT_TRUE(dynamic_cast<TCarRepair*>(client(30).get()));
    // A client of type 22 answers to this class as well as to TParkingAndCarWash, so code that
    // asks for either finds it.
    EXPECT_TRUE(dynamic_cast<TParkingOrCarWash*>(client(22).get()));
}

TEST_F(RegisterClientTest, AnotherServiceTypeHasNoClientAndSendsNothing)
{
    reg.peer().clearRequests();
    // Numbers beside the known 10, 20 to 22 and 30. The answer is a null pointer, not an error,
    // and it comes before the GET for the predefined values goes out.
    for (int type : {0, 11, 23, 31, -10})
        EXPECT_FALSE(client(type)) << type;
    EXPECT_TRUE(reg.peer().requests().isEmpty());
}

TEST_F(RegisterClientTest, PredefinedValuesThatAreNotThereLeaveTheClientUsable)
{
    // Queued before client(), because the request it is meant for is sent during the creation.
    reg.failNext(test::FakeClientRegister::GetPredefines, test::FakeReply::text(404, "Not Found"));
    std::unique_ptr<TeCustomer> made = client(20);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->AvailableServices().empty());
    EXPECT_TRUE(made->InvoiceTypes().empty());
    // Plate and service type are left to the fake's defaults. The search below, for IKA and by a
    // client of type 20, finds the entry only as long as those defaults match it.
    const qint64 id = reg.add({.branch = Branch, .state = 3});
    EXPECT_EQ(ids(made->DetailedSearch(QStringLiteral("IKA"), TSearchType::stPending)), QString::number(id));
}

TEST_F(RegisterClientTest, PlatesAreTurnedToTheRegistersLatinForm)
{
    const struct {
        const char* typed;
        const char* latin;
    } cases[] = {
        {"ΙΚΑ-1234", "IKA1234"},
        {"ικα 1234", "IKA1234"},
        {"  ικα-1234  ", "IKA1234"},
        {" -./ _ ", ""},
        {"abc12", "ABC12"},
        {"ΆάΈέΉήΊίϊΪΌόΎύΏώ", "AAEEHHIIIIOOYYVV"},
        {"ΘθΞξΨψΩωΣσς", "UUJJCCVVSSS"},
        {"ΒΓΔΖΚΛΜΝΠΡΤΦΧ", "BGDZKLMNPRTFX"},
        {"ΐΰΫϋ", "ΐΰΫϋ"},
        {"AB'1\"2;3%4_5", "AB12345"},
        {"äé", "äé"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TeCustomer::ConvertToLatin(QString::fromUtf8(c.typed)), QString::fromUtf8(c.latin)) << c.typed;
}

// Every call of the client, for each service type: the path, the body exactly
// (member order too) and what the client makes of the register's answer.
TEST_F(RegisterClientTest, EveryCallSendsItsBodyAndReadsItsReply)
{
    // The ids of the four entries each round works on. They are known only once the fake has
    // handed them out, which is why the table below names them by token.
    struct Ids {
        qint64 pending, completed, cancelled, correlated;
    };
    // Each call turns its outcome into text, so that one comparison with result serves calls that
    // answer entries, a bool or a JSON object.
    struct Case {
        const char* name;
        const char* path;
        // Tokens: {T} type table, {S} register service type, {P} pending entry id,
        // {C} completed, {X} cancelled, {R} correlated, {U} the company's user id.
        const char* body;
        // The last argument is the register of the current round: a call reads the changed entry
        // back from it, or fetches the entry it has to hand over.
        std::function<QString(TeCustomer&, const Ids&, test::FakeClientRegister&)> call;
        const char* result;
    };
    // The order matters, as all cases of a round share the same four entries. The searches come
    // first; after them Completed moves the pending entry to state 5 and Cancel by id moves the
    // correlated one to state 6, and a search placed behind those would list other ids than the
    // table says.
    const QList<Case> cases = {
        {"GetVehicleData", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.completion_date_time is NULL ) and ( client_docs.cancel_id is NULL ) and ( client_docs.branch = 3 ) and (( {T}.vehicle_registration_number = 'IKA1234' ) or ( {T}.foreign_vehicle_registration_number = 'IKA1234' ))","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) {
             // Typed in small Greek letters with a dash; the condition sent and LastPlateNumber()
             // must both hold the converted form, IKA1234.
             const QString found = ids(one(c.GetVehicleData(QStringLiteral("ικα-1234"))));
             return found + QLatin1Char('/') + c.LastPlateNumber();
         },
         "{P}/IKA1234"},
        {"GetIsInUse of a completed entry", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.completion_date_time is NULL ) and ( client_docs.cancel_id is NULL ) and ( client_docs.branch = 3 ) and (( {T}.vehicle_registration_number = 'IKA9999' ) or ( {T}.foreign_vehicle_registration_number = 'IKA9999' ))","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return c.GetIsInUse(QStringLiteral("IKA 9999")) ? QStringLiteral("in use") : QStringLiteral("free"); },
         "free"},
        {"GetVehicleDataByID", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( {T}.id_dcl = {C} )","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids& i, auto&) { return ids(one(c.GetVehicleDataByID(quint64(i.completed)))); }, "{C}"},
        {"GetVehicleEntries", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.completion_date_time is NULL ) and ( client_docs.cancel_id is NULL ) and ( client_docs.branch = 3 ) and (( {T}.vehicle_registration_number = 'IKA5555' ) or ( {T}.foreign_vehicle_registration_number = 'IKA5555' ))","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return ids(c.GetVehicleEntries(QStringLiteral("IKA5555"))); }, "{R}"},
        {"DetailedSearch pending", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.client_service_type_id = {S} ) and ( client_docs.branch = 3 ) and (( {T}.vehicle_registration_number like '%IKA%' ) or ( {T}.foreign_vehicle_registration_number like '%IKA%' )) and ( client_docs.state < 5 )","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return ids(c.DetailedSearch(QStringLiteral("ικα"), TSearchType::stPending)); },
         "{P},{R}"},
        {"DetailedSearch completed", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.client_service_type_id = {S} ) and ( client_docs.branch = 3 ) and ( client_docs.state = 5 )","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return ids(c.DetailedSearch(QStringLiteral("  "), TSearchType::stCompleted)); },
         "{C}"},
        {"DetailedSearch cancelled", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.client_service_type_id = {S} ) and ( client_docs.branch = 3 ) and (( {T}.vehicle_registration_number like '%XYZ%' ) or ( {T}.foreign_vehicle_registration_number like '%XYZ%' )) and ( client_docs.state = 6 )","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return ids(c.DetailedSearch(QStringLiteral("xyz"), TSearchType::stCanceled)); },
         "{X}"},
        {"DetailedSearch for a correlation", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.client_service_type_id = {S} ) and ( client_docs.branch = 3 ) and ( client_docs.state between 2 and 5 ) and (( {T}.vehicle_registration_number like '%IKA%' ) or ( {T}.foreign_vehicle_registration_number like '%IKA%' ))","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return ids(c.DetailedSearch(QStringLiteral("IKA"), true)); }, "{P},{C}"},
        {"DetailedSearch for a correlation, correlated too", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.client_service_type_id = {S} ) and ( client_docs.branch = 3 ) and ( client_docs.state between 2 and 5 ) and (( {T}.vehicle_registration_number like '%IKA%' ) or ( {T}.foreign_vehicle_registration_number like '%IKA%' ))","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return ids(c.DetailedSearch(QStringLiteral("IKA"), false)); },
         "{P},{C},{R}"},
        {"GetVehicles", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.client_service_type_id = {S} ) and ( client_docs.branch = 3 ) and ( client_docs.completion_date_time is NULL ) and ( client_docs.cancel_id is NULL )","Page":2,"PageSize":1})J",
         [](TeCustomer& c, const Ids&, auto&) {
             // Unlike the searches, this call answers the register's whole page with its envelope.
             // Two entries are open, the pending and the correlated one, so with one entry a page
             // there are 2 pages and the second holds {R}.
             const std::optional<json> page = c.GetVehicles(2, 1, {});
             return page ? QString::fromStdString(page->at("response").at("totalPages").dump()) + QLatin1Char('/')
                               + QString::number(page->at("response").at("results")[0].value("idDcl", qint64(0)))
                         : QStringLiteral("none");
         },
         "2/{R}"},
        {"GetSimilarVehicles", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.client_service_type_id = {S} ) and ( client_docs.branch = 3 ) and ( client_docs.completion_date_time is NULL ) and ( client_docs.cancel_id is NULL ) and (( {T}.vehicle_registration_number like '%1234%' ) or ( {T}.foreign_vehicle_registration_number like '%1234%' ))","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return ids(c.GetSimilarVehicles(QStringLiteral("1234"))); }, "{P}"},
        {"GetAllVehicles", "/clientDocInfo",
         R"J({"aaedeUserId":"{U}","WhereClause":"( client_docs.client_service_type_id = {S} ) and ( client_docs.branch = 3 ) and ( client_docs.completion_date_time is NULL ) and ( client_docs.cancel_id is NULL )","Page":1,"PageSize":50})J",
         [](TeCustomer& c, const Ids&, auto&) { return ids(c.GetAllVehicles()); }, "{P},{R}"},
        {"Update", "/updateClient",
         R"J({"initialDclId":{P},"aaedeUserId":"{U}","providedServiceCategoryId":101,"invoiceKindId":1,"amount":12.5})J",
         [](TeCustomer& c, const Ids& i, auto&) {
             // The client puts the company's user id into aaedeUserId where the member already
             // stands, so initialDclId stays first in the body sent.
             json body = json::object();
             body["initialDclId"] = i.pending;
             body["aaedeUserId"] = "";
             body["providedServiceCategoryId"] = 101;
             body["invoiceKindId"] = 1;
             body["amount"] = 12.5;
             const json result = c.Update(body);
             // dump() suits the number; on a text it would keep the quotes, hence
             // get<std::string>() for the request id.
             return QString::fromStdString(result.at("ErrorID").dump()) + QLatin1Char('/')
                    + QString::fromStdString(result.at("UserRequestID").get<std::string>());
         },
         "0/REQ-1"},
        {"Completed", "/updateClient",
         R"J({"aaedeUserId":"{U}","initialDclId":{P},"entryCompletion":true,"providedServiceCategoryId":{S}01,"clientServiceTypeId":{S},"amount":25.0,"invoiceKindId":1,"comments":"Πλύσιμο"})J",
         [](TeCustomer& c, const Ids& i, test::FakeClientRegister& reg) {
             // The values sent come from the entry's first update as the fake keeps it: the amount
             // is 25.0, not the 12.5 of the Update case just before.
             const bool done = c.Completed(reg.entry(i.pending));
             // The bool prints as 1, and the 5 behind the slash is the state read back from the
             // register, the one the search for completed entries asks for.
             return QStringLiteral("%1/%2").arg(done).arg(reg.entry(i.pending).value("state", 0));
         },
         "1/5"},
        {"Cancel by id", "/cancelClient", R"J({"aaedeUserId":"{U}","dclId":{R}})J",
         [](TeCustomer& c, const Ids& i, test::FakeClientRegister& reg) {
             // State 6 read back shows that the register itself took the cancellation, beyond the
             // call saying so.
             return QStringLiteral("%1/%2").arg(c.Cancel(quint64(i.correlated))).arg(reg.entry(i.correlated).value("state", 0));
         },
         "1/6"},
        {"Cancel an entry", "/cancelClient", R"J({"aaedeUserId":"{U}","dclId":{C}})J",
         [](TeCustomer& c, const Ids& i, test::FakeClientRegister& reg) { return QString::number(c.Cancel(reg.entry(i.completed))); }, "1"},
        {"Corellation by MARK", "/clientCorrelation",
         R"J({"aaedeUserId":"{U}","correlatedDCLids":{X},"mark":400001234567})J",
         [](TeCustomer& c, const Ids& i, test::FakeClientRegister& reg) {
             // The blanks around the MARK are trimmed and it goes out as a JSON number.
             // 400001234567 does not fit 32 bits, so a narrower conversion on the way would show
             // here.
             const bool done = c.Corellation(quint64(i.cancelled), QStringLiteral(" 400001234567 "));
             return QStringLiteral("%1/%2").arg(done).arg(QString::fromStdString(reg.entry(i.cancelled)["correlations"].dump()));
         },
         R"J(1/[{"mark":400001234567}])J"},
        {"Corellation by fiscal receipt", "/clientCorrelation",
         R"J({"aaedeUserId":"{U}","correlatedDCLids":{X},"fim":{"fimNumber":"ABC12345678","fimAA":42,"fimIssueDate":"2026-12-14","fimIssueTime":"10:30:00"}})J",
         [](TeCustomer& c, const Ids& i, auto&) {
             // This overload takes a body made by the caller and fills in the user id; the fim
             // part has to arrive as it was built.
             json body = json::object();
             body["aaedeUserId"] = "";
             body["correlatedDCLids"] = i.cancelled;
             body["fim"] = {{"fimNumber", "ABC12345678"}, {"fimAA", 42}, {"fimIssueDate", "2026-12-14"}, {"fimIssueTime", "10:30:00"}};
             return QString::number(c.Corellation(body));
         },
         "1"},
        {"Insert", "/sendClient",
         R"J({"aaedeUserId":"{U}","branch":3,"useCase":{"{J}":{"vehicleRegistrationNumber":"NEW1"}}})J",
         [](TeCustomer& c, const Ids&, test::FakeClientRegister& reg) {
             // No aaedeUserId is given here, yet the expected body begins with it: a missing
             // member is put at the front, not appended after useCase.
             json body = json::object();
             body["branch"] = Branch;
             body["useCase"] = {{c.ServiceJSONSt().toStdString(), {{"vehicleRegistrationNumber", "NEW1"}}}};
             const json result = c.Insert(body);
             const qint64 id = result.value("ClientID", qint64(0));
             // "0/1/" reads as no error, a new entry in state 1 under the returned ClientID, and
             // no description after the last slash.
             return QStringLiteral("%1/%2/%3")
                 .arg(QString::fromStdString(result.at("ErrorID").dump()))
                 .arg(reg.entry(id).value("state", 0))
                 .arg(QString::fromStdString(result.at("ErrorDescription").get<std::string>()));
         },
         "0/1/"},
    };

    for (const RegisterServiceProfile& profile : RegisterServiceProfiles()) {
        // Hides the fixture's register on purpose: the cases change their entries, so each profile
        // starts from a new one. This is also why client() below is given the address; without it
        // the client would ask the fixture's.
        test::FakeClientRegister reg;
        const int s = profile.aadeServiceType;
        Ids i{};
        // The searches list entries in the order they are added here, which the expected
        // "{P},{C},{R}" relies on.
        i.pending = reg.add({.serviceType = s, .branch = Branch, .plate = QStringLiteral("IKA1234"), .state = 3});
        // The completion time is needed besides state 5, because the conditions for open entries
        // test completion_date_time and not the state.
        i.completed = reg.add({.serviceType = s, .branch = Branch, .plate = QStringLiteral("IKA9999"), .state = 5,
                                 .completed = QDateTime(QDate(2026, 12, 14), QTime(9, 0))});
        i.cancelled = reg.add({.serviceType = s, .branch = Branch, .plate = QStringLiteral("XYZ1000"), .state = 6});
        // Still open, so it turns up among the pending entries; its mark is what takes it out of
        // the correlation search when the flag is true.
        i.correlated = reg.add({.serviceType = s, .branch = Branch, .plate = QStringLiteral("IKA5555"), .state = 2,
                                  .correlatedMarks = {400000000001}});
        // Neither another branch nor another service type is listed.
        reg.add({.serviceType = s, .branch = 0, .plate = QStringLiteral("IKA1234"), .state = 3});
        // Gives the next of the types 1 to 3 in a circle: 1 gives 2, 2 gives 3 and 3 gives 1, so
        // it differs from s for each of them.
        reg.add({.serviceType = s % 3 + 1, .branch = Branch, .plate = QStringLiteral("IKA1234"), .state = 3});
        std::unique_ptr<TeCustomer> c = client(profile.internalType, reg.url());
        ASSERT_TRUE(c);
        // Takes the text by value, so the table stays untouched for the next profile. {J} is the
        // service's name inside useCase, such as parkingCarWash, and "{S}01" becomes 201 for
        // service type 2. The braces of the JSON itself do not match a token and stay.
        const auto fill = [&](QString text) {
            return text.replace(QStringLiteral("{T}"), QLatin1String(profile.typeTable))
                .replace(QStringLiteral("{S}"), QString::number(s))
                .replace(QStringLiteral("{J}"), QLatin1String(profile.jsonSt))
                .replace(QStringLiteral("{U}"), QLatin1String(test::FakeClientRegister::UserId))
                .replace(QStringLiteral("{P}"), QString::number(i.pending))
                .replace(QStringLiteral("{C}"), QString::number(i.completed))
                .replace(QStringLiteral("{X}"), QString::number(i.cancelled))
                .replace(QStringLiteral("{R}"), QString::number(i.correlated));
        };
        for (const Case& k : cases) {
            // Makes sent[0] the first request of this case and not one left from the case before.
            reg.peer().clearRequests();
            const QString result = k.call(*c, i, reg);
            // The internal type is in the message because 20, 21 and 22 send the same bodies and
            // could not be told apart by them.
            const QString what = QStringLiteral("%1 (%2)").arg(QLatin1String(k.name)).arg(profile.internalType);
            EXPECT_EQ(result, fill(QString::fromUtf8(k.result))) << what.toStdString();
            const QList<test::FakeRequest> sent = reg.peer().requests();
            ASSERT_FALSE(sent.isEmpty()) << what.toStdString();
            EXPECT_EQ(sent[0].path, QLatin1String(k.path)) << what.toStdString();
            // ordered_json compares members in sequence, so a body with the right members in
            // another order fails here; with plain nlohmann::json it would pass.
            EXPECT_EQ(sent[0].json(), json::parse(fill(QString::fromUtf8(k.body)).toStdString())) << what.toStdString();
        }
    }
}

TEST_F(RegisterClientTest, RequestsAreIndentedJsonSignedByTheSuperUser)
{
    std::unique_ptr<TeCustomer> c = client(30);
    reg.peer().clearRequests();
    // The entry is added only to have an id that the register knows and will cancel.
    EXPECT_TRUE(c->Cancel(quint64(reg.add({.serviceType = 3}))));
    const test::FakeRequest r = reg.peer().last();
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Authorization"), "Basic " + QByteArray("pspel-admin:fake-super-pass-0001").toBase64());
    // Compared as raw bytes, since parsing would lose the indent of four blanks. The comparison
    // stops before the id, which the fake chooses.
    EXPECT_TRUE(r.body.startsWith("{\n    \"aaedeUserId\": \"U-7781\",\n    \"dclId\": ")) << r.body.toStdString();
}

TEST_F(RegisterClientTest, TheResultOfAnInsertOrUpdateSaysWhatTheRegisterAnswered)
{
    // An HTTP error gives its status as ErrorID and its body as the description. A refusal inside
    // a valid reply gives its own code, with the text "228" turned into the number 228. A refusal
    // with code 0 becomes -1, because 0 in ErrorID means success.
    const struct {
        const char* name;
        test::FakeReply reply;
        // Compared whole, so it also fixes which members are absent: ClientID appears only on
        // success, and a reply that is not JSON has no UserRequestID at all.
        const char* result;
    } cases[] = {
        {"a refused login", test::FakeReply::text(401, "Unauthorized"),
         R"J({"UserRequestID":"","ErrorID":401,"ErrorDescription":"Unauthorized"})J"},
        {"a page that is not JSON", test::FakeReply::text(200, "<html>Bad Gateway</html>", "text/html"),
         R"J({"ErrorID":-1,"ErrorDescription":"Not valid JSON"})J"},
        {"the middleware's refusal", test::FakeClientRegister::apiError(12, QStringLiteral("Μη έγκυρο όχημα")),
         R"J({"UserRequestID":"REQ-E","ErrorID":12,"ErrorDescription":"Μη έγκυρο όχημα"})J"},
        {"the tax authority's refusal", test::FakeClientRegister::aaedeError(QStringLiteral("228"), QStringLiteral("Διπλή καταχώριση")),
         R"J({"UserRequestID":"REQ-E","ErrorID":228,"ErrorDescription":"Διπλή καταχώριση"})J"},
        {"a refusal with code 0", test::FakeClientRegister::apiError(0, QStringLiteral("Σφάλμα")),
         R"J({"UserRequestID":"REQ-E","ErrorID":-1,"ErrorDescription":"Σφάλμα"})J"},
        {"an answer without the new id", test::FakeReply::json(200, {{"userRequestID", "REQ-9"}, {"response", json::object()}}),
         R"J({"UserRequestID":"REQ-9","ErrorID":-1,"ErrorDescription":"Not valid JSON"})J"},
        {"an id written as text", test::FakeReply::json(200, {{"userRequestID", 77}, {"response", {{"newClientDclId", "123"}, {"updateUniqueId", "123"}}}}),
         R"J({"UserRequestID":"77","ErrorID":0,"ErrorDescription":"","ClientID":123})J"},
    };
    std::unique_ptr<TeCustomer> c = client(20);
    for (const auto& k : cases) {
        for (const char* path : {test::FakeClientRegister::SendClient, test::FakeClientRegister::UpdateClient}) {
            // Despite its name it puts any reply in place of the register's own, the accepted one
            // of the last case included. That reply carries both newClientDclId and
            // updateUniqueId, so the same ClientID, 123, is expected of Insert and Update.
            reg.failNext(path, k.reply);
            // One body for both calls: initialDclId as an update carries it, useCase as an insert
            // does.
            const json body = {{"initialDclId", 5}, {"useCase", {{"parkingCarWash", {{"vehicleRegistrationNumber", "A1"}}}}}};
            // Compares the texts; == on two const char* would compare addresses.
            const json result = qstrcmp(path, test::FakeClientRegister::SendClient) == 0 ? c->Insert(body) : c->Update(body);
            EXPECT_EQ(result, json::parse(k.result)) << k.name << " " << path;
        }
    }
}

TEST_F(RegisterClientTest, CompletionCancellationAndCorrelationCountOnlyWhatTheRegisterAccepted)
{
    // Each refusal lacks a different condition of being accepted: a reply that reports an error, a
    // status 500 around a body that has a response, a body that is not JSON, and valid JSON
    // without a response.
    const struct {
        const char* name;
        std::optional<test::FakeReply> reply; // none: the register's own answer
        bool accepted;
    } cases[] = {
        {"accepted", std::nullopt, true},
        {"the middleware's refusal", test::FakeClientRegister::apiError(7, QStringLiteral("Όχι")), false},
        {"the tax authority's refusal", test::FakeClientRegister::aaedeError(QStringLiteral("301"), QStringLiteral("Όχι")), false},
        {"a server error", test::FakeReply::json(500, {{"response", json::object()}}), false},
        {"not JSON", test::FakeReply::text(200, "OK"), false},
        {"no response", test::FakeReply::json(200, {{"userRequestID", "R"}}), false},
    };
    std::unique_ptr<TeCustomer> c = client(22);
    for (const auto& k : cases) {
        // Cancel stands here twice, by id and by entry, since both overloads post to the same path
        // and have to judge the reply alike.
        const struct {
            const char* path;
            std::function<bool(qint64 id)> call;
        } calls[] = {
            {test::FakeClientRegister::UpdateClient, [&](qint64 id) { return c->Completed(reg.entry(id)); }},
            {test::FakeClientRegister::CancelClient, [&](qint64 id) { return c->Cancel(quint64(id)); }},
            {test::FakeClientRegister::CancelClient, [&](qint64 id) { return c->Cancel(reg.entry(id)); }},
            {test::FakeClientRegister::ClientCorrelation, [&](qint64 id) { return c->Corellation(quint64(id), QStringLiteral("400001")); }},
        };
        for (const auto& call : calls) {
            // A new entry for each call, because an accepted completion or cancellation changes
            // its state and the next call would start from a changed one.
            const qint64 id = reg.add({.state = 3});
            if (k.reply)
                reg.failNext(call.path, *k.reply);
            EXPECT_EQ(call.call(id), k.accepted) << k.name << " " << call.path;
        }
    }
}

TEST_F(RegisterClientTest, ACompletionCopiesOnlyWhatTheFirstUpdateHolds)
{
    std::unique_ptr<TeCustomer> c = client(20);
    // invoiceKindId stands only in the second update, so it must be missing from the body sent.
    // The entry has no clientServiceTypeId either, and members that are not there are left out,
    // not sent as null.
    json entry = {{"idDcl", 4711},
                  {"updates", json::array({{{"amount", 8.5}, {"comments", "Εσωτερικό"}}, {{"invoiceKindId", 2}}})}};
    // Entry 4711 was never added to the fake, so an accepting answer is queued for it.
    reg.failNext(test::FakeClientRegister::UpdateClient, test::FakeReply::json(200, {{"response", {{"updateUniqueId", 1}}}}));
    EXPECT_TRUE(c->Completed(entry));
    EXPECT_EQ(reg.bodies(test::FakeClientRegister::UpdateClient).last(),
              json::parse(R"J({"aaedeUserId":"U-7781","initialDclId":4711,"entryCompletion":true,"amount":8.5,"comments":"Εσωτερικό"})J"));

    // Without updates, or without an entry, nothing is sent.
    reg.peer().clearRequests();
    // An empty list of updates, no list and no entry at all each give false without raising.
    EXPECT_FALSE(c->Completed(json{{"idDcl", 4711}, {"updates", json::array()}}));
    EXPECT_FALSE(c->Completed(json{{"idDcl", 4711}}));
    EXPECT_FALSE(c->Completed(std::nullopt));
    EXPECT_TRUE(reg.peer().requests().isEmpty());
}

TEST_F(RegisterClientTest, ASearchPagesThroughTheWholeResultOrFailsWhole)
{
    std::unique_ptr<TeCustomer> c = client(20);
    // More than two pages of 50: the search has to fetch 50, 50 and 20 entries and join them in
    // order.
    reg.addMany(120, {.branch = Branch, .state = 2}, QStringLiteral("KHA"));
    reg.peer().clearRequests();
    const std::optional<json> all = c->DetailedSearch(QStringLiteral("kha"), true);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 120u);
    // With the size of 120, the first and the last plate show that the pages were joined in their
    // order.
    EXPECT_EQ(RegisterEntryPlate(all->front(), c->ServiceJSONDataTypeSt()), QStringLiteral("KHA0001"));
    EXPECT_EQ(RegisterEntryPlate(all->back(), c->ServiceJSONDataTypeSt()), QStringLiteral("KHA0120"));
    QList<int> pages;
    for (const json& body : reg.bodies(test::FakeClientRegister::ClientDocInfo))
        pages << body.value("Page", 0);
    EXPECT_EQ(pages, (QList<int>{1, 2, 3}));

    // A failed second page: nothing at all, and no third page asked.
    for (const test::FakeReply& failure : {test::FakeReply::text(500, "Internal Server Error"), test::FakeReply::text(200, "<html/>"),
                                           test::FakeClientRegister::apiError(3, QStringLiteral("Λήξη"))}) {
        reg.failPage(2, failure);
        reg.peer().clearRequests();
        // Page 1 has arrived by then with its 50 entries. Handing those out would pass a part off
        // as the whole result, so the caller gets nullopt, whether page 2 failed by its status, by
        // its form or by a refusal in it.
        EXPECT_FALSE(c->DetailedSearch(QStringLiteral("KHA"), TSearchType::stPending));
        EXPECT_EQ(reg.requests(test::FakeClientRegister::ClientDocInfo).size(), 2);
    }
}

TEST_F(RegisterClientTest, AnEmptyResultIsOneRequestAndNotAFailure)
{
    std::unique_ptr<TeCustomer> c = client(21);
    reg.peer().clearRequests();
    // Greek Ζ typed three times, searched as ZZZ, which no entry has. The answer is an empty array
    // and not nullopt, so a caller can tell "nothing found" from "not answered".
    const std::optional<json> none = c->DetailedSearch(QStringLiteral("ΖΖΖ"), false);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->is_array() && none->empty());
    EXPECT_EQ(reg.requests(test::FakeClientRegister::ClientDocInfo).size(), 1);
    // The call for a single entry has no empty list to give and answers nullopt, while
    // GetVehicleEntries answers an empty array for the same plate.
    EXPECT_FALSE(c->GetVehicleData(QStringLiteral("ZZZ")));
    EXPECT_FALSE(c->GetVehicleEntries(QStringLiteral("ZZZ"))->size());
}

// Both flags send the same condition (state between 2 and 5), so what they list differently is
// sorted out by the client after the reply. The condition already leaves out AAA5 with its state
// 1; AAA3, without a document kind, and AAA4, marked as needing no document, are dropped whatever
// the flag, and AAA2, already correlated, only when it is true.
TEST_F(RegisterClientTest, TheCorrelationSearchLeavesOutWhatNoDocumentSettles)
{
    std::unique_ptr<TeCustomer> c = client(20);
    const qint64 open = reg.add({.branch = Branch, .plate = QStringLiteral("AAA1"), .state = 2});
    const qint64 correlated = reg.add({.branch = Branch, .plate = QStringLiteral("AAA2"), .state = 4, .correlatedMarks = {1}});
    reg.add({.branch = Branch, .plate = QStringLiteral("AAA3"), .state = 2, .invoiceKind = std::nullopt});
    reg.add({.branch = Branch, .plate = QStringLiteral("AAA4"), .state = 2, .nonIssueInvoice = true});
    reg.add({.branch = Branch, .plate = QStringLiteral("AAA5"), .state = 1});
    EXPECT_EQ(ids(c->DetailedSearch(QStringLiteral("AAA"), true)), QString::number(open));
    EXPECT_EQ(ids(c->DetailedSearch(QStringLiteral("AAA"), false)), QStringLiteral("%1,%2").arg(open).arg(correlated));
}

TEST_F(RegisterClientTest, APlateNeverChangesTheSearchCondition)
{
    std::unique_ptr<TeCustomer> c = client(20);
    // Found by AB but not by ABOR11. If the typed 1=1 reached the condition as such, this entry
    // would be listed and the count below would not be 0.
    reg.add({.branch = Branch, .plate = QStringLiteral("AB12")});
    reg.peer().clearRequests();
    // The quote, the comment and the blank cannot end the quoted text: only
    // letters and digits reach the condition, which the register reads.
    EXPECT_EQ(c->DetailedSearch(QStringLiteral("AB') or 1=1 --"), false)->size(), 0u);
    // Greek letters around a typographic apostrophe; it is dropped like the plain quote and leaves
    // AB, which matches AB12.
    EXPECT_EQ(c->DetailedSearch(QStringLiteral("Α’Β"), false)->size(), 1u);
    for (const json& body : reg.bodies(test::FakeClientRegister::ClientDocInfo))
        EXPECT_FALSE(QString::fromStdString(body["WhereClause"]).contains(QStringLiteral("1=1")));
    // What is left of "AB') or 1=1 --" once only letters and digits are kept, in capitals: AB, OR
    // and 11 run together.
    EXPECT_TRUE(QString::fromStdString(reg.bodies(test::FakeClientRegister::ClientDocInfo).first()["WhereClause"])
                    .contains(QStringLiteral("like '%ABOR11%'")));
}

TEST_F(RegisterClientTest, AMarkThatIsNotANumberIsNeverSent)
{
    std::unique_ptr<TeCustomer> c = client(20);
    reg.peer().clearRequests();
    // Digits alone make a MARK, so a sign or an exponent is refused although a number parser might
    // take "-5" or "1e5". The call raises, where a refusal by the register answers false.
    for (const char* mark : {"", "40000x", "-5", "1e5"})
        EXPECT_EQ(test::errorOf([&] { c->Corellation(1, QString::fromLatin1(mark)); }), TeCustomer::InvalidMark) << mark;
    EXPECT_TRUE(reg.peer().requests().isEmpty());
}

TEST_F(RegisterClientTest, AReplyThatNeverComesRaisesToTheCaller)
{
    std::unique_ptr<TeCustomer> c = client(20);
    // The connection closes once the request is in.
    reg.failNext(test::FakeClientRegister::ClientCorrelation, test::FakeReply::hangUp());
    // Written out instead of EXPECT_THROW because the error's own answers are read below.
    try {
        c->Corellation(1, QStringLiteral("400001"));
        FAIL() << "no error";
    } catch (const HttpTransportError& e) {
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::Receive);
        // True, since the request had gone out whole: the register may have made the correlation
        // although no reply came, so a caller cannot take the error to mean that nothing happened.
        EXPECT_TRUE(e.requestMayHaveArrived());
    }
    // An unreachable register too, from the first request of a client on.
    EXPECT_THROW(client(20, QStringLiteral("https://127.0.0.1:%1").arg(test::UnusedLocalPort())), HttpTransportError);
}

TEST_F(RegisterClientTest, PlainHttpIsForThisComputerOnly)
{
    // An http address on this computer is accepted, and the creation's GET really goes over it, as
    // the three services show.
    test::FakeClientRegister plain(test::FakePeer::plainHttp());
    std::unique_ptr<TeCustomer> local = client(20, plain.url());
    ASSERT_TRUE(local);
    EXPECT_EQ(local->AvailableServices().size(), 3u);

    try {
        // The .invalid domain is reserved and never resolves, so even a request sent by mistake
        // would reach nobody.
        client(20, QStringLiteral("http://register.invalid/api"));
        FAIL() << "sent in the clear";
    } catch (const HttpTransportError& e) {
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::InvalidAddress);
        // False, because the address is refused before anything is sent; compare the hang-up test,
        // where it is true.
        EXPECT_FALSE(e.requestMayHaveArrived());
    }
}

TEST_F(RegisterClientTest, WithoutTheSuperUserNothingIsSent)
{
    // Replaces the file that SetUp wrote, leaving the name without its password.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[ClientRegister]\nSuperUser=pspel-admin\n"));
    reg.peer().clearRequests();
    // Missing settings raise, whereas an unknown service type gives a null pointer; a caller has
    // to handle both.
    EXPECT_EQ(test::errorOf([&] { client(20); }), RegisterSuperUser::NotConfigured);
    EXPECT_TRUE(reg.peer().requests().isEmpty());
}

TEST_F(RegisterClientTest, TheUserCreationKeepsItsReplyPrivateAndWithoutTheUserId)
{
    const RegisterNewUser user{Afm, QStringLiteral("demo-user"), QStringLiteral("subscription-key-1")};
    // Read from the settings in the home, as CreateUser is static and has no client to take the
    // super user from.
    const RegisterSuperUser superUser = RegisterSuperUser::fromSettings();
    EXPECT_EQ(TeCustomer::CreateUser(reg.url(), superUser, user), QLatin1String(test::FakeClientRegister::UserId));
    EXPECT_EQ(reg.bodies(test::FakeClientRegister::CreateUser).last(),
              json::parse(R"J({"username":"demo-user","password":"subscription-key-1","afm":"094014201"})J"));
    const QString file = TeCustomer::CreateUserReplyFile(Afm);
    EXPECT_EQ(file, home.file(QStringLiteral("log/094014201 UserData Response.json")));
    // The mask picks the group's read bit and the read and write bits of others; 0 means that none
    // of the three is set.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    // The call above returned this id, so the register's reply had it; the copy kept on disk must
    // not.
    EXPECT_FALSE(home.read(QStringLiteral("log/094014201 UserData Response.json")).contains(QLatin1String(test::FakeClientRegister::UserId)));

    // A server error still keeps its reply and answers no user.
    reg.failNext(test::FakeClientRegister::CreateUser, test::FakeReply::text(500, "Σφάλμα διακομιστή"));
    EXPECT_TRUE(TeCustomer::CreateUser(reg.url(), superUser, user).isEmpty());
    // The whole file equals the new text: a later reply for the same VAT number replaces the one
    // before it, and a reply that is not JSON is kept as it came.
    EXPECT_EQ(home.read(QStringLiteral("log/094014201 UserData Response.json")), QStringLiteral("Σφάλμα διακομιστή"));
    // The register refuses a second user for the same VAT number.
    EXPECT_TRUE(TeCustomer::CreateUser(reg.url(), superUser, user).isEmpty());

    // A VAT number that is not all digits names no file and sends nothing.
    reg.peer().clearRequests();
    // The number becomes part of a file name, so "../094014201" would lead out of the log folder.
    // A country prefix or blanks between the digits are refused as well, not stripped.
    for (const char* afm : {"", "../094014201", "09401420/", "EL094014201", "094 014 201"}) {
        // A copy of the valid user in which only the VAT number differs, so that nothing else can
        // be the cause of the error.
        RegisterNewUser other = user;
        other.afm = QString::fromLatin1(afm);
        EXPECT_EQ(test::errorOf([&] { TeCustomer::CreateUser(reg.url(), superUser, other); }), TeCustomer::InvalidAfm) << afm;
    }
    EXPECT_TRUE(reg.peer().requests().isEmpty());
}

TEST_F(RegisterClientTest, NoCredentialReachesAFileOfTheHome)
{
    std::unique_ptr<TeCustomer> c = client(10);
    c->DetailedSearch(QStringLiteral("IKA"), TSearchType::stPending);
    c->Corellation(1, QStringLiteral("400001"));
    // Takes the insert down its failure path, so files written on an error are searched too.
    reg.failNext(test::FakeClientRegister::SendClient, test::FakeReply::text(500, "x"));
    c->Insert(json::object());
    TeCustomer::CreateUser(reg.url(), RegisterSuperUser::fromSettings(), {Afm, QStringLiteral("demo-user"), QStringLiteral("subscription-key-1")});

    // Without Subdirectories the replies under log/ would be passed over, and without Hidden any
    // dot file.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        QFile f(files.next());
        // A file that cannot be opened would read as empty and seem to hold no secret, so it ends
        // the test instead.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ++read;
        for (const char* secret : {test::FakeClientRegister::SuperPassword, test::FakeClientRegister::UserId, "subscription-key-1"})
            EXPECT_FALSE(bytes.contains(secret)) << f.fileName().toStdString() << " holds " << secret;
    }
    // Keeps the test from passing on a home where hardly anything was written and so nothing was
    // shown.
    EXPECT_GE(read, 3); // cSr.dat, secret.key, the user's reply
}

// A plain TEST: these helpers work on values alone and need neither the home nor the register.
TEST(RegisterEntryTest, StatesKindsAndDocumentTypesReadAsTheListsShowThem)
{
    // The same state reads differently by internal service type: with 10, a rental, the vehicle is
    // still to come in, with 20 and 30 it is still to go out. State 3 waits for the document and
    // the movement, state 4 for the movement alone; 0 and 7 have no text and show a dash.
    EXPECT_EQ(RegisterStateText(3, 20), QStringLiteral("Εκκρεμεί παραστατικό και έξοδος"));
    EXPECT_EQ(RegisterStateText(3, 10), QStringLiteral("Εκκρεμεί παραστατικό και είσοδος"));
    EXPECT_EQ(RegisterStateText(4, 10), QStringLiteral("Εκκρεμεί είσοδος"));
    EXPECT_EQ(RegisterStateText(4, 30), QStringLiteral("Εκκρεμεί έξοδος"));
    EXPECT_EQ(RegisterStateText(6, 10), QStringLiteral("Ακυρώθηκε"));
    EXPECT_EQ(RegisterStateText(0, 20), QStringLiteral("-"));
    EXPECT_EQ(RegisterStateText(7, 20), QStringLiteral("-"));

    // The kind is read from the entry's update. It is -1 when that update says no document is
    // issued, even with a kind beside it, and when there are no updates to read.
    EXPECT_EQ(RegisterDocumentKind(json{{"updates", json::array({{{"invoiceKindId", 2}}})}}), 2);
    EXPECT_EQ(RegisterDocumentKind(json{{"updates", json::array({{{"invoiceKindId", 2}, {"nonIssueInvoice", true}}})}}), -1);
    EXPECT_EQ(RegisterDocumentKind(json{{"updates", json::array()}}), -1);
    EXPECT_EQ(RegisterDocumentKind(json::object()), -1);

    // Kind 1 takes types 20 and 23 but not their neighbour 24; kind 2 takes 1 and 14 but not 4 or
    // 11, so its types are no unbroken range. Kinds 0 and -1 restrict nothing here, and -1 is what
    // RegisterDocumentKind gives for an entry without a document.
    const struct {
        int kind;
        int type;
        bool fits;
    } cases[] = {{1, 20, true}, {1, 23, true}, {1, 1, false},  {1, 24, false}, {2, 1, true},  {2, 14, true},
                 {2, 20, false}, {2, 4, false}, {2, 11, false}, {0, 99, true},  {-1, 1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(DocumentFitsKind(c.kind, c.type), c.fits) << c.kind << "/" << c.type;

    // The id is given as text on purpose and must still come out as the number 12.
    const json entry = {{"idDcl", "12"},
                        {"clientServiceTypeId", 2},
                        {"creationDateTime", "2026-12-14T08:15:00"},
                        {"parkingCarWashType", {{"foreignVehicleRegistrationNumber", "B-XY-12"}, {"vehicleFactory", "BMW"}}}};
    const TVehicle v = TVehicle::of(entry);
    EXPECT_EQ(v.ID, 12u);
    // Foreign follows from which member holds the plate, foreignVehicleRegistrationNumber, and not
    // from how the plate looks.
    EXPECT_TRUE(v.IsForeign);
    // Kept as the register wrote it, dashes included; the conversion for searches is not applied
    // to it.
    EXPECT_EQ(v.PlateNumber, QStringLiteral("B-XY-12"));
    EXPECT_EQ(v.Factory, QStringLiteral("BMW"));
    EXPECT_TRUE(v.Category.isEmpty());
    EXPECT_EQ(v.EntryDate, QDateTime(QDate(2026, 12, 14), QTime(8, 15)));
    // An entry with nothing in it gives a vehicle with id 0 and does not raise.
    EXPECT_EQ(TVehicle::of(json::object()).ID, 0u);
}
