/*
 * Finds, checks and creates company databases for two engines: SQLite as files in a data folder,
 * PostgreSQL as databases on a server. A caller takes one of the two shared objects, gets settings
 * from locate() and passes them to the other methods, which keep nothing between calls. create()
 * is common to both and leaves the engine's own step to makeDatabase().
 */
#include "shell/db/CompanyDatabases.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"
#include "shell/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {

void CompanyDatabases::create(const ConnectionSettings& company) const
{
    makeDatabase(company);
    // Opening the new database creates a SQLite file and prepares what the
    // tables will need of the engine.
    Database created(company);
    // connection() opens the database, so makeDatabase() has to come first: a PostgreSQL server
    // refuses a connection to a database that does not exist.
    created.connection();
    for (const QString& statement : created.dialect().databaseSetup())
        created.execRaw(statement);
}

namespace {

// "host[:port]"; a port that is not a number leaves the default.
void splitServer(const QString& server, QString& host, int& port)
{
    // "db.local:5433" gives host "db.local" and port 5433; "db.local:abc" gives the same host and
    // leaves port as the caller set it.
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    host = colon < 0 ? server : server.left(colon);
    if (colon >= 0) {
        bool ok = false;
        const int p = server.mid(colon + 1).toInt(&ok);
        if (ok)
            port = p;
    }
}

// One file per company in the home folder's data/ folder.
class SqliteCompanyDatabases final : public CompanyDatabases {
public:
    bool onServer() const override { return false; }
    ConnectionSettings locate(const QString& name, const QString&, const QString&) const override
    {
        return ConnectionSettings::sqlite(
            QDir(AppHome::filePath(QStringLiteral("data"))).filePath(SafeFileName(name) + QStringLiteral(".sqlite")));
    }
    QString place(const ConnectionSettings& company) const override { return QFileInfo(company.sqliteFile).path(); }
    bool reachable(const ConnectionSettings& company, int) const override { return MakeFolder(place(company)); }
    bool exists(const ConnectionSettings& company) const override { return QFile::exists(company.sqliteFile); }

protected:
    // Nothing to do: create() opens the database next, and that makes the file.
    void makeDatabase(const ConnectionSettings&) const override {}
};

// Databases of one server, looked for and made through its maintenance database.
class PostgresCompanyDatabases final : public CompanyDatabases {
public:
    bool onServer() const override { return true; }
    ConnectionSettings locate(const QString& name, const QString& server, const QString& user) const override
    {
        ConnectionSettings s;
        s.engine = Engine::PostgreSQL;
        splitServer(server, s.host, s.port);
        s.database = name;
        s.user = user;
        return s;
    }
    QString place(const ConnectionSettings& company) const override
    {
        return company.host.isEmpty() ? QString() : QStringLiteral("%1:%2").arg(company.host).arg(company.port);
    }
    bool reachable(const ConnectionSettings& company, int timeoutSec) const override
    {
        // The maintenance database is probed instead of the company's, so the server can answer
        // before the company has been created.
        ConnectionSettings probe = maintenance(company);
        probe.connectTimeoutSec = timeoutSec;
        // probe() returns the error's text; an empty string means the connection opened.
        return Database::probe(probe).isEmpty();
    }
    bool exists(const ConnectionSettings& company) const override
    {
        Database server(maintenance(company));
        return server.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {company.database})
                   .toInt()
               > 0;
    }

protected:
    void makeDatabase(const ConnectionSettings& company) const override
    {
        Database server(maintenance(company));
        // template0 accepts an encoding other than its own, which template1 may refuse. The name
        // is put into the text because an identifier cannot be a bound value. PostgreSQL refuses
        // this statement inside a transaction.
        server.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                           .arg(QuotedIdentifier(company.database)));
    }

private:
    static ConnectionSettings maintenance(const ConnectionSettings& company)
    {
        return company.withDatabase(QStringLiteral("postgres"));
    }
};

} // namespace

const CompanyDatabases& SqliteCompanies()
{
    static const SqliteCompanyDatabases companies;
    return companies;
}

const CompanyDatabases& PostgresCompanies()
{
    static const PostgresCompanyDatabases companies;
    return companies;
}

} // namespace qv
