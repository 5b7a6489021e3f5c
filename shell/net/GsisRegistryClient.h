#pragma once

#include "shell/net/HttpClient.h"

#include <QByteArray>
#include <QString>

namespace qv {

// The registry data of a Greek VAT number, as the tax authority's GSIS
// registry service (RgWsPublic2) answers it.
struct TGsisCompanyInfo {
    bool Success = false;
    QString ErrorMessage;
    // The failure concerns the service or the credentials, not the number.
    bool IsConnectionError = false;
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
};

// Who asks: the company's registry user and password and its own VAT number.
struct TGsisCredentials {
    QString UserName;
    QString Password;
    QString CallerVatNumber;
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

    static QByteArray BuildRequest(const TGsisCredentials& credentials, const QString& vatNumber);
    static TGsisCompanyInfo ParseReply(const QByteArray& reply);

    static constexpr int ConnectTimeoutMs = 15000;
    static constexpr int ReplyTimeoutMs = 30000;

private:
    HttpClient m_http;
};

} // namespace qv
