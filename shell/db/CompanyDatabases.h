#pragma once

#include "shell/db/ConnectionSettings.h"

#include <QString>

namespace qv {

// How an engine keeps the company databases: where one lives, whether it is
// there, how a new one is made and whether the place that holds it answers.
// The dialect hands out its engine's (Dialect::companyDatabases()), so the
// connection module asks instead of branching on the engine.
class CompanyDatabases {
public:
    virtual ~CompanyDatabases() = default;

    // True when the companies live on a server reached by address (cSr.dat
    // SERVER, or the tunnel's local end); false for files in the home folder.
    virtual bool onServer() const = 0;
    // Where the company `name` lives. server ("host[:port]") and user only
    // count when onServer().
    virtual ConnectionSettings locate(const QString& name, const QString& server, const QString& user) const = 0;
    // Where the companies are, for messages: the data folder or the server's address.
    virtual QString place(const ConnectionSettings& company) const = 0;
    // Whether the place answers within timeoutSec (the data folder is made when missing).
    virtual bool reachable(const ConnectionSettings& company, int timeoutSec) const = 0;
    // Whether the company database exists; raises qv::DbError when the server cannot tell.
    virtual bool exists(const ConnectionSettings& company) const = 0;
    // Makes the company database, empty and ready for its tables (collation, functions).
    void create(const ConnectionSettings& company) const;

protected:
    // The engine's part of create(): the database itself, where it is not
    // made by opening it.
    virtual void makeDatabase(const ConnectionSettings& company) const = 0;
};

// The engines' own, handed out by their dialects.
const CompanyDatabases& SqliteCompanies();
const CompanyDatabases& PostgresCompanies();

} // namespace qv
