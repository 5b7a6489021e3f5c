#pragma once

#include <QByteArray>
#include <QString>
#include <curl/curl.h>

namespace qv::detail {

// What the program's libcurl calls (HTTP(S) and SMTP) set alike on the handle
// they give it: the address and the protocols it may use, no signals, libcurl's
// error text, the time limits, verified TLS with the extra CA beside the
// system's, and a login that stays in memory only for the call. It owns
// nothing of the handle but the buffers the handle points at, so it lives as
// long as the transfer.
class CurlCall {
public:
    CurlCall(CURL* handle, const QByteArray& url, const char* protocols);
    CurlCall(const CurlCall&) = delete;
    CurlCall& operator=(const CurlCall&) = delete;
    ~CurlCall();

    void setTimeouts(int connectMs, int totalMs);
    void setVerifiedTls(const QString& extraCaFile);
    void setLogin(const QString& user, const QString& password);

    // Runs the transfer; the login leaves memory and the handle whatever the outcome.
    CURLcode perform();
    // libcurl's own text of a failure: the error buffer, else the code's text.
    QString failureDetail(CURLcode code) const;

private:
    void forgetLogin();

    CURL* m_handle;
    QByteArray m_url;
    QByteArray m_bundleFile;
    QByteArray m_user;
    QByteArray m_password;
    char m_error[CURL_ERROR_SIZE] = {0};
};

// libcurl's codes of a TLS handshake or a peer's certificate that failed,
// which every client tells the user as a failed secure connection (each may
// add codes of its own protocol).
bool IsTlsFailure(CURLcode code);

} // namespace qv::detail
