#pragma once

#include "shell/security/NoCoreDump.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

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

// A stored secret opened for a while (the length of a run of transmissions):
// while it is open the process cannot be dumped, and closing it (or the end
// of the object) wipes it.
class OpenSecret {
public:
    OpenSecret() = default;
    ~OpenSecret() { close(); }
    OpenSecret(const OpenSecret&) = delete;
    OpenSecret& operator=(const OpenSecret&) = delete;

    // OpenStoredSecret of the stored value; raises as it does.
    void open(const QVariant& stored);
    void close();
    bool isOpen() const { return m_noDump.has_value(); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
    std::optional<NoCoreDumpScope> m_noDump;
};

} // namespace qv
