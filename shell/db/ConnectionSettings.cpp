/*
 * Builds connection settings from a libpq string, a file path or existing settings, and splits
 * server addresses. The functions only parse and copy values; nothing here opens a connection, so
 * a wrong host or file shows up when the settings are used.
 */
#include "shell/db/ConnectionSettings.h"

#include <QRegularExpression>

namespace qv {

ConnectionSettings ConnectionSettings::fromPostgresConnInfo(const QString& connInfo)
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    QStringList extra;
    static const QRegularExpression pair(QStringLiteral("(\\w+)\\s*=\\s*('([^']*)'|\\S+)"));
    auto it = pair.globalMatch(connInfo);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString key = m.captured(1).toLower();
        // Group 3 is set only for a quoted value: dbname='my firm' gives my firm without its
        // quotes, while port=5433 comes from group 2.
        const QString value = m.captured(3).isNull() ? m.captured(2) : m.captured(3);
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
            s.host = value;
        else if (key == QLatin1String("port"))
            s.port = value.toInt();
        else if (key == QLatin1String("dbname"))
            s.database = value;
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("connect_timeout"))
            s.connectTimeoutSec = value.toInt();
        else if (key != QLatin1String("password"))
            extra << key + QLatin1Char('=') + value;
    }
    // "host=db sslmode=require" leaves "sslmode=require" here; a password is dropped in the loop
    // and not kept in any field.
    s.extraOptions = extra.join(QLatin1Char(';'));
    return s;
}

ConnectionSettings ConnectionSettings::sqlite(const QString& file)
{
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.sqliteFile = file;
    return s;
}

ConnectionSettings ConnectionSettings::withDatabase(const QString& name) const
{
    ConnectionSettings s = *this;
    s.database = name;
    return s;
}

QString ConnectionSettings::describe() const
{
    if (engine == Engine::SQLite)
        return sqliteFile;
    return QStringLiteral("%1:%2/%3 (%4)").arg(host).arg(port).arg(database, user);
}

ServerAddress SplitServerAddress(const QString& server)
{
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    ServerAddress address{colon < 0 ? server : server.left(colon), std::nullopt};
    if (colon >= 0) {
        bool ok = false;
        const int port = server.mid(colon + 1).toInt(&ok);
        // "db:70000" and "db:abc" still give host "db" but leave the port unset, so the caller
        // chooses what to use instead.
        if (ok && port > 0 && port < 65536)
            address.port = port;
    }
    return address;
}

} // namespace qv
