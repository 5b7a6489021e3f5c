/*
 * Makes a certificate authority for tests with OpenSSL and issues TLS server certificates from it.
 * A certificate is filled in first, then given its issuer and extensions, and signed last, because
 * the signature covers all of these. The results are written as PEM files to one temporary folder,
 * and callers get their paths. A mutex in each authority guards its file counter and its shared
 * server identity.
 */
#include "tests/support/TestCa.h"

#include "shell/net/HttpClient.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace qv::test {

namespace {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("test CA: ") + what); }

struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail("key generation");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    // Tells OpenSSL which certificates to take the key identifiers from, so the subject's public
    // key must already be set.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1))
        fail("extension");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

Cert newCert(EVP_PKEY* key, const QString& commonName, int fromDays, int toDays)
{
    Cert cert(X509_new());
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit, so 0xff becomes 0x7f and the serial fits in 16 bytes as a positive
    // number.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Counted from now in seconds: -1 day is -86400, which makes the certificate valid already.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), long(fromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(toDays) * 86400);
    X509_set_pubkey(cert.get(), key);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    return cert;
}

void writePem(const QString& path, X509* cert, EVP_PKEY* key)
{
    BIO* bio = BIO_new_file(QFile::encodeName(path).constData(), "w");
    if (!bio)
        fail("file");
    // Writes the certificate if there is one, else the key, which goes out unencrypted as no
    // cipher is given.
    const bool ok = cert ? PEM_write_bio_X509(bio, cert) == 1
                         : PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    BIO_free(bio);
    if (!ok)
        fail("PEM");
}

QTemporaryDir& folder()
{
    // Created at first use and removed with its files when the process ends, so the paths handed
    // out hold until then.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

struct TestCa::Impl {
    // Also starts the file names, so two authorities of the same name in one process would
    // overwrite each other's files.
    QString name;
    Key key;
    Cert cert;
    QString certFile;
    mutable QMutex mutex;
    mutable int issued = 0;
    mutable std::unique_ptr<TlsIdentity> server;
};

TestCa::TestCa(const QString& name) : d(std::make_unique<Impl>())
{
    d->name = name;
    d->key = newKey();
    d->cert = newCert(d->key.get(), QStringLiteral("Quorvantela %1").arg(name), -1, 3650);
    // Issuer and subject are the same: the authority signs itself.
    X509_set_issuer_name(d->cert.get(), X509_get_subject_name(d->cert.get()));
    addExtension(d->cert.get(), d->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(d->cert.get(), d->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be there before issue is called, as the "keyid:always" extension copies this identifier
    // from the authority's certificate.
    addExtension(d->cert.get(), d->cert.get(), NID_subject_key_identifier, "hash");
    if (!X509_sign(d->cert.get(), d->key.get(), EVP_sha256()))
        fail("CA signature");
    d->certFile = QDir(folder().path()).filePath(name + QStringLiteral("-ca.pem"));
    writePem(d->certFile, d->cert.get(), nullptr);
}

TestCa::~TestCa() = default;

// Built just like untrusted() except for the name; what sets one apart is whose installAsExtraCa
// is called.
const TestCa& TestCa::trusted()
{
    static const TestCa ca(QStringLiteral("test-ca"));
    return ca;
}

const TestCa& TestCa::untrusted()
{
    static const TestCa ca(QStringLiteral("untrusted-ca"));
    return ca;
}

QString TestCa::certFile() const { return d->certFile; }

TlsIdentity TestCa::issue(const QStringList& names, int validFromDays, int validToDays) const
{
    if (names.isEmpty())
        fail("no name");
    QMutexLocker lock(&d->mutex);
    Key key = newKey();
    Cert cert = newCert(key.get(), names.first(), validFromDays, validToDays);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(d->cert.get()));
    QStringList alt;
    for (const QString& n : names) {
        const bool ip = !n.isEmpty() && (n.front().isDigit() || n.contains(QLatin1Char(':')));
        alt << (ip ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + n;
    }
    addExtension(cert.get(), d->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), d->cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert.get(), d->cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), d->cert.get(), NID_subject_alt_name, alt.join(QLatin1Char(',')).toUtf8().constData());
    addExtension(cert.get(), d->cert.get(), NID_authority_key_identifier, "keyid:always");
    if (!X509_sign(cert.get(), d->key.get(), EVP_sha256()))
        fail("signature");

    // The counter keeps the files of one authority apart: the first from "test-ca" start with
    // "test-ca-1".
    const QString stem = QDir(folder().path()).filePath(QStringLiteral("%1-%2").arg(d->name).arg(++d->issued));
    TlsIdentity id{stem + QStringLiteral("-cert.pem"), stem + QStringLiteral("-key.pem")};
    writePem(id.certFile, cert.get(), nullptr);
    writePem(id.keyFile, nullptr, key.get());
    return id;
}

const TlsIdentity& TestCa::server() const
{
    {
        QMutexLocker lock(&d->mutex);
        if (d->server)
            return *d->server;
    }
    // Issued with the mutex released, because issue locks it too and it is not recursive. Two
    // threads may both get here; the first to store wins and the other's identity is dropped, so
    // every caller gets the same one.
    auto made = std::make_unique<TlsIdentity>(issue({QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}));
    QMutexLocker lock(&d->mutex);
    if (!d->server)
        d->server = std::move(made);
    return *d->server;
}

// Passes on the path of the file that the constructor wrote, not the certificate itself.
void TestCa::installAsExtraCa() const { HttpSettings::setExtraCaFileOverride(d->certFile); }

} // namespace qv::test
