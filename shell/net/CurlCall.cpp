/*
 * Applies common options to a libcurl handle the caller owns, then runs the transfer. Setters come
 * before perform(), which drops the login again, so a further transfer needing one must call
 * setLogin() first. failureDetail() reads the buffer libcurl filled during the transfer.
 */
#include "shell/net/CurlCall.h"

#include "shell/core/TextRoutines.h"
#include "shell/net/TrustStore.h"

namespace qv::detail {

CurlCall::CurlCall(CURL* handle, const QByteArray& url, const char* protocols) : m_handle(handle), m_url(url)
{
    curl_easy_setopt(m_handle, CURLOPT_URL, m_url.constData());
    curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer and writes into the buffer, so no transfer may run on the handle
    // once this object is gone.
    curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_error);
}

CurlCall::~CurlCall() { forgetLogin(); }

void CurlCall::setTimeouts(int connectMs, int totalMs)
{
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    // libcurl counts the connect phase within the total, so totalMs must exceed connectMs to leave
    // time for the reply.
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, long(totalMs));
}

void CurlCall::setVerifiedTls(const QString& extraCaFile) { SetVerifiedTls(m_handle, extraCaFile, m_bundleFile); }

void CurlCall::setLogin(const QString& user, const QString& password)
{
    m_user = user.toUtf8();
    m_password = password.toUtf8();
    curl_easy_setopt(m_handle, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(m_handle, CURLOPT_PASSWORD, m_password.constData());
}

CURLcode CurlCall::perform()
{
    const CURLcode code = curl_easy_perform(m_handle);
    forgetLogin();
    return code;
}

void CurlCall::forgetLogin()
{
    // After a first wipe both arrays are null, so the destructor's call following perform() ends
    // here.
    if (m_user.isNull() && m_password.isNull())
        return;
    // Overwritten first, because clear() alone would release the bytes unchanged.
    m_user.fill('\0');
    m_password.fill('\0');
    curl_easy_setopt(m_handle, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(m_handle, CURLOPT_PASSWORD, nullptr);
    m_user.clear();
    m_password.clear();
}

QString CurlCall::failureDetail(CURLcode code) const
{
    // libcurl cuts its text to the buffer by bytes, whatever a name in it holds.
    return m_error[0] ? Utf8TextCutWhole(QByteArrayView(m_error, qstrnlen(m_error, sizeof m_error)))
                      : QString::fromUtf8(curl_easy_strerror(code));
}

bool IsTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return true;
    default:
        return false;
    }
}

} // namespace qv::detail
