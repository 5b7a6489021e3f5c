#pragma once

#include "tests/support/FakePeer.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QQueue>
#include <optional>

namespace qv::test {

// One entry of the register as a test sets it up; the fake keeps it as the
// register's JSON entry ("idDcl", "state", the service object, "updates",
// "correlations").
struct FakeRegisterEntry {
    int serviceType = 2; // the register's: 1 rental, 2 parking and car wash, 3 repair
    int branch = 0;
    QString plate = QStringLiteral("IKA1234");
    bool foreignPlate = false;
    int state = 2;
    QDateTime created = QDateTime(QDate(2026, 12, 14), QTime(8, 15));
    QDateTime completed; // "completionDateTime" when valid
    // The first update's document kind; none: the entry has no updates.
    std::optional<int> invoiceKind = 1;
    bool nonIssueInvoice = false;
    double amount = 25.0;
    QList<qint64> correlatedMarks;
};

// The digital client register's middleware played on 127.0.0.1: the
// predefined values, the entries searched page by page through the where
// clauses the client writes (a clause it cannot read is refused), a new entry,
// its update and completion, its cancellation, its correlation with a MARK or
// a fiscal receipt, and the creation of a company's user. Every request must
// carry the super user's basic authentication (401 otherwise) and every body
// but the user creation the company's register user id (an "apiError"
// otherwise). Failures are scripted per path: the next requests of that path
// get the scripted replies in turn (a refusal, a server error, a body that is
// not JSON, a connection closed without a reply).
//
//     test::FakeClientRegister reg;
//     home.write("cSr.dat", reg.superUserSettings());
//     reg.add({.plate = "IKA1234", .state = 3});
//     ... the company's ePelatesSrvUrl is reg.url(), its ePelatesPass FakeClientRegister::UserId (sealed)
class FakeClientRegister {
public:
    static constexpr const char* SuperUser = "pspel-admin";
    static constexpr const char* SuperPassword = "fake-super-pass-0001";
    static constexpr const char* UserId = "U-7781";
    static constexpr const char* ClientDocInfo = "/clientDocInfo";
    static constexpr const char* SendClient = "/sendClient";
    static constexpr const char* UpdateClient = "/updateClient";
    static constexpr const char* CancelClient = "/cancelClient";
    static constexpr const char* ClientCorrelation = "/clientCorrelation";
    static constexpr const char* GetPredefines = "/getPredefines";
    static constexpr const char* CreateUser = "/int/pspel/createUser";

    FakeClientRegister();
    explicit FakeClientRegister(FakePeer::Options options);

    QString url() const { return m_peer.url(); }
    FakePeer& peer() { return m_peer; }
    // cSr.dat's [ClientRegister] section with the super user, the password
    // sealed with the home's key (the home must be in place).
    static QString superUserSettings();

    // Adds an entry; answers its id ("idDcl").
    qint64 add(const FakeRegisterEntry& entry);
    // Adds count entries of that kind whose plates are the prefix and a number.
    void addMany(int count, const FakeRegisterEntry& kind, const QString& platePrefix);
    nlohmann::ordered_json entry(qint64 id) const;
    int entryCount() const;

    // The next requests of the path get these replies in turn, in place of
    // the register's own answer.
    void failNext(const char* path, FakeReply reply);
    // The next request of the path gets its answer only once the gate opens.
    void holdNext(const char* path, std::shared_ptr<FakeGate> gate);
    // The request for that page of a search gets this reply (every time).
    void failPage(int page, FakeReply reply);
    // The predefined values of a register service type ("response" as given).
    void setPredefines(int serviceType, nlohmann::ordered_json response);

    // The middleware's own refusal and the tax authority's.
    static FakeReply apiError(int code, const QString& description);
    static FakeReply aaedeError(const QString& code, const QString& message);

    QList<FakeRequest> requests(const char* path) const;
    // The bodies of a path's requests, as JSON.
    QList<nlohmann::ordered_json> bodies(const char* path) const;

private:
    FakeReply handle(const char* path, const FakeRequest& r);
    FakeReply answer(const char* path, const nlohmann::ordered_json& body);
    FakeReply search(const nlohmann::ordered_json& body);
    FakeReply sendClient(const nlohmann::ordered_json& body);
    FakeReply updateClient(const nlohmann::ordered_json& body);
    FakeReply cancelClient(const nlohmann::ordered_json& body);
    FakeReply correlate(const nlohmann::ordered_json& body);
    FakeReply predefines(const FakeRequest& r) const;
    FakeReply createUser(const nlohmann::ordered_json& body);
    bool authorised(const FakeRequest& r) const;

    FakePeer m_peer;
    mutable QMutex m_mutex;
    QMap<qint64, nlohmann::ordered_json> m_entries;
    QMap<QString, QQueue<FakeReply>> m_failures;
    QMap<QString, std::shared_ptr<FakeGate>> m_holds;
    QMap<int, FakeReply> m_failedPages;
    QMap<int, nlohmann::ordered_json> m_predefines;
    QStringList m_users;
    qint64 m_nextId = 900000000001;
    int m_nextRequest = 1;
};

} // namespace qv::test
