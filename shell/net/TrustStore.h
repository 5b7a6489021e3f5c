#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// libcurl replaces its CA bundle when it is given one, so an extra CA is
// trusted by handing it the system bundle and the extra file together.

// The CA bundle libcurl uses by default (empty when it has none).
QString SystemCaFile();

// The system bundle followed by the extra file's certificates; kept in memory
// while the extra file's content stays the same (it is read on every call, so
// a replaced CA is trusted at once, whatever its size and time). Raises qv::Error when the
// extra file cannot be read or holds no certificate.
QByteArray CombinedCaBundle(const QString& extraCaFile);

// The same bundle as a file, so that libcurl can keep the parsed certificate
// store between calls instead of reading every certificate again for each
// one. The file is named by its content in this user's private folder of the
// temporary files (<temp>/qv-ca-<user id>/<sha-256>.pem): every process with
// the same bundle shares it, so none leaves a copy of its own behind.
QString CombinedCaBundleFile(const QString& extraCaFile);

namespace detail {
// curl_global_init, once per process, whichever thread comes first.
void EnsureCurl();
// TLS 1.2 or later with the peer's certificate and host name verified, and
// the extra CA file trusted beside the system's. bundleFile keeps the file
// name libcurl points at: it must live until the transfer ends.
void SetVerifiedTls(void* curlHandle, const QString& extraCaFile, QByteArray& bundleFile);
} // namespace detail

} // namespace qv
