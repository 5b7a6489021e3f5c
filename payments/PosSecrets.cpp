/*
 * Seals a new provider password or terminal API key and overwrites the stored one. An empty value
 * returns false before any statement runs.
 */
#include "payments/PosSecrets.h"

#include "shell/db/Database.h"
#include "shell/security/SecretBox.h"

namespace qv {

bool StorePosProviderPassword(Database& db, int providerId, const QString& newPassword)
{
    if (newPassword.isEmpty())
        return false;
    // The count of affected rows is the answer, so an id that matches no row gives false, just as
    // an empty value does.
    return db.exec(QStringLiteral("UPDATE POSProviders SET Pass = ? WHERE POSProviderId = ?"),
                   {SealForStorage(newPassword), providerId})
               .numRowsAffected()
           > 0;
}

bool StorePosTerminalApiKey(Database& db, int posId, const QString& newApiKey)
{
    if (newApiKey.isEmpty())
        return false;
    return db.exec(QStringLiteral("UPDATE PosTerminals SET POSAPIKey = ? WHERE POSID = ?"),
                   {SealForStorage(newApiKey), posId})
               .numRowsAffected()
           > 0;
}

} // namespace qv
