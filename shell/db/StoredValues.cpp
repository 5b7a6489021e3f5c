#include "shell/db/StoredValues.h"

#include "shell/db/StoredDate.h"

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

namespace {

// The number of the digits text[from, from + count), or -1 when one is no digit.
int digitsAt(const QString& text, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The day of a stored text in one of the forms StoredDateTime reads
// ("yyyy-MM-dd", then " HH:mm:ss" or "THH:mm:ss", then ".zzz"), with a valid
// time; an invalid date for any other text.
QDate dayOfStoredText(const QString& text)
{
    const qsizetype n = text.size();
    if (n != 10 && n != 19 && n != 23)
        return {};
    if (text[4] != u'-' || text[7] != u'-')
        return {};
    if (n > 10) {
        if ((text[10] != u' ' && text[10] != u'T') || text[13] != u':' || text[16] != u':')
            return {};
        const int h = digitsAt(text, 11, 2), m = digitsAt(text, 14, 2), sec = digitsAt(text, 17, 2);
        if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
            return {};
        if (n == 23 && (text[19] != u'.' || digitsAt(text, 20, 3) < 0))
            return {};
    }
    const int y = digitsAt(text, 0, 4), mo = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return {};
    return QDate(y, mo, d);
}

} // namespace

QDate StoredDate(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QString: {
        const QDate day = dayOfStoredText(v.toString().trimmed());
        if (day.isValid())
            return day;
        break;
    }
    default:
        break;
    }
    return StoredDateTime(v).date();
}

DbError MissingColumnError(const QString& column)
{
    return DbError(QStringLiteral("Το πεδίο '%1' δεν βρέθηκε.").arg(column));
}

namespace {

bool isAscii(const QString& name)
{
    for (const QChar c : name)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

DbColumns::DbColumns(const QSqlRecord& columns)
{
    const int n = int(columns.count());
    for (int i = 0; i < n; ++i)
        if (!isAscii(columns.fieldName(i))) {
            m_ascii = false;
            return;
        }
    // From the last, so that the first column of a name is the one kept.
    for (int i = n - 1; i >= 0; --i)
        m_index.insert(columns.fieldName(i).toLatin1().toLower(), i);
}

int DbColumns::indexOf(const char* column) const
{
    if (!m_ascii)
        return -2;
    char lower[64];
    qsizetype n = 0;
    for (const char* c = column; *c; ++c, ++n) {
        const unsigned char u = static_cast<unsigned char>(*c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!plain || n == qsizetype(sizeof lower))
            return -2;
        lower[n] = char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
    }
    const auto found = m_index.constFind(QByteArray::fromRawData(lower, n));
    return found == m_index.constEnd() ? -1 : *found;
}

QVariant DbRow::value(const char* column) const
{
    if (!m_found)
        return {};
    int i = m_columns ? m_columns->indexOf(column) : -2;
    if (i == -2)
        i = m_record.indexOf(QLatin1String(column));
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
    // The columns are described once (the PostgreSQL driver describes them
    // afresh for every record() it is asked for); each row gets its values,
    // as record() would set them.
    std::vector<DbRow> rows;
    QSqlRecord columns;
    std::shared_ptr<const DbColumns> names;
    while (query.next()) {
        if (!names) {
            columns = query.record();
            names = std::make_shared<const DbColumns>(columns);
            rows.emplace_back(columns, names);
            continue;
        }
        QSqlRecord row = columns;
        for (int i = 0, n = int(row.count()); i < n; ++i)
            row.setValue(i, query.value(i));
        rows.emplace_back(std::move(row), names);
    }
    return rows;
}

} // namespace qv
