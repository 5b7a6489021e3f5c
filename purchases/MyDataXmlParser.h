#pragma once

#include "purchases/InvoiceTypes.h"
#include "shell/core/Errors.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <pugixml.hpp>

namespace qv::purchases {

// The XML text could not be loaded.
class EXMLParseException : public qv::Error {
public:
    using qv::Error::Error;
    QString className() const override { return QStringLiteral("EXMLParseException"); }
};

// The service answered a document request with a ResponseDoc that carries
// errors instead of a page.
class EMyDataReplyError : public qv::Error {
public:
    using qv::Error::Error;
    QString className() const override { return QStringLiteral("EMyDataReplyError"); }
};

// The namespaces of the myDATA replies. Elements are looked up by local name
// and namespace, never by prefix and never by position: the live service does
// not always keep the schemas' order.
enum class XmlNs {
    Invoice,              // http://www.aade.gr/myDATA/invoice/v1.0
    IncomeClassification, // https://www.aade.gr/myDATA/incomeClassificaton/v1.0
    ExpensesClassification,
    PaymentMethod,
    None,                 // no namespace at all
    OfParent,             // whatever namespace the parent element is in
};

// A parsed reply. Loading rewrites every element name into one form that
// holds its namespace ("amount" in the invoice namespace, "ic:amount" in the
// income classification one, ...), so the lookups below compare names only.
class TXmlReply {
public:
    // Raises EXMLParseException when the text is not well-formed XML.
    explicit TXmlReply(QByteArray utf8);
    pugi::xml_node root() const { return m_doc.document_element(); }

private:
    QByteArray m_text; // the parse works in place
    pugi::xml_document m_doc;
};

// Namespace-aware getters with their conversions. Numbers use "." whatever
// the locale; an empty or unreadable value gives the default.
struct TXMLHelper {
    static pugi::xml_node FindNode(pugi::xml_node parent, const char* name, XmlNs ns = XmlNs::OfParent);
    static bool NodeExists(pugi::xml_node parent, const char* name, XmlNs ns = XmlNs::OfParent)
    {
        return bool(FindNode(parent, name, ns));
    }
    // Trimmed of characters up to the blank.
    static QString GetNodeText(pugi::xml_node parent, const char* name, XmlNs ns = XmlNs::OfParent);
    static int GetNodeInt(pugi::xml_node parent, const char* name, int def = 0, XmlNs ns = XmlNs::OfParent);
    static qint64 GetNodeInt64(pugi::xml_node parent, const char* name, qint64 def = 0, XmlNs ns = XmlNs::OfParent);
    static double GetNodeDouble(pugi::xml_node parent, const char* name, double def = 0, XmlNs ns = XmlNs::OfParent);
    // "true" (any case) or "1" is true, any other text false, empty the default.
    static bool GetNodeBool(pugi::xml_node parent, const char* name, bool def = false, XmlNs ns = XmlNs::OfParent);
    // "yyyy-mm-dd"; anything else (a zone suffix too) gives an invalid date.
    static QDate GetNodeDate(pugi::xml_node parent, const char* name, XmlNs ns = XmlNs::OfParent);
    // ISO 8601; the zone ("Z", "+hh:mm") and fractions are dropped, the
    // wall-clock time is kept as written.
    static QDateTime GetNodeDateTime(pugi::xml_node parent, const char* name, XmlNs ns = XmlNs::OfParent);
    template <class F>
    static void ForEachChild(pugi::xml_node parent, const char* name, XmlNs ns, F&& each)
    {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && Matches(parent, c, name, ns))
                each(c);
    }

    // Value conversions of a text as the getters do them.
    static std::optional<qint64> ToInt64(const char* text);
    static std::optional<double> ToDouble(const char* text);
    static QDate ToDate(const QString& text);
    static QDateTime ToDateTime(const QString& text);

private:
    static bool Matches(pugi::xml_node parent, pugi::xml_node child, const char* name, XmlNs ns);
};

struct TLineItemDescs {
    QString ItemCode;
    QString ItemDescr;
};

// Reads the myDATA replies into the records of InvoiceTypes.h. No state: each
// call loads and releases its own document.
class TMyDataXMLParser {
public:
    // One page of RequestDocs / RequestTransmittedDocs. The root's name plays
    // no part. A ResponseDoc in its place (the service's way of saying "an
    // error" or "nothing to give") reads as an empty page when it carries no
    // error and raises EMyDataReplyError with its codes and messages otherwise.
    TRequestedDoc ParseRequestedDoc(const QString& xml) const;
    TRequestedDoc ParseRequestedDoc(const QByteArray& utf8) const;
    TResponseDoc ParseResponseDoc(const QString& xml) const;
    // Line number -> item code and description of an InvoicesDoc; never
    // fails (what was read before a failure is kept).
    std::map<int, TLineItemDescs> ParseInvoicesDocLineItems(const QString& xml) const;
};

} // namespace qv::purchases
