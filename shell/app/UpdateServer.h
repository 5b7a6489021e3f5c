#pragma once

#include "shell/net/HttpClient.h"

#include <QDateTime>
#include <QString>
#include <atomic>

namespace qv {

// Where and as whom the program asks about updates:
//   cSr.dat [Endpoints] UpdateServer   the server's https:// address (no built-in one)
//   cSr.dat [Update] User              the package login, "qebupdater" when missing
//   cSr.dat [Update] Password          its password, plain or sealed with the home's key ("sb1:...")
struct UpdateServerSettings {
    QString baseUrl;
    QString user;
    QString password;

    static UpdateServerSettings load();
};

// What the program reports after the updater installed a new version.
struct InstalledUpdateReport {
    QString version;         // the program's version now
    QString previousVersion; // RgRw.dat PreviousVersion
    QString vatNumber;       // the company's AFM
    QDateTime updated;       // local time of the report
    int role = 0;            // the workstation row's IsClnt
    QString identity;        // the workstation row's ClntSer
};

// The update server's three exchanges, over HTTPS only: the certificate and
// host are always verified, and an address that is not https:// is refused
// (there is no fall-back to plain HTTP). Test mode asks the server's test
// channel. Transport failures raise HttpTransportError.
class UpdateServer {
public:
    UpdateServer(UpdateServerSettings settings, bool testMode);

    static inline const QString PackageName = QStringLiteral("Quorvantela-update.zip");

    // The version check: true when the server calls fileVersion outdated.
    // A call whose stopped turns true ends (HttpTransportError, Cancelled).
    bool IsOutdated(const QString& fileVersion, const std::atomic<bool>* stopped = nullptr) const;
    QString PackageUrl() const;
    // The package's announced length (a HEAD request); 0 when unknown.
    qint64 PackageLength(const std::atomic<bool>* stopped = nullptr) const;
    // Fetches the package, handing the body to the request's sink; the reply
    // carries the status. The request's sink and progress are the caller's.
    HttpResponse DownloadPackage(HttpRequest request) const;
    // The installation report: true when the server confirms it.
    bool ReportInstalled(const InstalledUpdateReport& report) const;

    // Raised when the address is missing or not https://.
    static inline const QString NoAddress = QStringLiteral("Δεν έχει οριστεί η διεύθυνση του διακομιστή αναβαθμίσεων.");
    static inline const QString NotSecure =
        QStringLiteral("Η διεύθυνση του διακομιστή αναβαθμίσεων πρέπει να είναι ασφαλής (https).");

private:
    QString url(const QString& pathAndQuery) const;
    void authenticate(HttpRequest& request) const;

    UpdateServerSettings m_settings;
    bool m_testMode;
    HttpClient m_client;
};

} // namespace qv
