#pragma once

#include <QString>

namespace qv {

// The register middleware's super user, who may create the users of the
// companies. Never built in: cSr.dat [ClientRegister] SuperUser and
// SuperUserPassword (plain, or sealed with SecretBox as "sb1:...").
struct RegisterSuperUser {
    QString name;
    QString password;

    // Raises qv::Error with NotConfigured when either is missing.
    static RegisterSuperUser fromSettings();

    static inline const QString NotConfigured =
        QStringLiteral("Δεν έχουν οριστεί τα στοιχεία του διαχειριστή του ψηφιακού πελατολογίου (cSr.dat [ClientRegister]).");
};

// The company's user at the register: who it is and the credentials it will
// log in with.
struct RegisterNewUser {
    QString afm;      // the company's VAT number
    QString userName; // its myDATA user name
    QString password; // its myDATA subscription key
};

// The client of the tax authority's digital client register, one object per
// service type. Today it offers the register's user creation for the company
// window; the client of the vehicle entries joins it here.
class TeCustomer {
public:
    // Creates the company's user at the register's middleware: POST
    // <url>/int/pspel/createUser with {"username", "password", "afm"} and the
    // super user's basic authentication. Answers the user id the register
    // gave ("aaedeUserId" of the reply's "response"); an empty text when the
    // register refused (any status but 200, or an "apiError" in the reply).
    // The reply is kept in the home as "<afm> UserData Response.json", the
    // user id in it masked. A failed exchange raises HttpTransportError; an
    // address that is missing raises qv::Error.
    static QString CreateUser(const QString& url, const RegisterSuperUser& superUser, const RegisterNewUser& user);

    // The file the reply of CreateUser for a VAT number is kept in.
    static QString CreateUserReplyFile(const QString& afm);

    static inline const QString NoAddress =
        QStringLiteral("Δεν έχει οριστεί η διεύθυνση της υπηρεσίας του ψηφιακού πελατολογίου.");
};

} // namespace qv
