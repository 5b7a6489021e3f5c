#include "shell/core/StreetAddress.h"

namespace qv {

namespace {

bool EndsWord(QChar c) { return c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char('.'); }

} // namespace

bool StreetHoldsNumber(QStringView street, QStringView number)
{
    street = street.trimmed();
    number = number.trimmed();
    if (number.isEmpty())
        return true;
    // From the end of both: a run of spaces in the number matches a run in
    // the street, any other character its own in either case.
    qsizetype s = street.size();
    qsizetype n = number.size();
    while (n > 0) {
        if (s == 0)
            return false;
        if (number[n - 1].isSpace()) {
            if (!street[s - 1].isSpace())
                return false;
            while (n > 0 && number[n - 1].isSpace())
                --n;
            while (s > 0 && street[s - 1].isSpace())
                --s;
            continue;
        }
        if (street[s - 1].toCaseFolded() != number[n - 1].toCaseFolded())
            return false;
        --s;
        --n;
    }
    return s == 0 || EndsWord(street[s - 1]);
}

QString StreetWithNumber(const QString& street, const QString& number)
{
    const QString s = street.trimmed();
    const QString n = number.trimmed();
    if (s.isEmpty() || StreetHoldsNumber(s, n))
        return s.isEmpty() ? n : s;
    return s + QLatin1Char(' ') + n;
}

} // namespace qv
