#include "shell/db/StoredValues.h"

namespace qv {

QDateTime StoredDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    default:
        break;
    }
    const QString text = v.toString().trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

DbError MissingColumnError(const QString& column)
{
    return DbError(QStringLiteral("Το πεδίο '%1' δεν βρέθηκε.").arg(column));
}

QVariant DbRow::value(const char* column) const
{
    if (!m_found)
        return {};
    const int i = m_record.indexOf(QLatin1String(column));
    if (i < 0)
        throw MissingColumnError(QLatin1String(column));
    return m_record.value(i);
}

QVariant DbRow::value(const QString& column) const
{
    if (!m_found)
        return {};
    const int i = m_record.indexOf(column);
    if (i < 0)
        throw MissingColumnError(column);
    return m_record.value(i);
}

DbRow FirstRow(QSqlQuery query)
{
    DbRow row = query.next() ? DbRow(query.record()) : DbRow();
    // The rest is not read: the statement lets go of its rows (and of
    // SQLite's snapshot) at once, not only when the statement is run again.
    query.finish();
    return row;
}

std::vector<DbRow> AllRows(QSqlQuery query)
{
    std::vector<DbRow> rows;
    while (query.next())
        rows.emplace_back(query.record());
    return rows;
}

} // namespace qv
