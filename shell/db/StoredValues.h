#pragma once

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace qv {

// A date-time as the engines hand it back: QDateTime from PostgreSQL, the
// stored text ("yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd", with or without the
// "T") from SQLite. Null gives an invalid QDateTime.
QDateTime StoredDateTime(const QVariant& value);

// One row of a query read by column name (any case). Reading a column the row
// lacks is an error, as for a view that lost a column; a row that was not
// found reads as null in every column (empty text, 0, false).
class DbRow {
public:
    DbRow() = default;
    explicit DbRow(QSqlRecord record) : m_record(std::move(record)), m_found(true) {}

    bool found() const { return m_found; }
    const QSqlRecord& record() const { return m_record; }
    QVariant value(const char* column) const;
    bool isNull(const char* column) const { return value(column).isNull(); }
    QString text(const char* column) const { return value(column).toString(); }
    int integer(const char* column) const { return value(column).toInt(); }
    qint64 longInteger(const char* column) const { return value(column).toLongLong(); }
    double number(const char* column) const { return value(column).toDouble(); }
    bool flag(const char* column) const { return value(column).toInt() != 0; }
    QDateTime dateTime(const char* column) const { return StoredDateTime(value(column)); }

private:
    QSqlRecord m_record;
    bool m_found = false;
};

// The first row of an executed query (not found when it has none), and all rows.
DbRow FirstRow(QSqlQuery query);
std::vector<DbRow> AllRows(QSqlQuery query);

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

// A column of a row by name (any case); null when the row has no such column,
// so a reader works before and after an upgrade adds it.
inline QVariant field(const QSqlRecord& r, const QString& name)
{
    const int i = r.indexOf(name);
    return i < 0 ? QVariant() : r.value(i);
}
inline QVariant field(const QSqlRecord& r, const char* name) { return field(r, QString::fromLatin1(name)); }

} // namespace dbv

} // namespace qv
