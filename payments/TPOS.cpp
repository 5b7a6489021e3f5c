/*
 * Carries what HTTP payment drivers have in common: logging in, sending requests, waiting for a
 * result and reading JSON replies. A login first looks in the token cache under the terminal's id
 * and asks the provider when no entry is still valid. The token then sits in the client's headers,
 * so Initialize has to come before Send. Logins use a separate client and their replies stay out
 * of FResponse, which holds the last ordinary reply. The virtual payment methods are defaults for
 * drivers to override, and the free functions at the end turn reply members into text or numbers.
 */
#include "payments/TPOS.h"

#include "payments/PosTokenCache.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"
#include "shell/net/ReplyJson.h"
#include "shell/net/ServiceEndpoints.h"

#include <QDir>
#include <array>

namespace qv {

namespace {
// The longest wait for an outcome that is polled, unless the caller set one.
constexpr int DefaultWaitSeconds = 300;
} // namespace

// A cache passed in the arguments is borrowed and must outlive the driver; without one the driver
// makes and owns its own. m_ownCache is declared before m_cache in the class, so it is ready when
// m_cache takes its pointer.
TPOS::TPOS(const TPosDriverArgs& args)
    : TCustomPOS(args),
      FBaseURL(args.aBaseURL),
      FAuthURL(args.aAuthURL),
      FRedeemURL(args.aRedeemURL),
      FUserName(args.aUserName),
      FPass(args.aPass),
      FAPIKey(args.aAPIKey),
      FCompanyID(args.aCompanyID),
      FaadeProviderID(args.aaadeProviderID),
      FTerminalURL(args.aIDUrl),
      FNspCode(args.aNspCode),
      m_ownCache(args.tokenCache ? nullptr : std::make_unique<PosTokenCache>()),
      m_cache(args.tokenCache ? args.tokenCache : m_ownCache.get())
{
    FClient.setHeader("Accept", "*/*");
    FClient.setHeader("Content-Type", "application/json");
}

// Initialize is virtual, so a driver that overrides it but not this method logs in and answers
// with no list.
std::optional<nlohmann::ordered_json> TPOS::GetIntentList(const QString&)
{
    Initialize();
    return std::nullopt;
}

std::optional<nlohmann::ordered_json> TPOS::GetTransactionsList(const QString&)
{
    Initialize();
    return std::nullopt;
}

// A driver has to override this, since several defaults here call it first. PosAbstractCall must
// not return: some of the methods that end with it have a result type and no return statement.
void TPOS::Initialize() { PosAbstractCall(*this, "Initialize"); }

std::optional<nlohmann::ordered_json> TPOS::GetActiveTerminals()
{
    Initialize();
    return std::nullopt;
}

QStringList TPOS::GetActiveTerminalsList() { PosAbstractCall(*this, "GetActiveTerminalsList"); }

bool TPOS::GetIsTerminalActive(const QString&) { PosAbstractCall(*this, "GetIsTerminalActive"); }

void TPOS::SetAPIKey(const QString& Value) { FAPIKey = Value; }

int TPOS::CancelLastSession()
{
    Initialize();
    return PosResult::Approved;
}

// Approved means here only that Initialize returned, as no payment request is sent; a driver that
// takes payments overrides this.
int TPOS::DoPay()
{
    Initialize();
    return PosResult::Approved;
}

int TPOS::DoCancel(int, const QString&)
{
    Initialize();
    return PosResult::Approved;
}

int TPOS::ProceedPreloadedPayment(const nlohmann::ordered_json&, QString&)
{
    PosAbstractCall(*this, "ProceedPreloadedPayment");
}

// Finds the row by transaction type, then the column by provider number less one. Provider 9 with
// type 1 reads codes[8] and gives 10; provider 4 with type 2 reads codes[3], which is -1, and
// gives UnknownTransactionType. A type without a row ends the same way.
int TPOS::GetPOSTransactionType(int aProviderID, int aTransType)
{
    // One code per provider number 1 to 10; -1: the provider does not take it.
    struct Row {
        int type;
        std::array<int, 10> codes;
    };
    static constexpr Row table[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 2, 0}},
        {1, {1, 1, 1, 1, 1, 1, 1, 1, 10, 1}},
        {2, {2, 2, 2, -1, 2, 2, 5, 2, -1, 5}},
        {3, {3, 3, 3, 3, 3, 3, -1, 3, -1, -1}},
        {4, {4, 4, 4, -1, 4, 4, -1, 4, -1, -1}},
        {51, {-1, -1, -1, -1, -1, -1, -1, -1, 17, -1}},
    };
    // Checked before the table is read because the number becomes an array index: 0 less one would
    // turn into a huge size_t.
    if (aProviderID < 1 || aProviderID > 10)
        return PosResult::UnknownTransactionType;
    for (const Row& row : table)
        if (row.type == aTransType) {
            const int code = row.codes[size_t(aProviderID - 1)];
            return code == -1 ? PosResult::UnknownTransactionType : code;
        }
    return PosResult::UnknownTransactionType;
}

QString TPOS::IndentedJson(const nlohmann::ordered_json& value) { return QString::fromStdString(value.dump(4)); }

// A failed login returns normally unless sendErrorsEscape is set, so the outcome has to be read
// from FIsReady. That flag covers sendLogin alone; an error from readToken is logged here either
// way.
void TPOS::InitializeWithTokenCache(qint64 lifetimeSecs, const std::function<HttpResponse()>& sendLogin,
                                    const std::function<TPOSProviderData(const HttpResponse&)>& readToken,
                                    bool sendErrorsEscape)
{
    if (!HasCacheKey())
        return;
    // Done before the cache is consulted, so that WaitForOutcome has a limit even when no login is
    // needed.
    if (FWaitIntervalInSeconds <= 0)
        FWaitIntervalInSeconds = DefaultWaitSeconds;
    PosTokenCache& cache = tokenCache();
    const TPOSProviderData held = cache.entry(FID);
    // The moment of expiry itself still counts as valid. An entry without an expiry time does not,
    // and leads to a login.
    if (held.ExpiresAt.isValid() && Clock::current().now() <= held.ExpiresAt) {
        ApplyToken(held.AccessToken);
        FIsReady = held.IsReady;
        return;
    }

    // Cleared before the request, so an exception passed on from sendLogin cannot leave an earlier
    // ready state standing.
    FIsReady = false;
    std::optional<HttpResponse> reply;
    try {
        reply = sendLogin();
    } catch (const std::exception& e) {
        if (sendErrorsEscape)
            throw;
        LogLine(QStringLiteral("      ") + errorText(e));
    }
    if (reply) {
        LogLine(QStringLiteral("       %1 [ %2 ] Initialization Response.StatusCode: %3")
                    .arg(LoginLogName(), FPOSName)
                    .arg(reply->status));
        try {
            if (reply->status == 200) {
                TPOSProviderData token = readToken(*reply);
                // Without an expiry from readToken the lifetime counts from now: 3600 seconds
                // taken at 10:00 last until 11:00.
                if (!token.ExpiresAt.isValid())
                    token.ExpiresAt = Clock::current().now().addSecs(lifetimeSecs);
                FIsReady = token.IsReady;
                cache.store(FID, token);
                ApplyToken(token.AccessToken);
            }
        } catch (const std::exception& e) {
            // FIsReady may already be true if storing the token raised, so it is taken back.
            FIsReady = false;
            LogLine(QStringLiteral("      ") + errorText(e));
        }
    }
    cache.setReady(FID, FIsReady);
}

void TPOS::ApplyToken(const QString& accessToken)
{
    FClient.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
}

HttpRequest TPOS::PrepareRequest(const QByteArray& method, const QString& url, const QByteArray& body,
                                 QLatin1StringView address) const
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    request.totalTimeoutMs = FResponseTimeOut;
    // A login, a token or the terminal's API key goes with every request:
    // over TLS only (plain HTTP to this computer, or where the administrator
    // allowed it for the provider's address).
    request.carriesCredential = true;
    // The kind of address is part of the key, so "Base" and "Auth" of one provider are told apart.
    request.service = ServiceKey::PosProvider(FProviderID, address);
    return request;
}

HttpResponse TPOS::Send(const QByteArray& method, const QString& url, const QByteArray& body)
{
    // Emptied first, so that if the send raises, Response() does not show the reply of the
    // previous exchange.
    FResponse = HttpResponse();
    FResponse = FClient.send(PrepareRequest(method, url, body, QLatin1StringView("Base")));
    return FResponse;
}

HttpResponse TPOS::SendLogin(const QString& url, const nlohmann::ordered_json& body)
{
    return SendLogin(PrepareRequest("POST", url, IndentedJson(body).toUtf8(), QLatin1StringView("Auth")));
}

HttpResponse TPOS::SendLogin(const HttpRequest& request)
{
    // Only what the provider asks of a login: no token or key of an earlier one.
    HttpClient login(FClient.settings());
    login.setHeader("Accept", "*/*");
    login.setHeader("Content-Type", "application/json");
    return login.send(request);
}

void TPOS::WriteSnapshot(const QString& fileName, const QByteArray& content, SnapshotForm form)
{
    const QString path = QDir(FAppPath).filePath(QStringLiteral("log/") + SafeFileName(fileName));
    // The three bytes are the UTF-8 byte order mark. The content must already be UTF-8, as nothing
    // is converted here.
    const QByteArray bytes = form == SnapshotForm::Utf8WithBom ? QByteArray("\xEF\xBB\xBF") + content : content;
    if (WritePrivateFile(path, bytes))
        return;
    // The daily log can raise too, and the exception would otherwise surface in the middle of a
    // payment.
    try {
        WriteDailyLog(QStringLiteral("%1 [%2]: the snapshot %3 could not be written")
                          .arg(ClassName(), FPOSName, SafeFileName(fileName)),
                      LogCategory::Pos);
    } catch (const std::exception&) {
        // Nowhere left to say it; the payment goes on.
    }
}

// Each round checks abort, then done, then time, so an outcome that arrives late still counts as
// Done. The limit is looked at only between calls, and a slow done() can stretch the wait. With
// 300 seconds, exactly 300000 ms elapsed allows another round and 300001 ms ends it.
TPOS::WaitEnd TPOS::WaitForOutcome(int firstDelayMs, int intervalMs, const std::function<bool()>& done)
{
    Clock& clock = Clock::current();
    const QDateTime start = clock.now();
    clock.sleepMs(firstDelayMs);
    for (;;) {
        if (FAbortOperation)
            return WaitEnd::Aborted;
        if (done())
            return WaitEnd::Done;
        // Widened before multiplying, as the product would overflow an int above 2147483 seconds.
        if (start.msecsTo(clock.now()) > qint64(FWaitIntervalInSeconds) * 1000)
            return WaitEnd::TimedOut;
        clock.sleepMs(intervalMs);
    }
}

int TVirtualPos::DoPay()
{
    FSessionID = NewSessionID();
    return PosResult::Approved;
}

// Strings come back without the quotes dump() would add, and null gives an empty text. Objects and
// arrays become compact JSON.
QString PosJsonText(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

bool PosHas(const nlohmann::ordered_json& object, const char* member)
{
    return object.is_object() && object.contains(member);
}

QString PosOptionalText(const nlohmann::ordered_json& object, const char* member)
{
    return PosHas(object, member) ? PosJsonText(object.at(member)) : QString();
}

// A member that is present but null passes and gives an empty text, since PosHas tests only for
// the name.
QString PosRequiredText(const nlohmann::ordered_json& object, const char* member)
{
    if (!PosHas(object, member))
        throw Error(PosReplyWithout.arg(QLatin1String(member)));
    return PosJsonText(object.at(member));
}

qint64 PosRequiredInt(const nlohmann::ordered_json& object, const char* member)
{
    if (!PosHas(object, member))
        throw Error(PosReplyWithout.arg(QLatin1String(member)));
    const nlohmann::ordered_json& v = object.at(member);
    // A JSON number loses its fraction, so 3600.9 gives 3600, while the text "3600.9" is refused
    // below.
    if (v.is_number())
        return v.get<qint64>();
    bool ok = false;
    const qint64 n = PosJsonText(v).toLongLong(&ok);
    if (!ok)
        throw Error(PosReplyNotANumber.arg(QLatin1String(member)));
    return n;
}

// Blanks around the digits are dropped, so " 12 " gives 12. An empty text, "12.5" or a value
// beyond the range of int raises.
int PosWholeNumber(const QString& text)
{
    bool numeric = false;
    const int n = text.trimmed().toInt(&numeric);
    if (!numeric)
        throw ConversionError(text);
    return n;
}

std::optional<nlohmann::ordered_json> PosParse(const QByteArray& body)
{
    nlohmann::ordered_json parsed = ParseReplyJson<nlohmann::ordered_json>(body);
    // A valid body holding null, a number or an array is still returned, so callers check for the
    // type they need.
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

} // namespace qv
