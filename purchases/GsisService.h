#pragma once

#include "shell/net/GsisRegistryClient.h"

namespace qv {
class Database;
}

namespace qv::purchases {

// The bridge's VAT-number lookup: the registry client with the company's
// registry credentials (COMPANY.CHKAFMUSRNAME, the sealed CHKAFMPASSWD and
// AFM), read once through the bridge's own connection.
class TGsisService {
public:
    explicit TGsisService(Database& db) : m_db(db) {}
    ~TGsisService();

    // Loads the credentials when not loaded yet; a database error passes on.
    bool HasCredentials();
    // Never raises for the service's failures (see TGsisCompanyInfo); a
    // database error reading the credentials passes on.
    TGsisCompanyInfo LookupVat(const QString& vatNumber);

private:
    bool loadCredentials();

    Database& m_db;
    TGsisRegistryClient m_client;
    TGsisCredentials m_credentials;
    bool m_loaded = false;
};

} // namespace qv::purchases
