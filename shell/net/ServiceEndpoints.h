#pragma once

#include <QString>

namespace qv {

// Names of the outside services whose base address can be redirected.
namespace ServiceKey {
inline const QString MyDataProduction = QStringLiteral("MyDataProduction");
inline const QString MyDataTest = QStringLiteral("MyDataTest");
inline const QString GsisRegistry = QStringLiteral("GsisRegistry");
// The e-invoicing providers' addresses are kept with each provider in the
// database; these keys let a workstation or a test redirect them.
inline const QString Provider1 = QStringLiteral("Provider1");
inline const QString Provider2Login = QStringLiteral("Provider2Login");
inline const QString ClientRegister = QStringLiteral("ClientRegister");
inline const QString UpdateServer = QStringLiteral("UpdateServer");
// A card-payment provider's addresses are kept with it in the database; a
// workstation or a test redirects one by its number and kind (Base, Auth or
// Redeem): "PosProvider4Auth".
inline QString PosProvider(int providerId, QLatin1StringView kind)
{
    return QStringLiteral("PosProvider%1%2").arg(providerId).arg(kind);
}
} // namespace ServiceKey

// The base address of every outside service, found in one place. In order:
//   1. an address set by the program itself (tests point services at fake peers),
//   2. cSr.dat section [Endpoints], key = service name,
//   3. the address configured for it in the database (passed by the caller),
//   4. the built-in address, where the service has a fixed public one.
// Keys are compared without regard to case.
class ServiceEndpoints {
public:
    // The address, or an empty text when none of the four gives one.
    static QString url(const QString& key, const QString& configured = {});
    // The same, but raises qv::Error when there is no address.
    static QString require(const QString& key, const QString& configured = {});
    static QString builtIn(const QString& key);

    // An empty url removes the override.
    static void setOverride(const QString& key, const QString& url);
    static void clearOverrides();
};

// Points a service at another address for the life of the scope.
class ScopedEndpoint {
public:
    ScopedEndpoint(const QString& key, const QString& url);
    ~ScopedEndpoint();
    ScopedEndpoint(const ScopedEndpoint&) = delete;
    ScopedEndpoint& operator=(const ScopedEndpoint&) = delete;

private:
    QString m_key;
    QString m_previous;
};

} // namespace qv
