#include "shell/net/GsisRegistryClient.h"

#include "shell/net/ServiceEndpoints.h"

#include <cstring>
#include <pugixml.hpp>
#include <sstream>

namespace qv {

namespace {

constexpr char kSoap[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr char kSecurity[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr char kService[] = "http://rgwspublic2/RgWsPublic2Service";
constexpr char kTypes[] = "http://rgwspublic2/RgWsPublic2";

std::string utf8(const QString& s) { return s.toStdString(); }

// The namespace of an element: its prefix looked up on it and its ancestors.
std::string namespaceOf(pugi::xml_node element)
{
    const std::string name = element.name();
    const size_t colon = name.find(':');
    const std::string attribute = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    for (pugi::xml_node n = element; n; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attribute.c_str()))
            return a.value();
    return {};
}

const char* localName(pugi::xml_node element)
{
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child(pugi::xml_node parent, const char* name, const char* ns)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), name) == 0 && namespaceOf(c) == ns)
            return c;
    return {};
}

QString text(pugi::xml_node n) { return QString::fromUtf8(n.child_value()).trimmed(); }
QString text(pugi::xml_node parent, const char* name) { return text(child(parent, name, kTypes)); }

TGsisCompanyInfo failure(const QString& message, bool connection = false)
{
    TGsisCompanyInfo r;
    r.ErrorMessage = message;
    r.IsConnectionError = connection;
    return r;
}

} // namespace

TGsisRegistryClient::TGsisRegistryClient() = default;
TGsisRegistryClient::TGsisRegistryClient(HttpSettings settings) : m_http(std::move(settings)) {}

QByteArray TGsisRegistryClient::BuildRequest(const TGsisCredentials& c, const QString& vatNumber)
{
    pugi::xml_document doc;
    pugi::xml_node env = doc.append_child("env:Envelope");
    env.append_attribute("xmlns:env") = kSoap;
    env.append_attribute("xmlns:ns1") = kSecurity;
    env.append_attribute("xmlns:ns2") = kService;
    env.append_attribute("xmlns:ns3") = kTypes;
    pugi::xml_node token = env.append_child("env:Header").append_child("ns1:Security").append_child("ns1:UsernameToken");
    token.append_child("ns1:Username").text().set(utf8(c.UserName).c_str());
    token.append_child("ns1:Password").text().set(utf8(c.Password).c_str());
    pugi::xml_node input = env.append_child("env:Body").append_child("ns2:rgWsPublic2AfmMethod").append_child("ns2:INPUT_REC");
    input.append_child("ns3:afm_called_by").text().set(utf8(c.CallerVatNumber).c_str());
    input.append_child("ns3:afm_called_for").text().set(utf8(vatNumber).c_str());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

TGsisCompanyInfo TGsisRegistryClient::ParseReply(const QByteArray& reply)
{
    if (reply.trimmed().isEmpty())
        return failure(QStringLiteral("Empty response from GSIS"));
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(reply.constData(), size_t(reply.size()));
    if (!parsed)
        return failure(QStringLiteral("Failed to parse GSIS XML: ") + QString::fromUtf8(parsed.description()));
    const pugi::xml_node root = doc.document_element();
    if (!root)
        return failure(QStringLiteral("No root element in GSIS response"));
    const pugi::xml_node body = child(root, "Body", kSoap);
    if (!body)
        return failure(QStringLiteral("No SOAP Body in GSIS response"));
    if (const pugi::xml_node fault = child(body, "Fault", kSoap)) {
        std::ostringstream all;
        for (const pugi::xpath_node& n : fault.select_nodes(".//text()"))
            all << n.node().value() << ' ';
        return failure(QStringLiteral("GSIS SOAP Fault: ") + QString::fromStdString(all.str()).simplified(), true);
    }
    const pugi::xml_node method = child(body, "rgWsPublic2AfmMethodResponse", kService);
    if (!method)
        return failure(QStringLiteral("No method response element in GSIS reply"));
    const pugi::xml_node result = child(method, "result", kService);
    if (!result)
        return failure(QStringLiteral("No result element in GSIS reply"));
    const pugi::xml_node rt = child(result, "rg_ws_public2_result_rtType", kTypes);
    if (!rt)
        return failure(QStringLiteral("No result type in GSIS reply"));
    if (const pugi::xml_node error = child(rt, "error_rec", kTypes)) {
        const QString code = text(error, "error_code");
        if (!code.isEmpty()) {
            QString message = text(error, "error_descr");
            if (message.isEmpty())
                message = QStringLiteral("GSIS error code: ") + code;
            return failure(message, message.contains(QStringLiteral("κωδικού")) || message.contains(QStringLiteral("κλείδωμα")));
        }
    }
    const pugi::xml_node basic = child(rt, "basic_rec", kTypes);
    if (!basic)
        return failure(QStringLiteral("No basic_rec in GSIS response"));
    TGsisCompanyInfo info;
    info.Success = true;
    info.Name = text(basic, "onomasia");
    info.Title = text(basic, "commer_title");
    info.Street = (text(basic, "postal_address") + QLatin1Char(' ') + text(basic, "postal_address_no")).trimmed();
    info.City = text(basic, "postal_area_description");
    info.Zip = text(basic, "postal_zip_code");
    info.DoyCode = text(basic, "doy");
    info.DoyName = text(basic, "doy_descr");
    info.ActiveDesc = text(basic, "deactivation_flag_descr");
    info.LegalStatus = text(basic, "legal_status_descr");
    info.FirmFlag = text(basic, "firm_flag_descr");
    if (const pugi::xml_node activities = child(rt, "firm_act_tab", kTypes))
        info.JobType = text(child(activities, "item", kTypes), "firm_act_descr");
    return info;
}

TGsisCompanyInfo TGsisRegistryClient::LookupVat(const TGsisCredentials& credentials, const QString& vatNumber) const
{
    if (vatNumber.trimmed().isEmpty())
        return failure(QStringLiteral("Empty VAT number"));
    HttpRequest request;
    request.method = "POST";
    try {
        request.url = ServiceEndpoints::require(ServiceKey::GsisRegistry);
    } catch (const std::exception& e) {
        return failure(QStringLiteral("GSIS connection error: ") + errorText(e), true);
    }
    request.service = ServiceKey::GsisRegistry;
    request.carriesCredential = true; // the password travels in the envelope
    request.headers.set("Content-Type", "application/soap+xml; charset=utf-8");
    request.connectTimeoutMs = ConnectTimeoutMs;
    request.totalTimeoutMs = ConnectTimeoutMs + ReplyTimeoutMs;
    request.body = BuildRequest(credentials, vatNumber);
    HttpResponse reply;
    try {
        reply = m_http.send(request);
    } catch (const std::exception& e) {
        request.body.fill('\0');
        return failure(QStringLiteral("GSIS connection error: ") + errorText(e).replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
                       true);
    }
    request.body.fill('\0'); // it held the password
    if (reply.status == 200)
        return ParseReply(reply.body);
    if (reply.status == 500) {
        TGsisCompanyInfo info = ParseReply(reply.body);
        if (!info.Success && info.ErrorMessage.isEmpty())
            info.ErrorMessage = QStringLiteral("GSIS HTTP 500");
        return info;
    }
    return failure(QStringLiteral("GSIS HTTP %1").arg(reply.status), true);
}

} // namespace qv
