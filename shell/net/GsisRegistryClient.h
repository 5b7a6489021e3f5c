#pragma once

#include "shell/net/HttpClient.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace qv {

// One activity of a registry entry (firm_act_tab item).
struct TGsisActivity {
    QString Kind;      // firm_act_kind: "1" for the main activity
    QString KindDescr; // firm_act_kind_descr
    QString Code;      // firm_act_code, as text
    QString Descr;     // firm_act_descr
};

// The registry data of a Greek VAT number, as the tax authority's GSIS
// registry service (RgWsPublic2) answers it.
struct TGsisCompanyInfo {
    bool Success = false;
    QString ErrorMessage;
    // The failure concerns the service or the credentials, not the number.
    bool IsConnectionError = false;
    // The registry's own error code (error_rec): it answered, and said no.
    QString ErrorCode;
    QString Afm;         // afm
    QString Name;        // onomasia
    QString Title;       // commer_title
    QString Street;      // postal_address and postal_address_no
    QString City;        // postal_area_description
    QString Zip;         // postal_zip_code
    QString DoyCode;     // doy
    QString DoyName;     // doy_descr
    QString JobType;     // the first activity's firm_act_descr
    QString ActiveDesc;  // deactivation_flag_descr
    QString LegalStatus; // legal_status_descr
    QString FirmFlag;    // firm_flag_descr
    QString StreetName;   // postal_address
    QString StreetNumber; // postal_address_no
    bool Deactivated = false;   // deactivation_flag "2"
    bool NaturalPerson = false; // i_ni_flag_descr "ΦΠ"
    QDate RegistDate;           // regist_date; null when absent
    QDate StopDate;             // stop_date; null when absent
    QList<TGsisActivity> Activities; // in the reply's order
};

// Who asks: the company's registry user and password and its own VAT number.
struct TGsisCredentials {
    QString UserName;
    QString Password;
    QString CallerVatNumber;
    QString TokenId; // the user name token's Id ("UsernameToken-<seconds>"); none when empty
};

// The registry's answer to the version question: the version, or why none came.
struct TGsisVersion {
    QString Version;
    QString ErrorMessage;
};

// The client of the registry's VAT-number lookup (SOAP 1.2 with a WS-Security
// user name token, over HTTPS with the program's certificate checks). The
// request is built and the reply read with an XML library, so the values are
// escaped as XML. Nothing here logs the password or the request.
class TGsisRegistryClient {
public:
    TGsisRegistryClient();
    explicit TGsisRegistryClient(HttpSettings settings);

    // Never raises: every failure comes back in ErrorMessage.
    TGsisCompanyInfo LookupVat(const TGsisCredentials& credentials, const QString& vatNumber) const;
    // rgWsPublic2VersionInfo, asked without credentials. Never raises.
    TGsisVersion VersionInfo() const;

    static QByteArray BuildRequest(const TGsisCredentials& credentials, const QString& vatNumber);
    static QByteArray BuildVersionRequest();
    static TGsisCompanyInfo ParseReply(const QByteArray& reply);
    static TGsisVersion ParseVersionReply(const QByteArray& reply);

    // A reply that is no SOAP message (empty, not XML, another document): the
    // service failed, whatever the number asked; %1 says how.
    static inline const QString UnreadableReply =
        QStringLiteral("Η υπηρεσία μητρώου της ΑΑΔΕ έδωσε απάντηση που δεν διαβάζεται (%1). Δοκιμάστε ξανά αργότερα.");
    static inline const QString EmptyReply = QStringLiteral("κενή απάντηση");
    static inline const QString NotXmlReply = QStringLiteral("δεν είναι XML: %1");
    static inline const QString MissingElement = QStringLiteral("λείπει το στοιχείο %1");
    static inline const QString NotSoapReply = QStringLiteral("δεν είναι μήνυμα SOAP");
    // The other failures, each with what the service or the connection said.
    static inline const QString ServiceFault = QStringLiteral("Η υπηρεσία μητρώου της ΑΑΔΕ απάντησε με σφάλμα: %1");
    static inline const QString NoConnection = QStringLiteral("Δεν ήταν δυνατή η επικοινωνία με την υπηρεσία μητρώου της ΑΑΔΕ: %1");
    static inline const QString HttpFailure = QStringLiteral("Η υπηρεσία μητρώου της ΑΑΔΕ απάντησε με HTTP %1.");
    static inline const QString RegistryCode = QStringLiteral("Η υπηρεσία μητρώου της ΑΑΔΕ απάντησε με τον κωδικό σφάλματος %1.");
    static inline const QString NoNumber = QStringLiteral("Δεν δόθηκε ΑΦΜ.");

    static constexpr int ConnectTimeoutMs = 15000;
    static constexpr int ReplyTimeoutMs = 30000;

private:
    // Posts one operation; the reply's body, or why none came.
    std::optional<QByteArray> post(const QString& operation, QByteArray body, bool carriesLogin, QString& error) const;

    HttpClient m_http;
};

} // namespace qv
