#pragma once

#include "shell/db/Database.h"

#include <QSqlQuery>
#include <QVariant>
#include <initializer_list>

namespace qv {

// A statement prepared once on this thread's connection of a database and
// run many times with new values: the rows of a batch (a page of downloaded
// documents) cost one prepare, not one per row. Values are bound as
// Database::exec binds them. Lives on the thread that made it, inside the
// life of that thread's connection.
class PreparedStatement {
public:
    PreparedStatement(Database& db, const QString& sql);

    // Binds the values in order and runs; the answer (for a SELECT) is
    // positioned before its first row. Raises qv::DbError.
    QSqlQuery& run(std::initializer_list<QVariant> values);
    QSqlQuery& run(const QVariantList& values);
    // Binding one by one, for long rows, then run().
    PreparedStatement& bind(int position, const QVariant& value);
    QSqlQuery& run();
    // Runs and answers the first column of the first row (null when no row),
    // leaving the connection free for the next statement.
    QVariant scalar(const QVariantList& values);

    QSqlQuery& query() { return m_query; }
    const QString& sql() const { return m_sql; }

private:
    Database& m_db;
    Engine m_engine;
    QString m_sql;
    QSqlQuery m_query;
};

} // namespace qv
