/*
 * Reads the company's register account and branches from the database and hands out one client per
 * service type. The account supplies the arguments for a client's creation, which goes through the
 * caller's runner so that a window can wait behind a panel. CompanyServiceClient joins the two: it
 * gets the client, then passes it the current branches. The map in TRegisterClients owns the
 * clients, and callers only borrow pointers.
 */
#include "clientregister/RegisterClients.h"

#include "shell/core/Async.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

void RunRegisterCall(const RegisterCallRunner& runner, const QString& waitText, const std::function<void()>& call)
{
    if (runner)
        runner(waitText, call);
    else
        call();
}

RegisterCallRunner BehindWaitPanel()
{
    return [](const QString& waitText, const std::function<void()>& call) {
        // The wait is typed on bool, so the void call is wrapped to return true; the value carries
        // no meaning and is dropped.
        Async::Wait<bool>(waitText, [&call] {
            call();
            return true;
        });
    };
}

TRegisterAccount TRegisterAccount::ofCompany(Database& db)
{
    // Ordering by COMPANY with a limit of one makes the choice repeatable: the row with the lowest
    // number.
    const DbRow r = FirstRow(db.exec(QStringLiteral("SELECT COMPANY, ePelatesSrvUrl, MyData_AADE_UserId, ePelatesPass, AFM, "
                                                    "MyData_branchCode FROM COMPANY ORDER BY COMPANY")
                                     + db.dialect().limit(1)));
    TRegisterAccount account;
    account.company = r.integer("COMPANY");
    account.url = r.text("ePelatesSrvUrl").trimmed();
    account.userName = r.text("MyData_AADE_UserId");
    account.aaedeUserId = r.text("ePelatesPass");
    account.afm = r.text("AFM").trimmed();
    account.branch = r.integer("MyData_branchCode");
    return account;
}

RegisterJson CompanyBranches(Database& db, int company)
{
    // Created explicitly as an array, so a company without branches yields an empty list and not
    // null.
    RegisterJson branches = RegisterJson::array();
    for (const DbRow& r : AllRows(db.exec(
             QStringLiteral("SELECT BRANCHID, TITLE, MYDATA_BRANCHCODE FROM BRANCH WHERE COMPANY = ? ORDER BY BRANCHID"),
             {company}))) {
        RegisterJson branch = RegisterJson::object();
        branch["ID"] = r.integer("BRANCHID");
        branch["Name"] = r.text("TITLE").toStdString();
        branch["BranchCode"] = r.integer("MYDATA_BRANCHCODE");
        branches.push_back(std::move(branch));
    }
    RegisterJson document = RegisterJson::object();
    document["Branches"] = std::move(branches);
    return document;
}

// The returned pointer stays owned by the map and dangles once RemoveCustomer or ClearCustomers
// drops that type.
TeCustomer* TRegisterClients::GetCustomer(int serviceType, const TRegisterAccount& account, const RegisterCallRunner& run)
{
    if (const auto it = m_clients.find(serviceType); it != m_clients.end())
        return it->second.get();
    // Checked before the runner starts, so an unknown type shows no wait panel and leaves no entry
    // in the map.
    if (!RegisterServiceProfileOf(serviceType))
        return nullptr;
    std::unique_ptr<TeCustomer> client;
    // The lambda fills a local by reference, so a runner must finish the call before it returns.
    // If creation raises, nothing is stored and the next request tries again.
    RunRegisterCall(run, LoadingWait, [&] {
        client = TeCustomer::CreateCustomer(serviceType, account.url, account.userName, account.aaedeUserId,
                                            account.afm, account.branch);
    });
    TeCustomer* made = client.get();
    m_clients[serviceType] = std::move(client);
    return made;
}

void TRegisterClients::RemoveCustomer(int serviceType) { m_clients.erase(serviceType); }

void TRegisterClients::ClearCustomers() { m_clients.clear(); }

TeCustomer* CompanyServiceClient(Database& db, TRegisterClients& clients, int serviceType,
                                 const TRegisterAccount& account, const RegisterCallRunner& run)
{
    TeCustomer* client = clients.GetCustomer(serviceType, account, run);
    // Set on every request, also for a client already kept, so that it gets the branches as they
    // are now.
    if (client)
        client->SetBranches(CompanyBranches(db, account.company)["Branches"]);
    return client;
}

} // namespace qv
