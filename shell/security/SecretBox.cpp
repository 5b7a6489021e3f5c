/*
 * Encrypts short texts with libsodium's secretbox under a key read from a file, and opens them
 * again. Each SecretBox gets its key through fromKeyFile, which readies libsodium and then has the
 * key file checked and read, or made. OpenStoredSecret and SealForStorage convert between database
 * values and texts, reading the key file anew for each value that is not empty. OpenSecret keeps
 * one opened text together with its dump guard until it is closed.
 */
#include "shell/security/SecretBox.h"

#include "shell/core/AppHome.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"
#include "shell/security/Sodium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace qv {

namespace {

// Part of the stored data: with another prefix, open() would refuse the values already stored.
const QLatin1String Prefix("sb1:");

// The key opens every secret of the company: nobody but the user may read it.
// A key that others may read is made private again when the user owns it,
// else refused.
void keepKeyPrivate(const QString& path)
{
    if (!IsOpenToOthers(path))
        return;
    // The permissions are read again after the change, since a successful call alone does not show
    // that others lost access.
    if (QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner) && !IsOpenToOthers(path)) {
        // The key is already private here, so a failure to log it must not stop the caller.
        try {
            WriteDailyLog(QStringLiteral("Τα δικαιώματα του κλειδιού %1 επέτρεπαν την ανάγνωση σε άλλους χρήστες· "
                                         "περιορίστηκαν στον κάτοχο.")
                              .arg(path),
                          LogCategory::General);
        } catch (const std::exception&) {
        }
        return;
    }
    throw Error(QStringLiteral("Το κλειδί %1 είναι αναγνώσιμο και από άλλους χρήστες και τα δικαιώματά του δεν "
                               "μπορούν να περιοριστούν.\r\nΠεριορίστε τα στον κάτοχο (chmod 600) και ξεκινήστε ξανά.")
                    .arg(path));
}

// An existing file is checked and read. Otherwise a new key is written and the function calls
// itself with create off, so the key returned is the one on disk, even when another start put its
// own there first.
QByteArray readOrCreateKey(const QString& path, bool create)
{
    QFile file(path);
    if (file.exists()) {
        keepKeyPrivate(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Αδυναμία ανάγνωσης του κλειδιού %1").arg(path));
        const QByteArray key = file.readAll();
        // secretbox reads exactly this many bytes from the key's pointer, so a file of another
        // length must be refused.
        if (key.size() != crypto_secretbox_KEYBYTES)
            throw Error(QStringLiteral("Το κλειδί %1 δεν είναι έγκυρο").arg(path));
        return key;
    }
    if (!create)
        throw Error(QStringLiteral("Δεν βρέθηκε το κλειδί %1").arg(path));
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // Written to a new private file, then moved into place unless another
    // start made the key meanwhile, so two starts at once cannot leave a half key.
    const QString temp = path + QStringLiteral(".new");
    const bool written = WritePrivateFile(temp, key);
    sodium_memzero(key.data(), key.size());
    if (!written)
        throw Error(QStringLiteral("Αδυναμία δημιουργίας του κλειδιού %1").arg(path));
    // QFile::rename does not overwrite, so a key already in place is kept; replacing it would make
    // what it sealed unreadable.
    if (!QFile::exists(path) && !QFile::rename(temp, path))
        throw Error(QStringLiteral("Αδυναμία δημιουργίας του κλειδιού %1").arg(path));
    QFile::remove(temp);
    return readOrCreateKey(path, false);
}

} // namespace

QString SecretBox::keyFilePath() { return AppHome::filePath(QStringLiteral("secret.key")); }

SecretBox SecretBox::fromHome() { return fromKeyFile(keyFilePath(), true); }

SecretBox SecretBox::fromKeyFile(const QString& path, bool create)
{
    // Needed before the key is generated; seal() and open() rely on this call too and do not
    // repeat it.
    EnsureSodium();
    return SecretBox(readOrCreateKey(path, create));
}

bool SecretBox::isSealed(const QString& text) { return text.startsWith(Prefix); }

QString SecretBox::seal(const QString& plainText) const
{
    const QByteArray plain = plainText.toUtf8();
    // Nonce, then MAC and ciphertext: a text of 5 bytes takes 24 + 16 + 5 = 45 bytes, or 60
    // characters in base64. The nonce is random, so sealing the same text twice gives different
    // results.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(m_key.constData()));
    return Prefix + QString::fromLatin1(out.toBase64());
}

QString SecretBox::open(const QString& sealedText) const
{
    if (!isSealed(sealedText))
        throw Error(QStringLiteral("Το κρυπτογραφημένο στοιχείο δεν είναι έγκυρο"));
    const QByteArray raw = QByteArray::fromBase64(sealedText.mid(Prefix.size()).toLatin1());
    // Must come before the sizes below are worked out, or a short input would make them negative.
    // Exactly 40 bytes is valid: an empty text.
    if (raw.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        throw Error(QStringLiteral("Το κρυπτογραφημένο στοιχείο δεν είναι έγκυρο"));
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    const auto* cipher = nonce + crypto_secretbox_NONCEBYTES;
    const qsizetype cipherLen = raw.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherLen, nonce,
                                   reinterpret_cast<const unsigned char*>(m_key.constData()))
        != 0)
        throw Error(QStringLiteral("Το κρυπτογραφημένο στοιχείο δεν ανοίγει με το κλειδί αυτού του σταθμού"));
    const QString text = QString::fromUtf8(plain);
    // Wipes only the UTF-8 buffer; the returned text is the caller's to wipe.
    sodium_memzero(plain.data(), plain.size());
    return text;
}

QString OpenStoredSecret(const QVariant& stored)
{
    const QString text = stored.toString();
    if (text.isEmpty())
        return {};
    return SecretBox::fromHome().open(text);
}

QVariant SealForStorage(const QString& plainText)
{
    if (plainText.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return SecretBox::fromHome().seal(plainText);
}

void WipeSecret(QString& secret)
{
    // The size counts two-byte units: 8 of them are 16 bytes.
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), secret.size() * sizeof(QChar));
    secret.clear();
}

void OpenSecret::open(const QVariant& stored)
{
    close();
    // The guard stands before the text is decrypted, and close() drops it only after the wipe.
    m_noDump.emplace();
    try {
        m_text = OpenStoredSecret(stored);
    } catch (...) {
        // isOpen() reads the guard, so a failed open must leave it empty.
        m_noDump.reset();
        throw;
    }
}

void OpenSecret::close()
{
    WipeSecret(m_text);
    m_noDump.reset();
}

} // namespace qv
