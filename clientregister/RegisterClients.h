#pragma once

#include "clientregister/TeCustomer.h"

#include <map>
#include <functional>
#include <memory>

namespace qv {

class Database;

// How a register call leaves its caller: a window runs it off its thread
// behind the wait panel (BehindWaitPanel), tests and callers without windows
// in place (an empty runner).
using RegisterCallRunner = std::function<void(const QString& waitText, const std::function<void()>& call)>;
void RunRegisterCall(const RegisterCallRunner& runner, const QString& waitText, const std::function<void()>& call);
// Async::Wait: the windows keep painting, input waits, the call's error is raised.
RegisterCallRunner BehindWaitPanel();

// What the company's row says of its access to the register.
struct TRegisterAccount {
    int company = 0;
    QString url;         // ePelatesSrvUrl
    QString userName;    // MyData_AADE_UserId
    QString aaedeUserId; // ePelatesPass as stored (sealed)
    QString afm;         // AFM
    int branch = 0;      // MyData_branchCode

    // The company has a register user.
    bool enabled() const { return !aaedeUserId.trimmed().isEmpty(); }

    // The company's row (the first); a database without one reads as not enabled.
    static TRegisterAccount ofCompany(Database& db);
};

// The company's branches as the register's clients take them:
// {"Branches": [{"ID", "Name", "BranchCode"}, ...]} in the order of the rows.
RegisterJson CompanyBranches(Database& db, int company);

// The register's clients of the run, one per service type: made on first use
// with the arguments of that first call (later calls with other arguments get
// the same client) and kept until removed. Used on the window's thread only;
// the first use of a type loads its predefined values through the runner.
class TRegisterClients {
public:
    TRegisterClients() = default;
    TRegisterClients(const TRegisterClients&) = delete;
    TRegisterClients& operator=(const TRegisterClients&) = delete;

    // The client of the service type; nothing for a type without a client.
    TeCustomer* GetCustomer(int serviceType, const TRegisterAccount& account, const RegisterCallRunner& run = {});
    // The next caller of that type gets a fresh client.
    void RemoveCustomer(int serviceType);
    void ClearCustomers();
    int count() const { return int(m_clients.size()); }

    static inline const QString LoadingWait = QStringLiteral("Σύνδεση με το ψηφιακό πελατολόγιο...");

private:
    std::map<int, std::unique_ptr<TeCustomer>> m_clients;
};

// The client of one of the company's services, handed the company's branches
// (a correlation searches the branch's entries); nothing for a service type
// without a client.
TeCustomer* CompanyServiceClient(Database& db, TRegisterClients& clients, int serviceType,
                                 const TRegisterAccount& account, const RegisterCallRunner& run = {});

} // namespace qv
