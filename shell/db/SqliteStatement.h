#pragma once

#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3_stmt;

namespace qv {

class Database;

// A statement of the program's own on this thread's SQLite connection, run
// through SQLite's handle (so inside whatever transaction is open on it):
// prepared once per connection and text and kept with the connection's
// statements (a reader still stepping through the kept one makes a second
// one of its own), its values bound as Qt's driver binds what Database::exec
// gives it, without Qt's binding of every value and its description of every
// column of the answer. The constructor binds and takes the first step.
// Counted as exec counts; a statement that fails is not kept. Raises
// qv::DbError. The SQLite floor of TypedRows (rows read typed) and ExecWrite
// (rows written); PgStatement is PostgreSQL's.
class SqliteStatement {
public:
    SqliteStatement(Database& db, const QString& sql, const QVariantList& values);
    // Resets the statement, so it holds no snapshot, and leaves it kept.
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&&) noexcept = default;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* handle() const { return m_statement.get(); }
    // Whether the last step gave a row.
    bool hasRow() const { return m_row; }
    // The next step; false when the answer has no more rows.
    bool step();
    // The rows an INSERT, UPDATE or DELETE changed, once it is done.
    qint64 rowsAffected() const { return m_changes; }

private:
    std::shared_ptr<sqlite3_stmt> m_statement;
    bool m_row = false;
    qint64 m_changes = 0;
};

} // namespace qv
