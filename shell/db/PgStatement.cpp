#include "shell/db/PgStatement.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/SqliteStatement.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>

#include <algorithm>
#include <optional>
#include <vector>

#include <libpq-fe.h>

namespace qv {

namespace {

constexpr Oid PgTimestampTz = 1184;

// "?" placeholders as "$1", "$2", ... (none inside quoted texts or names).
QByteArray numberedPlaceholders(const QString& sql)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + in.size() / 4);
    char quote = 0;
    int n = 0;
    for (const char c : in) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// A bound value in PostgreSQL's text form, as Database::exec stores it
// (StoredForm, then what Qt's driver writes of it); none for NULL.
std::optional<QByteArray> textParameter(const QVariant& stored)
{
    if (BoundAsNull(stored))
        return std::nullopt;
    switch (stored.typeId()) {
    case QMetaType::Double:
        return QByteArray::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QByteArray::number(double(stored.toFloat()), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime: // in UTC, sent as a timestamp with time zone (below), as Qt's driver sends it
        return stored.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toUtf8();
    case QMetaType::QTime:
        return stored.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QByteArray: // sent as it is (binary, below)
        return stored.toByteArray();
    default:
        return stored.toString().toUtf8();
    }
}

// A date-time is a timestamp with time zone, which the server turns into the
// session's time when it meets a column without one, as it does with the
// driver's values; every other type the server infers from the statement.
// The kinds are part of the kept statement's identity: a parameter first
// inferred as a timestamp without time zone would read the zone of a later
// value as nothing.
bool isDateTime(const QVariant& v) { return v.typeId() == QMetaType::QDateTime; }

DbError failureOf(PGconn* conn, PGresult* result)
{
    const char* message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString text = QString::fromUtf8(message).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return DbError(text, code ? QString::fromLatin1(code) : QString());
}

bool succeeded(PGresult* result)
{
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

} // namespace

PGconn* PgStatement::connectionOf(Database& db)
{
    const QVariant handle = db.connection().driver()->handle();
    // libpq's PGconn is its struct pg_conn.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        throw DbError(QStringLiteral("The PostgreSQL driver gives no connection handle"));
    return *static_cast<PGconn* const*>(handle.constData());
}

namespace {

// The values of a statement as libpq takes them, and the statement's key
// among the connection's kept statements.
struct BoundValues {
    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char*> params;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
    QString key;
    bool binary = false;
    int count = 0;

    BoundValues(const QString& sql, const QVariantList& values) : key(sql), count(int(values.size()))
    {
        texts.reserve(size_t(count));
        params.reserve(size_t(count));
        lengths.reserve(size_t(count));
        formats.reserve(size_t(count));
        types.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const QVariant& v = values[i];
            texts.push_back(textParameter(StoredForm(v, Engine::PostgreSQL)));
            const bool bytes = v.typeId() == QMetaType::QByteArray;
            binary = binary || bytes;
            formats.push_back(bytes ? 1 : 0);
            types.push_back(isDateTime(v) ? PgTimestampTz : 0);
            if (isDateTime(v)) // the kinds of the parameters, after the text (no text has a NUL)
                key += QChar(0) + QString::number(i);
        }
        for (const auto& t : texts) {
            params.push_back(t ? t->constData() : nullptr);
            lengths.push_back(t ? int(t->size()) : 0);
        }
    }
    const int* formatsOrNull() const { return binary ? formats.data() : nullptr; }
};

// Reads what is left of a pipeline's answers and leaves pipeline mode, for
// the driver's next statement. A null result stands between two answers; two
// in a row mean nothing more will come.
void leavePipeline(PGconn* conn)
{
    int nulls = 0;
    while (PQstatus(conn) == CONNECTION_OK && !PQexitPipelineMode(conn)) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            if (++nulls > 1)
                break;
            continue;
        }
        nulls = 0;
        PQclear(r);
    }
}

} // namespace

PgStatement::PgStatement(Database& db, const QString& sql, const QVariantList& values)
{
    PGconn* conn = connectionOf(db);
    const BoundValues bound(sql, values);
    const int count = bound.count;
    const QString& key = bound.key;
    const auto& types = bound.types;
    const auto& params = bound.params;
    const auto& lengths = bound.lengths;

    const auto prepare = [&](Database::OwnStatement& statement) {
        PGresult* prepared = PQprepare(conn, statement.name.constData(), numberedPlaceholders(sql).constData(),
                                       count, types.data());
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
            const DbError error = failureOf(conn, prepared);
            PQclear(prepared);
            db.forgetOwnStatement(key);
            throw error;
        }
        PQclear(prepared);
        statement.prepared = true;
    };
    const auto execute = [&](const Database::OwnStatement& statement) {
        return PQexecPrepared(conn, statement.name.constData(), count, params.data(), lengths.data(),
                              bound.formatsOrNull(), 0);
    };

    bool kept = db.ownStatement(key).prepared;
    db.beforeOwnStatement(sql, !kept);
    // Looked up again: the connection may have forgotten its statements since.
    Database::OwnStatement* statement = &db.ownStatement(key);
    kept = statement->prepared;
    if (!kept)
        prepare(*statement);
    m_result = execute(*statement);
    if (succeeded(m_result))
        return;
    const DbError error = failureOf(conn, m_result);
    PQclear(m_result);
    m_result = nullptr;
    // A kept statement that fails is prepared afresh once when nothing of the
    // caller's is open (another program may have changed the schema under
    // it); inside a transaction the caller's work ends.
    db.forgetOwnStatement(key);
    if (!kept || Transaction::active(db))
        throw error;
    statement = &db.ownStatement(key);
    prepare(*statement);
    m_result = execute(*statement);
    if (!succeeded(m_result)) {
        const DbError again = failureOf(conn, m_result);
        PQclear(m_result);
        m_result = nullptr;
        throw again;
    }
}

PgStatement::~PgStatement()
{
    if (m_result)
        PQclear(m_result);
}

PgStatement::PgStatement(PgStatement&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }

std::optional<QByteArray> PgFirstValueThenCommit(Database& db, const QString& sql, const QVariantList& values)
{
    PGconn* conn = PgStatement::connectionOf(db);
    const BoundValues bound(sql, values);
    Database::OwnStatement* statement = &db.ownStatement(bound.key);
    db.beforeOwnStatement(sql, !statement->prepared);
    statement = &db.ownStatement(bound.key);
    if (!statement->prepared) {
        PGresult* prepared = PQprepare(conn, statement->name.constData(), numberedPlaceholders(sql).constData(),
                                       bound.count, bound.types.data());
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
            const DbError error = failureOf(conn, prepared);
            PQclear(prepared);
            db.forgetOwnStatement(bound.key);
            throw error;
        }
        PQclear(prepared);
        statement->prepared = true;
    }
    db.beforeOwnStatement(QStringLiteral("COMMIT"));
    const auto firstValue = [](PGresult* r) -> std::optional<QByteArray> {
        if (PQntuples(r) < 1 || PQnfields(r) < 1 || PQgetisnull(r, 0, 0))
            return std::nullopt;
        return QByteArray(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
    };
    if (!PQenterPipelineMode(conn)) {
        // Not idle after all: one after the other.
        PGresult* r = PQexecPrepared(conn, statement->name.constData(), bound.count, bound.params.data(),
                                     bound.lengths.data(), bound.formatsOrNull(), 0);
        if (!succeeded(r)) {
            const DbError error = failureOf(conn, r);
            PQclear(r);
            db.forgetOwnStatement(bound.key);
            throw error;
        }
        const std::optional<QByteArray> value = firstValue(r);
        PQclear(r);
        PGresult* c = PQexec(conn, "COMMIT");
        const bool committed = PQresultStatus(c) == PGRES_COMMAND_OK;
        const std::optional<DbError> error = committed ? std::nullopt : std::optional<DbError>(failureOf(conn, c));
        PQclear(c);
        if (error)
            throw *error;
        return value;
    }
    // Both sent before either answer is read: the server commits as soon as
    // the statement is done, without waiting for the client in between.
    const bool sent = PQsendQueryPrepared(conn, statement->name.constData(), bound.count, bound.params.data(),
                                          bound.lengths.data(), bound.formatsOrNull(), 0)
                      && PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0)
                      && PQpipelineSync(conn);
    std::optional<DbError> failure;
    if (!sent)
        failure = failureOf(conn, nullptr);
    std::optional<QByteArray> value;
    // The statement's answer, the commit's, then the pipeline's end; each
    // answer ends with a null result.
    int answers = 0;
    while (sent) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            if (PQstatus(conn) == CONNECTION_BAD) {
                if (!failure)
                    failure = failureOf(conn, nullptr);
                break;
            }
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (answers++ == 0 && succeeded(r))
            value = firstValue(r);
        else if (!failure && status != PGRES_PIPELINE_ABORTED && !succeeded(r))
            failure = failureOf(conn, r);
        if (answers == 1 && !succeeded(r))
            db.forgetOwnStatement(bound.key);
        PQclear(r);
    }
    leavePipeline(conn);
    if (failure)
        throw *failure;
    return value;
}

PgPipeline::PgPipeline(Database& db) : m_db(db), m_conn(PgStatement::connectionOf(db)) {}

PgPipeline::~PgPipeline() { leave(); }

void PgPipeline::add(const QString& sql, const QVariantList& values)
{
    if (m_sent)
        throw DbError(QStringLiteral("PgPipeline: a statement added after the first answer"));
    m_entries.push_back(Entry{sql, values, {}, false, false});
}

void PgPipeline::send()
{
    m_sent = true;
    // Counted (and the driver's abandoned statement finished) before the
    // connection takes the pipeline.
    std::vector<const QString*> preparing;
    for (Entry& e : m_entries) {
        e.key = BoundValues(e.sql, e.values).key;
        const bool afresh =
            !m_db.ownStatement(e.key).prepared
            && std::none_of(preparing.begin(), preparing.end(), [&](const QString* k) { return *k == e.key; });
        if (afresh)
            preparing.push_back(&e.key);
        m_db.beforeOwnStatement(e.sql, afresh);
    }
    // Qt's driver leaves the end of its last answer unread (its rows come one
    // at a time); PQexecPrepared passes over it, the pipeline needs it read.
    while (PGresult* left = PQgetResult(m_conn))
        PQclear(left);
    if (!PQenterPipelineMode(m_conn))
        return; // not idle after all: one by one
    m_piped = true;
    // An empty statement first: it takes the single-row mode that Qt's
    // driver may have left set for the next answer on the connection (libpq
    // clears it only when the pipeline moves on to the next statement).
    bool sent = PQsendQueryParams(m_conn, "", 0, nullptr, nullptr, nullptr, nullptr, 0);
    for (Entry& e : m_entries) {
        if (!sent)
            break;
        const BoundValues bound(e.sql, e.values);
        Database::OwnStatement* statement = &m_db.ownStatement(e.key);
        e.kept = statement->prepared;
        if (!statement->prepared) {
            sent = PQsendPrepare(m_conn, statement->name.constData(), numberedPlaceholders(e.sql).constData(),
                                 bound.count, bound.types.data());
            if (!sent)
                break;
            // Taken as prepared by the statements after it; forgotten again
            // when its answer says otherwise.
            statement->prepared = true;
            e.preparing = true;
        }
        sent = PQsendQueryPrepared(m_conn, statement->name.constData(), bound.count, bound.params.data(),
                                   bound.lengths.data(), bound.formatsOrNull(), 0);
        if (!sent)
            break;
    }
    if (sent)
        sent = PQpipelineSync(m_conn);
    if (!sent) {
        const DbError error = failureOf(m_conn, nullptr);
        for (const Entry& e : m_entries)
            if (e.preparing)
                m_db.forgetOwnStatement(e.key);
        leave();
        throw error;
    }
}

// The next answer of the pipeline (the null results between answers passed
// over); null when the connection has gone.
PGresult* PgPipeline::answer()
{
    // At most one null result stands before an answer.
    for (int nulls = 0; nulls < 2; ++nulls) {
        if (PGresult* r = PQgetResult(m_conn))
            return r;
        if (PQstatus(m_conn) == CONNECTION_BAD)
            break;
    }
    return nullptr;
}

void PgPipeline::leave()
{
    if (!m_piped)
        return;
    m_piped = false;
    leavePipeline(m_conn);
}

PgStatement PgPipeline::next()
{
    if (!m_sent)
        send();
    if (m_next >= m_entries.size())
        throw DbError(QStringLiteral("PgPipeline: no statement left"));
    const size_t at = m_next++;
    Entry& e = m_entries[at];
    if (!m_piped)
        return PgStatement(m_db, e.sql, e.values);
    if (at == 0) // the empty statement's answer
        if (PGresult* empty = answer())
            PQclear(empty);
    std::optional<DbError> failure;
    if (e.preparing) {
        PGresult* prepared = answer();
        if (!prepared || PQresultStatus(prepared) != PGRES_COMMAND_OK)
            failure = failureOf(m_conn, prepared);
        if (prepared)
            PQclear(prepared);
    }
    PGresult* r = answer();
    if (!failure && r && succeeded(r)) {
        if (m_next == m_entries.size())
            leave(); // the last: the pipeline's end read
        return PgStatement(r);
    }
    if (!failure && r && PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
        // An answer a row at a time after all: this and the rest one by one.
        PQclear(r);
        leave();
        for (size_t i = at; i < m_entries.size(); ++i)
            if (m_entries[i].preparing)
                m_db.forgetOwnStatement(m_entries[i].key);
        return PgStatement(m_db, e.sql, e.values);
    }
    if (!failure)
        failure = failureOf(m_conn, r);
    if (r)
        PQclear(r);
    // The rest was not run: its prepares forgotten, and it goes one by one.
    leave();
    for (size_t i = at; i < m_entries.size(); ++i)
        if (m_entries[i].preparing && m_entries[i].key != e.key)
            m_db.forgetOwnStatement(m_entries[i].key);
    m_db.forgetOwnStatement(e.key);
    // A kept statement that fails is prepared afresh once when nothing of the
    // caller's is open, as PgStatement does.
    if (!e.kept || Transaction::active(m_db))
        throw *failure;
    return PgStatement(m_db, e.sql, e.values);
}

qint64 PgStatement::rowsAffected() const
{
    const char* n = m_result ? PQcmdTuples(m_result) : nullptr;
    return n && *n ? QByteArray(n).toLongLong() : 0;
}

qint64 ExecWrite(Database& db, const QString& sql, const QVariantList& values)
{
    if (db.engine() == Engine::PostgreSQL)
        return PgStatement(db, sql, values).rowsAffected();
    SqliteStatement statement(db, sql, values);
    while (statement.hasRow()) // the rows of a RETURNING, not read
        statement.step();
    return statement.rowsAffected();
}

} // namespace qv
