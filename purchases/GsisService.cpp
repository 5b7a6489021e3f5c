/*
 * Looks up VAT numbers at the registry with credentials from the first COMPANY row. LookupVat
 * rejects a blank number first, then has HasCredentials load the credentials if needed, and only
 * then calls the client.
 */
#include "purchases/GsisService.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/security/SecretBox.h"

namespace qv::purchases {

TGsisService::~TGsisService() { WipeSecret(m_credentials.Password); }

bool TGsisService::loadCredentials()
{
    m_loaded = false;
    const DbRow row = FirstRow(m_db.exec(QStringLiteral("SELECT AFM, CHKAFMUSRNAME, CHKAFMPASSWD FROM COMPANY ORDER BY COMPANY")
                                         + m_db.dialect().limit(1)));
    if (!row.found() || row.isNull("CHKAFMUSRNAME") || row.isNull("CHKAFMPASSWD"))
        return false;
    TGsisCredentials c;
    c.UserName = row.text("CHKAFMUSRNAME").trimmed();
    try {
        // Decrypted into a local first; m_credentials changes only after every check has passed.
        c.Password = OpenStoredSecret(row.value("CHKAFMPASSWD"));
    } catch (const std::exception&) {
        return false; // not sealed with this workstation's key
    }
    c.CallerVatNumber = row.text("AFM");
    // The password is trimmed for this test only and keeps its own blanks.
    if (c.UserName.isEmpty() || c.Password.trimmed().isEmpty()) {
        WipeSecret(c.Password);
        return false;
    }
    WipeSecret(m_credentials.Password);
    m_credentials = c;
    WipeSecret(c.Password);
    m_loaded = true;
    return true;
}

// A success is remembered, while a failure is not: the next call reads COMPANY again, so
// credentials entered later are found.
bool TGsisService::HasCredentials() { return m_loaded || loadCredentials(); }

TGsisCompanyInfo TGsisService::LookupVat(const QString& vatNumber)
{
    if (vatNumber.trimmed().isEmpty()) {
        TGsisCompanyInfo r;
        r.ErrorMessage = QStringLiteral("Empty VAT number");
        return r;
    }
    if (!HasCredentials()) {
        TGsisCompanyInfo r;
        r.ErrorMessage = QStringLiteral("GSIS credentials not configured in COMPANY table");
        return r;
    }
    return m_client.LookupVat(m_credentials, vatNumber);
}

} // namespace qv::purchases
