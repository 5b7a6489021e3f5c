#pragma once

#include <QDate>
#include <QVariant>

namespace qv {

// The day of a stored date or date-time: the same day as StoredDateTime's,
// read from the stored text's digits without going through the time zone
// (a local date-time costs more than the rest of a row). Null gives an
// invalid date.
QDate StoredDate(const QVariant& value);

} // namespace qv
