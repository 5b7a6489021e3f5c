/*
 * Plays the client register's HTTP service from memory, on top of a FakePeer. The constructor
 * binds the paths to handle(), which checks the authentication, gives out a scripted failure if
 * one is queued, checks the body and passes it on to the method for that path. Those methods read
 * and change the JSON entries in m_entries, which add() and sendClient() create and search()
 * filters with the predicates ParseWhere() builds. m_mutex guards the state shared by the handlers
 * and the test's own calls. Scripted failures, gates and predefined values must be set before the
 * request they are meant for.
 */
#include "tests/support/FakeClientRegister.h"

#include "shell/security/SecretBox.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <functional>

namespace qv::test {

using json = nlohmann::ordered_json;

namespace {

// What one service type is called in three places: the table in a where clause, the member of a
// stored entry that holds the vehicle, and the member of "useCase" in a new entry's body.
struct ServiceNames {
    const char* typeTable;
    const char* dataType;
    const char* useCase;
};

// Null outside 1 to 3, so callers with an unchecked type must test the result. Type 2 reads
// names[1], the parking_car_wash_types row.
const ServiceNames* NamesOf(int serviceType)
{
    static const ServiceNames names[] = {{"rental_types", "rentalType", "rental"},
                                         {"parking_car_wash_types", "parkingCarWashType", "parkingCarWash"},
                                         {"garage_types", "garageType", "garage"}};
    return serviceType >= 1 && serviceType <= 3 ? &names[serviceType - 1] : nullptr;
}

QString IsoTime(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// Nothing when the member is missing or is not a JSON integer: "5" and 5.0 are both turned down,
// which lets callers refuse the request instead of converting.
std::optional<qint64> Integer(const json& body, const char* member)
{
    const auto it = body.find(member);
    if (it == body.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

// A missing member, a member of another type and an empty text all come back empty, so callers
// need one isEmpty() check for the three.
QString Text(const json& object, const char* member)
{
    const auto it = object.find(member);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// An entry without the member gives 0, for which NamesOf() answers null.
int ServiceType(const json& entry) { return entry.value("clientServiceTypeId", 0); }

// The entry's plate: both plate members of its service object.
QStringList Plates(const json& entry)
{
    const ServiceNames* names = NamesOf(ServiceType(entry));
    if (!names || !entry.contains(names->dataType))
        return {};
    const json& data = entry[names->dataType];
    return {Text(data, "vehicleRegistrationNumber"), Text(data, "foreignVehicleRegistrationNumber")};
}

// A condition on a type table holds only for entries of that service type: garage_types fits type
// 3 and no other.
bool TableFits(const json& entry, const QString& table)
{
    const ServiceNames* names = NamesOf(ServiceType(entry));
    return names && table == QLatin1String(names->typeTable);
}

// A text compared as the register's database compares it: "like" with % for
// any text, without regard to case.
QRegularExpression PlatePattern(const QString& op, const QString& literal)
{
    // For "=" the literal stays whole, so a % in it is an ordinary character. For "like", 'IKA%'
    // splits into "IKA" and "", and joins to IKA.* anchored at both ends. The parts are escaped
    // before joining, or the wildcard itself would be escaped too.
    QStringList parts = op == QLatin1String("=") ? QStringList{literal} : literal.split(QLatin1Char('%'));
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
                              QRegularExpression::CaseInsensitiveOption);
}

using Test = std::function<bool(const json&)>;

// The conditions of a where clause as the client writes them, joined by
// "and"; nothing for a clause with anything else in it.
std::optional<QList<Test>> ParseWhere(const QString& where)
{
    // One kind of condition: the text it is written as, and the maker of its predicate from the
    // captured values. A maker may return an empty Test to refuse a condition that matched in form
    // only.
    struct Form {
        QRegularExpression re;
        std::function<Test(const QRegularExpressionMatch&)> make;
    };
    // Built on the first call and kept, so the expressions are not made again for each search. A
    // new kind of condition needs only another Form here.
    static const QList<Form> forms = [] {
        QList<Form> f;
        const auto re = [](const char* p) { return QRegularExpression(QString::fromLatin1(p)); };
        f << Form{re(R"(\(\s*client_docs\.client_service_type_id\s*=\s*(\d+)\s*\))"), [](const auto& m) {
                      const int n = m.captured(1).toInt();
                      return Test([n](const json& e) { return ServiceType(e) == n; });
                  }};
        // An entry without a branch counts as -1, which the pattern's digits cannot ask for.
        f << Form{re(R"(\(\s*client_docs\.branch\s*=\s*(\d+)\s*\))"), [](const auto& m) {
                      const int n = m.captured(1).toInt();
                      return Test([n](const json& e) { return e.value("branch", -1) == n; });
                  }};
        // NULL is played by the member's absence, which is why add() leaves "completionDateTime"
        // out rather than storing a null.
        f << Form{re(R"(\(\s*client_docs\.completion_date_time\s+is\s+NULL\s*\))"),
                  [](const auto&) { return Test([](const json& e) { return !e.contains("completionDateTime"); }); }};
        // Entries hold no cancellation id; state 6, set by cancelClient(), stands in for it.
        f << Form{re(R"(\(\s*client_docs\.cancel_id\s+is\s+NULL\s*\))"),
                  [](const auto&) { return Test([](const json& e) { return e.value("state", 0) != 6; }); }};
        // Both ends are included: between 2 and 4 accepts 2, 3 and 4.
        f << Form{re(R"(\(\s*client_docs\.state\s+between\s+(\d+)\s+and\s+(\d+)\s*\))"), [](const auto& m) {
                      const int low = m.captured(1).toInt(), high = m.captured(2).toInt();
                      return Test([low, high](const json& e) {
                          const int s = e.value("state", 0);
                          return s >= low && s <= high;
                      });
                  }};
        f << Form{re(R"(\(\s*client_docs\.state\s*(<|=)\s*(\d+)\s*\))"), [](const auto& m) {
                      const bool less = m.captured(1) == QLatin1String("<");
                      const int n = m.captured(2).toInt();
                      return Test([less, n](const json& e) {
                          const int s = e.value("state", 0);
                          return less ? s < n : s == n;
                      });
                  }};
        // The id alone is not enough: the table named must also be that of the entry's service
        // type, so the right id asked through another type's table finds nothing.
        f << Form{re(R"(\(\s*(\w+)\.id_dcl\s*=\s*(\d+)\s*\))"), [](const auto& m) {
                      const QString table = m.captured(1);
                      const qint64 id = m.captured(2).toLongLong();
                      return Test([table, id](const json& e) { return TableFits(e, table) && e.value("idDcl", qint64(0)) == id; });
                  }};
        f << Form{re(R"(\(\(\s*(\w+)\.vehicle_registration_number\s+(=|like)\s+'([^']*)'\s*\)\s+or\s+\(\s*(\w+)\.)"
                     R"(foreign_vehicle_registration_number\s+(=|like)\s+'([^']*)'\s*\)\))"),
                  [](const auto& m) -> Test {
                      const QString table = m.captured(1), op = m.captured(2), literal = m.captured(3);
                      // The two halves must ask the same thing of both plate columns. If table,
                      // operator or literal differ, the empty Test makes ParseWhere() refuse the
                      // whole clause.
                      if (m.captured(4) != table || m.captured(5) != op || m.captured(6) != literal)
                          return {};
                      const QRegularExpression pattern = PlatePattern(op, literal);
                      return Test([table, pattern](const json& e) {
                          if (!TableFits(e, table))
                              return false;
                          // An entry from add() fills one of the two plate members and the other
                          // reads as empty. Skipping empties keeps a pattern such as '%' from
                          // matching a plate that is not there.
                          for (const QString& plate : Plates(e))
                              if (!plate.isEmpty() && pattern.match(plate).hasMatch())
                                  return true;
                          return false;
                      });
                  }};
        return f;
    }();
    static const QRegularExpression joiner(QStringLiteral(R"(\s+and\s+)"));

    QList<Test> tests;
    qsizetype at = 0;
    const QString text = where.trimmed();
    // Reads a condition, then a joiner, until the text is used up. In "(client_docs.branch = 0)
    // and (client_docs.state < 5)" the first condition ends at 24, the joiner at 29 and the second
    // at 52, the text's size. An empty clause matches no form and is refused.
    while (true) {
        bool matched = false;
        for (const Form& form : forms) {
            // The match must start exactly at the offset; a free search would skip over text it
            // does not know and accept the clause.
            const QRegularExpressionMatch m =
                form.re.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch())
                continue;
            Test test = form.make(m);
            if (!test)
                return std::nullopt;
            tests << std::move(test);
            at = m.capturedEnd();
            matched = true;
            break;
        }
        if (!matched)
            return std::nullopt;
        if (at == text.size())
            return tests;
        const QRegularExpressionMatch and_ =
            joiner.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!and_.hasMatch())
            return std::nullopt;
        at = and_.capturedEnd();
    }
}

// The envelope of a successful write. Callers pass m_nextRequest++, so the request numbers rise
// with each accepted write, while refusals carry a fixed id and use none up.
json Response(json response, int requestNo)
{
    json reply = json::object();
    reply["userRequestID"] = QStringLiteral("REQ-%1").arg(requestNo).toStdString();
    reply["response"] = std::move(response);
    return reply;
}

} // namespace

FakeClientRegister::FakeClientRegister() : FakeClientRegister(FakePeer::Options{}) {}

FakeClientRegister::FakeClientRegister(FakePeer::Options options) : m_peer(std::move(options))
{
    // The lambdas keep the bare path pointer, which is fine for these constants as they live as
    // long as the program.
    for (const char* path : {ClientDocInfo, SendClient, UpdateClient, CancelClient, ClientCorrelation, CreateUser})
        m_peer.on(QStringLiteral("POST"), QString::fromLatin1(path), [this, path](const FakeRequest& r) {
            FakeReply reply = handle(path, r);
            // Locked only after handle() has returned, because handle() takes the same
            // non-recursive mutex. The answer is worked out before the gate is looked up, so a
            // held request has already changed the entries while its reply waits. take() removes
            // the gate, so it holds one reply.
            QMutexLocker lock(&m_mutex);
            return reply.heldBy(m_holds.take(QString::fromLatin1(path)));
        });
    // This path does not look at m_holds, so holdNext() has no effect on it.
    m_peer.on(QStringLiteral("GET"), QString::fromLatin1(GetPredefines),
              [this](const FakeRequest& r) { return handle(GetPredefines, r); });
    for (int type = 1; type <= 3; ++type) {
        json categories = json::array();
        for (int i = 1; i <= 3; ++i)
            categories.push_back({{"id", type * 100 + i},
                                  {"service_type", type},
                                  {"nonIssueInvoice", i == 3 ? 1 : 0},
                                  {"description", QStringLiteral("Υπηρεσία %1.%2").arg(type).arg(i).toStdString()}});
        m_predefines[type] = {{"providedCategoryServiceTypes", categories},
                              {"invoiceTypes",
                               json::array({{{"ID", 0}, {"Description", "Χωρίς παραστατικό"}},
                                            {{"ID", 1}, {"Description", "Στοιχείο λιανικής"}},
                                            {{"ID", 2}, {"Description", "Τιμολόγιο"}},
                                            {{"ID", 3}, {"Description", "ΑΛΠ/ΑΠΥ ΦΗΜ"}}})}};
    }
}

QString FakeClientRegister::superUserSettings()
{
    // Both values go into one arg() call, which fills the places in a single pass, so a % sequence
    // in the sealed text cannot be taken for a place marker.
    return QStringLiteral("[ClientRegister]\nSuperUser=%1\nSuperUserPassword=%2\n")
        .arg(QLatin1String(SuperUser), SecretBox::fromHome().seal(QLatin1String(SuperPassword)));
}

// The service type must be 1 to 3, as the names are used without a further check once the
// assertion is compiled out.
qint64 FakeClientRegister::add(const FakeRegisterEntry& e)
{
    const ServiceNames* names = NamesOf(e.serviceType);
    Q_ASSERT(names);
    QMutexLocker lock(&m_mutex);
    // The same counter also numbers updates, cancellations and correlations, so ids never repeat
    // but an entry's id need not follow the previous entry's.
    const qint64 id = m_nextId++;
    json entry = json::object();
    entry["idDcl"] = id;
    entry["clientServiceTypeId"] = e.serviceType;
    entry["branch"] = e.branch;
    entry["creationDateTime"] = IsoTime(e.created).toStdString();
    if (e.completed.isValid())
        entry["completionDateTime"] = IsoTime(e.completed).toStdString();
    entry["state"] = e.state;
    if (e.serviceType == 2)
        entry["mixedService"] = false;
    // The vehicle goes under the member named for the service type, the place where Plates() looks
    // for it, with either the domestic or the foreign plate.
    entry[names->dataType] = {{e.foreignPlate ? "foreignVehicleRegistrationNumber" : "vehicleRegistrationNumber",
                               e.plate.toStdString()},
                              {"vehicleCategory", "Επιβατικό"},
                              {"vehicleFactory", "Fiat"}};
    json updates = json::array();
    // Without a kind the entry keeps an empty "updates" array rather than lacking the member, so
    // updateClient() can append to it.
    if (e.invoiceKind) {
        json first = json::object();
        first["providedServiceCategoryId"] = e.serviceType * 100 + 1;
        first["clientServiceTypeId"] = e.serviceType;
        first["amount"] = e.amount;
        first["invoiceKindId"] = *e.invoiceKind;
        // Only kind 2 names a counterparty.
        if (*e.invoiceKind == 2) {
            first["invoiceCounterparty"] = "094014201";
            first["invoiceCounterpartyCountry"] = "GR";
        }
        first["comments"] = "Πλύσιμο";
        first["nonIssueInvoice"] = e.nonIssueInvoice;
        updates.push_back(std::move(first));
    }
    entry["updates"] = std::move(updates);
    json correlations = json::array();
    for (qint64 mark : e.correlatedMarks)
        correlations.push_back({{"mark", mark}});
    entry["correlations"] = std::move(correlations);
    m_entries.insert(id, std::move(entry));
    return id;
}

// Numbers are padded to four digits: prefix "IKA" and count 3 give IKA0001 to IKA0003. The plate
// in kind is overwritten. add() locks for each entry, so the mutex must not be held here.
void FakeClientRegister::addMany(int count, const FakeRegisterEntry& kind, const QString& platePrefix)
{
    for (int i = 1; i <= count; ++i) {
        FakeRegisterEntry e = kind;
        e.plate = platePrefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        add(e);
    }
}

// A copy taken under the lock, so later requests do not change what the test holds. An unknown id
// gives a null JSON value.
json FakeClientRegister::entry(qint64 id) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.value(id);
}

int FakeClientRegister::entryCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

// Replies queue up in call order and each serves one request.
void FakeClientRegister::failNext(const char* path, FakeReply reply)
{
    QMutexLocker lock(&m_mutex);
    m_failures[QString::fromLatin1(path)].enqueue(std::move(reply));
}

// Unlike failNext() the reply is not used up; a second call for the same page replaces it.
void FakeClientRegister::failPage(int page, FakeReply reply)
{
    QMutexLocker lock(&m_mutex);
    m_failedPages.insert(page, std::move(reply));
}

// Replaces the whole response for the type, and may add a type the constructor did not fill.
void FakeClientRegister::setPredefines(int serviceType, json response)
{
    QMutexLocker lock(&m_mutex);
    m_predefines[serviceType] = std::move(response);
}

// The refusal travels in the body under HTTP status 200, so a client that looks at the status
// alone takes it for success.
FakeReply FakeClientRegister::apiError(int code, const QString& description)
{
    return FakeReply::json(200, {{"userRequestID", "REQ-E"},
                                 {"response", {{"apiError", {{"code", code}, {"description", description.toStdString()}}}}}});
}

// Also status 200, but with a list of errors whose "Code" is text, where apiError() has a single
// number.
FakeReply FakeClientRegister::aaedeError(const QString& code, const QString& message)
{
    return FakeReply::json(
        200, {{"userRequestID", "REQ-E"},
              {"response",
               {{"aaedeError",
                 {{"errors", json::array({{{"Code", code.toStdString()}, {"Message", message.toStdString()}}})}}}}}});
}

QList<FakeRequest> FakeClientRegister::requests(const char* path) const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_peer.requests())
        if (r.path == QLatin1String(path))
            out << r;
    return out;
}

QList<json> FakeClientRegister::bodies(const char* path) const
{
    QList<json> out;
    for (const FakeRequest& r : requests(path))
        out << r.json();
    return out;
}

bool FakeClientRegister::authorised(const FakeRequest& r) const
{
    // The header is compared as a whole, including the spelling of "Basic".
    return r.header("Authorization")
           == "Basic " + (QByteArray(SuperUser) + ':' + QByteArray(SuperPassword)).toBase64();
}

// One gate per path: a second call before the request arrives replaces the first gate.
void FakeClientRegister::holdNext(const char* path, std::shared_ptr<FakeGate> gate)
{
    QMutexLocker lock(&m_mutex);
    m_holds.insert(QString::fromLatin1(path), std::move(gate));
}

FakeReply FakeClientRegister::handle(const char* path, const FakeRequest& r)
{
    // Held until the reply is built. The methods called from here read and change the members
    // without locking, and would deadlock if they took the mutex themselves.
    QMutexLocker lock(&m_mutex);
    if (!authorised(r))
        return FakeReply::text(401, "Unauthorized");
    // After the authentication, so a 401 uses up no scripted reply; before the body checks, so
    // even a malformed request receives it.
    if (auto queued = m_failures.find(QString::fromLatin1(path)); queued != m_failures.end() && !queued->isEmpty())
        return queued->dequeue();
    // Answered before the content type check, as this GET is read from its query and not from a
    // body.
    if (qstrcmp(path, GetPredefines) == 0)
        return predefines(r);
    // An exact comparison: a value with a charset parameter added gets 415.
    if (r.header("Content-Type") != "application/json")
        return FakeReply::text(415, "Unsupported Media Type");
    // With exceptions off, text that is not JSON gives a discarded value, which turns into a 400
    // instead of a throw inside the handler.
    const json body = json::parse(r.body.toStdString(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return FakeReply::text(400, "Bad Request");
    // Comes before the user id check, because this request is the one that hands the id out.
    if (qstrcmp(path, CreateUser) == 0)
        return createUser(body);
    if (Text(body, "aaedeUserId") != QLatin1String(UserId))
        return apiError(401, QStringLiteral("Ο χρήστης δεν είναι εγγεγραμμένος."));
    return answer(path, body);
}

FakeReply FakeClientRegister::answer(const char* path, const json& body)
{
    if (qstrcmp(path, ClientDocInfo) == 0)
        return search(body);
    if (qstrcmp(path, SendClient) == 0)
        return sendClient(body);
    if (qstrcmp(path, UpdateClient) == 0)
        return updateClient(body);
    if (qstrcmp(path, CancelClient) == 0)
        return cancelClient(body);
    // Whatever path is left is taken for a correlation, so a new POST path needs its own branch
    // above.
    return correlate(body);
}

FakeReply FakeClientRegister::predefines(const FakeRequest& r) const
{
    const qsizetype at = r.target.indexOf(QLatin1Char('?'));
    // A missing or non-numeric parameter becomes type 0, which is answered 404 unless a test has
    // set values for 0.
    const QString type = at < 0 ? QString() : QUrlQuery(r.target.mid(at + 1)).queryItemValue(QStringLiteral("clientServiceType"));
    if (!m_predefines.contains(type.toInt()))
        return FakeReply::text(404, "Not Found");
    return FakeReply::json(200, {{"response", m_predefines.value(type.toInt())}});
}

FakeReply FakeClientRegister::search(const json& body)
{
    const std::optional<qint64> page = Integer(body, "Page");
    const std::optional<qint64> size = Integer(body, "PageSize");
    if (!page || !size || *page < 1 || *size < 1)
        return apiError(400, QStringLiteral("Λάθος σελίδα."));
    // Checked before the where clause is read, so a scripted page fails whatever the clause says.
    if (m_failedPages.contains(int(*page)))
        return m_failedPages.value(int(*page));
    const std::optional<QList<Test>> tests = ParseWhere(Text(body, "WhereClause"));
    if (!tests)
        return apiError(400, QStringLiteral("Μη έγκυρο κριτήριο αναζήτησης."));
    // Pointers into m_entries, valid because the caller holds the lock and nothing is inserted
    // before they are copied out. The map runs by ascending id, which keeps the order the same
    // from page to page.
    QList<const json*> found;
    for (const json& e : std::as_const(m_entries))
        if (std::all_of(tests->begin(), tests->end(), [&e](const Test& t) { return t(e); }))
            found << &e;
    const qint64 total = qint64(found.size());
    json results = json::array();
    // With 3 found and a size of 2, page 2 starts at index 2 and stops at min(3, 4), giving one
    // result; totalPages is (3 + 1) / 2 = 2. A page past the end gives empty results, not an
    // error.
    for (qint64 i = (*page - 1) * *size; i < std::min(total, *page * *size); ++i)
        results.push_back(*found[i]);
    json response = json::object();
    response["totalRecords"] = total;
    response["totalPages"] = (total + *size - 1) / *size;
    response["results"] = std::move(results);
    return FakeReply::json(200, {{"response", response}});
}

FakeReply FakeClientRegister::sendClient(const json& body)
{
    const auto useCase = body.find("useCase");
    // "useCase" must hold exactly one member, so at most one type can match in the loop below.
    if (useCase == body.end() || !useCase->is_object() || useCase->size() != 1 || !Integer(body, "branch"))
        return apiError(400, QStringLiteral("Λείπουν στοιχεία της καταχώρισης."));
    int type = 0;
    for (int t = 1; t <= 3; ++t)
        if (useCase->contains(NamesOf(t)->useCase))
            type = t;
    if (type == 0)
        return apiError(400, QStringLiteral("Άγνωστη υπηρεσία."));
    const json& data = (*useCase)[NamesOf(type)->useCase];
    // Either plate will do. A service object that is not a JSON object reads as having neither and
    // gets the same refusal.
    if (Text(data, "vehicleRegistrationNumber").isEmpty() && Text(data, "foreignVehicleRegistrationNumber").isEmpty())
        return aaedeError(QStringLiteral("105"), QStringLiteral("Ο αριθμός κυκλοφορίας είναι υποχρεωτικός."));
    const qint64 id = m_nextId++;
    json entry = json::object();
    entry["idDcl"] = id;
    entry["clientServiceTypeId"] = type;
    entry["branch"] = *Integer(body, "branch");
    // A body without a time gets a fixed one, so the entry does not depend on the clock.
    entry["creationDateTime"] = body.contains("creationDateTime") ? body["creationDateTime"] : json("2026-12-14T10:00:00");
    entry["state"] = 1;
    entry[NamesOf(type)->dataType] = data;
    entry["updates"] = json::array();
    entry["correlations"] = json::array();
    m_entries.insert(id, std::move(entry));
    return FakeReply::json(200, Response({{"newClientDclId", id}}, m_nextRequest++));
}

FakeReply FakeClientRegister::updateClient(const json& body)
{
    const std::optional<qint64> id = Integer(body, "initialDclId");
    if (!id || !m_entries.contains(*id))
        return aaedeError(QStringLiteral("301"), QStringLiteral("Η εγγραφή δεν βρέθηκε."));
    json& entry = m_entries[*id];
    if (body.value("entryCompletion", false) == true) {
        // An entry already in state 5 or 6 cannot be completed; otherwise completion sets state 5
        // and a fixed completion time, and adds nothing to "updates".
        if (entry["state"] == 5 || entry["state"] == 6)
            return aaedeError(QStringLiteral("302"), QStringLiteral("Η εγγραφή έχει ολοκληρωθεί."));
        entry["state"] = 5;
        entry["completionDateTime"] = "2026-12-14T11:30:00";
    } else {
        // The members are kept as sent, except the two that only address the request, so a test
        // can read back what the client wrote.
        json update = json::object();
        for (auto it = body.begin(); it != body.end(); ++it)
            if (it.key() != "aaedeUserId" && it.key() != "initialDclId")
                update[it.key()] = it.value();
        entry["updates"].push_back(std::move(update));
        // A document kind other than 0 gives state 3, from which correlate() moves on to 4. Kind 0
        // or no kind goes straight to 4.
        entry["state"] = body.contains("invoiceKindId") && body["invoiceKindId"] != 0 ? 3 : 4;
    }
    return FakeReply::json(200, Response({{"updateUniqueId", m_nextId++}}, m_nextRequest++));
}

FakeReply FakeClientRegister::cancelClient(const json& body)
{
    const std::optional<qint64> id = Integer(body, "dclId");
    if (!id || !m_entries.contains(*id))
        return aaedeError(QStringLiteral("301"), QStringLiteral("Η εγγραφή δεν βρέθηκε."));
    // The entry stays in the map, so entryCount() still counts it and searches drop it only
    // through their conditions on state or cancel_id.
    m_entries[*id]["state"] = 6;
    return FakeReply::json(200, Response({{"cancellationId", m_nextId++}}, m_nextRequest++));
}

FakeReply FakeClientRegister::correlate(const json& body)
{
    // One integer is expected despite the plural name; a list is refused with 400.
    const std::optional<qint64> id = Integer(body, "correlatedDCLids");
    if (!id)
        return apiError(400, QStringLiteral("Λάθος κωδικός κίνησης."));
    if (!m_entries.contains(*id))
        return aaedeError(QStringLiteral("301"), QStringLiteral("Η εγγραφή δεν βρέθηκε."));
    json correlation = json::object();
    // A mark wins when both are sent, and "fim" counts only as an object. The entry is not touched
    // until one of them has been found.
    if (const std::optional<qint64> mark = Integer(body, "mark"))
        correlation["mark"] = *mark;
    else if (body.contains("fim") && body["fim"].is_object())
        correlation["fim"] = body["fim"];
    else
        return apiError(400, QStringLiteral("Λείπει το ΜΑΡΚ."));
    json& entry = m_entries[*id];
    entry["correlations"].push_back(std::move(correlation));
    // A correlation moves state 2 to 5 and state 3 to 4, and leaves other states alone. The else
    // matters if values change: one call must make one move.
    if (entry["state"] == 2)
        entry["state"] = 5;
    else if (entry["state"] == 3)
        entry["state"] = 4;
    return FakeReply::json(200, Response({{"correlationId", m_nextId++}}, m_nextRequest++));
}

FakeReply FakeClientRegister::createUser(const json& body)
{
    const QString afm = Text(body, "afm");
    if (afm.isEmpty() || Text(body, "username").isEmpty() || Text(body, "password").isEmpty())
        return apiError(400, QStringLiteral("Λείπουν στοιχεία του χρήστη."));
    // One user per afm: a second request gets 409 even with another username. The missing-member
    // check comes first, so an incomplete request registers nothing.
    if (m_users.contains(afm))
        return apiError(409, QStringLiteral("Ο χρήστης υπάρχει ήδη."));
    m_users << afm;
    // The id given out is the same for each company, and is the one handle() then expects in the
    // other bodies.
    return FakeReply::json(200, {{"response", {{"aaedeUserId", UserId}}}});
}

} // namespace qv::test
