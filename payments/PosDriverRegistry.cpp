/*
 * Keeps one table from class name to maker and another from provider number to class, and turns
 * database rows into the arguments the makers take. A terminal's driver starts in
 * CreateForTerminal, whose TerminalArgs reads the joined row and opens its secrets;
 * createForProvider then picks the class and thins the arguments, and the maker builds the driver.
 * The two tables are compared only when a driver is made, so a provider may be mapped before its
 * class is registered, but both must be in place before the first driver is asked for.
 */
#include "payments/PosDriverRegistry.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"

namespace qv {

namespace {

// Wipes the secrets of a driver's arguments once they served, however the
// making ended (a driver whose making raises included).
class WipedWhenDone {
public:
    explicit WipedWhenDone(TPosDriverArgs& args) : m_args(args) {}
    ~WipedWhenDone()
    {
        WipeSecret(m_args.aPass);
        WipeSecret(m_args.aAPIKey);
    }
    // A copied guard would wipe the same arguments at its own end, perhaps while they are still in
    // use.
    WipedWhenDone(const WipedWhenDone&) = delete;
    WipedWhenDone& operator=(const WipedWhenDone&) = delete;

private:
    // Held by reference, so the guard must be declared after the arguments it wipes and end before
    // them.
    TPosDriverArgs& m_args;
};

} // namespace

void PosDriverRegistry::registerClass(const QString& className, PosDriverMaker maker)
{
    // A name registered again gets the new maker but keeps its first place, so classNames lists it
    // once.
    if (!m_makers.contains(className))
        m_order << className;
    m_makers.insert(className, std::move(maker));
}

void PosDriverRegistry::mapProvider(int providerId, const QString& className, PosArguments leftEmpty)
{
    m_providers.insert(providerId, Mapping{className, leftEmpty});
}

QString PosDriverRegistry::classForProvider(int providerId) const
{
    // An unmapped number yields a default Mapping with an empty name. A name returned here may
    // still lack a maker, which createForProvider checks for itself.
    return m_providers.value(providerId).className;
}

std::unique_ptr<TCustomPOS> PosDriverRegistry::create(const QString& className, const TPosDriverArgs& args) const
{
    const auto maker = m_makers.constFind(className);
    if (maker == m_makers.constEnd())
        throw Error(QStringLiteral("Ο οδηγός τερματικού %1 δεν υπάρχει.").arg(className));
    return (*maker)(args);
}

std::unique_ptr<TCustomPOS> PosDriverRegistry::create(const QString& className, const TPosDriverArgs& args,
                                                      PosArguments leftEmpty) const
{
    TPosDriverArgs given = args;
    // The guard ends after the return expression is evaluated, so the maker still reads the
    // secrets and the wipe follows.
    const WipedWhenDone wipe(given);
    if (leftEmpty.testFlag(PosArgument::APIKey))
        WipeSecret(given.aAPIKey);
    if (leftEmpty.testFlag(PosArgument::IdUrl))
        given.aIDUrl.clear();
    if (leftEmpty.testFlag(PosArgument::Addresses)) {
        given.aBaseURL.clear();
        given.aAuthURL.clear();
        given.aRedeemURL.clear();
    }
    // Each flag is tested by itself, so they combine: Addresses and Credentials together (4 + 8 =
    // 12) clear the three addresses, the user name and the password, and leave the API key alone.
    if (leftEmpty.testFlag(PosArgument::Credentials)) {
        given.aUserName.clear();
        WipeSecret(given.aPass);
    }
    if (leftEmpty.testFlag(PosArgument::CompanyID))
        given.aCompanyID.clear();
    return create(className, given);
}

std::unique_ptr<TCustomPOS> PosDriverRegistry::createForProvider(const TPosDriverArgs& args) const
{
    const auto mapping = m_providers.constFind(args.aProviderID);
    if (mapping == m_providers.constEnd() || !m_makers.contains(mapping->className))
        return nullptr;
    return create(mapping->className, args, mapping->leftEmpty);
}

namespace {

// The provider's columns of a driver's arguments (BaseURL .. nspCode).
void FillProviderArgs(const DbRow& row, TPosDriverArgs& args)
{
    // The key of each address contains the provider number, so aProviderID must be set before
    // FillProviderArgs is called.
    const auto address = [&](const char* column, QLatin1StringView kind) {
        return ServiceEndpoints::url(ServiceKey::PosProvider(args.aProviderID, kind), row.text(column));
    };
    args.aBaseURL = address("BaseURL", QLatin1StringView("Base"));
    args.aAuthURL = address("AuthURL", QLatin1StringView("Auth"));
    args.aRedeemURL = address("RedeemURL", QLatin1StringView("Redeem"));
    args.aUserName = row.text("UserName");
    args.aPass = OpenStoredSecret(row.value("Pass"));
    args.aCompanyID = row.text("CompanyID");
    args.aaadeProviderID = row.text("ProviderID");
    args.aNspCode = row.text("nspCode");
}

} // namespace

std::optional<TPosDriverArgs> PosProviderArgs(Database& db, int providerId)
{
    const DbRow row = FirstRow(db.exec(QStringLiteral("SELECT POSProviderId, BaseURL, AuthURL, RedeemURL, UserName, Pass, "
                                                      "CompanyID, ProviderID, nspCode FROM POSProviders "
                                                      "WHERE POSProviderId = ?"),
                                       {providerId}));
    if (!row.found())
        return std::nullopt;
    TPosDriverArgs args;
    args.aProviderID = row.integer("POSProviderId");
    FillProviderArgs(row, args);
    return args;
}

std::optional<TPosDriverArgs> PosDriverFactory::TerminalArgs(int posId) const
{
    // FillProviderArgs reads its eight columns by their bare names, so this query and the one in
    // PosProviderArgs must both select them all.
    const DbRow row = FirstRow(m_db.exec(
        QStringLiteral("SELECT p.POSID, p.POSProviderId, p.POSName, p.POSTerminalID, p.POSAPIKey, p.POSIDURL, "
                       "pp.BaseURL, pp.AuthURL, pp.RedeemURL, pp.UserName, pp.Pass, pp.CompanyID, pp.ProviderID, "
                       "pp.nspCode "
                       "FROM PosTerminals p INNER JOIN POSProviders pp ON p.POSProviderId = pp.POSProviderId "
                       "WHERE p.IsActive = 1 AND pp.IsActive = 1 AND p.POSID = ?"),
        {posId}));
    if (!row.found())
        return std::nullopt;
    TPosDriverArgs args;
    args.aID = row.integer("POSID");
    args.aProviderID = row.integer("POSProviderId");
    FillProviderArgs(row, args);
    args.aAPIKey = OpenStoredSecret(row.value("POSAPIKey"));
    args.aName = row.text("POSName");
    args.aTerminalID = row.text("POSTerminalID");
    args.aIDUrl = row.text("POSIDURL");
    args.tokenCache = &m_tokens;
    return args;
}

std::unique_ptr<TCustomPOS> PosDriverFactory::CreateForTerminal(int posId) const
{
    std::optional<TPosDriverArgs> args = TerminalArgs(posId);
    if (!args)
        return nullptr;
    // createForProvider wipes only the thinned copy it makes; this guard covers the opened
    // originals.
    const WipedWhenDone wipe(*args);
    return m_registry.createForProvider(*args);
}

} // namespace qv
