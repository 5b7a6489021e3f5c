/*
 * Keeps the administrator code as a libsodium password hash in a single database row, and checks
 * entered codes against it. Reads and writes go through storedHash and store, which first make
 * sure the table exists, so even asking whether a code is set may create it. An empty stored hash
 * means no code is set.
 */
#include "shell/security/AdminCode.h"

#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <sodium.h>

namespace qv {

namespace {
const QString SettingsSection = QStringLiteral("Security");
const QString SettingsKey = QStringLiteral("AdminCode");
} // namespace

AdminCode::AdminCode(Database& db) : m_db(db)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Αδυναμία αρχικοποίησης της βιβλιοθήκης κρυπτογράφησης"));
}

void AdminCode::ensureTable()
{
    m_db.execRaw(QStringLiteral("CREATE TABLE IF NOT EXISTS ADMINCODE (Id INTEGER NOT NULL PRIMARY KEY, "
                                "CodeHash VARCHAR(255) NOT NULL)"));
}

QString AdminCode::storedHash()
{
    ensureTable();
    return m_db.scalar(QStringLiteral("SELECT CodeHash FROM ADMINCODE WHERE Id = 1")).toString();
}

void AdminCode::store(const QString& hashText)
{
    ensureTable();
    // The fixed Id of 1 keeps the table to one row: a second store overwrites the first.
    m_db.exec(QStringLiteral("INSERT INTO ADMINCODE (Id, CodeHash) VALUES (1, ?) "
                             "ON CONFLICT (Id) DO UPDATE SET CodeHash = excluded.CodeHash"),
              {hashText});
}

QString AdminCode::hash(const QString& code)
{
    const QByteArray bytes = code.toUtf8();
    // The text holds its own salt and cost settings, so hashing one code twice gives different
    // texts; compare through matches, not by equality.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(QStringLiteral("Αδυναμία κρυπτογράφησης του κωδικού"));
    return QString::fromLatin1(out);
}

bool AdminCode::matches(const QString& storedHashText, const QString& code)
{
    // An empty code never matches, nor does any code while none is stored.
    if (storedHashText.isEmpty() || code.isEmpty())
        return false;
    const QByteArray h = storedHashText.toLatin1();
    const QByteArray bytes = code.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), bytes.constData(), bytes.size()) == 0;
}

bool AdminCode::isSet() { return !storedHash().isEmpty(); }

bool AdminCode::verify(const QString& code) { return matches(storedHash(), code); }

void AdminCode::change(const QString& current, const QString& newCode)
{
    if (newCode.isEmpty())
        throw Error(QStringLiteral("Ο νέος κωδικός δεν μπορεί να είναι κενός."));
    Transaction tx(m_db);
    const QString stored = storedHash();
    // With no code stored, current is not checked, so the first code can be set this way.
    if (!stored.isEmpty() && !matches(stored, current))
        throw Error(WrongCode);
    store(hash(newCode));
    tx.commit();
}

void AdminCode::adoptInitialCode()
{
    IniFile settings(SettingsFile::Connection);
    const auto initial = settings.value(SettingsSection, SettingsKey);
    if (!initial || initial->isEmpty())
        return;
    {
        Transaction tx(m_db);
        // A code already stored wins over the one in the settings file, which is removed either
        // way.
        if (storedHash().isEmpty())
            store(hash(*initial));
        tx.commit();
    }
    // Removed only after the commit: if storing throws, the setting is still there for another
    // try.
    settings.remove(SettingsSection, SettingsKey);
}

} // namespace qv
