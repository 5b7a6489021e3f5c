#pragma once

#include <QString>

namespace qv {

class Database;

// The administrator code that guards the company, provider and advanced
// settings. Only an Argon2id hash of it is kept, in table ADMINCODE. Its first
// value is read once from cSr.dat [Security] AdminCode (written by whoever sets
// the workstation up), stored as a hash and removed from the file.
class AdminCode {
public:
    explicit AdminCode(Database& db);

    bool isSet();
    bool verify(const QString& code);
    // Replaces the code behind the current one; raises qv::Error with
    // "Λάθος κωδικός!" when current is wrong, or when the new code is empty.
    void change(const QString& current, const QString& newCode);
    // Stores the first value from the settings file when no code is stored yet.
    void adoptInitialCode();

    static QString hash(const QString& code);
    static bool matches(const QString& storedHash, const QString& code);

    static inline const QString WrongCode = QStringLiteral("Λάθος κωδικός!");

private:
    void ensureTable();
    QString storedHash();
    void store(const QString& hashText);

    Database& m_db;
};

} // namespace qv
