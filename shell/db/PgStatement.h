#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

struct pg_conn;
struct pg_result;

namespace qv {

class Database;

// A statement of the program's own on this thread's PostgreSQL connection,
// run with libpq on the driver's connection (so inside whatever transaction
// is open on it): prepared once per connection and text ("?" numbered $1,
// $2, ...), its values sent as parameters in the text form of what
// Database::exec binds, where Qt's driver writes every value into an EXECUTE
// text that both sides format and parse again. Counted as exec counts,
// forgotten with the connection's kept statements; a kept one that fails
// alone (outside a transaction) is prepared afresh once, as exec does.
// Raises qv::DbError. The common floor of TypedRows (rows read typed) and
// ExecWrite (rows written).
class PgStatement {
public:
    PgStatement(Database& db, const QString& sql, const QVariantList& values);
    ~PgStatement();
    PgStatement(PgStatement&& other) noexcept;
    PgStatement& operator=(PgStatement&&) = delete;
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // The answer (rows for a SELECT or RETURNING), held until destruction.
    pg_result* result() const { return m_result; }
    // The rows an INSERT, UPDATE or DELETE changed.
    qint64 rowsAffected() const;

    // The driver's libpq connection of this thread; raises when it gives none.
    static pg_conn* connectionOf(Database& db);

private:
    pg_result* m_result = nullptr;
};

// Runs sql as PgStatement does and COMMIT right behind it in one pipeline,
// so that the server commits as soon as the statement is done, without a
// round trip to the client between them; answers the first column of the
// statement's first row as its text (none without a row). The caller's
// outermost transaction ends here: committed, or, when the statement
// failed, left aborted for the caller to roll back (the commit not run).
// Raises the statement's failure, else the commit's.
std::optional<QByteArray> PgFirstValueThenCommit(Database& db, const QString& sql, const QVariantList& values);

} // namespace qv
