#include "purchases/MyDataXmlParser.h"

#include "mydata/InvoicesDocv1012.h"
#include "purchases/DownloadLogger.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qv::purchases {

namespace {

constexpr char kPaymentMethodNamespace[] = "https://www.aade.gr/myDATA/paymentMethod/v1.0";

// The name prefix that stands for a namespace after loading.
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
        for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it)
            if (it->prefix == prefix)
                return it->canonical;
        static const std::string none = prefixOf(XmlNs::None);
        return none; // an undeclared prefix, or no default namespace
    }

    void visit(pugi::xml_node element)
    {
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
        const std::string& canonical = resolve(prefix);
        const size_t localLength = std::strlen(local);
        if (canonical.size() + localLength != std::strlen(name) || std::strncmp(name, canonical.data(), canonical.size()) != 0
            || std::strcmp(name + canonical.size(), local) != 0) {
            m_name.assign(canonical);
            m_name.append(local, localLength);
            element.set_name(m_name.c_str());
        }
        for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                visit(c);
        m_scope.resize(m_scope.size() - pushed);
    }

    std::vector<Binding> m_scope;
    std::vector<std::string> m_others;
    std::string m_name;
};

// The element's text: its text and CDATA children, trimmed of characters up
// to the blank. A comment inside a value is skipped.
std::string rawText(pugi::xml_node element)
{
    std::string out;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
    size_t b = 0, e = out.size();
    while (b < e && static_cast<unsigned char>(out[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(out[e - 1]) <= 32)
        --e;
    return out.substr(b, e - b);
}

std::string rawText(pugi::xml_node parent, const char* name, XmlNs ns)
{
    const pugi::xml_node n = TXMLHelper::FindNode(parent, name, ns);
    return n ? rawText(n) : std::string();
}

QString fromRaw(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

// ---- the loaded reply ---------------------------------------------------------------------

TXmlReply::TXmlReply(QByteArray utf8) : m_text(std::move(utf8))
{
    const pugi::xml_parse_result r =
        m_doc.load_buffer_inplace(m_text.data(), size_t(m_text.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        const QString reason = QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(r.description())).arg(r.offset);
        Logger().Error(QStringLiteral("Failed to load XML: %1").arg(reason));
        throw EXMLParseException(QStringLiteral("Failed to parse XML: %1").arg(reason));
    }
    if (pugi::xml_node root = m_doc.document_element())
        NamespaceCanonicaliser().run(root);
}

// ---- the getters --------------------------------------------------------------------------

bool TXMLHelper::Matches(pugi::xml_node parent, pugi::xml_node child, const char* name, XmlNs ns)
{
    const char* childName = child.name();
    if (ns == XmlNs::OfParent) {
        const char* parentName = parent.name();
        const char* colon = std::strchr(parentName, ':');
        const size_t n = colon ? size_t(colon - parentName) + 1 : 0;
        return std::strncmp(childName, parentName, n) == 0 && std::strcmp(childName + n, name) == 0;
    }
    const char* prefix = prefixOf(ns);
    const size_t n = std::strlen(prefix);
    return std::strncmp(childName, prefix, n) == 0 && std::strcmp(childName + n, name) == 0;
}

pugi::xml_node TXMLHelper::FindNode(pugi::xml_node parent, const char* name, XmlNs ns)
{
    if (!parent)
        return {};
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && Matches(parent, c, name, ns))
            return c;
    return {};
}

QString TXMLHelper::GetNodeText(pugi::xml_node parent, const char* name, XmlNs ns)
{
    return fromRaw(rawText(parent, name, ns));
}

std::optional<qint64> TXMLHelper::ToInt64(const char* text)
{
    const char* end = text + std::strlen(text);
    if (*text == '+')
        ++text;
    qint64 v = 0;
    const auto [p, ec] = std::from_chars(text, end, v);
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
    const auto [p, ec] = std::from_chars(text, end, v, std::chars_format::general);
    if (ec != std::errc() || p != end || text == end)
        return std::nullopt;
    return v;
}

int TXMLHelper::GetNodeInt(pugi::xml_node parent, const char* name, int def, XmlNs ns)
{
    const std::optional<qint64> v = ToInt64(rawText(parent, name, ns).c_str());
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return def;
    return int(*v);
}

qint64 TXMLHelper::GetNodeInt64(pugi::xml_node parent, const char* name, qint64 def, XmlNs ns)
{
    return ToInt64(rawText(parent, name, ns).c_str()).value_or(def);
}

double TXMLHelper::GetNodeDouble(pugi::xml_node parent, const char* name, double def, XmlNs ns)
{
    return ToDouble(rawText(parent, name, ns).c_str()).value_or(def);
}

bool TXMLHelper::GetNodeBool(pugi::xml_node parent, const char* name, bool def, XmlNs ns)
{
    const std::string t = rawText(parent, name, ns);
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
    return QDate(partAsInt(parts[0]), partAsInt(parts[1]), partAsInt(parts[2]));
}

QDateTime TXMLHelper::ToDateTime(const QString& text)
{
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t < 0)
        return {};
    const QString datePart = text.left(t);
    QString timePart = text.mid(t + 1);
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

// ---- the records --------------------------------------------------------------------------

namespace {

using H = TXMLHelper;
constexpr XmlNs Inv = XmlNs::Invoice;

const char* localPart(pugi::xml_node n)
{
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The child elements of a local name, whatever their namespace.
template <class F>
void forEachOfAnyNamespace(pugi::xml_node parent, const char* name, F&& each)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(localPart(c), name) == 0)
            each(c);
}

TAddress readAddress(pugi::xml_node n)
{
    TAddress a;
    a.Street = H::GetNodeText(n, "street", Inv);
    a.Number = H::GetNodeText(n, "number", Inv);
    a.PostalCode = H::GetNodeText(n, "postalCode", Inv);
    a.City = H::GetNodeText(n, "city", Inv);
    return a;
}

TParty readParty(pugi::xml_node n)
{
    TParty p;
    p.HasData = true;
    p.VatNumber = H::GetNodeText(n, "vatNumber", Inv);
    p.Country = H::GetNodeText(n, "country", Inv);
    p.Branch = H::GetNodeInt(n, "branch", 0, Inv);
    p.Name = H::GetNodeText(n, "name", Inv);
    if (pugi::xml_node a = H::FindNode(n, "address", Inv))
        p.Address = readAddress(a);
    p.DocumentIdNo = H::GetNodeText(n, "documentIdNo", Inv);
    p.SupplyAccountNo = H::GetNodeText(n, "supplyAccountNo", Inv);
    p.CountryDocumentId = H::GetNodeText(n, "countryDocumentId", Inv);
    return p;
}

// What an income and an expense classification have in common.
template <class C>
C readClassification(pugi::xml_node n, XmlNs ns)
{
    C c;
    c.ClassificationType = H::GetNodeText(n, "classificationType", ns);
    c.ClassificationCategory = H::GetNodeText(n, "classificationCategory", ns);
    c.Amount = H::GetNodeDouble(n, "amount", 0, ns);
    c.Id = H::GetNodeInt(n, "id", 0, ns);
    return c;
}

TIncomeClassification readIncome(pugi::xml_node n, XmlNs ns) { return readClassification<TIncomeClassification>(n, ns); }

TExpenseClassification readExpense(pugi::xml_node n, XmlNs ns)
{
    TExpenseClassification c = readClassification<TExpenseClassification>(n, ns);
    c.VatAmount = H::GetNodeDouble(n, "vatAmount", 0, ns);
    c.VatCategory = H::GetNodeInt(n, "vatCategory", 0, ns);
    c.VatExemptionCategory = H::GetNodeInt(n, "vatExemptionCategory", 0, ns);
    return c;
}

// Classifications of a line or a summary: the elements are in the invoice
// namespace, their fields in the classification's own.
template <class Owner>
void readClassifications(pugi::xml_node n, Owner& owner)
{
    H::ForEachChild(n, "incomeClassification", Inv, [&](pugi::xml_node c) {
        owner.IncomeClassifications.push_back(readIncome(c, XmlNs::IncomeClassification));
    });
    H::ForEachChild(n, "expensesClassification", Inv, [&](pugi::xml_node c) {
        owner.ExpenseClassifications.push_back(readExpense(c, XmlNs::ExpensesClassification));
    });
}

TPaymentMethodDetail readPaymentDetail(pugi::xml_node n, XmlNs ns)
{
    TPaymentMethodDetail d;
    d.PaymentType = H::GetNodeInt(n, "type", 0, ns);
    d.Amount = H::GetNodeDouble(n, "amount", 0, ns);
    d.PaymentMethodInfo = H::GetNodeText(n, "paymentMethodInfo", ns);
    d.TipAmount = H::GetNodeDouble(n, "tipAmount", 0, ns);
    d.TransactionId = H::GetNodeText(n, "transactionId", ns);
    d.Tid = H::GetNodeText(n, "tid", ns);
    if (pugi::xml_node s = H::FindNode(n, "ProvidersSignature", ns)) {
        d.ProvidersSignature.HasData = true;
        d.ProvidersSignature.SigningAuthor = H::GetNodeText(s, "SigningAuthor", ns);
        d.ProvidersSignature.Signature = H::GetNodeText(s, "Signature", ns);
        d.ProvidersSignature.EndToEndReferenceID = H::GetNodeText(s, "EndToEndReferenceID", ns);
    }
    if (pugi::xml_node t = H::FindNode(n, "ECRToken", ns)) {
        d.ECRToken.HasData = true;
        d.ECRToken.SigningAuthor = H::GetNodeText(t, "SigningAuthor", ns);
        d.ECRToken.SessionNumber = H::GetNodeText(t, "SessionNumber", ns);
    }
    return d;
}

std::vector<qint64> readMarks(pugi::xml_node n, const char* name)
{
    std::vector<qint64> marks;
    H::ForEachChild(n, name, Inv, [&](pugi::xml_node c) { marks.push_back(H::ToInt64(rawText(c).c_str()).value_or(0)); });
    return marks;
}

TInvoiceHeader readHeader(pugi::xml_node n)
{
    TInvoiceHeader h;
    h.Series = H::GetNodeText(n, "series", Inv);
    h.AA = H::GetNodeText(n, "aa", Inv);
    h.IssueDate = H::GetNodeDate(n, "issueDate", Inv);
    h.InvoiceType = H::GetNodeText(n, "invoiceType", Inv);
    h.VatPaymentSuspension = H::GetNodeBool(n, "vatPaymentSuspension", false, Inv);
    h.Currency = H::GetNodeText(n, "currency", Inv);
    h.ExchangeRate = H::GetNodeDouble(n, "exchangeRate", 0, Inv);
    h.CorrelatedInvoices = readMarks(n, "correlatedInvoices");
    h.SelfPricing = H::GetNodeBool(n, "selfPricing", false, Inv);
    h.DispatchDate = H::GetNodeDate(n, "dispatchDate", Inv);
    h.DispatchTime = H::GetNodeText(n, "dispatchTime", Inv);
    h.VehicleNumber = H::GetNodeText(n, "vehicleNumber", Inv);
    h.MovePurpose = H::GetNodeInt(n, "movePurpose", 0, Inv);
    h.FuelInvoice = H::GetNodeBool(n, "fuelInvoice", false, Inv);
    h.SpecialInvoiceCategory = H::GetNodeInt(n, "specialInvoiceCategory", 0, Inv);
    h.InvoiceVariationType = H::GetNodeInt(n, "invoiceVariationType", 0, Inv);
    H::ForEachChild(n, "otherCorrelatedEntities", Inv, [&](pugi::xml_node c) {
        TEntityInfo e;
        e.EntityType = H::GetNodeInt(c, "type", 0, Inv);
        if (pugi::xml_node d = H::FindNode(c, "entityData", Inv))
            e.EntityData = readParty(d);
        h.OtherCorrelatedEntities.push_back(std::move(e));
    });
    if (pugi::xml_node d = H::FindNode(n, "otherDeliveryNoteHeader", Inv)) {
        TOtherDeliveryNoteHeader& o = h.OtherDeliveryNoteHeader;
        o.HasData = true;
        if (pugi::xml_node a = H::FindNode(d, "loadingAddress", Inv))
            o.LoadingAddress = readAddress(a);
        if (pugi::xml_node a = H::FindNode(d, "deliveryAddress", Inv))
            o.DeliveryAddress = readAddress(a);
        o.StartShippingBranch = H::GetNodeInt(d, "startShippingBranch", 0, Inv);
        o.CompleteShippingBranch = H::GetNodeInt(d, "completeShippingBranch", 0, Inv);
    }
    h.IsDeliveryNote = H::GetNodeBool(n, "isDeliveryNote", false, Inv);
    h.OtherMovePurposeTitle = H::GetNodeText(n, "otherMovePurposeTitle", Inv);
    h.ThirdPartyCollection = H::GetNodeBool(n, "thirdPartyCollection", false, Inv);
    h.MultipleConnectedMarks = readMarks(n, "multipleConnectedMarks");
    h.TableAA = H::GetNodeText(n, "tableAA", Inv);
    h.TotalCancelDeliveryOrders = H::GetNodeBool(n, "totalCancelDeliveryOrders", false, Inv);
    h.ReverseDeliveryNote = H::GetNodeBool(n, "reverseDeliveryNote", false, Inv);
    h.ReverseDeliveryNotePurpose = H::GetNodeInt(n, "reverseDeliveryNotePurpose", 0, Inv);
    h.ToWeigh = H::GetNodeBool(n, "toWeigh", false, Inv);
    return h;
}

TInvoiceDetail readDetail(pugi::xml_node n)
{
    TInvoiceDetail l;
    l.LineNumber = H::GetNodeInt(n, "lineNumber", 0, Inv);
    l.RecType = H::GetNodeInt(n, "recType", 0, Inv);
    l.TaricNo = H::GetNodeText(n, "TaricNo", Inv);
    l.ItemCode = H::GetNodeText(n, "itemCode", Inv);
    l.ItemDescr = H::GetNodeText(n, "itemDescr", Inv);
    l.FuelCode = H::GetNodeText(n, "fuelCode", Inv);
    l.Quantity = H::GetNodeDouble(n, "quantity", 0, Inv);
    l.MeasurementUnit = H::GetNodeInt(n, "measurementUnit", 0, Inv);
    l.InvoiceDetailType = H::GetNodeInt(n, "invoiceDetailType", 0, Inv);
    l.NetValue = H::GetNodeDouble(n, "netValue", 0, Inv);
    l.VatCategory = H::GetNodeInt(n, "vatCategory", 0, Inv);
    l.VatAmount = H::GetNodeDouble(n, "vatAmount", 0, Inv);
    l.VatExemptionCategory = H::GetNodeInt(n, "vatExemptionCategory", 0, Inv);
    if (pugi::xml_node d = H::FindNode(n, "dienergia", Inv)) {
        l.Dienergia.HasData = true;
        l.Dienergia.ApplicationId = H::GetNodeText(d, "applicationId", Inv);
        l.Dienergia.ApplicationDate = H::GetNodeDate(d, "applicationDate", Inv);
        l.Dienergia.Doy = H::GetNodeText(d, "doy", Inv);
        l.Dienergia.ShipId = H::GetNodeText(d, "shipId", Inv);
    }
    l.DiscountOption = H::GetNodeBool(n, "discountOption", false, Inv);
    l.WithheldAmount = H::GetNodeDouble(n, "withheldAmount", 0, Inv);
    l.WithheldPercentCategory = H::GetNodeInt(n, "withheldPercentCategory", 0, Inv);
    l.StampDutyAmount = H::GetNodeDouble(n, "stampDutyAmount", 0, Inv);
    l.StampDutyPercentCategory = H::GetNodeInt(n, "stampDutyPercentCategory", 0, Inv);
    l.FeesAmount = H::GetNodeDouble(n, "feesAmount", 0, Inv);
    l.FeesPercentCategory = H::GetNodeInt(n, "feesPercentCategory", 0, Inv);
    l.OtherTaxesPercentCategory = H::GetNodeInt(n, "otherTaxesPercentCategory", 0, Inv);
    l.OtherTaxesAmount = H::GetNodeDouble(n, "otherTaxesAmount", 0, Inv);
    l.DeductionsAmount = H::GetNodeDouble(n, "deductionsAmount", 0, Inv);
    l.LineComments = H::GetNodeText(n, "lineComments", Inv);
    readClassifications(n, l);
    l.Quantity15 = H::GetNodeDouble(n, "quantity15", 0, Inv);
    l.OtherMeasurementUnitQuantity = H::GetNodeInt(n, "otherMeasurementUnitQuantity", 0, Inv);
    l.OtherMeasurementUnitTitle = H::GetNodeText(n, "otherMeasurementUnitTitle", Inv);
    l.NotVAT195 = H::GetNodeBool(n, "notVAT195", false, Inv);
    l.MovePurposeLine = H::GetNodeInt(n, "movePurposeLine", 0, Inv);
    l.OtherMovePurposeLineTitle = H::GetNodeText(n, "otherMovePurposeLineTitle", Inv);
    return l;
}

TInvoiceSummary readSummary(pugi::xml_node n)
{
    TInvoiceSummary s;
    s.TotalNetValue = H::GetNodeDouble(n, "totalNetValue", 0, Inv);
    s.TotalVatAmount = H::GetNodeDouble(n, "totalVatAmount", 0, Inv);
    s.TotalWithheldAmount = H::GetNodeDouble(n, "totalWithheldAmount", 0, Inv);
    s.TotalFeesAmount = H::GetNodeDouble(n, "totalFeesAmount", 0, Inv);
    s.TotalStampDutyAmount = H::GetNodeDouble(n, "totalStampDutyAmount", 0, Inv);
    s.TotalOtherTaxesAmount = H::GetNodeDouble(n, "totalOtherTaxesAmount", 0, Inv);
    s.TotalDeductionsAmount = H::GetNodeDouble(n, "totalDeductionsAmount", 0, Inv);
    s.TotalGrossValue = H::GetNodeDouble(n, "totalGrossValue", 0, Inv);
    readClassifications(n, s);
    return s;
}

TInvoice readInvoice(pugi::xml_node n)
{
    TInvoice inv;
    inv.Uid = H::GetNodeText(n, "uid", Inv);
    inv.Mark = H::GetNodeInt64(n, "mark", 0, Inv);
    inv.CancelledByMark = H::GetNodeInt64(n, "cancelledByMark", 0, Inv);
    inv.AuthenticationCode = H::GetNodeText(n, "authenticationCode", Inv);
    inv.TransmissionFailure = H::GetNodeInt(n, "transmissionFailure", 0, Inv);
    inv.QrCodeUrl = H::GetNodeText(n, "qrCodeUrl", Inv);
    inv.DownloadingInvoiceUrl = H::GetNodeText(n, "downloadingInvoiceUrl", Inv);
    inv.InvoiceDeliveryStatus = H::GetNodeInt(n, "invoiceDeliveryStatus", 0, Inv);
    if (pugi::xml_node p = H::FindNode(n, "issuer", Inv))
        inv.Issuer = readParty(p);
    if (pugi::xml_node p = H::FindNode(n, "counterpart", Inv))
        inv.Counterpart = readParty(p);
    if (pugi::xml_node h = H::FindNode(n, "invoiceHeader", Inv))
        inv.Header = readHeader(h);
    if (pugi::xml_node s = H::FindNode(n, "invoiceSummary", Inv))
        inv.Summary = readSummary(s);
    if (pugi::xml_node pm = H::FindNode(n, "paymentMethods", Inv))
        H::ForEachChild(pm, "paymentMethodDetails", Inv,
                        [&](pugi::xml_node d) { inv.PaymentMethods.push_back(readPaymentDetail(d, Inv)); });
    H::ForEachChild(n, "invoiceDetails", Inv, [&](pugi::xml_node d) { inv.Details.push_back(readDetail(d)); });
    if (pugi::xml_node t = H::FindNode(n, "taxesTotals", Inv))
        H::ForEachChild(t, "taxes", Inv, [&](pugi::xml_node x) {
            TTaxTotal tax;
            tax.TaxType = H::GetNodeInt(x, "taxType", 0, Inv);
            tax.TaxCategory = H::GetNodeInt(x, "taxCategory", 0, Inv);
            tax.UnderlyingValue = H::GetNodeDouble(x, "underlyingValue", 0, Inv);
            tax.TaxAmount = H::GetNodeDouble(x, "taxAmount", 0, Inv);
            tax.Id = H::GetNodeInt(x, "id", 0, Inv);
            inv.TaxesTotals.push_back(tax);
        });
    H::ForEachChild(n, "packingsDeclarations", Inv, [&](pugi::xml_node p) {
        TPackingsDeclaration decl;
        H::ForEachChild(p, "Packages", Inv, [&](pugi::xml_node k) {
            TPackagingDetail d;
            d.PackagingType = H::GetNodeInt(k, "packagingType", 0, Inv);
            d.Quantity = H::GetNodeInt(k, "quantity", 0, Inv);
            d.OtherPackagingTypeTitle = H::GetNodeText(k, "otherPackagingTypeTitle", Inv);
            decl.Packages.push_back(std::move(d));
        });
        inv.PackingsDeclarations.push_back(std::move(decl));
    });
    if (pugi::xml_node lc = H::FindNode(n, "deliveryLifecycle", Inv)) {
        forEachOfAnyNamespace(lc, "deliveryEvents", [&](pugi::xml_node e) {
            TDeliveryEvent ev;
            ev.EventType = H::GetNodeText(e, "eventType");
            ev.EventTimestamp = H::GetNodeDateTime(e, "eventTimestamp");
            ev.ActorVat = H::GetNodeText(e, "actorVat");
            ev.Mark = H::GetNodeInt64(e, "mark");
            inv.DeliveryLifecycle.push_back(std::move(ev));
        });
    }
    return inv;
}

template <class Doc, class Detail, class Data>
Doc readClassificationDoc(pugi::xml_node n, XmlNs ns, const char* detailsName, const char* dataName,
                          Data (*readData)(pugi::xml_node, XmlNs), int Doc::*postMode)
{
    Doc doc;
    doc.InvoiceMark = H::GetNodeInt64(n, "invoiceMark", 0, ns);
    doc.ClassificationMark = H::GetNodeInt64(n, "classificationMark", 0, ns);
    doc.EntityVatNumber = H::GetNodeText(n, "entityVatNumber", ns);
    if (postMode)
        doc.*postMode = H::GetNodeInt(n, "classificationPostMode", 0, ns);
    if (H::NodeExists(n, "transactionMode", ns)) {
        doc.HasTransactionMode = true;
        doc.TransactionMode = H::GetNodeInt(n, "transactionMode", 0, ns);
        return doc;
    }
    H::ForEachChild(n, detailsName, ns, [&](pugi::xml_node d) {
        Detail detail;
        detail.LineNumber = H::GetNodeInt(d, "lineNumber", 0, ns);
        H::ForEachChild(d, dataName, ns, [&](pugi::xml_node c) { detail.ClassificationData.push_back(readData(c, ns)); });
        doc.Details.push_back(std::move(detail));
    });
    return doc;
}

TResponseDoc readResponseDoc(pugi::xml_node root)
{
    TResponseDoc doc;
    forEachOfAnyNamespace(root, "response", [&](pugi::xml_node r) {
        TAPIResponse a;
        a.Index = H::GetNodeInt(r, "index");
        a.InvoiceUid = H::GetNodeText(r, "invoiceUid");
        a.InvoiceMark = H::GetNodeInt64(r, "invoiceMark");
        a.ClassificationMark = H::GetNodeInt64(r, "classificationMark");
        a.CancellationMark = H::GetNodeInt64(r, "cancellationMark");
        a.PaymentMethodMark = H::GetNodeInt64(r, "paymentMethodMark");
        a.AuthenticationCode = H::GetNodeText(r, "authenticationCode");
        a.QrUrl = H::GetNodeText(r, "qrUrl");
        a.StatusCode = H::GetNodeText(r, "statusCode");
        if (pugi::xml_node errors = H::FindNode(r, "errors"))
            H::ForEachChild(errors, "error", XmlNs::OfParent, [&](pugi::xml_node e) {
                a.Errors.push_back({{}, H::GetNodeText(e, "message"), H::GetNodeText(e, "code")});
            });
        doc.Responses.push_back(std::move(a));
    });
    return doc;
}

QString localName(pugi::xml_node n) { return QString::fromUtf8(localPart(n)); }

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

TRequestedDoc TMyDataXMLParser::ParseRequestedDoc(const QString& xml) const { return ParseRequestedDoc(xml.toUtf8()); }

TRequestedDoc TMyDataXMLParser::ParseRequestedDoc(const QByteArray& utf8) const
{
    TRequestedDoc page;
    Logger().Info(QStringLiteral("Parsing RequestedDoc, XML size: %1 bytes").arg(utf8.size()));
    const TXmlReply reply(utf8);
    const pugi::xml_node root = reply.root();
    if (!root) {
        Logger().Warning(QStringLiteral("Empty XML document"));
        return page;
    }
    if (localName(root) == QLatin1String("ResponseDoc")) {
        // No page: an error, or nothing to give.
        QStringList errors;
        for (const TAPIResponse& r : readResponseDoc(root).Responses)
            for (const TAPIError& e : r.Errors)
                errors << QStringLiteral("%1: %2").arg(e.Code, e.Message);
        if (!errors.isEmpty())
            throw EMyDataReplyError(QStringLiteral("myDATA answered with errors: %1").arg(errors.join(QStringLiteral("; "))));
        Logger().Info(QStringLiteral("ResponseDoc without errors in place of a page: nothing to download"));
        return page;
    }

    if (pugi::xml_node t = H::FindNode(root, "continuationToken", Inv)) {
        page.ContinuationToken.NextPartitionKey = H::GetNodeText(t, "nextPartitionKey", Inv);
        page.ContinuationToken.NextRowKey = H::GetNodeText(t, "nextRowKey", Inv);
    }
    if (pugi::xml_node d = H::FindNode(root, "invoicesDoc", Inv))
        H::ForEachChild(d, "invoice", Inv, [&](pugi::xml_node n) {
            page.Invoices.push_back(readInvoice(n));
            const TInvoice& inv = page.Invoices.back();
            Logger().Debug(QStringLiteral("Parsed invoice: Mark=%1, Type=%2, Series=%3, AA=%4")
                               .arg(inv.Mark)
                               .arg(inv.Header.InvoiceType, inv.Header.Series, inv.Header.AA));
        });
    if (pugi::xml_node d = H::FindNode(root, "cancelledInvoicesDoc", Inv))
        H::ForEachChild(d, "cancelledInvoice", Inv, [&](pugi::xml_node n) {
            TCancelledInvoice c;
            c.InvoiceMark = H::GetNodeInt64(n, "invoiceMark", 0, Inv);
            c.CancellationMark = H::GetNodeInt64(n, "cancellationMark", 0, Inv);
            c.CancellationDate = H::GetNodeDate(n, "cancellationDate", Inv);
            page.CancelledInvoices.push_back(c);
        });
    if (pugi::xml_node d = H::FindNode(root, "incomeClassificationsDoc", Inv))
        H::ForEachChild(d, "incomeInvoiceClassification", XmlNs::IncomeClassification, [&](pugi::xml_node n) {
            page.IncomeClassifications.push_back(
                readClassificationDoc<TInvoiceIncomeClassification, TIncomeClassificationDetail, TIncomeClassification>(
                    n, XmlNs::IncomeClassification, "invoicesIncomeClassificationDetails",
                    "incomeClassificationDetailData", &readIncome, nullptr));
        });
    if (pugi::xml_node d = H::FindNode(root, "expensesClassificationsDoc", Inv))
        H::ForEachChild(d, "expensesInvoiceClassification", XmlNs::ExpensesClassification, [&](pugi::xml_node n) {
            page.ExpenseClassifications.push_back(
                readClassificationDoc<TInvoiceExpenseClassification, TExpenseClassificationDetail, TExpenseClassification>(
                    n, XmlNs::ExpensesClassification, "invoicesExpensesClassificationDetails",
                    "expensesClassificationDetailData", &readExpense, &TInvoiceExpenseClassification::ClassificationPostMode));
        });
    if (pugi::xml_node d = H::FindNode(root, "paymentMethodsDoc", Inv))
        H::ForEachChild(d, "paymentMethods", XmlNs::PaymentMethod, [&](pugi::xml_node n) {
            constexpr XmlNs Pm = XmlNs::PaymentMethod;
            TPaymentMethodDoc p;
            p.InvoiceMark = H::GetNodeInt64(n, "invoiceMark", 0, Pm);
            p.PaymentMethodMark = H::GetNodeInt64(n, "paymentMethodMark", 0, Pm);
            p.EntityVatNumber = H::GetNodeText(n, "entityVatNumber", Pm);
            H::ForEachChild(n, "paymentMethodDetails", Pm,
                            [&](pugi::xml_node x) { p.PaymentMethodDetails.push_back(readPaymentDetail(x, Pm)); });
            page.PaymentMethods.push_back(std::move(p));
        });

    Logger().Info(QStringLiteral("Parsed: %1 invoices, %2 cancelled, %3 income cls, %4 expense cls, %5 payments. HasMore=%6")
                      .arg(page.Invoices.size())
                      .arg(page.CancelledInvoices.size())
                      .arg(page.IncomeClassifications.size())
                      .arg(page.ExpenseClassifications.size())
                      .arg(page.PaymentMethods.size())
                      .arg(boolText(page.ContinuationToken.HasMore())));
    return page;
}

TResponseDoc TMyDataXMLParser::ParseResponseDoc(const QString& xml) const
{
    const TXmlReply reply(xml.toUtf8());
    return reply.root() ? readResponseDoc(reply.root()) : TResponseDoc{};
}

std::map<int, TLineItemDescs> TMyDataXMLParser::ParseInvoicesDocLineItems(const QString& xml) const
{
    std::map<int, TLineItemDescs> items;
    if (xml.isEmpty())
        return items;
    try {
        const TXmlReply reply(xml.toUtf8());
        const pugi::xml_node invoice = H::FindNode(reply.root(), "invoice", Inv);
        H::ForEachChild(invoice, "invoiceDetails", Inv, [&](pugi::xml_node d) {
            const int line = H::GetNodeInt(d, "lineNumber", 0, Inv);
            if (line > 0)
                items[line] = {H::GetNodeText(d, "itemCode", Inv), H::GetNodeText(d, "itemDescr", Inv)};
        });
    } catch (const std::exception& e) {
        Logger().Warning(QStringLiteral("ParseInvoicesDocLineItems failed: %1").arg(errorText(e)));
    }
    return items;
}

} // namespace qv::purchases
