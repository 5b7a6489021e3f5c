#include "mydata/XmlNode.h"

#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/Rounding.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

namespace qv::mydata {

namespace {

QString fromUtf8(const char* text) { return QString::fromUtf8(text); }

std::string toUtf8(const QString& text) { return text.toStdString(); }

} // namespace

// All of an element's text and CDATA children together, so that a comment or
// processing instruction inside it does not cut it short.
QString ElementText(pugi::xml_node element)
{
    QByteArray text;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return QString::fromUtf8(text);
}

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

int NodeLayout::indexOf(const char* localName) const
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == localName)
            return int(i);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i][0] == localName[0] && SameName(order[i], localName))
            return int(i);
    return -1;
}

const char* LocalName(const char* qualifiedName)
{
    const char* colon = std::strchr(qualifiedName, ':');
    return colon ? colon + 1 : qualifiedName;
}

// ---- value forms ---------------------------------------------------------

namespace {

// The amount's text into buf (at least AmountTextSize bytes), NUL-terminated:
// two decimals of the value rounded to the cent; "0.00" for any zero.
constexpr size_t AmountTextSize = 400;
const char* amountText(double value, char* buf)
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

} // namespace

QString AmountToXml(double value)
{
    char buf[AmountTextSize];
    return QString::fromLatin1(amountText(value, buf));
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

// ---- document ------------------------------------------------------------

TXMLDocument::TXMLDocument() = default;
TXMLDocument::~TXMLDocument() = default;

namespace {

// Why a text is refused as an XML document of ours, or nothing: it must be
// UTF-8 (valid, and so declared when it declares anything) and hold exactly
// one root element with nothing but comments and blanks beside it.
std::optional<QString> strictnessProblem(const QByteArray& text, const pugi::xml_document& parsed)
{
    QByteArrayView body(text);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    if (!QUtf8StringView(body).isValidUtf8())
        return QStringLiteral("δεν είναι έγκυρο UTF-8");
    const pugi::xml_node declaration = parsed.first_child();
    if (declaration.type() == pugi::node_declaration) {
        const QString encoding = fromUtf8(declaration.attribute("encoding").value()).trimmed();
        if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0
            && encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("κωδικοποίηση %1 αντί για UTF-8").arg(encoding.left(40));
    }
    int roots = 0;
    for (pugi::xml_node n = parsed.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element)
            ++roots;
        else if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                 && !fromUtf8(n.value()).trimmed().isEmpty())
            return QStringLiteral("κείμενο έξω από το στοιχείο ρίζας");
    }
    if (roots == 0)
        return QStringLiteral("δεν υπάρχει στοιχείο ρίζας");
    if (roots > 1)
        return QStringLiteral("%1 στοιχεία ρίζας").arg(roots);
    return std::nullopt;
}

} // namespace

void TXMLDocument::loadXml(const QByteArray& text, const QString& whatFor)
{
    // As a fragment, so that text beside the root element is kept and seen.
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_buffer(
        text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment,
        pugi::encoding_utf8);
    const std::optional<QString> problem =
        result ? strictnessProblem(text, parsed)
               : QStringLiteral("%1, θέση %2").arg(fromUtf8(result.description())).arg(qint64(result.offset));
    if (problem) {
        const QString what = whatFor.isEmpty() ? QStringLiteral("Το κείμενο") : whatFor;
        throw Error(QStringLiteral("%1 δεν είναι έγκυρο XML (%2).").arg(what, *problem));
    }
    m_doc.reset(parsed);
    const pugi::xml_node decl = m_doc.first_child();
    if (decl.type() == pugi::node_declaration) {
        m_version = fromUtf8(decl.attribute("version").value());
        m_encoding = fromUtf8(decl.attribute("encoding").value());
        m_doc.remove_child(decl);
    } else {
        m_version.clear();
        m_encoding.clear();
    }
}

void TXMLDocument::setDeclaration(const QString& version, const QString& encoding)
{
    m_version = version;
    m_encoding = encoding;
}

namespace {

// pugixml's output appended to a QByteArray.
struct ByteArrayWriter : pugi::xml_writer {
    explicit ByteArrayWriter(QByteArray& out) : out(out) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
    QByteArray& out;
};

} // namespace

QByteArray TXMLDocument::xml() const
{
    QByteArray out;
    if (!m_version.isEmpty() || !m_encoding.isEmpty()) {
        out += "<?xml version=\"" + (m_version.isEmpty() ? QByteArray("1.0") : m_version.toUtf8()) + '"';
        if (!m_encoding.isEmpty())
            out += " encoding=\"" + m_encoding.toUtf8() + '"';
        out += "?>";
    }
    ByteArrayWriter writer{out};
    m_doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out;
}

void TXMLDocument::saveToFile(const QString& path) const
{
    if (!WritePrivateFile(path, xml()))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %1.").arg(path));
}

void TXMLDocument::clear()
{
    m_doc.reset();
}

pugi::xml_node TXMLDocument::root() const { return m_doc.document_element(); }

QByteArray FormatXMLData(const QByteArray& text)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.constData(), size_t(text.size()),
                        pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!result)
        throw Error(QStringLiteral("Το κείμενο δεν είναι έγκυρο XML (%1, θέση %2).")
                        .arg(fromUtf8(result.description()))
                        .arg(qint64(result.offset)));
    std::ostringstream stream;
    // The declaration, when the text had one, is a child node and is kept.
    doc.save(stream, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(stream.str());
}

// ---- nodes -----------------------------------------------------------------

namespace {

const QString kNotInDocument = QStringLiteral("Ο κόμβος XML δεν ανήκει σε έγγραφο.");

// The first child element of e with this local name (empty when none).
pugi::xml_node findChild(pugi::xml_node e, const char* name)
{
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) {
            const char* local = LocalName(c.name());
            if (local[0] == name[0] && SameName(local, name))
                return c;
        }
    return {};
}

pugi::xml_node lastElement(pugi::xml_node parent)
{
    pugi::xml_node last = parent.last_child();
    while (last && last.type() != pugi::node_element)
        last = last.previous_sibling();
    return last;
}

// A child's name with the layout's prefix ("icls:amount"), or the name
// itself; short names are put together on the stack.
class QualifiedName {
public:
    QualifiedName(const NodeLayout& layout, const char* name)
    {
        if (!layout.childPrefix) {
            m_text = name;
            return;
        }
        const size_t prefix = std::strlen(layout.childPrefix), length = std::strlen(name);
        if (prefix + length + 2 <= sizeof m_buffer) {
            std::memcpy(m_buffer, layout.childPrefix, prefix);
            m_buffer[prefix] = ':';
            std::memcpy(m_buffer + prefix + 1, name, length + 1);
            m_text = m_buffer;
        } else {
            m_long = std::string(layout.childPrefix) + ':' + name;
            m_text = m_long.c_str();
        }
    }
    QualifiedName(const QualifiedName&) = delete;
    QualifiedName& operator=(const QualifiedName&) = delete;
    const char* c_str() const { return m_text; }

private:
    char m_buffer[64];
    std::string m_long;
    const char* m_text = nullptr;
};

// A new element `name` under e at its schema position after any of the same
// name, or before the position-th of them when position is in range.
pugi::xml_node insertIn(pugi::xml_node e, const NodeLayout& layout, const char* name, int position)
{
    const QualifiedName qname(layout, name);
    if (position >= 0) {
        int k = 0;
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && std::strcmp(LocalName(c.name()), name) == 0 && k++ == position)
                return e.insert_child_before(qname.c_str(), c);
    }
    // After every child that the schema puts at or before this one: at the
    // end when the last child is one of them (a tree filled in schema order).
    const int index = layout.indexOf(name);
    const pugi::xml_node last = lastElement(e);
    if (!last || index < 0 || layout.indexOf(LocalName(last.name())) <= index)
        return e.append_child(qname.c_str());
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (layout.indexOf(LocalName(c.name())) > index)
            return e.insert_child_before(qname.c_str(), c);
    }
    return e.append_child(qname.c_str());
}

// The child `name` of e, created at its schema position when missing.
pugi::xml_node reachIn(pugi::xml_node e, const NodeLayout& layout, const char* name)
{
    const int index = layout.indexOf(name);
    const pugi::xml_node last = lastElement(e);
    if (index >= 0 && (!last || layout.indexOf(LocalName(last.name())) < index))
        return e.append_child(QualifiedName(layout, name).c_str());
    const pugi::xml_node found = findChild(e, name);
    if (!found.empty())
        return found;
    return insertIn(e, layout, name, -1);
}

// The UTF-8 form of value into out (room for 3 bytes a UTF-16 unit and the
// NUL), as QString::toUtf8 writes it: "?" for a surrogate without its pair.
char* utf8Into(QStringView value, char* out)
{
    const char16_t* p = value.utf16();
    const char16_t* const end = p + value.size();
    while (p != end) {
        char32_t u = *p++;
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            if (!QChar::isHighSurrogate(u) || p == end || !QChar::isLowSurrogate(*p)) {
                *out++ = '?';
                continue;
            }
            u = QChar::surrogateToUcs4(char16_t(u), *p++);
            *out++ = char(0xf0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3f));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else {
            *out++ = char(0xe0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        }
    }
    *out = '\0';
    return out;
}

} // namespace

TXMLNode::TXMLNode(pugi::xml_node element, NodeLayout layout) : m_element(element), m_layout(layout) {}

TXMLNode::TXMLNode(const TXMLNode& parent, const char* name, NodeLayout layout) : m_name(name), m_layout(layout)
{
    const pugi::xml_node above = parent.resolve();
    if (!above.empty()) {
        m_element = findChild(above, name);
        if (!m_element.empty())
            return;
        m_element = above;
        m_anchorLayout = parent.m_layout;
        m_path[0] = {name, layout};
        m_pending = 1;
        return;
    }
    // Below a pending (or unbound) parent: its path, then this element.
    if (parent.m_pending >= MaxPendingDepth)
        throw Error(QStringLiteral("Ο κόμβος XML «%1» είναι βαθύτερα από όσο επιτρέπεται.").arg(fromUtf8(name)));
    m_element = parent.m_element;
    m_anchorLayout = parent.m_pending ? parent.m_anchorLayout : parent.m_layout;
    std::copy(parent.m_path, parent.m_path + parent.m_pending, m_path);
    m_path[parent.m_pending] = {name, layout};
    m_pending = parent.m_pending + 1;
}

void TXMLNode::walkPending() const
{
    int found = 0;
    while (found < m_pending && !m_element.empty()) {
        const pugi::xml_node next = findChild(m_element, m_path[found].name);
        if (next.empty())
            break;
        m_element = next;
        m_anchorLayout = m_path[found].layout;
        ++found;
    }
    if (found > 0) {
        std::copy(m_path + found, m_path + m_pending, m_path);
        m_pending -= found;
    }
}

pugi::xml_node TXMLNode::resolvePending() const
{
    walkPending();
    return m_pending == 0 ? m_element : pugi::xml_node();
}

pugi::xml_node TXMLNode::materialisePending()
{
    if (resolve().empty()) {
        if (m_element.empty())
            throw Error(kNotInDocument);
        for (int i = 0; i < m_pending; ++i) {
            m_element = reachIn(m_element, m_anchorLayout, m_path[i].name);
            m_anchorLayout = m_path[i].layout;
        }
        m_pending = 0;
    }
    return m_element;
}

QString TXMLNode::localName() const
{
    const pugi::xml_node e = resolve();
    if (!e.empty())
        return fromUtf8(LocalName(e.name()));
    return m_name ? fromUtf8(m_name) : QString();
}

QByteArray TXMLNode::xml() const
{
    const pugi::xml_node e = resolve();
    if (e.empty())
        return {};
    std::ostringstream stream;
    e.print(stream, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(stream.str());
}

void TXMLNode::declareNamespace(const QString& prefix, const QString& uri)
{
    const QString name = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
    setAttribute(name, uri);
}

void TXMLNode::setAttribute(const QString& name, const QString& value)
{
    pugi::xml_node e = materialise();
    const std::string n = toUtf8(name);
    pugi::xml_attribute a = e.attribute(n.c_str());
    if (a.empty())
        a = e.append_attribute(n.c_str());
    a.set_value(toUtf8(value).c_str());
}

QString TXMLNode::attribute(const QString& name) const
{
    return fromUtf8(resolve().attribute(toUtf8(name).c_str()).value());
}

pugi::xml_node TXMLNode::child(const char* name) const
{
    const pugi::xml_node e = resolve();
    return e.empty() ? pugi::xml_node() : findChild(e, name);
}

std::vector<pugi::xml_node> TXMLNode::children(const char* name) const
{
    std::vector<pugi::xml_node> out;
    const pugi::xml_node e = resolve();
    if (e.empty())
        return out;
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(LocalName(c.name()), name) == 0)
            out.push_back(c);
    return out;
}

int TXMLNode::lastIndexOf(pugi::xml_node last) const
{
    const char* name = last.name();
    const std::span<const char* const> order = m_layout.order;
    const bool remembered = m_lastIndex >= 0 && size_t(m_lastIndex) < order.size();
    // The children of a layout without prefix are written by their local name.
    if (remembered && !m_layout.childPrefix && SameName(order[size_t(m_lastIndex)], name))
        return m_lastIndex;
    const char* local = LocalName(name);
    if (!remembered || !SameName(order[size_t(m_lastIndex)], local))
        m_lastIndex = m_layout.indexOf(local);
    return m_lastIndex;
}

pugi::xml_node TXMLNode::reachChild(const char* name)
{
    // The layer keeps every tree in schema order: a child that comes after
    // the last one is not there yet, and goes at the end. The view remembers
    // the place of the child it wrote last, which is the last one while the
    // caller fills the element in order.
    pugi::xml_node e = materialise();
    const int index = m_layout.indexOf(name, m_lastIndex + 1);
    const pugi::xml_node last = lastElement(e);
    if (index >= 0 && (!last || lastIndexOf(last) < index)) {
        m_lastIndex = index;
        return e.append_child(QualifiedName(m_layout, name).c_str());
    }
    const pugi::xml_node found = findChild(e, name);
    if (!found.empty())
        return found;
    return insertIn(e, m_layout, name, -1);
}

pugi::xml_node TXMLNode::insertChild(const char* name, int position)
{
    return insertIn(materialise(), m_layout, name, position);
}

QString TXMLNode::readText(const char* name) const
{
    return ElementText(child(name));
}

void TXMLNode::writeText(const char* name, const QString& value)
{
    // Most texts are short: their UTF-8 goes through the stack.
    char small[256];
    if (value.size() < qsizetype(sizeof small / 3)) {
        utf8Into(value, small);
        writeRaw(name, small);
    } else {
        writeRaw(name, value.toUtf8().constData());
    }
}

void TXMLNode::writeRaw(const char* name, const char* text)
{
    reachChild(name).text().set(text);
}

qint64 ElementToInteger(pugi::xml_node element, const char* name)
{
    const QString text = ElementText(element).trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) {
        if (element.empty())
            throw Error(QStringLiteral("Λείπει το στοιχείο «%1».").arg(fromUtf8(name)));
        throw Error(QStringLiteral("Το στοιχείο «%1» δεν έχει ακέραιη τιμή («%2»).")
                        .arg(fromUtf8(name), text));
    }
    return value;
}

qint64 TXMLNode::readInteger(const char* name) const { return ElementToInteger(child(name), name); }

void TXMLNode::writeInteger(const char* name, qint64 value)
{
    char buf[24];
    *std::to_chars(buf, buf + sizeof buf - 1, value).ptr = '\0';
    writeRaw(name, buf);
}

double TXMLNode::readDecimal(const char* name) const
{
    const pugi::xml_node c = child(name);
    if (c.empty())
        throw Error(QStringLiteral("Λείπει το στοιχείο «%1».").arg(fromUtf8(name)));
    return XmlToDecimal(ElementText(c));
}

void TXMLNode::writeAmount(const char* name, double value)
{
    char buf[AmountTextSize];
    writeRaw(name, amountText(value, buf));
}

void TXMLNode::writeDecimal(const char* name, double value, int maxDecimals)
{
    writeText(name, DecimalToXml(value, maxDecimals));
}

bool TXMLNode::readBoolean(const char* name) const
{
    const pugi::xml_node c = child(name);
    const QString text = ElementText(c).trimmed();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    if (c.empty())
        throw Error(QStringLiteral("Λείπει το στοιχείο «%1».").arg(fromUtf8(name)));
    throw Error(QStringLiteral("Το στοιχείο «%1» δεν έχει τιμή αληθές/ψευδές («%2»).")
                    .arg(fromUtf8(name), text));
}

void TXMLNode::writeBoolean(const char* name, bool value) { writeRaw(name, value ? "true" : "false"); }

void RaiseListIndexError(const char* tag, int index, int count)
{
    throw Error(QStringLiteral("Δεν υπάρχει στοιχείο «%1» με α/α %2 (υπάρχουν %3).")
                    .arg(fromUtf8(tag))
                    .arg(index)
                    .arg(count));
}

// ---- value lists -----------------------------------------------------------

int TXMLLongList::count() const { return int(m_parent.children(m_tag).size()); }

qint64 TXMLLongList::item(int index) const
{
    const auto items = m_parent.children(m_tag);
    if (index < 0 || index >= int(items.size()))
        RaiseListIndexError(m_tag, index, int(items.size()));
    return ElementToInteger(items[size_t(index)], m_tag);
}

void TXMLLongList::add(qint64 value)
{
    m_parent.insertChild(m_tag).text().set(QByteArray::number(value).constData());
}

void TXMLLongList::insert(int index, qint64 value)
{
    m_parent.insertChild(m_tag, index).text().set(QByteArray::number(value).constData());
}

void TXMLLongList::deleteItem(int index)
{
    const auto items = m_parent.children(m_tag);
    if (index < 0 || index >= int(items.size()))
        RaiseListIndexError(m_tag, index, int(items.size()));
    items[size_t(index)].parent().remove_child(items[size_t(index)]);
}

void TXMLLongList::clear()
{
    for (auto& e : m_parent.children(m_tag))
        e.parent().remove_child(e);
}

int TXMLTextCollection::count() const { return int(children(itemTag()).size()); }

QString TXMLTextCollection::item(int index) const
{
    const auto items = children(itemTag());
    if (index < 0 || index >= int(items.size()))
        RaiseListIndexError(itemTag(), index, int(items.size()));
    return ElementText(items[size_t(index)]);
}

void TXMLTextCollection::add(const QString& value)
{
    insertChild(itemTag()).text().set(toUtf8(value).c_str());
}

void TXMLTextCollection::insert(int index, const QString& value)
{
    insertChild(itemTag(), index).text().set(toUtf8(value).c_str());
}

void TXMLTextCollection::deleteItem(int index)
{
    const auto items = children(itemTag());
    if (index < 0 || index >= int(items.size()))
        RaiseListIndexError(itemTag(), index, int(items.size()));
    items[size_t(index)].parent().remove_child(items[size_t(index)]);
}

void TXMLTextCollection::clear()
{
    for (auto& e : children(itemTag()))
        e.parent().remove_child(e);
}

} // namespace qv::mydata
