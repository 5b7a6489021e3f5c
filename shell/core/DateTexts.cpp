/*
 * Writes dates and times as fixed-width digits into the caller's buffer. Both writers return the
 * position after the last character and add no terminating zero.
 */
#include "shell/core/DateTexts.h"

namespace qv {

namespace {

// Fills from the right, so 7 in width 2 gives '7', then the leading '0'.
char* writeDigits(char* p, int v, int width)
{
    for (int i = width - 1; i >= 0; --i, v /= 10)
        p[i] = char('0' + v % 10);
    return p + width;
}

} // namespace

char* WriteDayDigits(char* out, const QDate& day, char separator)
{
    if (!day.isValid())
        return nullptr;
    // The parts worked out once (year(), month() and day() each work them out afresh).
    int y = 0, m = 0, d = 0;
    day.getDate(&y, &m, &d);
    if (y < 1 || y > 9999)
        return nullptr;
    out = writeDigits(out, y, 4);
    *out++ = separator;
    out = writeDigits(out, m, 2);
    *out++ = separator;
    return writeDigits(out, d, 2);
}

char* WriteTimeDigits(char* out, const QTime& time, char separator, char beforeMs)
{
    // For example, 3725042 ms gives 01, 02, 05 and 042.
    const int ms = time.msecsSinceStartOfDay();
    out = writeDigits(out, ms / 3'600'000, 2);
    *out++ = separator;
    out = writeDigits(out, ms / 60'000 % 60, 2);
    *out++ = separator;
    out = writeDigits(out, ms / 1000 % 60, 2);
    *out++ = beforeMs;
    return writeDigits(out, ms % 1000, 3);
}

} // namespace qv
