/*
 * Asks the registry service about a VAT number or its version and turns the answer into plain
 * structs. A lookup builds a SOAP envelope, post() sends it and hands back the reply's bytes, and
 * the parser passes them through replyBody() before picking fields out of the Body. Failures
 * travel as message text in the result, with a flag in the company result separating trouble with
 * the service or login from an answer about the number. The build and parse steps are static and
 * do no network work, so they can be run on their own.
 */
#include "shell/net/GsisRegistryClient.h"

#include "shell/net/ServiceEndpoints.h"

#include <cstring>
#include <pugixml.hpp>
#include <sstream>

namespace qv {

namespace {

// Replies are matched against these namespace strings, not against prefixes, so the service may
// choose other prefixes than the ns1 to ns3 written in requests.
constexpr char kSoap[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr char kSecurity[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr char kUtility[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr char kPasswordText[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";
constexpr char kService[] = "http://rgwspublic2/RgWsPublic2Service";
constexpr char kTypes[] = "http://rgwspublic2/RgWsPublic2";

// Callers take c_str() of the returned temporary within a single expression; pugixml copies the
// text before the temporary goes.
std::string utf8(const QString& s) { return s.toStdString(); }

// The namespace of an element: its prefix looked up on it and its ancestors.
std::string namespaceOf(pugi::xml_node element)
{
    // "ns3:afm" searches for the attribute "xmlns:ns3" and plain "afm" for "xmlns". The nearest
    // declaration wins, as XML scoping requires, and an undeclared prefix gives an empty string.
    const std::string name = element.name();
    const size_t colon = name.find(':');
    const std::string attribute = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    for (pugi::xml_node n = element; n; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attribute.c_str()))
            return a.value();
    return {};
}

// The result points into the node's own name, so it lives no longer than the document: "env:Body"
// gives "Body".
const char* localName(pugi::xml_node element)
{
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Looks at direct children only and returns the first match, or a null node. A null parent has no
// children in pugixml, so lookups can be chained without a test at each step.
pugi::xml_node child(pugi::xml_node parent, const char* name, const char* ns)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(localName(c), name) == 0 && namespaceOf(c) == ns)
            return c;
    return {};
}

// A null node's child_value() is an empty string, so an absent element and an empty one both read
// as empty text.
QString text(pugi::xml_node n) { return QString::fromUtf8(n.child_value()).trimmed(); }
QString text(pugi::xml_node parent, const char* name) { return text(child(parent, name, kTypes)); }

// A registry date ("2001-05-17", maybe with a time or a zone after it); null when absent.
QDate date(pugi::xml_node parent, const char* name)
{
    return QDate::fromString(text(parent, name).left(10), QStringLiteral("yyyy-MM-dd"));
}

// An envelope with the service's namespaces and an empty header and body.
struct Envelope {
    // The document owns the nodes; header and body are only handles into it and are valid while
    // the Envelope lives.
    pugi::xml_document doc;
    pugi::xml_node header;
    pugi::xml_node body;

    Envelope()
    {
        pugi::xml_node env = doc.append_child("env:Envelope");
        env.append_attribute("xmlns:env") = kSoap;
        env.append_attribute("xmlns:ns1") = kSecurity;
        env.append_attribute("xmlns:ns2") = kService;
        env.append_attribute("xmlns:ns3") = kTypes;
        env.append_attribute("xmlns:wsu") = kUtility;
        header = env.append_child("env:Header");
        body = env.append_child("env:Body");
    }
    QByteArray text() const
    {
        std::ostringstream out;
        // Raw format adds no indentation or line breaks to the message. The XML declaration is
        // left out, and post() names the UTF-8 charset in the Content-Type header instead.
        doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        return QByteArray::fromStdString(out.str());
    }
};

// The SOAP Body of a reply, or why there is none. A reply that is no SOAP
// message at all is a failure of the service (connection), not an answer
// about the number asked.
pugi::xml_node replyBody(pugi::xml_document& doc, const QByteArray& reply, QString& error, bool& connection)
{
    // Starts as true so that each early return below counts as a service failure; it is cleared
    // only once a Body without a Fault has been found.
    connection = true;
    const auto unreadable = [&error](const QString& how) {
        error = TGsisRegistryClient::UnreadableReply.arg(how);
        return pugi::xml_node();
    };
    if (reply.trimmed().isEmpty())
        return unreadable(TGsisRegistryClient::EmptyReply);
    const pugi::xml_parse_result parsed = doc.load_buffer(reply.constData(), size_t(reply.size()));
    if (!parsed)
        return unreadable(TGsisRegistryClient::NotXmlReply.arg(QString::fromUtf8(parsed.description())));
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node body = root ? child(root, "Body", kSoap) : pugi::xml_node();
    if (!body)
        return unreadable(TGsisRegistryClient::NotSoapReply);
    // A Fault leaves the connection flag set. Its text nodes are joined with spaces, whatever
    // their depth, and simplified() then collapses the gaps: "env:Sender" and "Bad token" become
    // "env:Sender Bad token".
    if (const pugi::xml_node fault = child(body, "Fault", kSoap)) {
        std::ostringstream all;
        for (const pugi::xpath_node& n : fault.select_nodes(".//text()"))
            all << n.node().value() << ' ';
        error = TGsisRegistryClient::ServiceFault.arg(QString::fromStdString(all.str()).simplified());
        return {};
    }
    connection = false;
    return body;
}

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

// The security header carries the login and the body carries the two VAT numbers: the caller's own
// and the one asked about. Both numbers are written as given, without trimming or checking.
QByteArray TGsisRegistryClient::BuildRequest(const TGsisCredentials& c, const QString& vatNumber)
{
    Envelope e;
    pugi::xml_node security = e.header.append_child("ns1:Security");
    security.append_attribute("env:mustUnderstand") = "true";
    pugi::xml_node token = security.append_child("ns1:UsernameToken");
    if (!c.TokenId.isEmpty())
        token.append_attribute("wsu:Id") = utf8(c.TokenId).c_str();
    token.append_child("ns1:Username").text().set(utf8(c.UserName).c_str());
    pugi::xml_node password = token.append_child("ns1:Password");
    password.append_attribute("Type") = kPasswordText;
    password.text().set(utf8(c.Password).c_str());
    pugi::xml_node input = e.body.append_child("ns2:rgWsPublic2AfmMethod").append_child("ns2:INPUT_REC");
    input.append_child("ns3:afm_called_by").text().set(utf8(c.CallerVatNumber).c_str());
    input.append_child("ns3:afm_called_for").text().set(utf8(vatNumber).c_str());
    // Must be serialised before the password node is emptied below, or the request would go out
    // with an empty password. The returned bytes still hold it, and post() overwrites its request
    // body after sending.
    const QByteArray out = e.text();
    password.text().set(""); // the document's copy of the password
    return out;
}

QByteArray TGsisRegistryClient::BuildVersionRequest()
{
    Envelope e;
    e.body.append_child("ns2:rgWsPublic2VersionInfo");
    return e.text();
}

TGsisVersion TGsisRegistryClient::ParseVersionReply(const QByteArray& reply)
{
    TGsisVersion v;
    pugi::xml_document doc;
    bool connection = false;
    // Any failure text goes straight into v.ErrorMessage. The connection flag is needed for the
    // call but dropped, as TGsisVersion has no field for it.
    const pugi::xml_node body = replyBody(doc, reply, v.ErrorMessage, connection);
    if (!body)
        return v;
    const pugi::xml_node response = child(body, "rgWsPublic2VersionInfoResponse", kService);
    if (!response) {
        v.ErrorMessage = UnreadableReply.arg(MissingElement.arg(QStringLiteral("rgWsPublic2VersionInfoResponse")));
        return v;
    }
    v.Version = text(child(response, "result", kService));
    return v;
}

// Descends from the Body through the method response and result to the record, and a missing level
// fails with that element's name in the message. These failures do not set IsConnectionError; only
// replyBody() and certain registry messages do. The nodes belong to the local doc, so values are
// copied into strings before returning.
TGsisCompanyInfo TGsisRegistryClient::ParseReply(const QByteArray& reply)
{
    pugi::xml_document doc;
    QString error;
    bool connection = false;
    const pugi::xml_node body = replyBody(doc, reply, error, connection);
    if (!body)
        return failure(error, connection);
    const pugi::xml_node method = child(body, "rgWsPublic2AfmMethodResponse", kService);
    if (!method)
        return failure(UnreadableReply.arg(MissingElement.arg(QStringLiteral("rgWsPublic2AfmMethodResponse"))));
    const pugi::xml_node result = child(method, "result", kService);
    if (!result)
        return failure(UnreadableReply.arg(MissingElement.arg(QStringLiteral("result"))));
    const pugi::xml_node rt = child(result, "rg_ws_public2_result_rtType", kTypes);
    if (!rt)
        return failure(UnreadableReply.arg(MissingElement.arg(QStringLiteral("rg_ws_public2_result_rtType"))));
    if (const pugi::xml_node error = child(rt, "error_rec", kTypes)) {
        const QString code = text(error, "error_code");
        // An error_rec with an empty error_code is not a refusal; reading goes on to basic_rec.
        if (!code.isEmpty()) {
            QString message = text(error, "error_descr");
            if (message.isEmpty())
                message = RegistryCode.arg(code);
            // The registry's wording decides whether the refusal concerns the login: a message
            // containing either word sets IsConnectionError. The match is case-sensitive. The
            // fallback RegistryCode text says "κωδικό", not "κωδικού", so a refusal without a
            // description does not set the flag through its fixed wording.
            TGsisCompanyInfo r = failure(message, message.contains(QStringLiteral("κωδικού")) || message.contains(QStringLiteral("κλείδωμα")));
            r.ErrorCode = code;
            return r;
        }
    }
    const pugi::xml_node basic = child(rt, "basic_rec", kTypes);
    if (!basic)
        return failure(UnreadableReply.arg(MissingElement.arg(QStringLiteral("basic_rec"))));
    TGsisCompanyInfo info;
    info.Success = true;
    info.Name = text(basic, "onomasia");
    info.Title = text(basic, "commer_title");
    // trimmed() removes the joining space when a part is absent: "Ερμού" with no number stays
    // "Ερμού", and two empty parts give an empty street.
    info.Street = (text(basic, "postal_address") + QLatin1Char(' ') + text(basic, "postal_address_no")).trimmed();
    info.City = text(basic, "postal_area_description");
    info.Zip = text(basic, "postal_zip_code");
    info.DoyCode = text(basic, "doy");
    info.DoyName = text(basic, "doy_descr");
    info.ActiveDesc = text(basic, "deactivation_flag_descr");
    info.LegalStatus = text(basic, "legal_status_descr");
    info.FirmFlag = text(basic, "firm_flag_descr");
    info.Afm = text(basic, "afm");
    info.StreetName = text(basic, "postal_address");
    info.StreetNumber = text(basic, "postal_address_no");
    // Only the exact text "2" counts; an absent flag or another value reads as not deactivated.
    info.Deactivated = text(basic, "deactivation_flag") == QLatin1String("2");
    info.NaturalPerson = text(basic, "i_ni_flag_descr") == QStringLiteral("ΦΠ");
    info.RegistDate = date(basic, "regist_date");
    info.StopDate = date(basic, "stop_date");
    if (const pugi::xml_node activities = child(rt, "firm_act_tab", kTypes)) {
        // Takes the first item whatever its firm_act_kind, so it need not be the main activity.
        // With no item it stays empty.
        info.JobType = text(child(activities, "item", kTypes), "firm_act_descr");
        // The same test as child() makes, but continued over the siblings, so that each matching
        // item is listed and other elements are passed over.
        for (pugi::xml_node item = activities.first_child(); item; item = item.next_sibling())
            if (item.type() == pugi::node_element && std::strcmp(localName(item), "item") == 0 && namespaceOf(item) == kTypes)
                info.Activities << TGsisActivity{text(item, "firm_act_kind"), text(item, "firm_act_kind_descr"),
                                                 text(item, "firm_act_code"), text(item, "firm_act_descr")};
    }
    return info;
}

// Returns the reply's body for HTTP 200 and 500, otherwise nullopt with the reason in error.
// Standard exceptions from the address lookup and from the send are caught here and become that
// text, which lets the public calls report failures without raising.
std::optional<QByteArray> TGsisRegistryClient::post(const QString& operation, QByteArray body, bool carriesLogin,
                                                    QString& error) const
{
    HttpRequest request;
    request.method = "POST";
    request.service = ServiceKey::GsisRegistry;
    request.carriesCredential = carriesLogin; // the user name token
    try {
        request.url = ServiceEndpoints::require(ServiceKey::GsisRegistry);
    } catch (const std::exception& e) {
        error = NoConnection.arg(errorText(e));
        return std::nullopt;
    }
    // SOAP 1.2 carries the action as a parameter of the content type. Here it is the service
    // namespace, a colon and the operation, so a version request's action ends in
    // ":rgWsPublic2VersionInfo".
    request.headers.set("Content-Type", QByteArray("application/soap+xml; charset=utf-8; action=\"") + kService + ':'
                                            + operation.toUtf8() + '"');
    request.connectTimeoutMs = ConnectTimeoutMs;
    // 15000 + 30000 = 45000 ms, so a connection that takes its full allowance still leaves the
    // reply its own 30000 ms.
    request.totalTimeoutMs = ConnectTimeoutMs + ReplyTimeoutMs;
    request.body = std::move(body);
    HttpResponse reply;
    try {
        reply = m_http.send(request);
    } catch (const std::exception& e) {
        request.body.fill('\0'); // it may hold the password
        error = NoConnection.arg(errorText(e).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        return std::nullopt;
    }
    request.body.fill('\0');
    // SOAP services send faults with HTTP 500, so that body is passed on for replyBody() to
    // extract the service's own explanation; other statuses are reported by number alone.
    if (reply.status == 200 || reply.status == 500)
        return reply.body;
    error = HttpFailure.arg(reply.status);
    return std::nullopt;
}

TGsisCompanyInfo TGsisRegistryClient::LookupVat(const TGsisCredentials& credentials, const QString& vatNumber) const
{
    // A blank number is refused before anything is sent, and not as a connection error. Trimming
    // serves this test only.
    if (vatNumber.trimmed().isEmpty())
        return failure(NoNumber);
    QString error;
    const std::optional<QByteArray> reply = post(QStringLiteral("rgWsPublic2AfmMethod"), BuildRequest(credentials, vatNumber), true, error);
    // No usable reply came, so nothing was learned about the number and the failure is marked as a
    // connection error.
    if (!reply)
        return failure(error, true);
    TGsisCompanyInfo info = ParseReply(*reply);
    if (!info.Success && info.ErrorMessage.isEmpty())
        info.ErrorMessage = HttpFailure.arg(500);
    return info;
}

TGsisVersion TGsisRegistryClient::VersionInfo() const
{
    TGsisVersion v;
    const std::optional<QByteArray> reply = post(QStringLiteral("rgWsPublic2VersionInfo"), BuildVersionRequest(), false, v.ErrorMessage);
    return reply ? ParseVersionReply(*reply) : v;
}

} // namespace qv
