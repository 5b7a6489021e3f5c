#pragma once

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <optional>

// Conversions between the in-memory records of the documents and the values
// the database stores. A blank text, an empty optional and an invalid
// date-time are NULL.
namespace qv::dbv {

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

// Date-times come back as QDateTime (PostgreSQL) or as the text SQLite keeps.
inline QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(s, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return v.toDateTime();
}

// A column of a row by name (any case); null when the row has no such column,
// so a reader works before and after an upgrade adds it.
inline QVariant field(const QSqlRecord& r, const QString& name)
{
    const int i = r.indexOf(name);
    return i < 0 ? QVariant() : r.value(i);
}
inline QVariant field(const QSqlRecord& r, const char* name) { return field(r, QString::fromLatin1(name)); }

} // namespace qv::dbv
