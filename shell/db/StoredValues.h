#pragma once

#include "shell/core/Errors.h"

#include <QDate>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// A date-time as the engines hand it back: QDateTime from PostgreSQL, the
// stored text ("yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd", with or without the
// "T") from SQLite. Null gives an invalid QDateTime.
QDateTime StoredDateTime(const QVariant& value);

// Conversions between in-memory records and stored values: a blank text, an
// empty optional and an invalid date-time are NULL.
namespace dbv {

inline QVariant text(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
inline QVariant num(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant num(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant when(const QDateTime& t) { return t.isValid() ? QVariant(t) : QVariant(); }

inline QString toText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
inline std::optional<int> toInt(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}
inline std::optional<double> toDouble(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDouble();
}
inline bool toBool(const QVariant& v) { return !v.isNull() && v.isValid() && v.toInt() != 0; }
inline QDateTime toDateTime(const QVariant& v) { return StoredDateTime(v); }

} // namespace dbv

// How a member of a record is stored and read back, by its type, following
// the dbv conventions: a blank text, an empty optional, an invalid date-time
// or date are NULL; NULL reads as 0, false, an empty text or an empty optional.
// A QVariant member is stored and read as it stands.
template <class T>
struct StoredAs;

template <>
struct StoredAs<int> {
    static QVariant to(int v) { return v; }
    static int from(const QVariant& v) { return v.toInt(); }
};
template <>
struct StoredAs<qint64> {
    static QVariant to(qint64 v) { return v; }
    static qint64 from(const QVariant& v) { return v.toLongLong(); }
};
template <>
struct StoredAs<double> {
    static QVariant to(double v) { return v; }
    static double from(const QVariant& v) { return v.toDouble(); }
};
template <>
struct StoredAs<bool> {
    static QVariant to(bool v) { return v; }
    static bool from(const QVariant& v) { return dbv::toBool(v); }
};
template <>
struct StoredAs<QString> {
    static QVariant to(const QString& v) { return dbv::text(v); }
    static QString from(const QVariant& v) { return dbv::toText(v); }
};
template <>
struct StoredAs<QDateTime> {
    static QVariant to(const QDateTime& v) { return dbv::when(v); }
    static QDateTime from(const QVariant& v) { return StoredDateTime(v); }
};
template <>
struct StoredAs<QDate> {
    static QVariant to(const QDate& v) { return v.isValid() ? QVariant(v) : QVariant(); }
    static QDate from(const QVariant& v) { return StoredDateTime(v).date(); }
};
template <>
struct StoredAs<QVariant> {
    static QVariant to(const QVariant& v) { return v; }
    static QVariant from(const QVariant& v) { return v; }
};
template <class T>
struct StoredAs<std::optional<T>> {
    static QVariant to(const std::optional<T>& v) { return v ? StoredAs<T>::to(*v) : QVariant(); }
    static std::optional<T> from(const QVariant& v)
    {
        if (v.isNull() || !v.isValid())
            return std::nullopt;
        return StoredAs<T>::from(v);
    }
};

// The error of reading a column that a row does not have.
DbError MissingColumnError(const QString& column);

// The columns of a query's rows by name, found as QSqlRecord::indexOf finds
// them (the first of that name, without regard to case), once for all the rows
// of a query instead of comparing the name with every column for each read.
// It answers for names of ASCII letters, digits and '_' among columns named
// in ASCII; for any other name (an alias with a dot) it cannot tell (-2).
class DbColumns {
public:
    explicit DbColumns(const QSqlRecord& columns);
    int indexOf(const char* column) const;

private:
    QHash<QByteArray, int> m_index; // lower-case name: first column of it
    bool m_ascii = true;
};

// One row of a query read by column name (any case): the one way rows are
// read. Reading a column the row lacks is an error (a misspelt name, a view
// that lost a column), never a silent default; a row that was not found
// (found() false) reads as NULL in every column.
class DbRow {
public:
    DbRow() = default;
    explicit DbRow(QSqlRecord record) : m_record(std::move(record)), m_found(true) {}
    // A row of a query whose columns were looked up once for all its rows.
    DbRow(QSqlRecord record, std::shared_ptr<const DbColumns> columns)
        : m_record(std::move(record)), m_columns(std::move(columns)), m_found(true)
    {
    }

    bool found() const { return m_found; }
    const QSqlRecord& record() const { return m_record; }
    QVariant value(const char* column) const;
    QVariant value(const QString& column) const;
    // The column as a member type stores it (StoredAs<T>).
    template <class T>
    T as(const char* column) const
    {
        return StoredAs<T>::from(value(column));
    }
    bool isNull(const char* column) const { return value(column).isNull(); }
    QString text(const char* column) const { return as<QString>(column); }
    int integer(const char* column) const { return value(column).toInt(); }
    qint64 longInteger(const char* column) const { return value(column).toLongLong(); }
    double number(const char* column) const { return value(column).toDouble(); }
    bool flag(const char* column) const { return as<bool>(column); }
    QDateTime dateTime(const char* column) const { return StoredDateTime(value(column)); }
    std::optional<int> optInteger(const char* column) const { return as<std::optional<int>>(column); }
    std::optional<double> optNumber(const char* column) const { return as<std::optional<double>>(column); }

private:
    QSqlRecord m_record;
    std::shared_ptr<const DbColumns> m_columns;
    bool m_found = false;
};

// The first row of an executed query (not found when it has none), and all rows.
DbRow FirstRow(QSqlQuery query);
std::vector<DbRow> AllRows(QSqlQuery query);

} // namespace qv
