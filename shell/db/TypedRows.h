#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <memory>
#include <optional>

namespace qv {

class Database;
class PgStatement;

// The rows of a query read as typed values straight from the engine's own
// answer, without a QVariant per value: for reads of many rows (a batch of
// documents) where Qt's layer costs more than the rows themselves.
//
//     TypedRows rows(db, QStringLiteral("SELECT InvID, Amount, Descr FROM ... WHERE InvID IN (?, ?)"), {a, b});
//     while (rows.next())
//         use(rows.integer(0), rows.number(1), rows.text(2));
//
// The statement runs at once, its values bound as Database::exec binds them.
// On SQLite it is Database::exec's own kept statement, stepped through
// SQLite's handle; on PostgreSQL a statement prepared once per connection and
// text, run with libpq, its whole answer in one result. Values read as
// Database::exec's QVariant would convert them: NULL reads as 0, false or an
// empty text. Read the rows to the end or let the reader go before the next
// statement on the connection. Raises qv::DbError.
class TypedRows {
public:
    TypedRows(Database& db, const QString& sql, const QVariantList& values = {});
    // The rows of a PostgreSQL statement's answer (one of a PgPipeline's).
    explicit TypedRows(PgStatement&& answer);
    ~TypedRows();
    TypedRows(TypedRows&&) noexcept;
    TypedRows& operator=(TypedRows&&) noexcept;
    TypedRows(const TypedRows&) = delete;
    TypedRows& operator=(const TypedRows&) = delete;

    // Moves to the next row (the first at the first call); false after the last.
    bool next();

    int columnCount() const;
    // The position of a column by its name, as the database compares names
    // (without regard to case); -1 when the answer has none.
    int indexOf(const QString& column) const;
    // The same, looking at the position first (a column map's reads name
    // their columns in the map's order).
    int indexOf(const QString& column, int expected) const;
    // The same, the name given also in Latin-1 (a column map's, made once):
    // the expected place answering it exactly is found without a character
    // by character comparison.
    int indexOf(const char* latin1, const QString& column, int expected) const;

    bool isNull(int column) const;
    int integer(int column) const;
    qint64 longInteger(int column) const;
    double number(int column) const;
    bool flag(int column) const { return longInteger(column) != 0; }
    QString text(int column) const;
    std::optional<int> optInteger(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<int>(integer(column));
    }
    std::optional<double> optNumber(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<double>(number(column));
    }
    // The day of a stored date or date-time, read from its text's digits
    // without the time zone, as StoredDate reads it (invalid for NULL).
    QDate date(int column) const;
    // The time of day of a stored date-time, as StoredDateTime(value).time()
    // reads it (invalid for NULL).
    QTime timeOfDay(int column) const;
    // The value as a QVariant (dates and date-times as the engine's driver
    // gives them), for the few columns that need one.
    QVariant value(int column) const;

    class Source;

private:
    // The day and time read from the column's stored text; false when it has
    // none in the stored form (NULL, another type), left to the QVariant.
    bool storedPartsOf(int column, QDate& day, QTime& time) const;

    std::unique_ptr<Source> m_source;
};

// Several reads of rows sent together where the engine allows it: on
// PostgreSQL in one pipeline (PgPipeline: the server runs each right after
// the one before, the client reads each answer while the server goes on),
// on SQLite each run as it is taken. Take them in the order they were added,
// every one (or skip it); nothing is run before the first is taken.
//
//     PipelinedRows reads(db);
//     reads.add(linesSql, keys);
//     reads.add(classesSql, keys);
//     for (TypedRows lines = reads.take(); lines.next();) ...
//     for (TypedRows classes = reads.take(); classes.next();) ...
class PipelinedRows {
public:
    explicit PipelinedRows(Database& db);
    ~PipelinedRows();
    PipelinedRows(const PipelinedRows&) = delete;
    PipelinedRows& operator=(const PipelinedRows&) = delete;

    void add(const QString& sql, const QVariantList& values = {});
    // The rows of the next read added.
    TypedRows take();
    // Passes over the next read (not run on SQLite).
    void skip();

private:
    struct Pending;
    std::unique_ptr<Pending> m_pending;
};

} // namespace qv
