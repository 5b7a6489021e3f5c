#pragma once

#include <QString>

namespace qv {

class Database;

// A provider's password and a terminal's API key are kept sealed with the
// home's key (SecretBox) and opened only to make a driver. A window never
// shows them back: its field starts empty, and an empty field keeps what is
// stored. Each runs inside the caller's transaction when there is one; true
// when a new value was stored.
bool StorePosProviderPassword(Database& db, int providerId, const QString& newPassword);
bool StorePosTerminalApiKey(Database& db, int posId, const QString& newApiKey);

} // namespace qv
