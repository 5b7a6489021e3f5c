/*
 * Signs byte content with Ed25519 and gives content back only after its signature is verified.
 * sign() puts the signature in front of the content, and open() checks that signature over the
 * rest and strips it. The key pair comes from generateKeyPair(): its secret half goes to sign(),
 * its public half to open().
 */
#include "shell/security/SignedPackage.h"

#include "shell/core/Errors.h"
#include "shell/security/Sodium.h"

#include <sodium.h>

namespace qv {

namespace {

const unsigned char* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

} // namespace

// The header states the sizes as plain numbers; a mismatch with libsodium's stops the build.
static_assert(SignedPackage::SignatureBytes == crypto_sign_BYTES);
static_assert(SignedPackage::PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);

QByteArray SignedPackage::open(const QByteArray& signedPackage, const QByteArray& publicKey)
{
    EnsureSodium();
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        throw Error(QStringLiteral("Το κλειδί ελέγχου της υπογραφής δεν είναι έγκυρο."));
    // The size test runs first, so the length passed to the verification cannot go below zero. A
    // package of exactly 64 bytes passes on to it as empty content.
    if (signedPackage.size() < qsizetype(crypto_sign_BYTES)
        || crypto_sign_verify_detached(bytes(signedPackage), bytes(signedPackage) + crypto_sign_BYTES,
                                       (unsigned long long)(signedPackage.size() - crypto_sign_BYTES),
                                       bytes(publicKey))
               != 0)
        throw Error(QStringLiteral("Η υπογραφή του πακέτου δεν είναι έγκυρη."));
    return signedPackage.mid(crypto_sign_BYTES);
}

QByteArray SignedPackage::sign(const QByteArray& content, const QByteArray& secretKey)
{
    EnsureSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw Error(QStringLiteral("Το κλειδί υπογραφής δεν είναι έγκυρο."));
    // For 100 bytes of content this is 164: signature at 0, content from 64.
    QByteArray out(qsizetype(crypto_sign_BYTES) + content.size(), Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(out.data()), nullptr, bytes(content),
                         (unsigned long long)content.size(), bytes(secretKey));
    std::copy(content.cbegin(), content.cend(), out.begin() + crypto_sign_BYTES);
    return out;
}

SignedPackage::KeyPair SignedPackage::generateKeyPair()
{
    EnsureSodium();
    KeyPair pair{QByteArray(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized),
                 QByteArray(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized)};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

} // namespace qv
