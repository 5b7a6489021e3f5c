#include "shell/net/TrustStore.h"

#include "shell/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <curl/curl.h>
#include <csignal>
#include <memory>
#include <mutex>
#include <vector>

namespace qv {

namespace detail {

void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A peer that closes its end while a TLS record is being written must
        // end that call with an error, not the program with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

void SetVerifiedTls(void* curlHandle, const QString& extraCaFile, QByteArray& bundleFile)
{
    CURL* h = static_cast<CURL*>(curlHandle);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!extraCaFile.isEmpty()) {
        bundleFile = QFile::encodeName(CombinedCaBundleFile(extraCaFile));
        curl_easy_setopt(h, CURLOPT_CAINFO, bundleFile.constData());
    }
}

} // namespace detail

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Keyed on the extra file's content, never on its size or time: a renewed CA
// may have the same length and be written within the same second.
struct BundleCache {
    QMutex mutex;
    QString path;
    QByteArray extra;
    QByteArray bundle;
    // The bundle on disk, for libcurl's store cache. libcurl keeps a parsed
    // store per file name, so a changed bundle goes to a new file; the former
    // ones stay until the process ends, since a call on another thread may
    // still be reading one.
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    QByteArray fileBundle;
};

BundleCache& cache()
{
    static BundleCache c;
    return c;
}

} // namespace

QString SystemCaFile()
{
    detail::EnsureCurl();
    CURL* h = curl_easy_init();
    if (!h)
        return {};
    char* path = nullptr;
    QString result;
    if (curl_easy_getinfo(h, CURLINFO_CAINFO, &path) == CURLE_OK && path)
        result = QString::fromLocal8Bit(path);
    curl_easy_cleanup(h);
    return result;
}

QByteArray CombinedCaBundle(const QString& extraCaFile)
{
    const QByteArray extra = readFile(extraCaFile);
    if (!extra.contains("-----BEGIN CERTIFICATE-----"))
        throw Error(QStringLiteral("Δεν είναι δυνατή η ανάγνωση πιστοποιητικών από το αρχείο %1.").arg(extraCaFile));

    BundleCache& c = cache();
    QMutexLocker lock(&c.mutex);
    if (c.path == extraCaFile && c.extra == extra && !c.bundle.isEmpty())
        return c.bundle;

    QByteArray bundle;
    const QString system = SystemCaFile();
    if (!system.isEmpty())
        bundle = readFile(system);
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle.append('\n');
    bundle.append(extra);

    c.path = extraCaFile;
    c.extra = extra;
    c.bundle = bundle;
    return bundle;
}

QString CombinedCaBundleFile(const QString& extraCaFile)
{
    const QByteArray bundle = CombinedCaBundle(extraCaFile);
    BundleCache& c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.files.empty() && c.fileBundle == bundle)
        return c.files.back()->fileName();
    auto file = std::make_unique<QTemporaryFile>(QStringLiteral("%1/qv-ca-XXXXXX.pem").arg(QDir::tempPath()));
    if (!file->open() || file->write(bundle) != bundle.size() || !file->flush())
        throw Error(QStringLiteral("Δεν είναι δυνατή η εγγραφή των πιστοποιητικών σε προσωρινό αρχείο."));
    c.files.push_back(std::move(file));
    c.fileBundle = bundle;
    return c.files.back()->fileName();
}

} // namespace qv
