#pragma once

#include "dbtools/DatabaseArchive.h"

#include <QStringList>

namespace qv {

// The PostgreSQL company database dumped with pg_dump in its custom format
// and restored with pg_restore into a new database, which then takes the
// company's name; the old database is kept under another name until the
// restored one opens. The tools of the newest PostgreSQL installed are used
// (/usr/lib/postgresql/<n>/bin, else the PATH), with an argument list, never
// through a shell; the password comes from libpq's password file.
class PostgresArchive : public DatabaseArchive {
public:
    explicit PostgresArchive(ConnectionSettings company) : m_company(std::move(company)) {}

    void backup(const QString& file) override;
    ConnectionSettings stage(const QString& file) override;
    void verify(Database& staged) override;
    void discard(const ConnectionSettings& staged) override;
    void replace(Database& company, const ConnectionSettings& staged) override;
    void dropOld() override;
    void rollBack(Database& company) override;

    // The program of a PostgreSQL tool ("pg_dump"); empty when none is installed.
    static QString toolPath(const QString& tool);

private:
    ConnectionSettings server() const;
    QString nameWith(const QString& kind) const;
    void renameDatabase(Database& server, const QString& from, const QString& to);
    void allowConnections(Database& server, const QString& database, bool allow);
    void endOtherConnections(Database& server, const QString& database);

    ConnectionSettings m_company;
    QString m_oldName; // the company's database as it was, while a restore is not yet confirmed
};

// A libpq connection string of the settings, every value quoted, for the
// tools' --dbname.
QString PostgresConnInfo(const ConnectionSettings& settings);

} // namespace qv
