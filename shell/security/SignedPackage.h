#pragma once

#include <QByteArray>

namespace qv {

// A package signed by its publisher with Ed25519 (libsodium's crypto_sign):
// the 64-byte signature followed by the content, libsodium's signed-message
// form. Nothing of the content is trusted before open() has checked it.
class SignedPackage {
public:
    struct KeyPair {
        QByteArray publicKey; // 32 bytes
        QByteArray secretKey; // 64 bytes
    };

    // The content, when the signature is the publisher's; raises qv::Error
    // otherwise (a changed, cut or foreign package, or a key of wrong size).
    static QByteArray open(const QByteArray& signedPackage, const QByteArray& publicKey);
    // The signed form of content (the publisher's side, and tests).
    static QByteArray sign(const QByteArray& content, const QByteArray& secretKey);
    static KeyPair generateKeyPair();

    static inline constexpr int SignatureBytes = 64;
    static inline constexpr int PublicKeyBytes = 32;
};

} // namespace qv
