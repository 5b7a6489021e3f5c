#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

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
    friend class PgPipeline;
    explicit PgStatement(pg_result* answer) : m_result(answer) {}
    pg_result* m_result = nullptr;
};

// Several statements of the program's own sent to the server at once, in one
// libpq pipeline (each prepared there first when the connection has not kept
// it): the server runs each right after the one before without waiting for
// the client, and the client reads one answer while the server works on the
// next. Outside a transaction they run in one implicit transaction up to the
// last answer, so for reads. The answers are taken in the order the
// statements were added; where the connection cannot take a pipeline (busy),
// or a kept statement fails in it outside a transaction, that statement and
// the ones after it run one by one as PgStatement runs them. Raises
// qv::DbError at the failing statement's answer.
class PgPipeline {
public:
    explicit PgPipeline(Database& db);
    ~PgPipeline();
    PgPipeline(const PgPipeline&) = delete;
    PgPipeline& operator=(const PgPipeline&) = delete;

    // Adds a statement; nothing is sent until the first answer is asked for.
    void add(const QString& sql, const QVariantList& values);
    // The next statement's answer (sending them all first, once).
    PgStatement next();

private:
    struct Entry {
        QString sql;
        QVariantList values;
        QString key;          // among the connection's kept statements
        bool kept = false;    // prepared on the connection before
        bool preparing = false; // its prepare sent in the pipeline
    };
    void send();
    pg_result* answer();
    void leave();

    Database& m_db;
    pg_conn* m_conn = nullptr;
    std::vector<Entry> m_entries;
    size_t m_next = 0;
    bool m_sent = false;
    bool m_piped = false; // in pipeline mode, answers still to read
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
