#pragma once

// Private to the pre-send check's sources: the check of one invoice, its
// sentences and the checks of one element by its schema type. The rules of
// each part of the invoice (InvoicesDocCheckRules.h) call these.

#include "mydata/InvoicesDocCheckElements.h"
#include "mydata/InvoicesDocv1012.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

namespace qv::mydata::check {

// What the user reads for an element name ("ΑΦΜ" for vatNumber); the name
// itself when it has no label.
QString fieldLabel(const char* field);

// Where a field stands ("της γραμμής 3 της σύνοψης"), put into words only
// when a problem is named: a sound document never builds these texts.
struct Place {
    Place() = default;
    Place(const QString& fixed) : text(fixed) {}
    // pattern's "%1" is the element's text when it has one, else the number.
    Place(const QString& pattern, int number, pugi::xml_node numberElement = {}, const Place* owner = nullptr)
        : text(pattern), number(number), numberElement(numberElement), owner(owner), numbered(true)
    {
    }
    // A fixed text inside an owner.
    Place(const QString& fixed, const Place* owner) : text(fixed), owner(owner) {}

    QString words() const;

    QString text;
    int number = 0;
    pugi::xml_node numberElement;
    const Place* owner = nullptr;
    bool numbered = false;
};

// The check of one invoice: the problems found, in the order the rules
// found them, each one Greek sentence naming the document and the field.
class InvoiceCheck : public CheckedElements {
public:
    // position: the invoice's place in its request, which names a document
    // without series and number. numberNotDrawn: the document is checked
    // before its number is drawn, and the sentences name it by its series alone.
    // customerName: the customer as a rule's reason names it, when known.
    InvoiceCheck(const TXMLAadeBookInvoiceType& invoice, int position, bool numberNotDrawn = false,
                 const QString& customerName = {})
        : m_invoice(invoice), m_position(position), m_numberNotDrawn(numberNotDrawn), m_customerName(customerName)
    {
    }

    const TXMLAadeBookInvoiceType& invoice() const { return m_invoice; }
    const QString& customerName() const { return m_customerName; }
    const QStringList& problems() const { return m_problems; }

    // ---- sentences ----

    // The document as the sentences name it: its series and number (its
    // series and "(υπό έκδοση)" before the number is drawn), or its place in
    // the request.
    const QString& document();
    // «label» (name)
    static QString field(const char* name);
    void invalid(const char* name, const Place& place, const QString& value, const QString& hint = {});
    // why, when given, follows the sentence's place: a rule's reason beyond the schema.
    void missing(const char* name, const Place& place, const QString& why = {});
    void tooLong(const char* name, const Place& place, int maxLength);
    // A sentence of a rule's own.
    void report(const QString& sentence) { m_problems << sentence; }

    // ---- one element ----

    // The element, or none; a missing required one is reported.
    pugi::xml_node find(const TXMLNode& node, const char* name, const Place& place, bool required);
    bool has(const TXMLNode& node, const char* name) { return !childOf(node, name).empty(); }
    QString readText(const TXMLNode& node, const char* name) { return ElementText(childOf(node, name)); }
    // Whether the element is there; a missing required one is reported.
    bool present(const TXMLNode& node, const char* name, const Place& place, bool required);
    bool isTrue(const TXMLNode& node, const char* name);

    void integer(const TXMLNode& node, const char* name, const Place& place, qint64 min, qint64 max,
                 bool required = false);
    void integerText(const QString& value, const char* name, const Place& place, qint64 min, qint64 max);
    // AmountType: not negative, at most two decimals and 15 digits in all.
    void amount(const TXMLNode& node, const char* name, const Place& place, bool required = false);
    // Decimals that must be above zero (quantities, exchange rate).
    void positiveDecimal(const TXMLNode& node, const char* name, const Place& place, double max = 0.0);
    void text(const TXMLNode& node, const char* name, const Place& place, int maxLength, bool required = false);
    void code(const TXMLNode& node, const char* name, const Place& place, bool (*allowed)(std::string_view),
              bool required = false);
    void date(const TXMLNode& node, const char* name, const Place& place, bool required = false);
    void time(const TXMLNode& node, const char* name, const Place& place);
    void boolean(const TXMLNode& node, const char* name, const Place& place);

private:
    static QString range(qint64 min, qint64 max);

    const TXMLAadeBookInvoiceType& m_invoice;
    int m_position = 0;
    bool m_numberNotDrawn = false;
    QString m_customerName;
    std::optional<QString> m_document;
    QStringList m_problems;
};

} // namespace qv::mydata::check
