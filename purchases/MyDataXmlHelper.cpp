/*
 * Finds elements in a parsed myDATA reply and converts their text to numbers, flags and dates. The
 * getters share one path: FindNode picks the first matching child, rawText joins and trims its
 * text, and a To... function or the getter itself converts it. They rely on element names already
 * rewritten by TXmlReply, where the prefix stands for the namespace. A missing element and an
 * empty one look the same to the getters, and a text that cannot be converted gives the default or
 * an invalid date, not an exception.
 */
#include "purchases/MyDataXmlReplyParts.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace qv::purchases {

namespace xmlreply {

// Joins the element's own text and CDATA pieces, which a comment or a child element may split;
// text inside child elements is not taken.
std::string rawText(pugi::xml_node element)
{
    std::string out;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
    size_t b = 0, e = out.size();
    // The cast keeps UTF-8 bytes above 127 from being negative where char is signed, which would
    // trim Greek letters as if they were blanks. A text of blanks only ends with b equal to e and
    // gives "".
    while (b < e && static_cast<unsigned char>(out[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(out[e - 1]) <= 32)
        --e;
    return out.substr(b, e - b);
}

} // namespace xmlreply

namespace {

// The text of the first child of this name, "" when there is none.
std::string childText(pugi::xml_node parent, const char* name, XmlNs ns)
{
    const pugi::xml_node n = TXMLHelper::FindNode(parent, name, ns);
    return n ? xmlreply::rawText(n) : std::string();
}

QString fromRaw(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

// Compares the prefix first and then the rest of the name, without building a string. The first
// test fails on a child name shorter than the prefix, so the second never reads past its end.
bool TXMLHelper::Matches(pugi::xml_node parent, pugi::xml_node child, const char* name, XmlNs ns)
{
    const char* childName = child.name();
    if (ns == XmlNs::OfParent) {
        const char* parentName = parent.name();
        const char* colon = std::strchr(parentName, ':');
        // The prefix length counts the colon: parent "ic:x" gives 3, so the child must be "ic:"
        // plus the name. A parent without a colon gives 0, and the child's whole name must then
        // equal the name, which leaves out prefixed ones.
        const size_t n = colon ? size_t(colon - parentName) + 1 : 0;
        return std::strncmp(childName, parentName, n) == 0 && std::strcmp(childName + n, name) == 0;
    }
    const char* prefix = xmlreply::prefixOf(ns);
    const size_t n = std::strlen(prefix);
    return std::strncmp(childName, prefix, n) == 0 && std::strcmp(childName + n, name) == 0;
}

pugi::xml_node TXMLHelper::FindNode(pugi::xml_node parent, const char* name, XmlNs ns)
{
    // A null parent gives a null node, so lookups can be chained without a test at each step.
    if (!parent)
        return {};
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && Matches(parent, c, name, ns))
            return c;
    return {};
}

QString TXMLHelper::GetNodeText(pugi::xml_node parent, const char* name, XmlNs ns)
{
    return fromRaw(childText(parent, name, ns));
}

std::optional<qint64> TXMLHelper::ToInt64(const char* text)
{
    const char* end = text + std::strlen(text);
    // std::from_chars does not accept a leading plus sign, so it is skipped here.
    if (*text == '+')
        ++text;
    qint64 v = 0;
    const auto [p, ec] = std::from_chars(text, end, v);
    // The whole text must be used up: "12.0" stops at the point and gives no value rather than 12.
    // Overflow gives none either.
    if (ec != std::errc() || p != end || text == end)
        return std::nullopt;
    return v;
}

std::optional<double> TXMLHelper::ToDouble(const char* text)
{
    const char* end = text + std::strlen(text);
    if (*text == '+')
        ++text;
    double v = 0;
    // Reads "." as the decimal sign whatever the locale, so "1,5" stops at the comma and is
    // rejected; "1e3" is read as 1000.
    const auto [p, ec] = std::from_chars(text, end, v, std::chars_format::general);
    if (ec != std::errc() || p != end || text == end)
        return std::nullopt;
    return v;
}

int TXMLHelper::GetNodeInt(pugi::xml_node parent, const char* name, int def, XmlNs ns)
{
    const std::optional<qint64> v = ToInt64(childText(parent, name, ns).c_str());
    // Read as 64 bits first so that a value too large for int, such as 3000000000, gives the
    // default instead of being cut.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return def;
    return int(*v);
}

qint64 TXMLHelper::GetNodeInt64(pugi::xml_node parent, const char* name, qint64 def, XmlNs ns)
{
    return ToInt64(childText(parent, name, ns).c_str()).value_or(def);
}

double TXMLHelper::GetNodeDouble(pugi::xml_node parent, const char* name, double def, XmlNs ns)
{
    return ToDouble(childText(parent, name, ns).c_str()).value_or(def);
}

bool TXMLHelper::GetNodeBool(pugi::xml_node parent, const char* name, bool def, XmlNs ns)
{
    const std::string t = childText(parent, name, ns);
    // The default counts only for an empty or missing element; "0" gives false even when the
    // default is true.
    if (t.empty())
        return def;
    return t == "1" || QString::fromUtf8(t.data(), qsizetype(t.size())).toLower() == QLatin1String("true");
}

namespace {

int partAsInt(const QString& s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

QDate TXMLHelper::ToDate(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    // An unreadable part becomes 0, which QDate takes as invalid. In "2024-03-05Z" the day part
    // "05Z" is such a case, so the whole date is invalid.
    return QDate(partAsInt(parts[0]), partAsInt(parts[1]), partAsInt(parts[2]));
}

QDateTime TXMLHelper::ToDateTime(const QString& text)
{
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t < 0)
        return {};
    const QString datePart = text.left(t);
    QString timePart = text.mid(t + 1);
    // Zone and fraction go before the split at ":", or "+02:00" would add a fourth part.
    // "10:20:30.5+02:00" becomes "10:20:30.5", then "10:20:30".
    if (const qsizetype plus = timePart.indexOf(QLatin1Char('+')); plus > 0)
        timePart.truncate(plus);
    if (const qsizetype z = timePart.indexOf(QLatin1Char('Z')); z >= 0)
        timePart.truncate(z);
    if (const qsizetype dot = timePart.indexOf(QLatin1Char('.')); dot >= 0)
        timePart.truncate(dot);
    const QStringList d = datePart.split(QLatin1Char('-'));
    const QStringList h = timePart.split(QLatin1Char(':'));
    if (d.size() != 3 || h.size() != 3)
        return {};
    const QDate date(partAsInt(d[0]), partAsInt(d[1]), partAsInt(d[2]));
    const QTime time(partAsInt(h[0]), partAsInt(h[1]), partAsInt(h[2]));
    if (!date.isValid() || !time.isValid())
        return {};
    // Made without a zone, so Qt treats it as local time and the hour is not shifted.
    return QDateTime(date, time);
}

QDate TXMLHelper::GetNodeDate(pugi::xml_node parent, const char* name, XmlNs ns)
{
    return ToDate(GetNodeText(parent, name, ns));
}

QDateTime TXMLHelper::GetNodeDateTime(pugi::xml_node parent, const char* name, XmlNs ns)
{
    return ToDateTime(GetNodeText(parent, name, ns));
}

} // namespace qv::purchases
