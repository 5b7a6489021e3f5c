#pragma once

// The element layer under the myDATA data binding: a document that owns a
// pugixml tree, and node views that find, create and convert child elements.
//
// A node view either stands on an existing element or is "pending": it knows
// its parent and its own name, and the element is created only when something
// is written under it. So reaching issuer().address() to read it leaves no
// empty <address/> behind, and optional elements that are never set are never
// written.
//
// Every node type knows the order of its children in the schema sequence; a
// new child is inserted at its place in that order, whatever order the caller
// reaches it in. The tax authority refuses a document whose elements are out
// of sequence, so the order must not depend on the order of the caller's code.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <bit>
#include <memory>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <vector>

namespace qv::mydata {

// Children of one complex type, by local name, in schema order. childPrefix is
// put in front of every child created under such a node ("icls", "ecls"); the
// node's own element keeps the prefix of its parent.
struct NodeLayout {
    std::span<const char* const> order;
    const char* childPrefix = nullptr;

    // The position of a child in the sequence, -1 for none. The names the
    // accessors pass are the layout's own literals, found by their address
    // first; any other text is compared.
    int indexOf(const char* localName) const;
    // The same, the layout's own literal looked for from the place `from` on
    // first: a node filled in schema order asks for the places after the last.
    int indexOf(const char* localName, int from) const
    {
        for (size_t i = size_t(std::max(from, 0)); i < order.size(); ++i)
            if (order[i] == localName)
                return int(i);
        return indexOf(localName);
    }
};

// Whether two element names are the same text (short names, compared in place).
inline bool SameName(const char* a, const char* b)
{
    if (a == b)
        return true;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The local part of an element name ("icls:amount" -> "amount").
const char* LocalName(const char* qualifiedName);

// ---- value forms ---------------------------------------------------------

// Amounts of the schema's AmountType: "." and exactly two decimals, rounded
// half away from zero on the visible value (12.5 -> "12.50", 1.005 -> "1.01").
QString AmountToXml(double value);
// Other decimals (quantities): up to 15 significant digits, "." as separator,
// no exponent, no trailing zeros (12.5 -> "12.5", 100 -> "100", 1e-6 -> "0.000001").
// maxDecimals >= 0 rounds to that many places first (exchange rates: 5).
QString DecimalToXml(double value, int maxDecimals = -1);
// "" and blanks read as 0, "NaN"/"INF"/"-INF" as such; anything else must be a
// number with "." as separator, else qv::Error.
double XmlToDecimal(const QString& text);
QString BooleanToXml(bool value);

// ---- document ------------------------------------------------------------

class TXMLNode;

// Owns one XML tree. Node views taken from it are valid while the document
// lives and their element is still in it.
class TXMLDocument {
public:
    TXMLDocument();
    ~TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    // Replaces the tree with the parsed text. Text that is not well-formed XML,
    // not valid UTF-8, declared in another encoding, or without exactly one root
    // element raises qv::Error naming what was found, and the tree stays as it was.
    void loadXml(const QByteArray& text, const QString& whatFor = QString());
    // The XML declaration written in front of the text ("" leaves it out).
    void setDeclaration(const QString& version, const QString& encoding);
    // The whole document as UTF-8 text: declaration (when set), then the root.
    QByteArray xml() const;
    void saveToFile(const QString& path) const;
    void clear();

    pugi::xml_node root() const;
    pugi::xml_document& tree() { return m_doc; }

private:
    pugi::xml_document m_doc;
    QString m_version;
    QString m_encoding;
};

// The re-indenting formatter of the program's own requests, never of a reply
// (its cost grows with the square of the nesting): one element a line, two
// blanks a level, an element holding only text on one line, the declaration
// kept when present.
QByteArray FormatXMLData(const QByteArray& text);

// ---- nodes -----------------------------------------------------------------

class TXMLNode {
public:
    TXMLNode() = default;

    // Bound to an existing element.
    TXMLNode(pugi::xml_node element, NodeLayout layout);
    // The child `name` of `parent`; created in the tree on the first write.
    TXMLNode(const TXMLNode& parent, const char* name, NodeLayout layout);

    bool exists() const { return !resolve().empty(); }
    // Whether a child element of this local name is present.
    bool has(const char* name) const { return !child(name).empty(); }
    QString localName() const;
    // The node's own markup, without XML declaration ("" when not created).
    QByteArray xml() const;
    void declareNamespace(const QString& prefix, const QString& uri);
    void setAttribute(const QString& name, const QString& value);
    QString attribute(const QString& name) const;

    const NodeLayout& layout() const { return m_layout; }
    pugi::xml_node resolve() const { return m_pending == 0 ? m_element : resolvePending(); }
    pugi::xml_node materialise()
    {
        if (m_pending == 0 && std::bit_cast<const void*>(m_element))
            return m_element;
        return materialisePending();
    }

    // The first child element with this local name (empty when none).
    pugi::xml_node child(const char* name) const;
    // That child, created at its schema position when missing.
    pugi::xml_node reachChild(const char* name);
    // A new element `name` at its schema position after any of the same name,
    // or before the position-th of them when position is in range.
    pugi::xml_node insertChild(const char* name, int position = -1);
    // Every child element with this local name, in document order.
    std::vector<pugi::xml_node> children(const char* name) const;

    // Leaf values. A missing text reads as ""; a missing or malformed number
    // or boolean raises qv::Error naming the element.
    QString readText(const char* name) const;
    void writeText(const char* name, const QString& value);
    // The text as it stands (UTF-8), for values already formatted.
    void writeRaw(const char* name, const char* text);
    qint64 readInteger(const char* name) const;
    void writeInteger(const char* name, qint64 value);
    double readDecimal(const char* name) const;
    void writeAmount(const char* name, double value);
    void writeDecimal(const char* name, double value, int maxDecimals = -1);
    bool readBoolean(const char* name) const;
    void writeBoolean(const char* name, bool value);

    // The deepest chain of pending views below an existing element: the
    // schema nests no deeper (invoice, invoiceHeader, otherDeliveryNoteHeader,
    // loadingAddress), and a deeper one raises qv::Error.
    static constexpr int MaxPendingDepth = 4;

private:
    // One element of a pending path: its name and the layout of its children.
    struct PendingStep {
        const char* name = nullptr;
        NodeLayout layout;
    };

    // A pending view holds the nearest existing element above it (m_element,
    // with m_anchorLayout) and the names from there down to itself, by value:
    // no view is on the heap. walkPending() follows the names down as far as
    // the tree has them.
    void walkPending() const;
    pugi::xml_node resolvePending() const;
    pugi::xml_node materialisePending();

    // The place of the last child element in the layout; the view remembers
    // the place of the child it wrote last, which a tree filled in schema
    // order asks for at every write.
    int lastIndexOf(pugi::xml_node last) const;

    mutable pugi::xml_node m_element; // the element, or the anchor while pending
    const char* m_name = nullptr;
    NodeLayout m_layout;
    mutable NodeLayout m_anchorLayout;
    mutable PendingStep m_path[MaxPendingDepth];
    mutable int m_pending = 0; // steps of m_path not yet in the tree
    mutable int m_lastIndex = -1;
};

// All of an element's text (its text and CDATA children together); "" for none.
QString ElementText(pugi::xml_node element);

// Reads the text of a leaf element as an integer or raises qv::Error.
qint64 ElementToInteger(pugi::xml_node element, const char* name);

// A list index outside 0..count-1.
[[noreturn]] void RaiseListIndexError(const char* tag, int index, int count);

// ---- collections -------------------------------------------------------------

// Repeated elements of one tag directly under a parent (no wrapper element):
// invoiceDetails, incomeClassification, correlatedInvoices, ...
template <class Item>
class TXMLNodeList {
public:
    TXMLNodeList(const TXMLNode& parent, const char* tag) : m_parent(parent), m_tag(tag) {}

    int count() const { return int(m_parent.children(m_tag).size()); }
    // Every item, in document order.
    std::vector<Item> items() const
    {
        std::vector<Item> out;
        for (const pugi::xml_node& e : m_parent.children(m_tag))
            out.emplace_back(e);
        return out;
    }
    Item item(int index) const
    {
        const auto items = m_parent.children(m_tag);
        if (index < 0 || index >= int(items.size()))
            RaiseListIndexError(m_tag, index, int(items.size()));
        return Item(items[size_t(index)]);
    }
    Item add() { return Item(m_parent.insertChild(m_tag)); }
    Item insert(int index) { return Item(m_parent.insertChild(m_tag, index)); }
    void deleteItem(int index)
    {
        const auto items = m_parent.children(m_tag);
        if (index < 0 || index >= int(items.size()))
            RaiseListIndexError(m_tag, index, int(items.size()));
        items[size_t(index)].parent().remove_child(items[size_t(index)]);
    }
    void clear()
    {
        for (auto& e : m_parent.children(m_tag))
            e.parent().remove_child(e);
    }

private:
    mutable TXMLNode m_parent;
    const char* m_tag = nullptr;
};

// Repeated 64-bit values of one tag under a parent (correlatedInvoices,
// multipleConnectedMarks).
class TXMLLongList {
public:
    TXMLLongList(const TXMLNode& parent, const char* tag) : m_parent(parent), m_tag(tag) {}

    int count() const;
    qint64 item(int index) const;
    void add(qint64 value);
    void insert(int index, qint64 value);
    void deleteItem(int index);
    void clear();

private:
    mutable TXMLNode m_parent;
    const char* m_tag = nullptr;
};

// A wrapper element whose items all carry one tag (paymentMethods, taxesTotals,
// errors, and the two roots). Other children of the wrapper are left alone.
template <class Item>
class TXMLNodeCollection : public TXMLNode {
public:
    TXMLNodeCollection() = default;
    TXMLNodeCollection(pugi::xml_node element, NodeLayout layout) : TXMLNode(element, layout) {}
    TXMLNodeCollection(const TXMLNode& parent, const char* name, NodeLayout layout)
        : TXMLNode(parent, name, layout) {}

    int count() const { return int(children(itemTag()).size()); }
    // Every item, in document order.
    std::vector<Item> items() const
    {
        std::vector<Item> out;
        for (const pugi::xml_node& e : children(itemTag()))
            out.emplace_back(e);
        return out;
    }
    Item item(int index) const
    {
        const auto items = children(itemTag());
        if (index < 0 || index >= int(items.size()))
            RaiseListIndexError(itemTag(), index, int(items.size()));
        return Item(items[size_t(index)]);
    }
    Item add() { return Item(insertChild(itemTag())); }
    Item insert(int index) { return Item(insertChild(itemTag(), index)); }
    void deleteItem(int index)
    {
        const auto items = children(itemTag());
        if (index < 0 || index >= int(items.size()))
            RaiseListIndexError(itemTag(), index, int(items.size()));
        items[size_t(index)].parent().remove_child(items[size_t(index)]);
    }
    void clear()
    {
        for (auto& e : children(itemTag()))
            e.parent().remove_child(e);
    }

private:
    const char* itemTag() const { return layout().order.front(); }
};

// A wrapper element whose items are texts (VATNumber, email).
class TXMLTextCollection : public TXMLNode {
public:
    TXMLTextCollection() = default;
    TXMLTextCollection(pugi::xml_node element, NodeLayout layout) : TXMLNode(element, layout) {}
    TXMLTextCollection(const TXMLNode& parent, const char* name, NodeLayout layout)
        : TXMLNode(parent, name, layout) {}

    int count() const;
    QString item(int index) const;
    void add(const QString& value);
    void insert(int index, const QString& value);
    void deleteItem(int index);
    void clear();

private:
    const char* itemTag() const { return layout().order.front(); }
};

} // namespace qv::mydata

// Each node class: bound and pending constructors over its layout.
#define QV_XML_NODE_CONSTRUCTORS(Class, Base)                                                          \
public:                                                                                                \
    Class() = default;                                                                                 \
    explicit Class(pugi::xml_node element) : Base(element, Layout()) {}                                \
    Class(const ::qv::mydata::TXMLNode& parent, const char* name) : Base(parent, name, Layout()) {}    \
    static ::qv::mydata::NodeLayout Layout();
