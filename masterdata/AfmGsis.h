#pragma once

#include "shell/net/GsisRegistryClient.h"

#include <QString>

namespace qv {

class Database;

// What one registry lookup of the lookup dialog came to.
struct TGsisLookupOutcome {
    enum class Kind {
        Found,         // info holds the entry, its activities in the order "kind;code"
        RegistryError, // the registry answered with an error code: message is its description
        Failure,       // no usable answer: message is what the user is told
    };
    Kind kind = Kind::Failure;
    QString message;
    TGsisCompanyInfo info;
};

// The data module of the VAT-number lookup dialog (TAfmGsis1DM): the checks
// before any call, the company's registry credentials (the password sealed
// in the database, read for each lookup and wiped after it), the version
// question and the lookup, and the rule that decides whether a result may be
// copied. The calls touch no database, so they may run away from the window's
// thread.
class TAfmGsis1DM {
public:
    explicit TAfmGsis1DM(Database& db) : m_db(db) {}

    // Checks the VAT number and reads the credentials; raises the dialog's
    // Greek refusals. The token id counts the seconds to the start of today.
    TGsisCredentials prepare(const QString& afm) const;
    // Asks the registry's version, then the VAT number; never raises.
    static TGsisLookupOutcome call(const TGsisRegistryClient& client, const TGsisCredentials& credentials,
                                   const QString& afm);
    // The refusal of copying a result; empty when it may be copied.
    static QString copyRefusal(const TGsisCompanyInfo& info);

    static inline const QString NoAfm = QStringLiteral("Παρακαλώ καταχωρήστε ΑΦΜ.");
    static inline const QString NoCompany = QStringLiteral("Δεν βρέθηκαν τα στοιχεία της εταιρείας.");
    static inline const QString NoCredentials =
        QStringLiteral("Παρακαλώ καταχωρήστε το όνομα και τον κωδικό\r\nγια την υπηρεσία ελέγχου ΑΦΜ.");
    static inline const QString ServiceProblem =
        QStringLiteral("Υπάρχει κάποιο πρόβλημα με την υπηρεσία.\r\nΠαρακαλώ δοκιμάστε αργότερα.");
    static inline const QString InternetProblem = QStringLiteral("Υπάρχει πρόβλημα στην σύνδεση με το internet.\r\n");
    static inline const QString FormerProfessional = QStringLiteral(
        "Το ΑΦΜ έχει ένδειξη ΠΡΩΗΝ ΕΠΙΤΗΔΕΥΜΑΤΙΑΣ,\r\n\r\nδεν έχει ΚΑΔ (Κωδικό Αριθμό Δραστηριότητας)\r\n\r\nκαι δεν μπορεί να γίνει "
        "ενημέρωση στοιχείων.");
    static inline const QString AskCopy = QStringLiteral("Να ενημερωθεί η καρτέλα του πελάτη;");

private:
    Database& m_db;
};

} // namespace qv
