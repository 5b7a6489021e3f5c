/*
 * Plays the update service for tests: it answers the version check and the installation report,
 * and hands out a package for each of two channels to clients with the right login. Publishing
 * builds a zip from the entries, signs it with a key pair made for this object and stores the
 * bytes, which the handlers look up at each request. The matching public key is set as the
 * program's signing key override in the constructor and reset in the destructor.
 */
#include "tests/support/FakeUpdateServer.h"

#include "shell/app/ProgramUpdate.h"
#include "shell/net/ServiceEndpoints.h"

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace qv::test {

QByteArray MakeZip(const QList<ZipEntry>& entries)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("made.zip")));
    int error = 0;
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        throw std::runtime_error("MakeZip: cannot create the archive");
    // The contents must outlive zip_close, which reads them.
    QList<QByteArray> kept;
    for (const ZipEntry& e : entries) {
        kept.append(e.content);
        // The last argument, 0, leaves the buffer's ownership with us. The list may move its
        // elements as it grows, but their bytes stay in place.
        zip_source_t* s = zip_source_buffer(z, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        // An entry whose name was already added replaces the earlier one.
        const zip_int64_t index = zip_file_add(z, e.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // The archive takes over the source only when the call succeeds, so here it must be
            // freed by hand.
            zip_source_free(s);
            zip_discard(z);
            throw std::runtime_error("MakeZip: cannot add an entry");
        }
        // The Unix mode belongs in the upper 16 bits: an executable file has 0100755, which is
        // 0x81ED, and is stored as 0x81ED0000. A symlink's content is its target.
        const mode_t mode = e.symlink ? (S_IFLNK | 0777) : (S_IFREG | (e.executable ? 0755 : 0644));
        zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    if (zip_close(z) != 0) {
        // A failed zip_close() leaves the archive open, so it still has to be discarded.
        zip_discard(z);
        throw std::runtime_error("MakeZip: cannot write the archive");
    }
    QFile f(dir.filePath(QStringLiteral("made.zip")));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("MakeZip: cannot read the archive back");
    return f.readAll();
}

FakeUpdateServer::FakeUpdateServer(FakePeer::Options options)
    : m_peer(std::move(options)), m_keys(SignedPackage::generateKeyPair())
{
    SetUpdateSigningKeyOverride(m_keys.publicKey);
    m_peer.serve(ServiceKey::UpdateServer);
    // The flag is read at each request, so changing it later changes the next answer.
    m_peer.on(QStringLiteral("GET"), QStringLiteral("/version_check.php"), [this](const FakeRequest&) {
        return FakeReply::text(200, m_outdated ? "Outdated" : "Updated");
    });
    m_peer.on(QStringLiteral("GET"), QStringLiteral("/update_installed.php"), [this](const FakeRequest&) {
        return FakeReply::text(200, m_reportAccepted ? "OkUpdated" : "Failed");
    });
    for (const bool test : {false, true})
        for (const QString& method : {QStringLiteral("HEAD"), QStringLiteral("GET")})
            m_peer.on(method, packagePath(test), [this, test](const FakeRequest& r) { return package(r, test); });
}

FakeUpdateServer::~FakeUpdateServer() { SetUpdateSigningKeyOverride({}); }

QString FakeUpdateServer::packagePath(bool testChannel)
{
    return (testChannel ? QStringLiteral("/qebupdatertest/") : QStringLiteral("/qebupdater/"))
           + QStringLiteral("Quorvantela-update.zip");
}

FakeReply FakeUpdateServer::package(const FakeRequest& request, bool testChannel) const
{
    const QByteArray expected = "Basic " + (User + QLatin1Char(':') + Password).toUtf8().toBase64();
    // The login is checked first, so a wrong one gets 401 even when no package is published.
    if (request.header("Authorization") != expected)
        return FakeReply::text(401, "login required");
    const QByteArray& body = m_packages[testChannel ? 1 : 0];
    if (body.isEmpty())
        return FakeReply::text(404, "no package");
    return FakeReply::text(200, body, "application/zip");
}

QByteArray FakeUpdateServer::sign(const QByteArray& content) const { return SignedPackage::sign(content, m_keys.secretKey); }

void FakeUpdateServer::publish(const QList<ZipEntry>& entries, bool testChannel)
{
    publishRaw(sign(MakeZip(entries)), testChannel);
}

// Stores the bytes as given, without signing them, so a package can also be unsigned or damaged.
void FakeUpdateServer::publishRaw(const QByteArray& package, bool testChannel) { m_packages[testChannel ? 1 : 0] = package; }

} // namespace qv::test
