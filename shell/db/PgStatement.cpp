#include "shell/db/PgStatement.h"
#include "shell/db/ExecWrite.h"
#include "shell/db/SqliteStatement.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>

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
    // Out of pipeline mode for the driver's next statement, whatever was
    // left unread.
    while (!PQexitPipelineMode(conn) && PQstatus(conn) == CONNECTION_OK)
        if (PGresult* left = PQgetResult(conn))
            PQclear(left);
        else if (!PQexitPipelineMode(conn))
            break;
    if (failure)
        throw *failure;
    return value;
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
