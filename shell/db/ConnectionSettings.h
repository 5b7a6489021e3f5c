#pragma once

#include "shell/db/Dialect.h"

#include <QString>
#include <optional>

namespace qv {

// Where the company database lives. SQLite: one file in the home folder.
// PostgreSQL: host, port, database and role; the password comes from libpq's
// own password file (~/.pgpass or PGPASSFILE), never from our settings.
struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString sqliteFile;
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString extraOptions;      // further libpq options, "key=value;key=value"
    int connectTimeoutSec = 5;

    // From a libpq connection string ("host=... port=... dbname=... user=...").
    static ConnectionSettings fromPostgresConnInfo(const QString& connInfo);
    static ConnectionSettings sqlite(const QString& file);

    // Same server, another database (for creating and dropping databases).
    ConnectionSettings withDatabase(const QString& name) const;

    QString describe() const; // for messages and logs: never holds a secret
};

// A server address "host[:port]" taken apart; the port is set only when it is
// a number from 1 to 65535.
struct ServerAddress {
    QString host;
    std::optional<int> port;
};
ServerAddress SplitServerAddress(const QString& server);

} // namespace qv
