#include "mydata/InvoicesDocCheck.h"

#include "mydata/SchemaCodes.h"
#include "shell/app/ChargeShapes.h"
#include "shell/core/Errors.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <bit>
#include <type_traits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace qv::mydata {

namespace {

constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();
constexpr qint64 kLongMin = std::numeric_limits<qint64>::min();

// What the user reads for each element name.
QString fieldLabel(const char* field)
{
    static const QHash<QByteArray, QString> labels = {
        {"transmissionFailure", QStringLiteral("Αδυναμία επικοινωνίας")},
        {"issuer", QStringLiteral("Στοιχεία εκδότη")},
        {"invoiceHeader", QStringLiteral("Γενικά στοιχεία")},
        {"invoiceDetails", QStringLiteral("Γραμμές παραστατικού")},
        {"invoiceSummary", QStringLiteral("Σύνοψη")},
        {"vatNumber", QStringLiteral("ΑΦΜ")},
        {"country", QStringLiteral("Χώρα")},
        {"branch", QStringLiteral("Αρ. εγκατάστασης")},
        {"name", QStringLiteral("Επωνυμία")},
        {"street", QStringLiteral("Οδός")},
        {"number", QStringLiteral("Αριθμός οδού")},
        {"postalCode", QStringLiteral("ΤΚ")},
        {"city", QStringLiteral("Πόλη")},
        {"documentIdNo", QStringLiteral("Αριθμός επίσημου εγγράφου")},
        {"supplyAccountNo", QStringLiteral("Αρ. παροχής ρεύματος")},
        {"countryDocumentId", QStringLiteral("Χώρα έκδοσης εγγράφου")},
        {"series", QStringLiteral("Σειρά")},
        {"aa", QStringLiteral("Αριθμός παραστατικού")},
        {"issueDate", QStringLiteral("Ημερομηνία έκδοσης")},
        {"invoiceType", QStringLiteral("Είδος παραστατικού")},
        {"vatPaymentSuspension", QStringLiteral("Αναστολή καταβολής ΦΠΑ")},
        {"currency", QStringLiteral("Νόμισμα")},
        {"exchangeRate", QStringLiteral("Ισοτιμία")},
        {"correlatedInvoices", QStringLiteral("Συσχετιζόμενο παραστατικό")},
        {"selfPricing", QStringLiteral("Αυτοτιμολόγηση")},
        {"dispatchDate", QStringLiteral("Ημερομηνία αποστολής")},
        {"dispatchTime", QStringLiteral("Ώρα αποστολής")},
        {"vehicleNumber", QStringLiteral("Αριθμός οχήματος")},
        {"movePurpose", QStringLiteral("Σκοπός διακίνησης")},
        {"fuelInvoice", QStringLiteral("Παραστατικό καυσίμων")},
        {"specialInvoiceCategory", QStringLiteral("Ειδική κατηγορία παραστατικού")},
        {"invoiceVariationType", QStringLiteral("Τύπος απόκλισης παραστατικού")},
        {"entityData", QStringLiteral("Στοιχεία οντότητας")},
        {"loadingAddress", QStringLiteral("Διεύθυνση φόρτωσης")},
        {"deliveryAddress", QStringLiteral("Διεύθυνση παράδοσης")},
        {"startShippingBranch", QStringLiteral("Εγκατάσταση έναρξης διακίνησης")},
        {"completeShippingBranch", QStringLiteral("Εγκατάσταση ολοκλήρωσης διακίνησης")},
        {"isDeliveryNote", QStringLiteral("Παραστατικό διακίνησης")},
        {"otherMovePurposeTitle", QStringLiteral("Τίτλος λοιπής αιτίας διακίνησης")},
        {"thirdPartyCollection", QStringLiteral("Είσπραξη τρίτων")},
        {"multipleConnectedMarks", QStringLiteral("Συνδεόμενο MARK")},
        {"tableAA", QStringLiteral("Α/α τραπεζιού")},
        {"totalCancelDeliveryOrders", QStringLiteral("Συνολική αναίρεση δελτίων παραγγελίας")},
        {"reverseDeliveryNote", QStringLiteral("Αντίστροφη διακίνηση")},
        {"reverseDeliveryNotePurpose", QStringLiteral("Αιτία αντίστροφης διακίνησης")},
        {"type", QStringLiteral("Τύπος")},
        {"amount", QStringLiteral("Ποσό")},
        {"tipAmount", QStringLiteral("Φιλοδώρημα")},
        {"tid", QStringLiteral("Κωδικός τερματικού POS")},
        {"SigningAuthor", QStringLiteral("Κωδικός υπογράφοντος")},
        {"Signature", QStringLiteral("Υπογραφή")},
        {"SessionNumber", QStringLiteral("Κωδικός συναλλαγής")},
        {"lineNumber", QStringLiteral("Α/α γραμμής")},
        {"recType", QStringLiteral("Είδος γραμμής")},
        {"TaricNo", QStringLiteral("Κωδικός Taric")},
        {"itemCode", QStringLiteral("Κωδικός είδους")},
        {"itemDescr", QStringLiteral("Περιγραφή είδους")},
        {"quantity", QStringLiteral("Ποσότητα")},
        {"measurementUnit", QStringLiteral("Μονάδα μέτρησης")},
        {"invoiceDetailType", QStringLiteral("Επισήμανση")},
        {"netValue", QStringLiteral("Καθαρή αξία")},
        {"vatCategory", QStringLiteral("Κατηγορία ΦΠΑ")},
        {"vatAmount", QStringLiteral("Ποσό ΦΠΑ")},
        {"vatExemptionCategory", QStringLiteral("Κατηγορία εξαίρεσης ΦΠΑ")},
        {"applicationId", QStringLiteral("Αριθμός δήλωσης διενέργειας")},
        {"applicationDate", QStringLiteral("Ημερομηνία δήλωσης διενέργειας")},
        {"shipId", QStringLiteral("Στοιχεία πλοίου")},
        {"doy", QStringLiteral("ΔΟΥ δήλωσης")},
        {"discountOption", QStringLiteral("Δικαίωμα έκπτωσης")},
        {"withheldAmount", QStringLiteral("Ποσό παρακράτησης")},
        {"withheldPercentCategory", QStringLiteral("Κατηγορία παρακράτησης")},
        {"stampDutyAmount", QStringLiteral("Ποσό χαρτοσήμου")},
        {"stampDutyPercentCategory", QStringLiteral("Κατηγορία χαρτοσήμου")},
        {"feesAmount", QStringLiteral("Ποσό τελών")},
        {"feesPercentCategory", QStringLiteral("Κατηγορία τελών")},
        {"otherTaxesPercentCategory", QStringLiteral("Κατηγορία λοιπών φόρων")},
        {"otherTaxesAmount", QStringLiteral("Ποσό λοιπών φόρων")},
        {"deductionsAmount", QStringLiteral("Ποσό κρατήσεων")},
        {"lineComments", QStringLiteral("Σχόλια γραμμής")},
        {"quantity15", QStringLiteral("Ποσότητα στους 15 βαθμούς")},
        {"otherMeasurementUnitQuantity", QStringLiteral("Πλήθος λοιπής μονάδας μέτρησης")},
        {"otherMeasurementUnitTitle", QStringLiteral("Τίτλος λοιπής μονάδας μέτρησης")},
        {"notVAT195", QStringLiteral("Μη συμμετοχή στο ΦΠΑ")},
        {"classificationType", QStringLiteral("Κωδικός χαρακτηρισμού")},
        {"classificationCategory", QStringLiteral("Κατηγορία χαρακτηρισμού")},
        {"id", QStringLiteral("Α/α")},
        {"taxType", QStringLiteral("Είδος φόρου")},
        {"taxCategory", QStringLiteral("Κατηγορία φόρου")},
        {"underlyingValue", QStringLiteral("Υποκείμενη αξία")},
        {"taxAmount", QStringLiteral("Ποσό φόρου")},
        {"totalNetValue", QStringLiteral("Σύνολο καθαρής αξίας")},
        {"totalVatAmount", QStringLiteral("Σύνολο ΦΠΑ")},
        {"totalWithheldAmount", QStringLiteral("Σύνολο παρακρατήσεων")},
        {"totalFeesAmount", QStringLiteral("Σύνολο τελών")},
        {"totalStampDutyAmount", QStringLiteral("Σύνολο χαρτοσήμου")},
        {"totalOtherTaxesAmount", QStringLiteral("Σύνολο λοιπών φόρων")},
        {"totalDeductionsAmount", QStringLiteral("Σύνολο κρατήσεων")},
        {"totalGrossValue", QStringLiteral("Συνολική αξία")},
    };
    return labels.value(QByteArray(field), QString::fromUtf8(field));
}

// The text of an element held in one text node, as it stands; nothing when
// the element is missing or its text is split (the QString path reads those).
std::optional<std::string_view> plainText(pugi::xml_node element)
{
    if (!element)
        return std::nullopt;
    const pugi::xml_node first = element.first_child();
    if (!first)
        return std::string_view();
    if (first.type() != pugi::node_pcdata || first.next_sibling())
        return std::nullopt;
    return std::string_view(first.value());
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The quick reading of texts in the forms the builder writes; every other text
// (blanks, signs, other characters) goes the way of the general rules.
enum class Quick { Valid, Invalid, Unknown };

// AmountType: digits, a "." and digits; not negative, at most two decimals and
// 15 digits in all.
Quick quickAmount(std::string_view t)
{
    size_t i = 0;
    size_t whole = 0, fraction = 0;
    while (i < t.size() && t[i] == '0' && i + 1 < t.size() && isDigit(t[i + 1]))
        ++i; // leading zeros
    const size_t wholeStart = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    whole = i - wholeStart;
    if (whole == 0)
        return Quick::Unknown;
    if (i < t.size()) {
        if (t[i] != '.')
            return Quick::Unknown;
        const size_t fractionStart = ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        if (i != t.size())
            return Quick::Unknown;
        size_t end = i;
        while (end > fractionStart && t[end - 1] == '0')
            --end;
        fraction = end - fractionStart;
    }
    return fraction <= 2 && whole + fraction <= 15 ? Quick::Valid : Quick::Unknown;
}

// An optional "-" and at most 18 digits, within min and max.
Quick quickInteger(std::string_view t, qint64 min, qint64 max)
{
    const bool negative = !t.empty() && t[0] == '-';
    const std::string_view digits = negative ? t.substr(1) : t;
    if (digits.empty() || digits.size() > 18)
        return Quick::Unknown;
    qint64 n = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return Quick::Unknown;
        n = n * 10 + (c - '0');
    }
    if (negative)
        n = -n;
    return n >= min && n <= max ? Quick::Valid : Quick::Unknown;
}

// yyyy-MM-dd of a valid day.
Quick quickDate(std::string_view t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return Quick::Unknown;
    int parts[3] = {0, 0, 0};
    const std::pair<size_t, size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int k = 0; k < 3; ++k)
        for (size_t i = spans[k].first; i < spans[k].first + spans[k].second; ++i) {
            if (!isDigit(t[i]))
                return Quick::Unknown;
            parts[k] = parts[k] * 10 + (t[i] - '0');
        }
    return QDate(parts[0], parts[1], parts[2]).isValid() ? Quick::Valid : Quick::Unknown;
}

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

    QString words() const
    {
        QString t = text;
        if (numbered) {
            const QString written = ElementText(numberElement).trimmed();
            t = t.arg(written.isEmpty() ? QString::number(number) : written);
        }
        return owner ? t + owner->words() : t;
    }

    QString text;
    int number = 0;
    pugi::xml_node numberElement;
    const Place* owner = nullptr;
    bool numbered = false;
};

// The value of an amount written as the builder writes it (an optional "-",
// digits, at most two decimals, 15 digits in all) in cents; nothing for
// any other form.
std::optional<qint64> quickCents(std::string_view t)
{
    const bool negative = !t.empty() && t[0] == '-';
    size_t i = negative ? 1 : 0;
    qint64 whole = 0;
    size_t digits = 0;
    for (; i < t.size() && isDigit(t[i]); ++i, ++digits)
        whole = whole * 10 + (t[i] - '0');
    if (digits == 0 || digits > 13)
        return std::nullopt;
    qint64 fraction = 0;
    int decimals = 0;
    if (i < t.size()) {
        if (t[i] != '.')
            return std::nullopt;
        for (++i; i < t.size() && isDigit(t[i]) && decimals < 2; ++i, ++decimals)
            fraction = fraction * 10 + (t[i] - '0');
        if (i != t.size())
            return std::nullopt;
    }
    for (int d = decimals; d < 2; ++d)
        fraction *= 10;
    const qint64 cents = whole * 100 + fraction;
    return negative ? -cents : cents;
}

// An element as a plain pointer: a node view is one pointer, and comparing,
// storing and zeroing those needs no call into pugixml.
using ElementKey = const void*;
static_assert(sizeof(pugi::xml_node) == sizeof(ElementKey) && std::is_trivially_copyable_v<pugi::xml_node>);
inline ElementKey keyOf(pugi::xml_node e) { return std::bit_cast<ElementKey>(e); }

// The place of a name in a layout, as the checker last found it (by the
// name's address and the layout's).
struct KnownPlace {
    const char* name = nullptr;
    const char* const* order = nullptr;
    int place = -1;
};
constexpr size_t kKnownPlaces = 512;
thread_local std::array<KnownPlace, kKnownPlaces> t_known;

class InvoiceChecker {
public:
    InvoiceChecker(const TXMLAadeBookInvoiceType& invoice, int position) : m_invoice(invoice), m_position(position)
    {
        // The lists of the thread's last check, emptied, with their room.
        swapLists();
    }
    ~InvoiceChecker()
    {
        m_listings.clear();
        m_listingOf.clear();
        m_places.clear();
        m_others.clear();
        m_all.clear();
        swapLists();
    }
    InvoiceChecker(const InvoiceChecker&) = delete;
    InvoiceChecker& operator=(const InvoiceChecker&) = delete;

    QStringList run()
    {
        integer(m_invoice, "transmissionFailure", {}, 1, 4);
        const TXMLPartyType issuer = part<TXMLPartyType>(m_invoice, "issuer");
        if (issuer.exists())
            party(issuer, QStringLiteral(" του εκδότη"));
        const TXMLPartyType counterpart = part<TXMLPartyType>(m_invoice, "counterpart");
        if (counterpart.exists())
            party(counterpart, QStringLiteral(" του λήπτη"));
        header();
        payments();
        lines();
        taxes();
        summary();
        eachChild(m_invoice, "otherTransportDetails", [&](pugi::xml_node e, int i) {
            text(TXMLTransportDetailType(e), "vehicleNumber", QStringLiteral(" της μεταφοράς %1").arg(i + 1), 50, true);
        });
        // The sums are checked once every field is sound: a value refused
        // above would only be named again as a sum that does not add up.
        if (m_problems.isEmpty())
            sums();
        return m_problems;
    }

private:
    // ---- sentences ----

    // The document as the sentences name it: its series and number, or its place in the request.
    const QString& document()
    {
        if (!m_document) {
            const TXMLInvoiceHeaderType header = m_invoice.invoiceHeader();
            const QString label = (header.series().trimmed() + u' ' + header.aa().trimmed()).trimmed();
            m_document = label.isEmpty() ? QStringLiteral("α/α %1 της αποστολής").arg(m_position + 1) : label;
        }
        return *m_document;
    }

    QString field(const char* name) const
    {
        return QStringLiteral("«%1» (%2)").arg(fieldLabel(name), QString::fromUtf8(name));
    }

    void invalid(const char* name, const Place& place, const QString& value, const QString& hint = {})
    {
        QString detail = value.isEmpty() ? QStringLiteral("κενό") : QStringLiteral("τιμή «%1»").arg(value);
        if (!hint.isEmpty())
            detail += QStringLiteral("· ") + hint;
        m_problems << QStringLiteral("Το πεδίο %1%2 του παραστατικού %3 δεν είναι έγκυρο (%4).")
                          .arg(field(name), place.words(), document(), detail);
    }

    void missing(const char* name, const Place& place)
    {
        m_problems << QStringLiteral("Λείπει το πεδίο %1%2 του παραστατικού %3.").arg(field(name), place.words(), document());
    }

    void tooLong(const char* name, const Place& place, int maxLength)
    {
        m_problems << QStringLiteral("Το πεδίο %1%2 του παραστατικού %3 υπερβαίνει τους %4 χαρακτήρες.")
                          .arg(field(name), place.words(), document())
                          .arg(maxLength);
    }

    static QString range(qint64 min, qint64 max)
    {
        if (max >= std::numeric_limits<qint32>::max())
            return QStringLiteral("επιτρέπεται από %1 και πάνω").arg(min);
        return QStringLiteral("επιτρέπεται από %1 έως %2").arg(min).arg(max);
    }

    // ---- one element ----

    // The first child element of this local name. The checks of a node ask
    // for each element of its type in turn: its children are listed once, by
    // their place in the node's layout, and a name the layout knows is found
    // by that place. Every node's listing is kept for the whole check, as the
    // checks go from a line to its classifications and back, and the sums
    // read the lines again.
    [[gnu::always_inline]] pugi::xml_node childOf(const TXMLNode& node, const char* name)
    {
        const NodeLayout& layout = node.layout();
        Listing& l = listing(node.resolve(), layout);
        if (const int place = placeOf(l, layout, name); place >= 0)
            return std::bit_cast<pugi::xml_node>(m_places[l.first + size_t(place)]);
        return otherChild(l.othersFirst, l.othersEnd, name);
    }

    // A child whose name the node's layout does not know (among m_others from first to end).
    [[gnu::noinline]] pugi::xml_node otherChild(size_t first, size_t end, const char* name) const
    {
        for (size_t i = first; i < end; ++i) {
            const auto& [local, c] = m_others[i];
            if (local[0] == name[0] && std::strcmp(local, name) == 0)
                return c;
        }
        return {};
    }

    // The children of one node by their place in its layout (m_places from
    // first on), and those its layout does not know (m_others in their range).
    struct Listing {
        ElementKey element = nullptr;
        const char* const* order = nullptr;
        size_t first = 0;
        size_t othersFirst = 0, othersEnd = 0;
        size_t allFirst = 0, allEnd = 0; // every child in document order, in m_all
        size_t hint = 0;
    };

    // The node asked for last is most often asked for again: that is found
    // here, any other in newListing.
    [[gnu::always_inline]] Listing& listing(pugi::xml_node e, const NodeLayout& layout)
    {
        if (!m_listings.empty()) {
            Listing& newest = m_listings[m_newest];
            if (newest.order == layout.order.data() && newest.element == keyOf(e))
                return newest;
        }
        return newListing(e, layout);
    }

    [[gnu::noinline]] Listing& newListing(pugi::xml_node e, const NodeLayout& layout)
    {
        const char* const* order = layout.order.data();
        // A node listed before (a few dozen at most: looked for from the newest).
        const ElementKey key = keyOf(e);
        auto known = std::find_if(m_listingOf.rbegin(), m_listingOf.rend(),
                                  [key](const std::pair<ElementKey, size_t>& k) { return k.first == key; });
        if (known != m_listingOf.rend() && m_listings[known->second].order == order) {
            m_newest = known->second;
            return m_listings[m_newest];
        }
        if (known != m_listingOf.rend())
            known->second = m_listings.size();
        else
            m_listingOf.emplace_back(key, m_listings.size());
        m_newest = m_listings.size();
        Listing& l = m_listings.emplace_back();
        l.element = keyOf(e);
        l.order = order;
        l.first = m_places.size();
        l.othersFirst = l.othersEnd = m_others.size();
        l.allFirst = m_all.size();
        m_places.resize(m_places.size() + layout.order.size(), nullptr);
        size_t from = 0;
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const char* local = LocalName(c.name());
            const int place = placeFrom(layout, local, from);
            if (place >= 0) {
                from = size_t(place);
                if (!m_places[l.first + from])
                    m_places[l.first + from] = keyOf(c);
                m_all.emplace_back(place, c);
            } else {
                m_all.emplace_back(-1 - int(m_others.size()), c);
                m_others.emplace_back(local, c);
            }
        }
        l.othersEnd = m_others.size();
        l.allEnd = m_all.size();
        return l;
    }

    // f(element, k) for every child element of this local name, in document
    // order, k counting from 0. The checks f runs may list other nodes.
    template <class F>
    void eachChild(const TXMLNode& node, const char* name, F&& f)
    {
        const NodeLayout& layout = node.layout();
        Listing& l = listing(node.resolve(), layout);
        const int place = placeOf(l, layout, name);
        const size_t first = l.allFirst, end = l.allEnd;
        int k = 0;
        for (size_t i = first; i < end; ++i) {
            const auto [at, c] = m_all[i];
            if (place >= 0 ? at == place : at < 0 && std::strcmp(m_others[size_t(-1 - at)].first, name) == 0)
                f(c, k++);
        }
    }

    // The place of a name in the layout, looked for from the place `from` on
    // and then from the start: the checks ask for the elements of a node in
    // schema order, and its children stand in that order.
    static int placeFrom(const NodeLayout& layout, const char* name, size_t from)
    {
        const std::span<const char* const> order = layout.order;
        const size_t n = order.size();
        for (size_t i = 0; i < n; ++i) {
            const size_t k = from + i < n ? from + i : from + i - n;
            if (order[k][0] == name[0] && SameName(order[k], name))
                return int(k);
        }
        return -1;
    }

    // The names asked for are the checks' own literals: the place found for
    // a name in a layout is kept by the name's address (and confirmed by its
    // text), so a lookup scans the layout once per thread (t_known).
    [[gnu::always_inline]] static int placeOf(Listing& l, const NodeLayout& layout, const char* name)
    {
        const char* const* order = layout.order.data();
        KnownPlace& k = knownPlace(name, order);
        if (k.name == name && k.order == order && (order[size_t(k.place)] == name || SameName(order[size_t(k.place)], name)))
            return k.place;
        return newPlace(l, layout, name, k);
    }

    // The slot of t_known that keeps the place of name in the layout of order.
    [[gnu::always_inline]] static KnownPlace& knownPlace(const char* name, const char* const* order)
    {
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(name) ^ (reinterpret_cast<std::uintptr_t>(order) << 4);
        return t_known[(key >> 3) % kKnownPlaces];
    }

    [[gnu::noinline]] static int newPlace(Listing& l, const NodeLayout& layout, const char* name, KnownPlace& k)
    {
        const char* const* order = layout.order.data();
        const int place = placeFrom(layout, name, l.hint);
        if (place >= 0) {
            l.hint = size_t(place);
            k = {name, order, place};
        }
        return place;
    }

    // A view of the first child of this name, found in the parent's listing
    // (a view of no element when there is none).
    template <class View>
    View part(const TXMLNode& parent, const char* name)
    {
        return View(childOf(parent, name));
    }

    // The element, or none; a missing required one is reported.
    pugi::xml_node find(const TXMLNode& node, const char* name, const Place& place, bool required)
    {
        const pugi::xml_node e = childOf(node, name);
        if (required && e.empty())
            missing(name, place);
        return e;
    }

    bool has(const TXMLNode& node, const char* name) { return !childOf(node, name).empty(); }
    QString readText(const TXMLNode& node, const char* name) { return ElementText(childOf(node, name)); }

    // Whether the element is there; a missing required one is reported.
    bool present(const TXMLNode& node, const char* name, const Place& place, bool required)
    {
        if (has(node, name))
            return true;
        if (required)
            missing(name, place);
        return false;
    }

    void integer(const TXMLNode& node, const char* name, const Place& place, qint64 min, qint64 max,
                 bool required = false)
    {
        const pugi::xml_node e = find(node, name, place, required);
        if (e.empty())
            return;
        if (const auto t = plainText(e); t && quickInteger(*t, min, max) == Quick::Valid)
            return;
        integerText(ElementText(e), name, place, min, max);
    }

    void integerText(const QString& value, const char* name, const Place& place, qint64 min, qint64 max)
    {
        bool ok = false;
        const qint64 number = value.trimmed().toLongLong(&ok);
        if (!ok)
            invalid(name, place, value);
        else if (number < min || number > max)
            invalid(name, place, value, range(min, max));
    }

    // AmountType: not negative, at most two decimals and 15 digits in all.
    void amount(const TXMLNode& node, const char* name, const Place& place, bool required = false)
    {
        const pugi::xml_node e = find(node, name, place, required);
        if (e.empty())
            return;
        if (const auto t = plainText(e); t && quickAmount(*t) == Quick::Valid)
            return;
        const QString value = ElementText(e);
        static const QRegularExpression form(QStringLiteral("^\\+?(\\d+)(?:\\.(\\d*))?$"));
        const auto m = form.match(value.trimmed());
        if (!m.hasMatch()) {
            if (value.trimmed().startsWith(u'-'))
                invalid(name, place, value, QStringLiteral("το ποσό δεν μπορεί να είναι αρνητικό"));
            else
                invalid(name, place, value);
            return;
        }
        QString whole = m.captured(1);
        QString fraction = m.captured(2);
        while (whole.size() > 1 && whole.startsWith(u'0'))
            whole.remove(0, 1);
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        if (fraction.size() > 2)
            invalid(name, place, value, QStringLiteral("επιτρέπονται έως δύο δεκαδικά"));
        else if (whole.size() + fraction.size() > 15)
            invalid(name, place, value, QStringLiteral("επιτρέπονται έως 15 ψηφία"));
    }

    // Decimals that must be above zero (quantities, exchange rate).
    void positiveDecimal(const TXMLNode& node, const char* name, const Place& place, double max = 0.0)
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
        if (number <= 0.0)
            invalid(name, place, value, QStringLiteral("πρέπει να είναι μεγαλύτερο από 0"));
        else if (max > 0.0 && number > max)
            invalid(name, place, value, QStringLiteral("επιτρέπεται έως %1").arg(max));
    }

    void text(const TXMLNode& node, const char* name, const Place& place, int maxLength, bool required = false)
    {
        const pugi::xml_node e = find(node, name, place, required);
        if (e.empty())
            return;
        // A text of no more bytes than characters allowed is short enough.
        if (const auto t = plainText(e); t && t->size() <= size_t(maxLength))
            return;
        if (ElementText(e).size() > maxLength)
            tooLong(name, place, maxLength);
    }

    void code(const TXMLNode& node, const char* name, const Place& place, bool (*allowed)(std::string_view),
              bool required = false)
    {
        const pugi::xml_node e = find(node, name, place, required);
        if (e.empty())
            return;
        if (const auto t = plainText(e); t && allowed(*t))
            return;
        const QString value = ElementText(e);
        const QByteArray text = value.toUtf8();
        if (!allowed(std::string_view(text.constData(), size_t(text.size()))))
            invalid(name, place, value);
    }

    void date(const TXMLNode& node, const char* name, const Place& place, bool required = false)
    {
        const pugi::xml_node e = find(node, name, place, required);
        if (e.empty())
            return;
        if (const auto t = plainText(e); t && quickDate(*t) == Quick::Valid)
            return;
        const QString value = ElementText(e);
        if (!QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid())
            invalid(name, place, value, QStringLiteral("αναμένεται ημερομηνία εεεε-ΜΜ-ηη"));
    }

    void time(const TXMLNode& node, const char* name, const Place& place)
    {
        const pugi::xml_node e = childOf(node, name);
        if (e.empty())
            return;
        const QString value = ElementText(e);
        if (!QTime::fromString(value, QStringLiteral("HH:mm:ss")).isValid())
            invalid(name, place, value, QStringLiteral("αναμένεται ώρα ωω:λλ:δδ"));
    }

    void boolean(const TXMLNode& node, const char* name, const Place& place)
    {
        const pugi::xml_node e = childOf(node, name);
        if (e.empty())
            return;
        if (const auto t = plainText(e); t && (*t == "true" || *t == "false" || *t == "1" || *t == "0"))
            return;
        const QString value = ElementText(e).trimmed();
        if (value != QLatin1String("true") && value != QLatin1String("false") && value != QLatin1String("1")
            && value != QLatin1String("0"))
            invalid(name, place, value);
    }

    bool isTrue(const TXMLNode& node, const char* name)
    {
        const QString value = readText(node, name).trimmed();
        return value == QLatin1String("true") || value == QLatin1String("1");
    }

    // ---- parts of the invoice ----

    void address(const TXMLAddressType& a, const Place& place)
    {
        text(a, "street", place, 150);
        present(a, "postalCode", place, true);
        text(a, "city", place, 150, true);
    }

    void party(const TXMLPartyType& p, const Place& place)
    {
        text(p, "vatNumber", place, 30, true);
        code(p, "country", place, IsCountryCode, true);
        integer(p, "branch", place, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), true);
        text(p, "name", place, 200);
        const TXMLAddressType a = part<TXMLAddressType>(p, "address");
        if (a.exists())
            address(a, Place(QStringLiteral(" της διεύθυνσης"), &place));
        text(p, "documentIdNo", place, 100);
        text(p, "supplyAccountNo", place, 100);
        code(p, "countryDocumentId", place, IsCountryCode);
    }

    void header()
    {
        const TXMLInvoiceHeaderType h = part<TXMLInvoiceHeaderType>(m_invoice, "invoiceHeader");
        if (!h.exists()) {
            missing("invoiceHeader", {});
            return;
        }
        const Place here;
        text(h, "series", here, 50, true);
        text(h, "aa", here, 50, true);
        date(h, "issueDate", here, true);
        code(h, "invoiceType", here, IsInvoiceTypeCode, true);
        boolean(h, "vatPaymentSuspension", here);
        code(h, "currency", here, IsCurrencyCode);
        positiveDecimal(h, "exchangeRate", here, 50000.0);
        for (const pugi::xml_node& e : h.children("correlatedInvoices"))
            integerText(QString::fromUtf8(e.child_value()), "correlatedInvoices", here, kLongMin, kNoLimit);
        boolean(h, "selfPricing", here);

        // A goods-movement document must say when the goods leave.
        const bool movement = (has(h, "isDeliveryNote") && isTrue(h, "isDeliveryNote"))
                              || readText(h, "invoiceType").startsWith(QLatin1String("9."));
        date(h, "dispatchDate", here, movement);
        time(h, "dispatchTime", here);
        text(h, "vehicleNumber", here, 150);
        integer(h, "movePurpose", here, 1, 20);
        boolean(h, "fuelInvoice", here);
        integer(h, "specialInvoiceCategory", here, 1, 13);
        integer(h, "invoiceVariationType", here, 1, 4);
        const TXMLEntityTypeList entities = h.otherCorrelatedEntities();
        for (int i = 0; i < entities.count(); ++i) {
            const TXMLEntityType entity = entities.item(i);
            const Place place(QStringLiteral(" της συσχετιζόμενης οντότητας %1"), i + 1);
            integer(entity, "type", place, 1, 6, true);
            if (present(entity, "entityData", place, true))
                party(entity.entityData(), place);
        }
        const TXMLOtherDeliveryNoteHeaderType dn = h.otherDeliveryNoteHeader();
        if (dn.exists()) {
            const Place loading(QStringLiteral(" της διεύθυνσης φόρτωσης"));
            const Place delivery(QStringLiteral(" της διεύθυνσης παράδοσης"));
            if (present(dn, "loadingAddress", {}, true))
                address(dn.loadingAddress(), loading);
            if (present(dn, "deliveryAddress", {}, true))
                address(dn.deliveryAddress(), delivery);
            integer(dn, "startShippingBranch", here, std::numeric_limits<qint32>::min(),
                    std::numeric_limits<qint32>::max());
            integer(dn, "completeShippingBranch", here, std::numeric_limits<qint32>::min(),
                    std::numeric_limits<qint32>::max());
        }
        boolean(h, "isDeliveryNote", here);
        text(h, "otherMovePurposeTitle", here, 150);
        boolean(h, "thirdPartyCollection", here);
        for (const pugi::xml_node& e : h.children("multipleConnectedMarks"))
            integerText(QString::fromUtf8(e.child_value()), "multipleConnectedMarks", here, kLongMin, kNoLimit);
        text(h, "tableAA", here, 50);
        boolean(h, "totalCancelDeliveryOrders", here);
        boolean(h, "reverseDeliveryNote", here);
        integer(h, "reverseDeliveryNotePurpose", here, 1, 5);
    }

    void payments()
    {
        const auto methods = part<TXMLAadeBookInvoiceType_paymentMethods>(m_invoice, "paymentMethods");
        eachChild(methods, TXMLAadeBookInvoiceType_paymentMethods::Layout().order.front(), [&](pugi::xml_node e, int i) {
            const TXMLPaymentMethodDetailType p(e);
            const Place place(QStringLiteral(" της πληρωμής %1"), i + 1);
            integer(p, "type", place, 1, 8, true);
            amount(p, "amount", place, true);
            amount(p, "tipAmount", place);
            text(p, "tid", place, 200);
            if (has(p, "ProvidersSignature")) {
                const TXMLProviderSignatureType signature = p.ProvidersSignature();
                text(signature, "SigningAuthor", place, 20, true);
                present(signature, "Signature", place, true);
            }
            if (has(p, "ECRToken")) {
                const TXMLECRTokenType token = p.ECRToken();
                text(token, "SigningAuthor", place, 15, true);
                if (present(token, "SessionNumber", place, true) && token.SessionNumber().size() != 6)
                    invalid("SessionNumber", place, token.SessionNumber(),
                            QStringLiteral("αναμένονται ακριβώς 6 χαρακτήρες"));
            }
        });
    }

    void lines()
    {
        int rows = 0;
        eachChild(m_invoice, "invoiceDetails", [&](pugi::xml_node e, int i) {
            ++rows;
            const TXMLInvoiceRowType row(e);
            const Place place(QStringLiteral(" της γραμμής %1"), i + 1, childOf(row, "lineNumber"));
            integer(row, "lineNumber", place, 1, std::numeric_limits<qint32>::max(), true);
            integer(row, "recType", place, 1, 7);
            if (has(row, "TaricNo") && row.TaricNo().size() != 10)
                invalid("TaricNo", place, row.TaricNo(), QStringLiteral("αναμένονται ακριβώς 10 χαρακτήρες"));
            text(row, "itemCode", place, 50);
            text(row, "itemDescr", place, 300);
            positiveDecimal(row, "quantity", place);
            integer(row, "measurementUnit", place, 1, 7);
            integer(row, "invoiceDetailType", place, 1, 2);
            amount(row, "netValue", place, true);
            integer(row, "vatCategory", place, 1, 10, true);
            amount(row, "vatAmount", place, true);
            integer(row, "vatExemptionCategory", place, 1, 31);
            if (has(row, "dienergia")) {
                const TXMLShipType ship = row.dienergia();
                present(ship, "applicationId", place, true);
                date(ship, "applicationDate", place, true);
                text(ship, "doy", place, 150);
                present(ship, "shipId", place, true);
            }
            boolean(row, "discountOption", place);
            amount(row, "withheldAmount", place);
            integer(row, "withheldPercentCategory", place, 1, 18);
            amount(row, "stampDutyAmount", place);
            integer(row, "stampDutyPercentCategory", place, 1, 4);
            amount(row, "feesAmount", place);
            integer(row, "feesPercentCategory", place, 1, 22);
            integer(row, "otherTaxesPercentCategory", place, 1, 30);
            amount(row, "otherTaxesAmount", place);
            amount(row, "deductionsAmount", place);
            text(row, "lineComments", place, 150);
            classifications(row, place);
            positiveDecimal(row, "quantity15", place);
            integer(row, "otherMeasurementUnitQuantity", place, std::numeric_limits<qint32>::min(),
                    std::numeric_limits<qint32>::max());
            text(row, "otherMeasurementUnitTitle", place, 150);
            boolean(row, "notVAT195", place);
        });
        if (rows == 0)
            missing("invoiceDetails", {});
    }

    // The income and expenses classifications of a line or of the summary.
    void classifications(const TXMLNode& owningNode, const Place& owner)
    {
        eachChild(owningNode, "incomeClassification", [&](pugi::xml_node e, int k) {
            const TXMLIncomeClassificationType_icls c(e);
            const Place place(QStringLiteral(" του χαρακτηρισμού %1"), k + 1, {}, &owner);
            code(c, "classificationType", place, IsIncomeClassificationType);
            code(c, "classificationCategory", place, IsIncomeClassificationCategory, true);
            amount(c, "amount", place, true);
            integer(c, "id", place, -128, 127);
        });
        eachChild(owningNode, "expensesClassification", [&](pugi::xml_node e, int k) {
            const TXMLExpensesClassificationType_ecls c(e);
            const Place place(QStringLiteral(" του χαρακτηρισμού %1"), k + 1, {}, &owner);
            code(c, "classificationType", place, IsExpensesClassificationType);
            code(c, "classificationCategory", place, IsExpensesClassificationCategory);
            amount(c, "amount", place, true);
            amount(c, "vatAmount", place);
            integer(c, "vatCategory", place, 1, 10);
            integer(c, "vatExemptionCategory", place, 1, 31);
            integer(c, "id", place, -128, 127);
        });
    }

    void taxes()
    {
        const auto totals = part<TXMLAadeBookInvoiceType_taxesTotals>(m_invoice, "taxesTotals");
        eachChild(totals, TXMLAadeBookInvoiceType_taxesTotals::Layout().order.front(), [&](pugi::xml_node e, int k) {
            const TXMLTaxTotalsType t(e);
            const Place place(QStringLiteral(" του φόρου %1"), k + 1);
            integer(t, "taxType", place, 1, 5, true);
            // The categories of the tax's type.
            const ChargeShape* shape = ChargeShapeOfType(readText(t, "taxType").trimmed().toInt());
            const int maxCategory = shape && shape->maxCategory > 0 ? shape->maxCategory : std::numeric_limits<qint32>::max();
            integer(t, "taxCategory", place, 1, maxCategory);
            amount(t, "underlyingValue", place);
            amount(t, "taxAmount", place, true);
            integer(t, "id", place, -128, 127);
        });
    }

    void summary()
    {
        const TXMLInvoiceSummaryType s = part<TXMLInvoiceSummaryType>(m_invoice, "invoiceSummary");
        if (!s.exists()) {
            missing("invoiceSummary", {});
            return;
        }
        const Place place(QStringLiteral(" της σύνοψης"));
        for (const char* total : {"totalNetValue", "totalVatAmount", "totalWithheldAmount", "totalFeesAmount",
                                  "totalStampDutyAmount", "totalOtherTaxesAmount", "totalDeductionsAmount",
                                  "totalGrossValue"})
            amount(s, total, place, true);
        classifications(s, place);
    }

    // ---- the sums ----

    // An amount's value in cents; none when it is missing or no amount
    // (the field checks name those).
    std::optional<qint64> cents(const TXMLNode& node, const char* name)
    {
        const pugi::xml_node e = childOf(node, name);
        if (e.empty())
            return std::nullopt;
        if (const auto t = plainText(e))
            if (const std::optional<qint64> quick = quickCents(*t))
                return quick;
        bool ok = false;
        const double value = readText(node, name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return qint64(std::llround(value * 100));
    }

    static QString money(qint64 c)
    {
        return QString::number(double(c) / 100, 'f', 2);
    }

    void differs(const char* name, qint64 stated, qint64 sum, const QString& ofWhat)
    {
        m_problems << QStringLiteral("Το πεδίο %1 της σύνοψης του παραστατικού %2 είναι %3 ενώ %4 δίνουν %5.")
                          .arg(field(name), document(), money(stated), ofWhat, money(sum));
    }

    // The summary is the sum of the lines and the taxes, and its gross value
    // the sum of its parts as myDATA defines it; each charge total is that of
    // the taxes of its type (and of the lines' amounts of that type).
    void sums()
    {
        const TXMLInvoiceSummaryType s = part<TXMLInvoiceSummaryType>(m_invoice, "invoiceSummary");
        if (!s.exists())
            return;
        qint64 net = 0, vat = 0;
        std::array<qint64, 5> charges{};
        eachChild(m_invoice, "invoiceDetails", [&](pugi::xml_node e, int) {
            const TXMLInvoiceRowType row(e);
            net += cents(row, "netValue").value_or(0);
            vat += cents(row, "vatAmount").value_or(0);
            for (int type = 1; type <= 5; ++type)
                charges[size_t(type - 1)] += cents(row, LineElementOf(ChargeTotal(type))).value_or(0);
        });
        const auto totals = part<TXMLAadeBookInvoiceType_taxesTotals>(m_invoice, "taxesTotals");
        eachChild(totals, TXMLAadeBookInvoiceType_taxesTotals::Layout().order.front(), [&](pugi::xml_node e, int) {
            const TXMLTaxTotalsType t(e);
            const ChargeShape* shape = ChargeShapeOfType(readText(t, "taxType").trimmed().toInt());
            if (shape)
                charges[size_t(int(shape->total) - 1)] += cents(t, "taxAmount").value_or(0);
        });
        const auto compare = [&](const char* name, qint64 sum, const QString& ofWhat) {
            const std::optional<qint64> stated = cents(s, name);
            if (stated && *stated != sum)
                differs(name, *stated, sum, ofWhat);
        };
        compare("totalNetValue", net, QStringLiteral("οι γραμμές του"));
        compare("totalVatAmount", vat, QStringLiteral("οι γραμμές του"));
        TSummaryTotals parts;
        bool complete = true;
        for (int type = 1; type <= 5; ++type) {
            const ChargeTotal total = ChargeTotal(type);
            compare(SummaryElementOf(total), charges[size_t(type - 1)], QStringLiteral("οι φόροι του"));
            const std::optional<qint64> stated = cents(s, SummaryElementOf(total));
            complete = complete && stated;
            parts[total] = double(stated.value_or(0)) / 100;
        }
        const std::optional<qint64> statedNet = cents(s, "totalNetValue"), statedVat = cents(s, "totalVatAmount");
        if (!complete || !statedNet || !statedVat)
            return;
        parts.net = double(*statedNet) / 100;
        parts.vat = double(*statedVat) / 100;
        compare("totalGrossValue", qint64(std::llround(parts.gross() * 100)), QStringLiteral("τα επιμέρους σύνολά της"));
    }

    const TXMLAadeBookInvoiceType& m_invoice;
    int m_position = 0;
    std::optional<QString> m_document;
    QStringList m_problems;
    std::vector<Listing> m_listings;                                // every node listed
    std::vector<std::pair<ElementKey, size_t>> m_listingOf;         // its listing by element
    size_t m_newest = 0;                                            // the one asked for last
    std::vector<ElementKey> m_places;                             // the listed nodes' children by their place
    std::vector<std::pair<const char*, pugi::xml_node>> m_others; // and those their layouts do not know
    std::vector<std::pair<int, pugi::xml_node>> m_all; // every child listed: its place, or -1 - its index in m_others

    struct Lists {
        std::vector<Listing> listings;
        std::vector<std::pair<ElementKey, size_t>> listingOf;
        std::vector<ElementKey> places;
        std::vector<std::pair<const char*, pugi::xml_node>> others;
        std::vector<std::pair<int, pugi::xml_node>> all;
    };
    // Trades this check's lists for the thread's spare ones.
    void swapLists()
    {
        thread_local Lists spare;
        m_listings.swap(spare.listings);
        m_listingOf.swap(spare.listingOf);
        m_places.swap(spare.places);
        m_others.swap(spare.others);
        m_all.swap(spare.all);
    }
};

} // namespace

QStringList CheckInvoiceBeforeSend(const TXMLAadeBookInvoiceType& invoice)
{
    return InvoiceChecker(invoice, 0).run();
}

QList<QStringList> CheckInvoicesDocBeforeSend(const TXMLInvoicesDoc& invoicesDoc)
{
    QList<QStringList> out;
    for (int i = 0; i < invoicesDoc.count(); ++i)
        out << InvoiceChecker(invoicesDoc.item(i), i).run();
    return out;
}

void EnsureInvoiceCanBeSent(const TXMLAadeBookInvoiceType& invoice)
{
    const QStringList problems = CheckInvoiceBeforeSend(invoice);
    if (!problems.isEmpty())
        throw Error(problems.join(QStringLiteral("\r\n")));
}

} // namespace qv::mydata
