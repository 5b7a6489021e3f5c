/*
 * Finds, creates and converts the child elements of a pugixml tree through light node views. A
 * read resolves the view, following its pending names down as far as the tree has them, and
 * creates nothing. A write materialises the view first, creating the missing steps, and then
 * reaches the child at its schema place. The typed readers all go through child() and the typed
 * writers all end in writeRaw(). The shortcuts for finding a place rely on the children already
 * standing in schema order.
 */
#include "mydata/XmlNode.h"

#include "mydata/XmlAmountText.h"
#include "shell/core/Errors.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace qv::mydata {

// All of an element's text and CDATA children together, so that a comment or
// processing instruction inside it does not cut it short.
QString ElementText(pugi::xml_node element)
{
    // An empty handle has no children, so the result is "" and callers need not test the element
    // first.
    QByteArray text;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return QString::fromUtf8(text);
}

int NodeLayout::indexOf(const char* localName) const
{
    // Comparing addresses is cheap and finds the layout's own literals; the second pass compares
    // text, for names that come out of the tree.
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == localName)
            return int(i);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i][0] == localName[0] && SameName(order[i], localName))
            return int(i);
    // Callers compare this value as a place too: an element unknown to the layout counts as
    // standing before every known one.
    return -1;
}

const char* LocalName(const char* qualifiedName)
{
    // The result points into the argument, so it lives only as long as that name does.
    const char* colon = std::strchr(qualifiedName, ':');
    return colon ? colon + 1 : qualifiedName;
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
    // Comments or text may follow the last element, so they are stepped over backwards.
    pugi::xml_node last = parent.last_child();
    while (last && last.type() != pugi::node_element)
        last = last.previous_sibling();
    return last;
}

// A child's name with the layout's prefix ("icls:amount"), or the name
// itself; short names are put together on the stack.
class QualifiedName {
public:
    // Without a prefix only the pointer is kept, so the name passed in must outlive this object.
    QualifiedName(const NodeLayout& layout, const char* name)
    {
        if (!layout.childPrefix) {
            m_text = name;
            return;
        }
        const size_t prefix = std::strlen(layout.childPrefix), length = std::strlen(name);
        // The 2 is for the colon and the NUL: "icls" and "amount" need 4 + 6 + 2 = 12 of the 64
        // bytes.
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
    // A copy's m_text would still point into the buffer of the object it was copied from.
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
        // k counts only the elements of this name, since it is stepped after the name has matched.
        // With three of them and position 1, the second match stops the loop; with position 5 none
        // does, and the new element goes after the last of them.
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
        // Strictly greater, so the new element lands after those of its own name. With the order
        // a, b, c and the children a, c, a new b (place 1) passes a (0) and goes before c (2).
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
    // While the tree is in schema order, a child whose place is after the last element's cannot
    // exist yet, so it is appended without a search. In a tree out of order this test could miss
    // an existing child.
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
    // A unit below 0x800 takes at most 2 bytes, any other single unit 3, and a surrogate pair 4
    // for its two units, so 3 bytes a unit always suffice. For example U+20AC becomes E2 82 AC.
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
            // The end is tested before the next unit is read. Only the unpaired unit is consumed,
            // so the one after it is still decoded by itself.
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

// The name is kept as a pointer, not copied, so it must outlive the view; the accessors pass
// string literals.
TXMLNode::TXMLNode(const TXMLNode& parent, const char* name, NodeLayout layout) : m_name(name), m_layout(layout)
{
    const pugi::xml_node above = parent.resolve();
    if (!above.empty()) {
        m_element = findChild(above, name);
        if (!m_element.empty())
            return;
        // The child is missing: the view anchors on the parent's element and keeps the parent's
        // layout, which later decides the new element's place and prefix.
        m_element = above;
        m_anchorLayout = parent.m_layout;
        m_path[0] = {name, layout};
        m_pending = 1;
        return;
    }
    // Below a pending (or unbound) parent: its path, then this element.
    if (parent.m_pending >= MaxPendingDepth)
        throw Error(
            QStringLiteral("Ο κόμβος XML «%1» είναι βαθύτερα από όσο επιτρέπεται.").arg(QString::fromUtf8(name)));
    m_element = parent.m_element;
    // A parent with no pending steps gets here only when it is unbound, and then its own layout is
    // the one above this step.
    m_anchorLayout = parent.m_pending ? parent.m_anchorLayout : parent.m_layout;
    std::copy(parent.m_path, parent.m_path + parent.m_pending, m_path);
    m_path[parent.m_pending] = {name, layout};
    m_pending = parent.m_pending + 1;
}

// Moves the anchor down over steps that have come into the tree since the view was made, perhaps
// through another view. With the path invoiceHeader, otherDeliveryNoteHeader and only the first
// now present, the anchor becomes invoiceHeader and one step stays pending. It is const because it
// changes only what the view remembers, not the tree.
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
        // The remaining steps move to the front, so m_path[0] is again the child directly under
        // the anchor.
        std::copy(m_path + found, m_path + m_pending, m_path);
        m_pending -= found;
    }
}

pugi::xml_node TXMLNode::resolvePending() const
{
    walkPending();
    // A partly followed path still reads as missing; returning the anchor would give the caller an
    // ancestor instead.
    return m_pending == 0 ? m_element : pugi::xml_node();
}

pugi::xml_node TXMLNode::materialisePending()
{
    // Resolving first picks up elements created through other views, so that they are not created
    // a second time.
    if (resolve().empty()) {
        if (m_element.empty())
            throw Error(kNotInDocument);
        // Each step is created with the layout of the element above it, then hands its own layout
        // to the next.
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
        return QString::fromUtf8(LocalName(e.name()));
    return m_name ? QString::fromUtf8(m_name) : QString();
}

QByteArray TXMLNode::xml() const
{
    const pugi::xml_node e = resolve();
    if (e.empty())
        return {};
    std::ostringstream stream;
    // Only this element is printed: a namespace prefix declared on an ancestor is not declared
    // again in the text.
    e.print(stream, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(stream.str());
}

void TXMLNode::declareNamespace(const QString& prefix, const QString& uri)
{
    // The prefix "icls" gives the attribute "xmlns:icls"; an empty prefix declares the default
    // namespace. Like any attribute write, this creates a pending element.
    const QString name = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
    setAttribute(name, uri);
}

void TXMLNode::setAttribute(const QString& name, const QString& value)
{
    pugi::xml_node e = materialise();
    const std::string n = name.toStdString();
    // An attribute already there is overwritten, since a second one of the same name would make
    // the XML ill-formed.
    pugi::xml_attribute a = e.attribute(n.c_str());
    if (a.empty())
        a = e.append_attribute(n.c_str());
    a.set_value(value.toStdString().c_str());
}

QString TXMLNode::attribute(const QString& name) const
{
    // pugixml's empty handles pass through these calls, so a missing element, a missing attribute
    // and an empty value all read as "".
    return QString::fromUtf8(resolve().attribute(name.toStdString().c_str()).value());
}

pugi::xml_node TXMLNode::child(const char* name) const
{
    const pugi::xml_node e = resolve();
    return e.empty() ? pugi::xml_node() : findChild(e, name);
}

std::vector<pugi::xml_node> TXMLNode::children(const char* name) const
{
    // The handles are collected before the caller acts on them, so the lists can remove elements
    // while going through the result.
    std::vector<pugi::xml_node> out;
    const pugi::xml_node e = resolve();
    if (e.empty())
        return out;
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(LocalName(c.name()), name) == 0)
            out.push_back(c);
    return out;
}

// m_lastIndex is only a guess: it is checked against the element's actual name before use, so
// removals or writes through another view cannot make it give a wrong place.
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
    // After a write at place 3 the search by address starts at 4; a name from an earlier place is
    // still found by the full search that follows.
    const int index = m_layout.indexOf(name, m_lastIndex + 1);
    const pugi::xml_node last = lastElement(e);
    if (index >= 0 && (!last || lastIndexOf(last) < index)) {
        m_lastIndex = index;
        return e.append_child(QualifiedName(m_layout, name).c_str());
    }
    // Reached when the child may already exist, as when a value is written again: the existing
    // element is reused, so its text is replaced and not doubled.
    const pugi::xml_node found = findChild(e, name);
    if (!found.empty())
        return found;
    return insertIn(e, m_layout, name, -1);
}

pugi::xml_node TXMLNode::insertChild(const char* name, int position)
{
    // Unlike reachChild(), this never reuses an element of the same name, which is what repeated
    // list items need.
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
    // 256 / 3 is 85, so at most 84 units come this way: 84 * 3 bytes and the NUL make 253.
    if (value.size() < qsizetype(sizeof small / 3)) {
        utf8Into(value, small);
        writeRaw(name, small);
    } else {
        // The temporary array lives until the end of the whole statement, so the pointer stays
        // valid during the call.
        writeRaw(name, value.toUtf8().constData());
    }
}

void TXMLNode::writeRaw(const char* name, const char* text)
{
    // pugixml escapes markup characters when the tree is written out, so the text is passed
    // unescaped. An empty text still creates the element.
    reachChild(name).text().set(text);
}

qint64 ElementToInteger(pugi::xml_node element, const char* name)
{
    const QString text = ElementText(element).trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // A missing element and an empty one both give "", which is no number; the handle then tells
    // which message fits. Decimals and values beyond 64 bits fail here too.
    if (!ok) {
        if (element.empty())
            throw Error(QStringLiteral("Λείπει το στοιχείο «%1».").arg(QString::fromUtf8(name)));
        throw Error(QStringLiteral("Το στοιχείο «%1» δεν έχει ακέραιη τιμή («%2»).")
                        .arg(QString::fromUtf8(name), text));
    }
    return value;
}

qint64 TXMLNode::readInteger(const char* name) const { return ElementToInteger(child(name), name); }

void TXMLNode::writeInteger(const char* name, qint64 value)
{
    // The longest value, -9223372036854775808, has 20 characters. to_chars writes no NUL, so one
    // byte is held back for it.
    char buf[24];
    *std::to_chars(buf, buf + sizeof buf - 1, value).ptr = '\0';
    writeRaw(name, buf);
}

double TXMLNode::readDecimal(const char* name) const
{
    const pugi::xml_node c = child(name);
    // Tested before converting, because XmlToDecimal() reads "" as 0 and a missing element would
    // pass for a zero; an element that is present but empty does read as 0.
    if (c.empty())
        throw Error(QStringLiteral("Λείπει το στοιχείο «%1».").arg(QString::fromUtf8(name)));
    return XmlToDecimal(ElementText(c));
}

void TXMLNode::writeAmount(const char* name, double value)
{
    // Even the largest double, with 309 digits before the point, fits with its sign, decimals and
    // NUL.
    char buf[AmountTextSize];
    writeRaw(name, AmountText(value, buf));
}

void TXMLNode::writeDecimal(const char* name, double value, int maxDecimals)
{
    writeText(name, DecimalToXml(value, maxDecimals));
}

bool TXMLNode::readBoolean(const char* name) const
{
    const pugi::xml_node c = child(name);
    const QString text = ElementText(c).trimmed();
    // The comparison is case-sensitive: "true" and "1" are accepted, "True" is refused below.
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    if (c.empty())
        throw Error(QStringLiteral("Λείπει το στοιχείο «%1».").arg(QString::fromUtf8(name)));
    throw Error(QStringLiteral("Το στοιχείο «%1» δεν έχει τιμή αληθές/ψευδές («%2»).")
                    .arg(QString::fromUtf8(name), text));
}

void TXMLNode::writeBoolean(const char* name, bool value) { writeRaw(name, value ? "true" : "false"); }

void RaiseListIndexError(const char* tag, int index, int count)
{
    // The index is reported as the caller gave it, counted from 0, so with 3 items the highest
    // valid one is 2.
    throw Error(QStringLiteral("Δεν υπάρχει στοιχείο «%1» με α/α %2 (υπάρχουν %3).")
                    .arg(QString::fromUtf8(tag))
                    .arg(index)
                    .arg(count));
}

} // namespace qv::mydata
