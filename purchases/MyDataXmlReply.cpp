/*
 * Parses the bytes of a reply and rewrites its element names so that the prefix alone tells the
 * namespace, whatever prefixes the sender declared. TXmlReply loads the text, throws if it is not
 * well-formed, and then runs NamespaceCanonicaliser once from the root. That walk keeps a stack of
 * the declarations in scope: an element adds its own, is renamed, has its children visited, and
 * takes its declarations off again.
 */
#include "purchases/MyDataXmlReplyParts.h"

#include "mydata/InvoicesDocv1012.h"
#include "purchases/DownloadLogger.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace qv::purchases {

namespace xmlreply {

// Elements in the invoice namespace get no prefix, so those in no namespace need a visible one,
// "n:", to stay apart. OfParent stands for no fixed namespace and falls through to the empty text.
const char* prefixOf(XmlNs ns)
{
    switch (ns) {
    case XmlNs::Invoice:
        return "";
    case XmlNs::IncomeClassification:
        return "ic:";
    case XmlNs::ExpensesClassification:
        return "ec:";
    case XmlNs::PaymentMethod:
        return "pm:";
    case XmlNs::None:
        return "n:";
    case XmlNs::OfParent:
        break;
    }
    return "";
}

namespace {

constexpr char kPaymentMethodNamespace[] = "https://www.aade.gr/myDATA/paymentMethod/v1.0";

// Rewrites element names so that each holds its namespace instead of the
// document's own prefix: the known namespaces get fixed prefixes, any other
// URI one of its own ("o1:", "o2:"...).
class NamespaceCanonicaliser {
public:
    void run(pugi::xml_node element) { visit(element); }

private:
    struct Binding {
        std::string prefix; // "" for the default namespace
        std::string canonical;
    };

    // Known namespaces are compared without regard to ASCII case. Others must match exactly and
    // are numbered by first appearance: the first gets "o1:", the second "o2:", and a repeated URI
    // gets its earlier number.
    std::string canonicalFor(std::string_view uri)
    {
        if (uri.empty())
            return prefixOf(XmlNs::None);
        auto same = [&](const char* known) {
            const size_t n = std::strlen(known);
            if (n != uri.size())
                return false;
            for (size_t i = 0; i < n; ++i)
                if (std::tolower(static_cast<unsigned char>(known[i])) != std::tolower(static_cast<unsigned char>(uri[i])))
                    return false;
            return true;
        };
        if (same(mydata::kInvoiceNamespace))
            return prefixOf(XmlNs::Invoice);
        if (same(mydata::kIncomeClassificationNamespace))
            return prefixOf(XmlNs::IncomeClassification);
        if (same(mydata::kExpensesClassificationNamespace))
            return prefixOf(XmlNs::ExpensesClassification);
        if (same(kPaymentMethodNamespace))
            return prefixOf(XmlNs::PaymentMethod);
        size_t index = 0;
        while (index < m_others.size() && m_others[index] != uri)
            ++index;
        if (index == m_others.size())
            m_others.emplace_back(uri);
        std::string prefix(1, 'o');
        prefix += std::to_string(index + 1);
        prefix += ':';
        return prefix;
    }

    const std::string& resolve(std::string_view prefix)
    {
        // Searched from the innermost declaration outwards, so a redeclared prefix hides the outer
        // one.
        for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it)
            if (it->prefix == prefix)
                return it->canonical;
        static const std::string none = prefixOf(XmlNs::None);
        return none; // an undeclared prefix, or no default namespace
    }

    void visit(pugi::xml_node element)
    {
        // Counts this element's declarations, which must be on the stack before its name is
        // resolved, as they apply to the element itself.
        size_t pushed = 0;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            if (std::strncmp(name, "xmlns", 5) != 0)
                continue;
            if (name[5] == '\0')
                m_scope.push_back({std::string(), canonicalFor(a.value())});
            else if (name[5] == ':')
                m_scope.push_back({std::string(name + 6), canonicalFor(a.value())});
            else
                continue;
            ++pushed;
        }
        const char* name = element.name();
        const char* colon = std::strchr(name, ':');
        const std::string_view prefix = colon ? std::string_view(name, size_t(colon - name)) : std::string_view();
        const char* local = colon ? colon + 1 : name;
        // May refer into m_scope, so it must not be used once children are visited: their
        // declarations can move the vector's contents.
        const std::string& canonical = resolve(prefix);
        const size_t localLength = std::strlen(local);
        if (canonical.size() + localLength != std::strlen(name) || std::strncmp(name, canonical.data(), canonical.size()) != 0
            || std::strcmp(name + canonical.size(), local) != 0) {
            // Built in a separate buffer because local still points into the name that set_name
            // replaces.
            m_name.assign(canonical);
            m_name.append(local, localLength);
            element.set_name(m_name.c_str());
        }
        for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                visit(c);
        // Removes exactly what this element added, so its siblings do not see its declarations.
        m_scope.resize(m_scope.size() - pushed);
    }

    std::vector<Binding> m_scope;
    std::vector<std::string> m_others;
    std::string m_name;
};

} // namespace
} // namespace xmlreply

TXmlReply::TXmlReply(QByteArray utf8) : m_text(std::move(utf8))
{
    // Parsing in place changes the buffer, and the tree keeps pointing into it, so m_text must
    // stay unchanged for as long as m_doc is used.
    const pugi::xml_parse_result r =
        m_doc.load_buffer_inplace(m_text.data(), size_t(m_text.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        const QString reason = QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(r.description())).arg(r.offset);
        Logger().Error(QStringLiteral("Failed to load XML: %1").arg(reason));
        throw EXMLParseException(QStringLiteral("Failed to parse XML: %1").arg(reason));
    }
    if (pugi::xml_node root = m_doc.document_element())
        xmlreply::NamespaceCanonicaliser().run(root);
}

} // namespace qv::purchases
