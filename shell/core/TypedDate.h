#pragma once

#include <QDate>
#include <QString>

namespace qv {

// A day as a user types it into a date field: the digits alone ("01122026",
// "011226") or day, month and year apart ("01/12/2026", "1.12.26", "1-12",
// with "/", "." or "-" between them). A year of two digits is of this
// century; a missing year is today's. Null when the text names no day of the
// calendar (31/02, 13/13, letters, too many digits).
QDate ParseTypedDate(const QString& text, const QDate& today);

} // namespace qv
