#pragma once

#include <QDate>
#include <QString>

namespace qv {

// Appends "dd/MM/yyyy hh:mm:ss<TAB>message<CR><LF>" (UTF-8, no byte-order
// mark) to log/<category>_<yyyymmdd>.log in the home folder, the date taken
// from Clock::current(). Two threads or two running instances may append to
// the same file at once: each line is written whole under an exclusive file
// lock. Raises qv::Error when the file cannot be written.
void WriteDailyLog(const QString& message, const QString& category);

// The file WriteDailyLog writes to for a category on a date.
QString DailyLogPath(const QString& category, const QDate& date);

} // namespace qv
