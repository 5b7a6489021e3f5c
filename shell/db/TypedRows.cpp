#include "shell/db/TypedRows.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredDate.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace qv {

// One engine's way of stepping through an answer and reading its values.
class TypedRows::Source {
public:
    virtual ~Source() = default;
    virtual bool next() = 0;
    virtual int columnCount() const = 0;
    virtual QByteArray name(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual qint64 longInteger(int column) const = 0;
    virtual double number(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual QVariant value(int column) const = 0;
    // The stored text of a text, date or date-time column as the engine holds
    // it (UTF-8); false for NULL and for values stored otherwise.
    virtual bool rawText(int column, const char*& text, size_t& size) const = 0;

    void checkColumn(int column) const
    {
        if (column < 0 || column >= columnCount())
            throw DbError(QStringLiteral("Το πεδίο %1 δεν βρέθηκε.").arg(column));
    }
};

namespace {

// What QVariant::toLongLong makes of a double: the nearest integer.
qint64 roundedInteger(double v) { return std::isfinite(v) ? qint64(std::llround(v)) : 0; }

// ---- SQLite: Database::exec's own statement, stepped through SQLite's handle ----

class SqliteSource final : public TypedRows::Source {
public:
    SqliteSource(Database& db, const QString& sql, const QVariantList& values) : m_query(db.exec(sql, values))
    {
        const QVariant handle = m_query.result()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
            throw DbError(QStringLiteral("TypedRows: the SQLite driver gives no statement handle"));
        m_stmt = *static_cast<sqlite3_stmt* const*>(handle.constData());
        // The driver has stepped to the first row already (or found none).
        m_firstPending = m_stmt && sqlite3_data_count(m_stmt) > 0;
        m_done = !m_firstPending;
        m_columns = m_stmt ? sqlite3_column_count(m_stmt) : 0;
    }
    ~SqliteSource() override
    {
        // Resets the statement, so it holds no snapshot, and leaves it kept for the next run.
        m_query.finish();
    }

    bool next() override
    {
        if (m_firstPending) {
            m_firstPending = false;
            return true;
        }
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc == SQLITE_DONE)
            return false;
        throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt))), QString::number(rc));
    }
    int columnCount() const override { return m_columns; }
    QByteArray name(int column) const override { return QByteArray(sqlite3_column_name(m_stmt, column)); }
    bool isNull(int column) const override { return type(column) == SQLITE_NULL; }
    qint64 longInteger(int column) const override
    {
        switch (type(column)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(m_stmt, column);
        case SQLITE_FLOAT:
            return roundedInteger(sqlite3_column_double(m_stmt, column));
        case SQLITE_NULL:
            return 0;
        default:
            return text(column).toLongLong();
        }
    }
    double number(int column) const override
    {
        switch (type(column)) {
        case SQLITE_INTEGER:
            return double(sqlite3_column_int64(m_stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, column);
        case SQLITE_NULL:
            return 0;
        default:
            return text(column).toDouble();
        }
    }
    QString text(int column) const override
    {
        const int t = type(column);
        if (t == SQLITE_NULL)
            return {};
        if (t == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(m_stmt, column)).toString();
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(chars, sqlite3_column_bytes(m_stmt, column));
    }
    QVariant value(int column) const override
    {
        switch (type(column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_NULL: // as the driver gives it: a null text
            return QVariant(QMetaType::fromType<QString>());
        default:
            return QVariant(text(column));
        }
    }

    bool rawText(int column, const char*& text, size_t& size) const override
    {
        if (type(column) != SQLITE_TEXT)
            return false;
        text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        size = size_t(sqlite3_column_bytes(m_stmt, column));
        return text != nullptr;
    }

private:
    int type(int column) const
    {
        checkColumn(column);
        return sqlite3_column_type(m_stmt, column);
    }

    QSqlQuery m_query;
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns = 0;
    bool m_firstPending = false;
    bool m_done = true;
};

// ---- PostgreSQL: a statement of our own on the driver's connection ----------------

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

// A bound value as PostgreSQL's text form (as Database::exec stores it); null for NULL.
std::optional<QByteArray> textParameter(const QVariant& stored)
{
    if (stored.isNull() || !stored.isValid())
        return std::nullopt;
    switch (stored.typeId()) {
    case QMetaType::Double:
        return QByteArray::number(stored.toDouble(), 'g', 17);
    case QMetaType::Float:
        return QByteArray::number(double(stored.toFloat()), 'g', 17);
    case QMetaType::QDateTime: // in UTC, sent as a timestamp with time zone (below), as Qt's driver sends it
        return stored.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toUtf8();
    case QMetaType::QTime:
        return stored.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QByteArray:
        return stored.toByteArray();
    default:
        return stored.toString().toUtf8();
    }
}

// PostgreSQL's type numbers of the columns that read as other than text.
enum PgType : Oid {
    PgBool = 16,
    PgInt8 = 20,
    PgInt2 = 21,
    PgInt4 = 23,
    PgFloat4 = 700,
    PgFloat8 = 701,
    PgDate = 1082,
    PgTime = 1083,
    PgTimestamp = 1114,
    PgTimestampTz = 1184,
    PgNumeric = 1700,
};

// The day and time of "yyyy-MM-dd[( |T)HH:mm:ss[.fff...]]" (what PostgreSQL
// writes for a date or a timestamp without time zone, and SQLite's stored
// form); false when the text is not of that form.
bool storedParts(const char* t, size_t n, QDate& day, QTime& time)
{
    auto digits = [&](size_t at, size_t count) {
        int v = 0;
        if (at + count > n)
            return -1;
        for (size_t i = at; i < at + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    if (n < 10 || t[4] != '-' || t[7] != '-')
        return false;
    day = QDate(digits(0, 4), digits(5, 2), digits(8, 2));
    if (!day.isValid())
        return false;
    if (n == 10) {
        time = QTime(0, 0);
        return true;
    }
    if (n < 19 || (t[10] != ' ' && t[10] != 'T') || t[13] != ':' || t[16] != ':')
        return false;
    int ms = 0;
    if (n > 19) {
        if (t[19] != '.' || n == 20)
            return false;
        int scale = 100;
        for (size_t i = 20; i < n; ++i, scale /= 10) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            ms += (t[i] - '0') * scale;
        }
    }
    time = QTime(digits(11, 2), digits(14, 2), digits(17, 2), ms);
    return time.isValid();
}

// What the server writes for a date or a timestamp without time zone, as a
// local date-time; invalid when it is not of that form.
QDateTime pgDateTime(const char* t, size_t n)
{
    QDate day;
    QTime time;
    return storedParts(t, n, day, time) ? QDateTime(day, time) : QDateTime();
}

// The type of the driver's QVariant of a column of this type.
int nullType(Oid type)
{
    switch (type) {
    case PgBool:
        return QMetaType::Bool;
    case PgInt2:
    case PgInt4:
        return QMetaType::Int;
    case PgInt8:
        return QMetaType::LongLong;
    case PgFloat4:
    case PgFloat8:
    case PgNumeric:
        return QMetaType::Double;
    case PgDate:
        return QMetaType::QDate;
    case PgTime:
        return QMetaType::QTime;
    case PgTimestamp:
        return QMetaType::QDateTime;
    default:
        return QMetaType::QString;
    }
}

class PgSource final : public TypedRows::Source {
public:
    PgSource(Database& db, const QString& sql, const QVariantList& values)
    {
        const QVariant handle = db.connection().driver()->handle();
        // libpq's PGconn is its struct pg_conn.
        if (!handle.isValid()
            || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
            throw DbError(QStringLiteral("TypedRows: the PostgreSQL driver gives no connection handle"));
        m_conn = *static_cast<PGconn* const*>(handle.constData());

        std::vector<std::optional<QByteArray>> texts;
        texts.reserve(size_t(values.size()));
        for (const QVariant& v : values)
            texts.push_back(textParameter(StoredForm(v, Engine::PostgreSQL)));
        std::vector<const char*> params;
        params.reserve(texts.size());
        for (const auto& t : texts)
            params.push_back(t ? t->constData() : nullptr);
        // A date-time is a timestamp with time zone, which the server turns
        // into the session's time when it meets a column without one, as it
        // does with the driver's values; every other type the server infers.
        std::vector<Oid> types;
        types.reserve(size_t(values.size()));
        for (const QVariant& v : values)
            types.push_back(v.typeId() == QMetaType::QDateTime && !v.isNull() ? PgTimestampTz : 0);

        Database::OwnStatement* statement = &db.ownStatement(sql);
        const bool kept = statement->prepared;
        db.beforeOwnStatement(sql, !kept);
        if (!kept)
            prepare(db, sql, *statement, types);
        m_result = PQexecPrepared(m_conn, statement->name.constData(), int(params.size()), params.data(), nullptr,
                                  nullptr, 0);
        if (PQresultStatus(m_result) != PGRES_TUPLES_OK) {
            const DbError error = failure();
            // A kept statement that fails is prepared afresh once when nothing
            // of the caller's is open (another program may have changed the
            // schema under it); inside a transaction the caller's work ends.
            db.forgetOwnStatement(sql);
            if (!kept || Transaction::active(db))
                throw error;
            PQclear(m_result);
            m_result = nullptr;
            statement = &db.ownStatement(sql);
            prepare(db, sql, *statement, types);
            m_result = PQexecPrepared(m_conn, statement->name.constData(), int(params.size()), params.data(), nullptr,
                                      nullptr, 0);
            if (PQresultStatus(m_result) != PGRES_TUPLES_OK)
                throw failure();
        }
        m_rows = PQntuples(m_result);
        m_columns = PQnfields(m_result);
        m_types.reserve(size_t(m_columns));
        for (int i = 0; i < m_columns; ++i)
            m_types.push_back(PQftype(m_result, i));
    }
    ~PgSource() override
    {
        if (m_result)
            PQclear(m_result);
    }

    bool next() override
    {
        if (m_row < m_rows)
            ++m_row;
        return m_row < m_rows;
    }
    int columnCount() const override { return m_columns; }
    QByteArray name(int column) const override { return QByteArray(PQfname(m_result, column)); }
    bool isNull(int column) const override { return PQgetisnull(m_result, at(column), column) != 0; }
    qint64 longInteger(int column) const override
    {
        const Cell c = cell(column);
        if (const std::optional<qint64> v = plainValue<qint64>(column, c))
            return *v;
        if (isDecimal(column))
            return roundedInteger(number(column));
        return QString::fromUtf8(c.text, qsizetype(c.size)).toLongLong();
    }
    double number(int column) const override
    {
        const Cell c = cell(column);
        if (const std::optional<double> v = plainValue<double>(column, c))
            return *v;
        // NaN, Infinity and what is not a number: as Qt's conversion reads them.
        return QString::fromUtf8(c.text, qsizetype(c.size)).toDouble();
    }
    QString text(int column) const override
    {
        const Cell c = cell(column);
        if (!c.text)
            return {};
        if (m_types[size_t(column)] == PgBool)
            return c.text[0] == 't' ? QStringLiteral("true") : QStringLiteral("false");
        switch (m_types[size_t(column)]) {
        case PgFloat4:
        case PgFloat8:
        case PgNumeric: // the driver reads decimals as doubles
        case PgDate:
        case PgTime:
        case PgTimestamp: // and these as dates and times
            return value(column).toString();
        default:
            break;
        }
        return QString::fromUtf8(c.text, qsizetype(c.size));
    }
    QVariant value(int column) const override
    {
        const Cell c = cell(column);
        if (!c.text) // as the driver gives it: a null of the column's type
            return QVariant(QMetaType(nullType(m_types[size_t(column)])));
        switch (m_types[size_t(column)]) {
        case PgBool:
            return QVariant(c.text[0] == 't');
        case PgInt2:
        case PgInt4:
            return QVariant(int(longInteger(column)));
        case PgInt8:
            return QVariant(qlonglong(longInteger(column)));
        case PgFloat4:
        case PgFloat8:
        case PgNumeric:
            return QVariant(number(column));
        case PgDate:
            return QVariant(pgDateTime(c.text, c.size).date());
        case PgTime:
            return QVariant(QTime::fromString(QString::fromLatin1(c.text, qsizetype(c.size)), Qt::ISODateWithMs));
        case PgTimestamp:
            return QVariant(pgDateTime(c.text, c.size));
        default:
            return QVariant(text(column));
        }
    }

    bool rawText(int column, const char*& text, size_t& size) const override
    {
        const Cell c = cell(column);
        if (!c.text || m_types[size_t(column)] == PgBool || isDecimal(column))
            return false;
        text = c.text;
        size = c.size;
        return true;
    }

private:
    struct Cell {
        const char* text = nullptr; // null for NULL
        size_t size = 0;
    };
    int at(int column) const
    {
        checkColumn(column);
        if (m_row < 0 || m_row >= m_rows)
            throw DbError(QStringLiteral("TypedRows: no current row"));
        return m_row;
    }
    Cell cell(int column) const
    {
        const int row = at(column);
        if (PQgetisnull(m_result, row, column))
            return {};
        return {PQgetvalue(m_result, row, column), size_t(PQgetlength(m_result, row, column))};
    }
    // A NULL (0), a flag (0 or 1) or a text wholly in T's plain form; none
    // for anything else, which the caller reads its own way.
    template <class T>
    std::optional<T> plainValue(int column, const Cell& c) const
    {
        if (!c.text)
            return T(0);
        if (m_types[size_t(column)] == PgBool)
            return T(c.text[0] == 't' ? 1 : 0);
        T v = 0;
        const auto [end, ec] = std::from_chars(c.text, c.text + c.size, v);
        if (ec == std::errc() && end == c.text + c.size)
            return v;
        return std::nullopt;
    }
    bool isDecimal(int column) const
    {
        const Oid t = m_types[size_t(column)];
        return t == PgFloat4 || t == PgFloat8 || t == PgNumeric;
    }
    void prepare(Database& db, const QString& sql, Database::OwnStatement& statement, const std::vector<Oid>& types)
    {
        PGresult* prepared = PQprepare(m_conn, statement.name.constData(), numberedPlaceholders(sql).constData(),
                                       int(types.size()), types.data());
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        if (!ok) {
            m_result = prepared;
            const DbError error = failure();
            PQclear(prepared);
            m_result = nullptr;
            db.forgetOwnStatement(sql);
            throw error;
        }
        PQclear(prepared);
        statement.prepared = true;
    }
    DbError failure() const
    {
        const char* message = m_result ? PQresultErrorMessage(m_result) : PQerrorMessage(m_conn);
        const char* code = m_result ? PQresultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
        return DbError(QString::fromUtf8(message).trimmed(), code ? QString::fromLatin1(code) : QString());
    }

    PGconn* m_conn = nullptr;
    PGresult* m_result = nullptr;
    std::vector<Oid> m_types;
    int m_rows = 0;
    int m_columns = 0;
    int m_row = -1;
};

} // namespace

TypedRows::TypedRows(Database& db, const QString& sql, const QVariantList& values)
{
    if (db.engine() == Engine::SQLite)
        m_source = std::make_unique<SqliteSource>(db, sql, values);
    else
        m_source = std::make_unique<PgSource>(db, sql, values);
}

TypedRows::~TypedRows() = default;
TypedRows::TypedRows(TypedRows&&) noexcept = default;
TypedRows& TypedRows::operator=(TypedRows&&) noexcept = default;

bool TypedRows::next() { return m_source->next(); }
int TypedRows::columnCount() const { return m_source->columnCount(); }

int TypedRows::indexOf(const QString& column) const
{
    const QByteArray wanted = column.toUtf8();
    for (int i = 0, n = m_source->columnCount(); i < n; ++i)
        if (qstricmp(m_source->name(i).constData(), wanted.constData()) == 0)
            return i;
    return -1;
}

bool TypedRows::isNull(int column) const { return m_source->isNull(column); }
int TypedRows::integer(int column) const { return int(m_source->longInteger(column)); }
qint64 TypedRows::longInteger(int column) const { return m_source->longInteger(column); }
double TypedRows::number(int column) const { return m_source->number(column); }
QString TypedRows::text(int column) const { return m_source->text(column); }
QVariant TypedRows::value(int column) const { return m_source->value(column); }

QDate TypedRows::date(int column) const
{
    const char* text = nullptr;
    size_t size = 0;
    QDate day;
    QTime time;
    if (m_source->rawText(column, text, size) && storedParts(text, size, day, time))
        return day;
    return StoredDate(m_source->value(column));
}

QTime TypedRows::timeOfDay(int column) const
{
    const char* text = nullptr;
    size_t size = 0;
    QDate day;
    QTime time;
    if (m_source->rawText(column, text, size) && storedParts(text, size, day, time))
        return time;
    return StoredDateTime(m_source->value(column)).time();
}

} // namespace qv
