#pragma once

#include <QString>
#include <QVariantList>

namespace qv {

class Database;

// The rows of a query kept in a temporary table of this thread's connection
// for as long as the object lives: a costly query (a report's run) evaluated
// once, then counted, summed, paged, printed and exported from the table.
// Each has a name of its own in the process, so a connection never sees two
// of the same name; creating and dropping it leaves the connection's kept
// statements as they are. Used on the thread that made it.
class TemporaryRows {
public:
    // Evaluates select (its values bound) into a new temporary table; raises
    // qv::DbError as the query would.
    TemporaryRows(Database& db, const QString& select, const QVariantList& values);
    ~TemporaryRows();
    TemporaryRows(const TemporaryRows&) = delete;
    TemporaryRows& operator=(const TemporaryRows&) = delete;

    const QString& name() const { return m_name; }

private:
    void createLikeTheQuery(const QString& select, const QVariantList& values, const QString& typeName);
    void drop() noexcept;

    Database& m_db;
    QString m_name;
};

} // namespace qv
