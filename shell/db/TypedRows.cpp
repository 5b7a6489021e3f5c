#include "shell/db/TypedRows.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/PgStatement.h"
#include "shell/db/SqliteStatement.h"
#include "shell/db/StoredDate.h"
#include "shell/db/StoredValues.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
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
    virtual const char* name(int column) const = 0;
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

// ---- SQLite: a statement of our own, stepped through SQLite's handle ----

class SqliteSource final : public TypedRows::Source {
public:
    SqliteSource(Database& db, const QString& sql, const QVariantList& values)
        : m_statement(db, sql, values), m_stmt(m_statement.handle())
    {
        // The first step is taken already.
        m_firstPending = m_statement.hasRow();
        m_done = !m_firstPending;
        m_columns = sqlite3_column_count(m_stmt);
    }

    bool next() override
    {
        if (m_firstPending) {
            m_firstPending = false;
            return true;
        }
        if (m_done)
            return false;
        if (m_statement.step())
            return true;
        m_done = true;
        return false;
    }
    int columnCount() const override { return m_columns; }
    const char* name(int column) const override { return sqlite3_column_name(m_stmt, column); }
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

    SqliteStatement m_statement;
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns = 0;
    bool m_firstPending = false;
    bool m_done = true;
};

// ---- PostgreSQL: a statement of our own on the driver's connection ----------------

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
    PgSource(Database& db, const QString& sql, const QVariantList& values) : PgSource(PgStatement(db, sql, values)) {}
    explicit PgSource(PgStatement&& answer) : m_statement(std::move(answer)), m_result(m_statement.result())
    {
        m_rows = PQntuples(m_result);
        m_columns = PQnfields(m_result);
        m_types.reserve(size_t(m_columns));
        for (int i = 0; i < m_columns; ++i)
            m_types.push_back(PQftype(m_result, i));
    }
    bool next() override
    {
        if (m_row < m_rows)
            ++m_row;
        return m_row < m_rows;
    }
    int columnCount() const override { return m_columns; }
    const char* name(int column) const override { return PQfname(m_result, column); }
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
        if (column < 0 || column >= m_columns)
            checkColumn(column);
        if (m_row < 0 || m_row >= m_rows)
            throw DbError(QStringLiteral("TypedRows: no current row"));
        return m_row;
    }
    // libpq answers an empty text for NULL, so only an empty value asks
    // whether it is one; a value in text form ends with a NUL (no text of
    // the server holds one), so its length is where that stands.
    Cell cell(int column) const
    {
        const int row = at(column);
        const char* value = PQgetvalue(m_result, row, column);
        if (*value == '\0' && PQgetisnull(m_result, row, column))
            return {};
        return {value, std::strlen(value)};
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
    PgStatement m_statement;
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

TypedRows::TypedRows(PgStatement&& answer) : m_source(std::make_unique<PgSource>(std::move(answer))) {}

TypedRows::~TypedRows() = default;
TypedRows::TypedRows(TypedRows&&) noexcept = default;
TypedRows& TypedRows::operator=(TypedRows&&) noexcept = default;

bool TypedRows::next() { return m_source->next(); }
int TypedRows::columnCount() const { return m_source->columnCount(); }

int TypedRows::indexOf(const QString& column) const { return indexOf(column, 0); }

int TypedRows::indexOf(const QString& column, int expected) const
{
    const int n = m_source->columnCount();
    // A map reads its columns in the order it selected them, under the names
    // it wrote: the expected place, spelt alike, is the answer without
    // making the name's UTF-8 (qstricmp would say the same of it).
    if (expected >= 0 && expected < n) {
        const char* name = m_source->name(expected);
        qsizetype i = 0;
        if (name) {
            while (i < column.size() && name[i] != '\0' && column[i].unicode() < 0x80 &&
                   column[i].unicode() == uchar(name[i]))
                ++i;
            if (i == column.size() && name[i] == '\0')
                return expected;
        }
    }
    const QByteArray wanted = column.toUtf8();
    const auto named = [&](int i) {
        const char* name = m_source->name(i);
        return name && qstricmp(name, wanted.constData()) == 0;
    };
    if (expected >= 0 && expected < n && named(expected))
        return expected;
    for (int i = 0; i < n; ++i)
        if (named(i))
            return i;
    return -1;
}

int TypedRows::indexOf(const char* latin1, const QString& column, int expected) const
{
    if (expected >= 0 && expected < m_source->columnCount()) {
        const char* name = m_source->name(expected);
        if (name && std::strcmp(name, latin1) == 0)
            return expected;
    }
    return indexOf(column, expected);
}

bool TypedRows::isNull(int column) const { return m_source->isNull(column); }
int TypedRows::integer(int column) const { return int(m_source->longInteger(column)); }
qint64 TypedRows::longInteger(int column) const { return m_source->longInteger(column); }
double TypedRows::number(int column) const { return m_source->number(column); }
QString TypedRows::text(int column) const { return m_source->text(column); }
QVariant TypedRows::value(int column) const { return m_source->value(column); }

bool TypedRows::storedPartsOf(int column, QDate& day, QTime& time) const
{
    const char* text = nullptr;
    size_t size = 0;
    return m_source->rawText(column, text, size) && storedParts(text, size, day, time);
}

QDate TypedRows::date(int column) const
{
    QDate day;
    QTime time;
    return storedPartsOf(column, day, time) ? day : StoredDate(m_source->value(column));
}

QTime TypedRows::timeOfDay(int column) const
{
    QDate day;
    QTime time;
    return storedPartsOf(column, day, time) ? time : StoredDateTime(m_source->value(column)).time();
}

// ---- several reads sent together ---------------------------------------------------

struct PipelinedRows::Pending {
    explicit Pending(Database& database) : db(database) {}
    Database& db;
    std::optional<PgPipeline> pipeline; // PostgreSQL
    std::vector<std::pair<QString, QVariantList>> reads; // SQLite, in order
    size_t next = 0;
};

PipelinedRows::PipelinedRows(Database& db) : m_pending(std::make_unique<Pending>(db))
{
    if (db.engine() == Engine::PostgreSQL)
        m_pending->pipeline.emplace(db);
}

PipelinedRows::~PipelinedRows() = default;

void PipelinedRows::add(const QString& sql, const QVariantList& values)
{
    if (m_pending->pipeline)
        m_pending->pipeline->add(sql, values);
    else
        m_pending->reads.emplace_back(sql, values);
}

TypedRows PipelinedRows::take()
{
    if (m_pending->pipeline)
        return TypedRows(m_pending->pipeline->next());
    if (m_pending->next >= m_pending->reads.size())
        throw DbError(QStringLiteral("PipelinedRows: no read left"));
    const auto& [sql, values] = m_pending->reads[m_pending->next++];
    return TypedRows(m_pending->db, sql, values);
}

void PipelinedRows::skip()
{
    if (m_pending->pipeline)
        (void)m_pending->pipeline->next();
    else
        ++m_pending->next;
}

} // namespace qv
