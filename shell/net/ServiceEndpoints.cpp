/*
 * Resolves a service key to a base address by trying sources in turn until one gives a non-empty
 * text. Overrides live in one process-wide table that every thread shares, so each access to it
 * takes the mutex. ScopedEndpoint changes that same table and puts the former entry back when it
 * ends, so nested scopes on one key must end in reverse order.
 */
#include "shell/net/ServiceEndpoints.h"

#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace qv {

namespace {

QMutex g_endpointsMutex;
QHash<QString, QString> g_overrides; // key in lower case

QString norm(const QString& key) { return key.trimmed().toLower(); }

QString overrideFor(const QString& key)
{
    QMutexLocker lock(&g_endpointsMutex);
    // A missing key yields an empty string, which url() reads as "no override" and ScopedEndpoint
    // as "nothing to restore".
    return g_overrides.value(norm(key));
}

} // namespace

QString ServiceEndpoints::builtIn(const QString& key)
{
    // Public addresses of the tax authority's services. The others have no
    // fixed address: they come from the database or from [Endpoints].
    static const QHash<QString, QString> addresses = {
        {norm(ServiceKey::MyDataProduction), QStringLiteral("https://mydatapi.aade.gr/myDATA")},
        {norm(ServiceKey::MyDataTest), QStringLiteral("https://mydataapidev.aade.gr")},
        {norm(ServiceKey::GsisRegistry), QStringLiteral("https://www1.gsis.gr/wsaade/RgWsPublic2/RgWsPublic2")},
    };
    return addresses.value(norm(key));
}

QString ServiceEndpoints::url(const QString& key, const QString& configured)
{
    if (QString o = overrideFor(key); !o.isEmpty())
        return o;
    const QString fromFile =
        IniFile(SettingsFile::Connection).readString(QStringLiteral("Endpoints"), key, {}).trimmed();
    if (!fromFile.isEmpty())
        return fromFile;
    // Blank text counts as not configured: "  " for MyDataTest falls through to the built-in
    // address.
    if (!configured.trimmed().isEmpty())
        return configured.trimmed();
    return builtIn(key);
}

QString ServiceEndpoints::require(const QString& key, const QString& configured)
{
    const QString address = url(key, configured);
    if (address.isEmpty())
        throw Error(QStringLiteral("Δεν έχει οριστεί η διεύθυνση της υπηρεσίας %1.").arg(key));
    return address;
}

void ServiceEndpoints::setOverride(const QString& key, const QString& url)
{
    QMutexLocker lock(&g_endpointsMutex);
    if (url.trimmed().isEmpty())
        g_overrides.remove(norm(key));
    else
        g_overrides.insert(norm(key), url.trimmed());
}

void ServiceEndpoints::clearOverrides()
{
    QMutexLocker lock(&g_endpointsMutex);
    g_overrides.clear();
}

// m_previous is read in the initializer list, before the body replaces the entry it must remember.
ScopedEndpoint::ScopedEndpoint(const QString& key, const QString& url) : m_key(key), m_previous(overrideFor(key))
{
    ServiceEndpoints::setOverride(key, url);
}

// An empty m_previous removes the entry, so the key returns to its other sources.
ScopedEndpoint::~ScopedEndpoint() { ServiceEndpoints::setOverride(m_key, m_previous); }

} // namespace qv
