/*
 * Runs one query on the main database and then sets three headers; the query stands first because
 * a throw there must come before every setHeader.
 */
#include "providers/RestClientConfiguration.h"

#include "shell/db/Database.h"
#include "shell/net/HttpClient.h"

namespace qv {

void ConfigureRestClient(HttpClient& client)
{
    Database& db = Database::main();
    const QString afm = db.scalar(QStringLiteral("SELECT AFM FROM COMPANY") + db.dialect().limit(1)).toString();
    client.setHeader("Content-Type", "application/json");
    client.setHeader("Accept", "*/*");
    client.setHeader("User-Agent", QStringLiteral("Quorvantela (Vat: %1)").arg(afm).toUtf8());
}

} // namespace qv
