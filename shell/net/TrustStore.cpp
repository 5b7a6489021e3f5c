#include "shell/net/TrustStore.h"

#include "shell/core/Errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTemporaryFile>
#include <curl/curl.h>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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
    // The bundle on disk, for libcurl's store cache, which is kept per file
    // name: a changed bundle is another file, and the former one stays, since
    // a call on another thread may still be reading it.
    QString filePath;
    QByteArray fileBundle;
    // Where this user's folder cannot be used: private files of this process.
    std::vector<std::unique_ptr<QTemporaryFile>> ownFiles;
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

namespace {

// <temp>/qv-ca-<user id>: made 0700, and used only when it is a folder of
// this user that nobody else may enter (another user could otherwise put a
// CA of his own in our trust).
std::optional<QString> bundleFolder()
{
    const QString folder = QStringLiteral("%1/qv-ca-%2").arg(QDir::tempPath()).arg(::geteuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    return folder;
}

// The bundle in the user's folder under a name made from its content, so that
// every process trusting the same certificates shares one file and a process
// that is killed leaves nothing new behind. A file of that name with other
// content (cut short by a crash) is written again, whole, by a rename.
std::optional<QString> sharedBundleFile(const QByteArray& bundle)
{
    const std::optional<QString> folder = bundleFolder();
    if (!folder)
        return std::nullopt;
    const QString path = QStringLiteral("%1/%2.pem")
                             .arg(*folder, QString::fromLatin1(QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex()));
    if (readFile(path) == bundle)
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bundle) != bundle.size() || !file.commit())
        return std::nullopt;
    return path;
}

} // namespace

QString CombinedCaBundleFile(const QString& extraCaFile)
{
    const QByteArray bundle = CombinedCaBundle(extraCaFile);
    BundleCache& c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.filePath.isEmpty() && c.fileBundle == bundle)
        return c.filePath;
    if (const std::optional<QString> shared = sharedBundleFile(bundle)) {
        c.filePath = *shared;
    } else {
        auto file = std::make_unique<QTemporaryFile>(QStringLiteral("%1/qv-ca-XXXXXX.pem").arg(QDir::tempPath()));
        if (!file->open() || file->write(bundle) != bundle.size() || !file->flush())
            throw Error(QStringLiteral("Δεν είναι δυνατή η εγγραφή των πιστοποιητικών σε προσωρινό αρχείο."));
        c.filePath = file->fileName();
        c.ownFiles.push_back(std::move(file));
    }
    c.fileBundle = bundle;
    return c.filePath;
}

} // namespace qv
