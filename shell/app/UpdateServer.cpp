/*
 * Talks to the update server: asks whether a version is outdated, measures and fetches the
 * package, and reports a finished installation. Every address is built by url(), which raises
 * before anything is sent when the base is missing or not https. Only the two package requests
 * carry the login. The reply's status and a marker word in its text decide the yes or no answers,
 * while transport failures pass through to the caller.
 */
#include "shell/app/UpdateServer.h"

#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"

#include <QUrl>

namespace qv {

namespace {

// Escapes reserved characters so that a value cannot break the query: "&" becomes %26 and "12:30"
// becomes 12%3A30. The callers must pass all values in one arg() call, which replaces the markers
// in a single pass; in chained calls the %3 of an inserted %3A would be taken for a marker.
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The request ends once stopped turns true (libcurl asks at least once a
// second, also while it waits for the reply).
void endWhenStopped(HttpRequest& request, const std::atomic<bool>* stopped)
{
    // The lambda keeps the bare pointer, so the flag must outlive the request. Returning false is
    // what ends the transfer.
    if (stopped)
        request.progress = [stopped](qint64, qint64) { return !stopped->load(); };
}

} // namespace

UpdateServerSettings UpdateServerSettings::load()
{
    UpdateServerSettings s;
    s.baseUrl = ServiceEndpoints::url(ServiceKey::UpdateServer);
    const IniFile csr(SettingsFile::Connection);
    s.user = csr.readString(QStringLiteral("Update"), QStringLiteral("User"), QStringLiteral("qebupdater")).trimmed();
    const QString password = csr.readString(QStringLiteral("Update"), QStringLiteral("Password"), {});
    // fromHome() is called only for a sealed text, so a plain password does not depend on the
    // home's key.
    s.password = SecretBox::isSealed(password) ? SecretBox::fromHome().open(password) : password;
    return s;
}

UpdateServer::UpdateServer(UpdateServerSettings settings, bool testMode)
    : m_settings(std::move(settings)), m_testMode(testMode)
{
    while (m_settings.baseUrl.endsWith(QLatin1Char('/')))
        m_settings.baseUrl.chop(1);
}

QString UpdateServer::url(const QString& pathAndQuery) const
{
    if (m_settings.baseUrl.isEmpty())
        throw Error(NoAddress);
    if (!m_settings.baseUrl.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        throw Error(NotSecure);
    return m_settings.baseUrl + pathAndQuery;
}

void UpdateServer::authenticate(HttpRequest& request) const
{
    // An empty password means the request goes out without a login, even when a user is set.
    if (!m_settings.password.isEmpty())
        request.basicAuth = HttpBasicAuth{m_settings.user, m_settings.password};
}

bool UpdateServer::IsOutdated(const QString& fileVersion, const std::atomic<bool>* stopped) const
{
    HttpRequest check;
    check.url = url(QStringLiteral("/version_check.php?fileversion=%1&ncode=%2")
                        .arg(encoded(fileVersion), m_testMode ? QStringLiteral("quorvantelatest") : QStringLiteral("quorvantela")));
    endWhenStopped(check, stopped);
    const HttpResponse reply = m_client.send(check);
    // False also covers an unsuccessful status, so it does not prove that the version is current.
    return reply.isSuccess() && reply.text().contains(QStringLiteral("Outdated"), Qt::CaseInsensitive);
}

QString UpdateServer::PackageUrl() const
{
    return url((m_testMode ? QStringLiteral("/qebupdatertest/") : QStringLiteral("/qebupdater/")) + PackageName);
}

qint64 UpdateServer::PackageLength(const std::atomic<bool>* stopped) const
{
    HttpRequest head;
    head.method = "HEAD";
    head.url = PackageUrl();
    authenticate(head);
    endWhenStopped(head, stopped);
    const HttpResponse reply = m_client.send(head);
    if (!reply.isSuccess())
        return 0;
    bool ok = false;
    const qint64 length = reply.headers.value("Content-Length").trimmed().toLongLong(&ok);
    // A missing, unreadable, zero or negative length all come out as 0: "1048576" gives 1048576,
    // "-5" gives 0.
    return ok && length > 0 ? length : 0;
}

HttpResponse UpdateServer::DownloadPackage(HttpRequest request) const
{
    // The request is the caller's copy: method, address and login are set here, while its sink and
    // progress stay as given.
    request.method = "GET";
    request.url = PackageUrl();
    request.headers.set("Connection", "close");
    authenticate(request);
    return m_client.send(request);
}

bool UpdateServer::ReportInstalled(const InstalledUpdateReport& r) const
{
    HttpRequest report;
    report.url = url(QStringLiteral("/update_installed.php?action=updateinstalled&fileversion=%1&prversion=%2&vcode=%3"
                                    "&updated=%4&isclnt=%5&clntser=%6")
                         .arg(encoded(r.version), encoded(r.previousVersion), encoded(r.vatNumber),
                              encoded(r.updated.toString(QStringLiteral("yyyy-MM-dd_HH:mm:ss"))),
                              QString::number(r.role), encoded(r.identity)));
    report.headers.set("Connection", "close");
    const HttpResponse reply = m_client.send(report);
    return reply.isSuccess() && reply.text().contains(QStringLiteral("OkUpdated"), Qt::CaseInsensitive);
}

} // namespace qv
