#pragma once

#include "payments/TPOS.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class Database;
class PosTokenCache;

// Makes a driver of one class from the terminal's arguments (its MyCreate).
using PosDriverMaker = std::function<std::unique_ptr<TCustomPOS>(const TPosDriverArgs&)>;

// Arguments a provider's driver is made without (it takes them from
// elsewhere, or has no use for them).
enum class PosArgument {
    None = 0,
    APIKey = 1,
    IdUrl = 2,
    Addresses = 4,   // base, login and redemption addresses
    Credentials = 8, // user name and password
    CompanyID = 16,
};
Q_DECLARE_FLAGS(PosArguments, PosArgument)
Q_DECLARE_OPERATORS_FOR_FLAGS(PosArguments)

// The driver classes by name, in the order they were registered, and which
// class serves each provider number (POSProviders.POSProviderId). A family of
// drivers registers itself with a function of its own, which the build's
// list of families calls (StandardPosDrivers, payments/PosDriverFamilies.h):
// the registry names none of them, so a new family plugs in without a change
// here.
class PosDriverRegistry {
public:
    void registerClass(const QString& className, PosDriverMaker maker);
    template <class Driver>
    void registerClass(const QString& className)
    {
        registerClass(className, [](const TPosDriverArgs& args) { return std::unique_ptr<TCustomPOS>(
                                                                      TPOS::MyCreate<Driver>(args)); });
    }
    // Provider number → class, and the arguments left empty for it.
    void mapProvider(int providerId, const QString& className, PosArguments leftEmpty = PosArgument::None);

    QStringList classNames() const { return m_order; }
    bool knows(const QString& className) const { return m_makers.contains(className); }
    // The class of a provider number; empty when no driver serves it.
    QString classForProvider(int providerId) const;

    // A driver of a class (the terminals master picks its own); raises
    // qv::Error for a class that is not registered.
    std::unique_ptr<TCustomPOS> create(const QString& className, const TPosDriverArgs& args) const;
    // The same with some arguments left empty; the secrets of the copy it
    // makes are wiped once the driver is made.
    std::unique_ptr<TCustomPOS> create(const QString& className, const TPosDriverArgs& args, PosArguments leftEmpty) const;
    // The driver of a provider number, its arguments thinned as mapped;
    // nothing for a number without a driver.
    std::unique_ptr<TCustomPOS> createForProvider(const TPosDriverArgs& args) const;

private:
    struct Mapping {
        QString className;
        PosArguments leftEmpty;
    };
    QStringList m_order;
    QHash<QString, PosDriverMaker> m_makers;
    QHash<int, Mapping> m_providers;
};

// A provider's part of a driver's arguments, whether the provider is active
// or not: its addresses (redirected through ServiceEndpoints), its login with
// the password opened, and its codes; nothing when there is no such provider.
std::optional<TPosDriverArgs> PosProviderArgs(Database& db, int providerId);

// Makes the driver of a terminal as the payment windows do: the active
// terminal joined with its active provider, the provider number choosing the
// class, the stored secrets opened, the run's token cache shared.
class PosDriverFactory {
public:
    PosDriverFactory(Database& db, const PosDriverRegistry& registry, PosTokenCache& tokens)
        : m_db(db), m_registry(registry), m_tokens(tokens)
    {
    }

    // The arguments of a terminal; nothing when the terminal or its provider
    // is missing or inactive.
    std::optional<TPosDriverArgs> TerminalArgs(int posId) const;
    // The terminal's driver, logged in as far as its arguments allow; nothing
    // when the terminal or its provider is missing or inactive, or no driver
    // serves the provider.
    std::unique_ptr<TCustomPOS> CreateForTerminal(int posId) const;

private:
    Database& m_db;
    const PosDriverRegistry& m_registry;
    PosTokenCache& m_tokens;
};

} // namespace qv
