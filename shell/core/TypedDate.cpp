/*
 * Tries two patterns on the trimmed text, the digits alone first. Both capture day, month and year
 * as groups 1 to 3, so the same lines build the date from either.
 */
#include "shell/core/TypedDate.h"

#include <QRegularExpression>

namespace qv {

namespace {

int yearOf(const QString& digits, const QDate& today)
{
    // Only the second pattern lets the year be missing, as in "1-12".
    if (digits.isEmpty())
        return today.year();
    const int year = digits.toInt();
    return digits.size() == 2 ? 2000 + year : year;
}

} // namespace

QDate ParseTypedDate(const QString& text, const QDate& today)
{
    const QString typed = text.trimmed();
    // Digits alone: ddMMyy or ddMMyyyy.
    static const QRegularExpression digitsOnly(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    // Day, month and optionally the year, each apart.
    static const QRegularExpression parts(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})(?:[/.-](\\d{2}|\\d{4}))?$"));
    QRegularExpressionMatch m = digitsOnly.match(typed);
    if (!m.hasMatch())
        m = parts.match(typed);
    if (!m.hasMatch())
        return {};
    // The patterns check only the shape; QDate is what refuses a day such as 31/02. "011226" gives
    // day 1, month 12, year 2026.
    const QDate day(yearOf(m.captured(3), today), m.captured(2).toInt(), m.captured(1).toInt());
    return day.isValid() ? day : QDate();
}

} // namespace qv
