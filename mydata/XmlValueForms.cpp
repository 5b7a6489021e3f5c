#include "mydata/XmlAmountText.h"
#include "mydata/XmlNode.h"

#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qv::mydata {

namespace {

// The plain decimal form of a finite value with at most 15 significant digits:
// built from the digits of the scientific form so that no exponent and no
// locale ever reaches the text.
QString plainDecimal(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    const QString sci = QString::number(value, 'e', 14); // -d.dddddddddddddde+xx, always "."
    const bool negative = sci.startsWith(u'-');
    const qsizetype ePos = sci.indexOf(u'e');
    QString digits;
    for (qsizetype i = 0; i < ePos; ++i)
        if (sci[i].isDigit())
            digits += sci[i];
    const int exponent = sci.mid(ePos + 1).toInt();

    QString whole;
    QString fraction;
    if (exponent >= 0) {
        if (exponent + 1 >= digits.size()) {
            whole = digits + QString(exponent + 1 - digits.size(), u'0');
        } else {
            whole = digits.left(exponent + 1);
            fraction = digits.mid(exponent + 1);
        }
    } else {
        whole = QStringLiteral("0");
        fraction = QString(-exponent - 1, u'0') + digits;
    }
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString text = whole;
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    if (text == QLatin1String("0"))
        return text;
    return negative ? u'-' + text : text;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

} // namespace

const char* AmountText(double value, char* buf)
{
    if (!std::isfinite(value)) {
        std::strcpy(buf, std::isnan(value) ? "NaN" : value > 0 ? "INF" : "-INF");
        return buf;
    }
    if (value == 0.0)
        return "0.00";
    const auto written = [buf](bool negative, long long cents) -> const char* {
        if (cents == 0)
            return "0.00";
        *WriteCents(buf, cents, negative) = '\0';
        return buf;
    };
    // Most amounts lie within a quarter of a cent of a whole number of cents.
    // Below 10^11 their 15 significant digits differ from the value by under
    // 0.005 of a cent (and the product by 100 by under 0.002), so those digits
    // round to the same cents: no digits need writing.
    if (std::fabs(value) < 1e11) {
        const double scaled = std::fabs(value) * 100;
        const double nearest = std::nearbyint(scaled);
        if (std::fabs(scaled - nearest) < 0.25)
            return written(value < 0, (long long)nearest);
    }
    // RoundValue's rule on the value's 15 significant digits, written as the
    // cents it keeps: the same text as the rounded double's, without going
    // through printf and strtod (std::to_chars writes printf's digits).
    char sci[32];
    const auto end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14).ptr;
    const bool negative = sci[0] == '-';
    const char* e = std::find(sci, end, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    const int keep = exponent + 3; // digits at or above the cents' place
    if (keep < 15) {
        if (keep < 0)
            return "0.00";
        char digits[15] = {};
        int n = 0;
        for (const char* p = sci + (negative ? 1 : 0); p < e; ++p)
            if (*p != '.')
                digits[n++] = *p;
        long long cents = 0;
        for (int i = 0; i < keep; ++i)
            cents = cents * 10 + (digits[i] - '0');
        if (digits[keep] >= '5')
            ++cents;
        return written(negative, cents);
    }
    // Values of 10^12 and above keep all their digits: Qt's fixed form, as ever.
    const QByteArray text = QByteArray::number(RoundValue(value, -2), 'f', 2);
    std::memcpy(buf, text.constData(), std::min<size_t>(size_t(text.size()) + 1, AmountTextSize));
    buf[AmountTextSize - 1] = '\0';
    return buf;
}

QString AmountToXml(double value)
{
    char buf[AmountTextSize];
    return QString::fromLatin1(AmountText(value, buf));
}

QString DecimalToXml(double value, int maxDecimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (maxDecimals >= 0)
        value = RoundValue(value, -maxDecimals);
    return plainDecimal(value);
}

double XmlToDecimal(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    if (t.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0)
        return std::nan("");
    if (t.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0)
        return HUGE_VAL;
    if (t.compare(QLatin1String("-INF"), Qt::CaseInsensitive) == 0)
        return -HUGE_VAL;
    bool ok = false;
    // QString::toDouble is locale-independent: "." only, no group separators.
    const double value = t.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("Το «%1» δεν είναι έγκυρος αριθμός.").arg(text));
    return value;
}

QString BooleanToXml(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace qv::mydata
