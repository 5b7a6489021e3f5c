#include "clientregister/TeCustomer.h"

#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/security/SecretBox.h"

namespace qv {

namespace {

const QString Section = QStringLiteral("ClientRegister");

// The reply as it is kept: the user id is a credential of the company at the
// register, so the copy on disk never holds it.
QByteArray MaskedReply(const QByteArray& body)
{
    nlohmann::ordered_json reply = nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        return body;
    auto response = reply.find("response");
    if (response != reply.end() && response->is_object() && response->contains("aaedeUserId"))
        (*response)["aaedeUserId"] = "***";
    return QByteArray::fromStdString(reply.dump(2));
}

} // namespace

RegisterSuperUser RegisterSuperUser::fromSettings()
{
    const IniFile csr(SettingsFile::Connection);
    RegisterSuperUser user;
    user.name = csr.readString(Section, QStringLiteral("SuperUser"), {}).trimmed();
    const QString password = csr.readString(Section, QStringLiteral("SuperUserPassword"), {});
    user.password = SecretBox::isSealed(password) ? SecretBox::fromHome().open(password) : password;
    if (user.name.isEmpty() || user.password.isEmpty())
        throw Error(NotConfigured);
    return user;
}

QString TeCustomer::CreateUserReplyFile(const QString& afm)
{
    return AppHome::filePath(SafeFileName(afm + QStringLiteral(" UserData Response.json")));
}

QString TeCustomer::CreateUser(const QString& url, const RegisterSuperUser& superUser, const RegisterNewUser& user)
{
    QString base = ServiceEndpoints::url(ServiceKey::ClientRegister, url.trimmed());
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        throw Error(NoAddress);

    nlohmann::ordered_json body;
    body["username"] = user.userName.toStdString();
    body["password"] = user.password.toStdString();
    body["afm"] = user.afm.toStdString();
    HttpRequest request = HttpRequest::json("POST", base + QStringLiteral("/int/pspel/createUser"), body);
    request.body = QByteArray::fromStdString(body.dump(2));
    request.basicAuth = HttpBasicAuth{superUser.name, superUser.password};
    request.service = ServiceKey::ClientRegister;
    request.carriesCredential = true;
    request.maxReplyBytes = 1024 * 1024;
    const HttpResponse reply = HttpClient().send(request);

    WritePrivateFile(CreateUserReplyFile(user.afm), MaskedReply(reply.body));
    if (reply.status != 200)
        return {};
    const nlohmann::json json = nlohmann::json::parse(reply.body.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return {};
    const auto response = json.find("response");
    if (response == json.end() || !response->is_object() || response->contains("apiError"))
        return {};
    const auto id = response->find("aaedeUserId");
    if (id == response->end())
        return {};
    if (id->is_string())
        return QString::fromStdString(id->get<std::string>());
    if (id->is_number_integer())
        return QString::number(id->get<long long>());
    return {};
}

} // namespace qv
