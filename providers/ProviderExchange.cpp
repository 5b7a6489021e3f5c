/*
 * Covers a provider exchange from sending the request to reading members out of the answer.
 * SendToProvider turns an unreached peer into its own error, MapProviderReply sorts the HTTP
 * status into an archived body, a raised refusal or a wrapped error object, and
 * ProviderReplyReader parses reply text and checks a member's kind before handing it out. Nothing
 * is kept between calls; the steps are joined only by what they return.
 */
#include "providers/ProviderExchange.h"

#include "mydata/SubmissionArchive.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/ErrorKind.h"
#include "shell/core/LogCategories.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/SafeFileName.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ReplyJson.h"

namespace qv {

namespace {

constexpr int DefaultProviderTimeoutMs = 300000;
const QByteArray ByteOrderMark = "\xEF\xBB\xBF";

QString statusText(const HttpResponse& reply) { return reply.reason; }

} // namespace

QString WriteProviderArchive(const QString& prefix, const QString& invCode, const QByteArray& json, bool timed)
{
    QString name = prefix + SafeFileName(invCode);
    // For prefix "P_" and code "A12" at 14:03:07 this gives "P_A12_140307", provided the code
    // needs no change for a file name.
    if (timed)
        name += QLatin1Char('_') + Clock::current().now().toString(QStringLiteral("HHmmss"));
    return WriteSubmissionArchive(name + QStringLiteral(".json"), ByteOrderMark + json, ArchiveRenumber::AfterTime);
}

int ProviderReplyTimeoutMs()
{
    const int seconds =
        IniFile(SettingsFile::Connection).readInteger(QStringLiteral("Network"), QStringLiteral("ProviderTimeout"), 0);
    return seconds > 0 ? seconds * 1000 : DefaultProviderTimeoutMs;
}

QByteArray MapProviderReply(const HttpResponse& reply, const QString& invCode, const TProviderReplyFiles& files,
                            const TProviderStatuses& statuses, const std::function<void()>& refused)
{
    if (reply.isSuccess()) {
        WriteProviderArchive(files.reply, invCode, reply.body);
        return reply.body;
    }
    // Refused replies are raised without being archived. 400 and 401 are tested first, so the
    // provider's status list cannot change how they read.
    QString refusal;
    if (reply.status == 400)
        refusal = TProviderStatuses::Status400;
    else if (reply.status == 401)
        refusal = statuses.status401;
    else if (statuses.serverStatuses.contains(reply.status))
        refusal = TProviderStatuses::Status5xx;
    // An empty status401 would count as no refusal here, and the 401 would be wrapped and answered
    // instead of raised.
    if (!refusal.isEmpty()) {
        if (refused)
            refused();
        throw Error(refusal + statusText(reply));
    }
    // The body goes in unquoted, so {"code":7} becomes {"Error": {"code":7}} and keeps its
    // structure.
    const QByteArray wrapped = QByteArrayLiteral("{\"Error\": ") + reply.body + '}';
    WriteProviderArchive(files.error, invCode, wrapped);
    return wrapped;
}

HttpResponse SendToProvider(HttpClient& client, const HttpRequest& request)
{
    try {
        return client.send(request);
    } catch (const HttpTransportError& e) {
        if (!e.peerUnreached())
            throw;
        // Logged before the error is replaced, because the new one carries the kind but not the
        // transport's own text.
        WriteDailyLog(QStringLiteral("ProviderUnreachable: ") + ErrorWithKind(e), LogCategory::General);
        throw ProviderUnreachable(e.kind());
    }
}

// ---- reading replies ------------------------------------------------------------------

Json ProviderReplyReader::parseObject(const QByteArray& text)
{
    Json reply = ParseReplyJson<Json>(text);
    if (reply.is_discarded() || !reply.is_object())
        throw Error(NotAnObject);
    return reply;
}

// The reference points into the given reply, so the reply must outlive it; array and object answer
// the same way.
const Json& ProviderReplyReader::response(const Json& reply)
{
    const auto it = reply.find("response");
    if (it == reply.end() || !it->is_object())
        throw Error(NoResponse);
    return *it;
}

namespace {

const Json& member(const Json& object, const char* name, bool (Json::*kind)() const noexcept)
{
    const auto it = object.find(name);
    // A member holding null fails the kind test and is reported just like a missing one.
    if (it == object.end() || !((*it).*kind)())
        throw Error(ProviderReplyReader::BadMember.arg(QLatin1String(name)));
    return *it;
}

} // namespace

QString ProviderReplyReader::text(const Json& object, const char* name)
{
    return QString::fromStdString(member(object, name, &Json::is_string).get<std::string>());
}

qint64 ProviderReplyReader::integer(const Json& object, const char* name)
{
    const Json& value = member(object, name, &Json::is_number_integer);
    // Non-negative integers are parsed as unsigned, and one above the signed range would turn
    // negative in the conversion: 9223372036854775807 passes, 9223372036854775808 is refused.
    if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw Error(BadMember.arg(QLatin1String(name)));
    return value.get<qint64>();
}

const Json& ProviderReplyReader::array(const Json& object, const char* name)
{
    return member(object, name, &Json::is_array);
}

const Json& ProviderReplyReader::object(const Json& object, const char* name)
{
    return member(object, name, &Json::is_object);
}

QString ProviderReplyReader::storedText(const Json& value)
{
    return QString::fromUtf8(JsonTextOf(value, JsonLayout::compact(), JsonEscape::NonAscii));
}

QString ProviderReplyReader::wholeReply(const Json& reply) { return QString::fromUtf8(JsonTextOf(reply)); }

} // namespace qv
