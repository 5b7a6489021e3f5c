#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace qv {

// Secrets the program must send in the clear to a peer (provider passwords,
// API keys, the myDATA subscription key...) are kept encrypted in the database
// with libsodium's secretbox under the key in <home>/secret.key (32 bytes,
// mode 0600). The stored form is text: "sb1:" + base64(nonce + ciphertext).
class SecretBox {
public:
    // The key file of the home folder; created (0600) when missing.
    static SecretBox fromHome();
    // A key file at a given place; created when missing and create is true.
    static SecretBox fromKeyFile(const QString& path, bool create = true);

    QString seal(const QString& plainText) const;
    // Raises qv::Error when the text was not sealed with this key.
    QString open(const QString& sealedText) const;
    static bool isSealed(const QString& text);

    static QString keyFilePath();

private:
    explicit SecretBox(QByteArray key) : m_key(std::move(key)) {}
    QByteArray m_key;
};

// A secret column's value as the program uses it: empty for null or empty,
// otherwise opened with the home folder's key (raises when it cannot be).
QString OpenStoredSecret(const QVariant& stored);
// The value to store in a secret column: null for an empty secret.
QVariant SealForStorage(const QString& plainText);

// Overwrites a secret held in memory before it is released.
void WipeSecret(QString& secret);

} // namespace qv
