#pragma once

#include "dbtools/DatabaseArchive.h"

namespace qv {

// The SQLite company file copied page by page with SQLite's online backup
// API: a backup is a consistent snapshot while the program keeps working, and
// a restore writes the restored pages into the company file in one
// transaction, so every connection sees either the old or the restored data.
class SqliteArchive : public DatabaseArchive {
public:
    explicit SqliteArchive(ConnectionSettings company) : m_company(std::move(company)) {}

    void backup(const QString& file) override;
    ConnectionSettings stage(const QString& file) override;
    void verify(Database& staged) override;
    void discard(const ConnectionSettings& staged) override;
    void replace(Database& company, const ConnectionSettings& staged) override;
    void dropOld() override;
    void rollBack(Database& company) override;

private:
    QString besideCompany(const QString& kind) const;

    ConnectionSettings m_company;
    QString m_oldCopy; // the company as it was, while a restore is not yet confirmed
    QString m_staged;
};

} // namespace qv
