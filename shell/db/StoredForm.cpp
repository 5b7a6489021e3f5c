#include "shell/db/Database.h"

#include "shell/core/DateTexts.h"

// A value in the form both engines store it (declared in Database.h).

namespace qv {

namespace {

// "yyyy-MM-dd HH:mm:ss.zzz" of a date-time: every save stores a few.
QString sqliteDateTimeText(const QDateTime& when)
{
    const QTime time = when.time();
    char text[23];
    char* end = time.isValid() ? WriteDayDigits(text, when.date(), '-') : nullptr;
    if (!end)
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    *end++ = ' ';
    end = WriteTimeDigits(end, time, ':', '.');
    return QString::fromLatin1(text, end - text);
}

// "yyyy-MM-dd" of a day, as QDate::toString(Qt::ISODate) writes it.
QString dayText(const QDate& day)
{
    char text[10];
    const char* end = WriteDayDigits(text, day, '-');
    return end ? QString::fromLatin1(text, end - text) : day.toString(Qt::ISODate);
}

} // namespace

QVariant StoredForm(const QVariant& v, Engine engine)
{
    if (v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDateTime:
        if (engine == Engine::SQLite)
            return sqliteDateTimeText(*static_cast<const QDateTime*>(v.constData()));
        return v;
    case QMetaType::QDate:
        return dayText(*static_cast<const QDate*>(v.constData()));
    default:
        return v;
    }
}

} // namespace qv
