/*
 * Checks single XML elements of an invoice against their schema types and turns each failure into
 * a Greek sentence appended to m_problems. A check first fetches its element; an absent one ends
 * the check, with a sentence if it was required. Where a quick reading exists it can only accept a
 * text, and whatever it does not accept is read again as a QString, which decides and words the
 * problem. Place and document() supply the "where" of a sentence and are put into words only when
 * a sentence is built.
 */
#include "mydata/InvoicesDocCheckFields.h"

#include "mydata/InvoicesDocCheckForms.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <limits>

namespace qv::mydata::check {

// Builds the phrase from the inside out by recursion: the own text first, then the owner's, as in
// " της διεύθυνσης" followed by " του λήπτη". The owner is held by pointer, so it must outlive
// this Place.
QString Place::words() const
{
    QString t = text;
    if (numbered) {
        const QString written = ElementText(numberElement).trimmed();
        t = t.arg(written.isEmpty() ? QString::number(number) : written);
    }
    return owner ? t + owner->words() : t;
}

// The label is made on the first call and kept, so later sentences repeat it without reading the
// header again.
const QString& InvoiceCheck::document()
{
    if (!m_document) {
        const TXMLInvoiceHeaderType header = m_invoice.invoiceHeader();
        // With the number not drawn the label always holds this marker, so the fallback to the
        // position below applies only to documents whose number is expected.
        const QString number = m_numberNotDrawn ? QStringLiteral("(υπό έκδοση)") : header.aa().trimmed();
        const QString label = (header.series().trimmed() + u' ' + number).trimmed();
        // m_position counts from zero, and the first invoice of a request is shown as 1.
        m_document = label.isEmpty() ? QStringLiteral("α/α %1 της αποστολής").arg(m_position + 1) : label;
    }
    return *m_document;
}

QString InvoiceCheck::field(const char* name)
{
    return QStringLiteral("«%1» (%2)").arg(fieldLabel(name), QString::fromUtf8(name));
}

void InvoiceCheck::invalid(const char* name, const Place& place, const QString& value, const QString& hint)
{
    // The value is shown as it was read, blanks included; an empty one gets a word of its own
    // instead of empty quotes.
    QString detail = value.isEmpty() ? QStringLiteral("κενό") : QStringLiteral("τιμή «%1»").arg(value);
    if (!hint.isEmpty())
        detail += QStringLiteral("· ") + hint;
    // One arg() call with all four texts replaces the markers in a single pass, so a "%1" inside
    // the user's value stays as it is. Chained calls would fill it in.
    m_problems << QStringLiteral("Το πεδίο %1%2 του παραστατικού %3 δεν είναι έγκυρο (%4).")
                      .arg(field(name), place.words(), document(), detail);
}

void InvoiceCheck::missing(const char* name, const Place& place, const QString& why)
{
    m_problems << QStringLiteral("Λείπει το πεδίο %1%2 του παραστατικού %3%4.")
                      .arg(field(name), place.words(), document(), why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}

void InvoiceCheck::tooLong(const char* name, const Place& place, int maxLength)
{
    m_problems << QStringLiteral("Το πεδίο %1%2 του παραστατικού %3 υπερβαίνει τους %4 χαρακτήρες.")
                      .arg(field(name), place.words(), document())
                      .arg(maxLength);
}

// An upper bound at or above the qint32 maximum means "no practical limit" to the reader, so the
// sentence gives only the lower one: 1 to 2147483647 reads "from 1 up".
QString InvoiceCheck::range(qint64 min, qint64 max)
{
    if (max >= std::numeric_limits<qint32>::max())
        return QStringLiteral("επιτρέπεται από %1 και πάνω").arg(min);
    return QStringLiteral("επιτρέπεται από %1 έως %2").arg(min).arg(max);
}

// An empty result tells the caller to stop. The problem, if there is one, has already been
// reported here, so callers must not report it again.
pugi::xml_node InvoiceCheck::find(const TXMLNode& node, const char* name, const Place& place, bool required)
{
    const pugi::xml_node e = childOf(node, name);
    if (required && e.empty())
        missing(name, place);
    return e;
}

// Looks at the element's presence alone; one that is there without text still passes.
bool InvoiceCheck::present(const TXMLNode& node, const char* name, const Place& place, bool required)
{
    if (has(node, name))
        return true;
    if (required)
        missing(name, place);
    return false;
}

// Both bounds are inclusive. An absent optional element passes in silence.
void InvoiceCheck::integer(const TXMLNode& node, const char* name, const Place& place, qint64 min, qint64 max,
                           bool required)
{
    const pugi::xml_node e = find(node, name, place, required);
    if (e.empty())
        return;
    // Anything but Valid falls through, even a number out of range: the slower path owns the
    // sentences, and it also accepts forms such as " 5 " that the quick one leaves open.
    if (const auto t = plainText(e); t && quickInteger(*t, min, max) == Quick::Valid)
        return;
    integerText(ElementText(e), name, place, min, max);
}

// Takes the text instead of the node, so that repeated elements can be checked one by one by a
// caller that walks them itself.
void InvoiceCheck::integerText(const QString& value, const char* name, const Place& place, qint64 min, qint64 max)
{
    bool ok = false;
    // Empty text, stray characters and numbers too large for qint64 all clear ok, and are reported
    // without the range hint.
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok)
        invalid(name, place, value);
    else if (number < min || number > max)
        invalid(name, place, value, range(min, max));
}

void InvoiceCheck::amount(const TXMLNode& node, const char* name, const Place& place, bool required)
{
    const pugi::xml_node e = find(node, name, place, required);
    if (e.empty())
        return;
    if (const auto t = plainText(e); t && quickAmount(*t) == Quick::Valid)
        return;
    const QString value = ElementText(e);
    // Accepts a leading "+" and a bare trailing point ("5."), but needs a digit before the point,
    // so ".5" is refused.
    static const QRegularExpression form(QStringLiteral("^\\+?(\\d+)(?:\\.(\\d*))?$"));
    const auto m = form.match(value.trimmed());
    if (!m.hasMatch()) {
        // A leading minus is singled out only to give a clearer hint; the text has already failed
        // the pattern.
        if (value.trimmed().startsWith(u'-'))
            invalid(name, place, value, QStringLiteral("το ποσό δεν μπορεί να είναι αρνητικό"));
        else
            invalid(name, place, value);
        return;
    }
    QString whole = m.captured(1);
    QString fraction = m.captured(2);
    // Zeros that carry no value are dropped before counting, with one whole digit kept: "007.50"
    // becomes "7" and "5", two digits in all.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // Counted after trimming, so "1.230" passes with two decimals and "1.234" does not.
    if (fraction.size() > 2)
        invalid(name, place, value, QStringLiteral("επιτρέπονται έως δύο δεκαδικά"));
    else if (whole.size() + fraction.size() > 15)
        invalid(name, place, value, QStringLiteral("επιτρέπονται έως 15 ψηφία"));
}

// The element is optional here, and a max of 0 means no upper limit. A given max is itself
// allowed.
void InvoiceCheck::positiveDecimal(const TXMLNode& node, const char* name, const Place& place, double max)
{
    const pugi::xml_node e = childOf(node, name);
    if (e.empty())
        return;
    const QString value = ElementText(e);
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!form.match(value.trimmed()).hasMatch()) {
        invalid(name, place, value);
        return;
    }
    const double number = value.trimmed().toDouble();
    // A negative number passes the pattern on purpose of this test, so "-2" gets the same hint as
    // "0".
    if (number <= 0.0)
        invalid(name, place, value, QStringLiteral("πρέπει να είναι μεγαλύτερο από 0"));
    else if (max > 0.0 && number > max)
        invalid(name, place, value, QStringLiteral("επιτρέπεται έως %1").arg(max));
}

void InvoiceCheck::text(const TXMLNode& node, const char* name, const Place& place, int maxLength, bool required)
{
    const pugi::xml_node e = find(node, name, place, required);
    if (e.empty())
        return;
    // A text of no more bytes than characters allowed is short enough.
    if (const auto t = plainText(e); t && t->size() <= size_t(maxLength))
        return;
    // Measured in UTF-16 units, not bytes: 100 Greek letters take 200 bytes, miss the shortcut for
    // a limit of 150, and pass here.
    if (ElementText(e).size() > maxLength)
        tooLong(name, place, maxLength);
}

// The allowed function judges the text untrimmed, on both paths.
void InvoiceCheck::code(const TXMLNode& node, const char* name, const Place& place, bool (*allowed)(std::string_view),
                        bool required)
{
    const pugi::xml_node e = find(node, name, place, required);
    if (e.empty())
        return;
    if (const auto t = plainText(e); t && allowed(*t))
        return;
    const QString value = ElementText(e);
    // Kept in a local because the string_view below only points into these bytes.
    const QByteArray text = value.toUtf8();
    if (!allowed(std::string_view(text.constData(), size_t(text.size()))))
        invalid(name, place, value);
}

void InvoiceCheck::date(const TXMLNode& node, const char* name, const Place& place, bool required)
{
    const pugi::xml_node e = find(node, name, place, required);
    if (e.empty())
        return;
    if (const auto t = plainText(e); t && quickDate(*t) == Quick::Valid)
        return;
    // Unlike the numeric checks, the text is not trimmed before it is parsed.
    const QString value = ElementText(e);
    if (!QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid())
        invalid(name, place, value, QStringLiteral("αναμένεται ημερομηνία εεεε-ΜΜ-ηη"));
}

// The element is optional, and seconds are part of the form: "14:30" is reported, "14:30:00"
// passes.
void InvoiceCheck::time(const TXMLNode& node, const char* name, const Place& place)
{
    const pugi::xml_node e = childOf(node, name);
    if (e.empty())
        return;
    const QString value = ElementText(e);
    if (!QTime::fromString(value, QStringLiteral("HH:mm:ss")).isValid())
        invalid(name, place, value, QStringLiteral("αναμένεται ώρα ωω:λλ:δδ"));
}

void InvoiceCheck::boolean(const TXMLNode& node, const char* name, const Place& place)
{
    const pugi::xml_node e = childOf(node, name);
    if (e.empty())
        return;
    if (const auto t = plainText(e); t && (*t == "true" || *t == "false" || *t == "1" || *t == "0"))
        return;
    // The second reading trims, so " true " passes, while the comparison stays case-sensitive and
    // "TRUE" is reported.
    const QString value = ElementText(e).trimmed();
    if (value != QLatin1String("true") && value != QLatin1String("false") && value != QLatin1String("1")
        && value != QLatin1String("0"))
        invalid(name, place, value);
}

// Reports nothing: a text that is neither "true" nor "1" simply counts as false, and judging its
// form is left to boolean().
bool InvoiceCheck::isTrue(const TXMLNode& node, const char* name)
{
    const QString value = readText(node, name).trimmed();
    return value == QLatin1String("true") || value == QLatin1String("1");
}

} // namespace qv::mydata::check
