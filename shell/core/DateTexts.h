#pragma once

#include <QDate>
#include <QTime>

namespace qv {

// Days and times written digit by digit, each part with its leading zeros, as
// QDate/QTime/QDateTime::toString write them with "yyyy", "MM", "dd", "HH",
// "mm", "ss" and "zzz" (toString reads its format each time: ten to thirty
// times the work, on every save).
//
// "yyyy<separator>MM<separator>dd" (10 characters) of a day of the years 1 to
// 9999; nullptr, with nothing written, for any other day (an invalid one too),
// which the caller leaves to toString.
char* WriteDayDigits(char* out, const QDate& day, char separator);
// "HH<separator>mm<separator>ss<beforeMs>zzz" (12 characters) of a valid time.
char* WriteTimeDigits(char* out, const QTime& time, char separator, char beforeMs);

} // namespace qv
