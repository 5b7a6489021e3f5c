/*
 * Plays the service by answering HTTP requests with canned JSON, each route bound in the
 * constructor. A client logs in for a bearer token, may redeem an activation code for the API key
 * with that token, and then needs both for the other routes, which check them through
 * authorised(). Tests steer the replies with next() and setVoidOutcome(); the script, tokens,
 * counters and registered intents are shared state under m_mutex. A start that times out after
 * registering leaves its reference for intents() to find, and a void still under way is settled by
 * later calls of transactions().
 */
#include "tests/support/FakeCloudTerminal.h"

#include <QUrlQuery>

namespace qv::test {

using json = nlohmann::ordered_json;

namespace {

// Sent for a bad token and for a wrong API key alike, so a client cannot tell the two apart from
// the reply.
FakeReply unauthorised() { return FakeReply::json(401, {{"detail", "Authentication credentials were not provided."}}); }

// Reads from the raw target because the query is still attached there. "/transaction/?RRN=412"
// asked for RRN gives "412"; a target without '?' or without that item gives an empty string.
QString queryItem(const FakeRequest& r, const QString& name)
{
    const qsizetype at = r.target.indexOf(QLatin1Char('?'));
    return at < 0 ? QString() : QUrlQuery(r.target.mid(at + 1)).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

FakeCloudTerminal::FakeCloudTerminal(Api api) : m_api(api)
{
    const QString terminal = QStringLiteral("/terminal/") + QLatin1String(TerminalPath);
    m_peer.on(QStringLiteral("POST"), QStringLiteral("/auth/login"), [this](const FakeRequest& r) { return login(r); });
    m_peer.on(QStringLiteral("POST"), QStringLiteral("/redeem"), [this](const FakeRequest& r) { return redeem(r); });
    m_peer.on(QStringLiteral("GET"), path(QStringLiteral("/terminal/")),
              [this](const FakeRequest& r) { return terminals(r); });
    m_peer.on(QStringLiteral("POST"), path(terminal + QStringLiteral("/txninit/")),
              [this](const FakeRequest& r) { return start(r); });
    // The void and getpending routes bypass path(), so both dialects keep the closing slash here,
    // as they do for /transaction/ below.
    m_peer.on(QStringLiteral("POST"), terminal + QStringLiteral("/txnvoid/"),
              [this](const FakeRequest& r) { return cancel(r); });
    m_peer.on(QStringLiteral("POST"), terminal + QStringLiteral("/getpending/"), [this](const FakeRequest& r) {
        return authorised(r) ? FakeReply::json(200, {{"pending", 2}}) : unauthorised();
    });
    m_peer.on(QStringLiteral("GET"), QStringLiteral("/transaction/"),
              [this](const FakeRequest& r) { return transactions(r); });
    m_peer.on(QStringLiteral("GET"), path(QStringLiteral("/transactionintent/")),
              [this](const FakeRequest& r) { return intents(r); });
}

// Turns "/terminal/term-77/txninit/" into "/terminal/term-77/txninit" for the middleware and
// leaves it alone for the other dialect. A group without a closing slash comes back unchanged.
QString FakeCloudTerminal::path(const QString& group) const
{
    return m_api == Api::Middleware && group.endsWith(QLatin1Char('/')) ? group.chopped(1) : group;
}

void FakeCloudTerminal::next(Outcome outcome)
{
    QMutexLocker lock(&m_mutex);
    m_script.enqueue(outcome);
}

void FakeCloudTerminal::setVoidOutcome(VoidOutcome outcome)
{
    QMutexLocker lock(&m_mutex);
    m_voidOutcome = outcome;
}

int FakeCloudTerminal::logins() const
{
    QMutexLocker lock(&m_mutex);
    return m_logins;
}

int FakeCloudTerminal::transactionLooks() const
{
    QMutexLocker lock(&m_mutex);
    return m_transactionLooks;
}

// Filters the peer's own record instead of handler state, so m_mutex is not needed. The match
// leaves out the closing slash, which lets it find starts of both dialects.
QList<FakeRequest> FakeCloudTerminal::starts() const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_peer.requests())
        if (r.path.contains(QLatin1String("/txninit")))
            out << r;
    return out;
}

QList<FakeRequest> FakeCloudTerminal::voids() const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_peer.requests())
        if (r.path.contains(QLatin1String("/txnvoid")))
            out << r;
    return out;
}

// Locks m_mutex itself, and a QMutex is not recursive by default: a handler must call this before
// taking the lock, or it would deadlock.
bool FakeCloudTerminal::authorised(const FakeRequest& r) const
{
    QMutexLocker lock(&m_mutex);
    const QByteArray bearer = r.header("Authorization");
    // mid(7) skips the seven characters of "Bearer ". Tokens are only ever added to the list, so
    // one from an earlier login stays valid after a later one.
    return bearer.startsWith("Bearer ") && m_tokens.contains(QString::fromUtf8(bearer.mid(7)))
           && r.header("X-Api-Key") == ApiKey;
}

FakeReply FakeCloudTerminal::login(const FakeRequest& r)
{
    // With exceptions turned off, a malformed body parses to a discarded value, which is_object()
    // rejects, so it ends in the same 401 as wrong credentials.
    const json body = json::parse(r.body.toStdString(), nullptr, false);
    if (!body.is_object() || body.value("username", "") != User || body.value("password", "") != Password)
        return FakeReply::json(401, {{"detail", "No active account found with the given credentials"}});
    QMutexLocker lock(&m_mutex);
    // Counted only after the credentials matched, so logins() leaves out refused attempts. The
    // count also numbers the token: the first login gets "access-token-1", the second
    // "access-token-2".
    ++m_logins;
    const QString token = QStringLiteral("access-token-%1").arg(m_logins);
    m_tokens << token;
    const bool middleware = m_api == Api::Middleware;
    return FakeReply::json(200, {{middleware ? "Access" : "access", token.toStdString()},
                                 {middleware ? "Refresh" : "refresh", "refresh-token"}});
}

// Checks the bearer token on its own because the client does not have the API key yet, which
// authorised() would demand. That call would also lock m_mutex a second time.
FakeReply FakeCloudTerminal::redeem(const FakeRequest& r) const
{
    QMutexLocker lock(&m_mutex);
    const QByteArray bearer = r.header("Authorization");
    if (!bearer.startsWith("Bearer ") || !m_tokens.contains(QString::fromUtf8(bearer.mid(7))))
        return unauthorised();
    const json body = json::parse(r.body.toStdString(), nullptr, false);
    if (!body.is_object() || body.value("Type", "") != "webecr" || body.value("Code", "") != ActivationCode)
        return FakeReply::json(400, {{"Code", "invalid activation code"}});
    return FakeReply::json(200, {{"Id", ApiKey}, {"Type", "webecr"}});
}

FakeReply FakeCloudTerminal::terminals(const FakeRequest& r) const
{
    if (!authorised(r))
        return unauthorised();
    // The dialects differ in more than letter case: the middleware's list has no count and no
    // IsEnabled. In the other one the second terminal is disabled, so a client that filters on
    // IsEnabled is left with TerminalId.
    if (m_api == Api::Middleware)
        return FakeReply::json(200, {{"Results",
                                      {{{"id", TerminalPath}, {"TerminalId", TerminalId}},
                                       {{"id", "term-78"}, {"TerminalId", "T-78"}}}}});
    return FakeReply::json(200, {{"count", 2},
                                 {"results",
                                  {{{"Id", TerminalPath}, {"TerminalID", TerminalId}, {"IsEnabled", true}},
                                   {{"Id", "term-78"}, {"TerminalID", "T-78"}, {"IsEnabled", false}}}}});
}

// Takes one scripted outcome per authorised start; a start refused with 401 leaves the script
// untouched. The body is needed only for its reference, so one that is not a JSON object still
// gets the scripted answer, with an empty reference.
FakeReply FakeCloudTerminal::start(const FakeRequest& r)
{
    if (!authorised(r))
        return unauthorised();
    const json body = json::parse(r.body.toStdString(), nullptr, false);
    const std::string reference = body.is_object() ? body.value("CustomerReference", "") : "";
    Outcome outcome = Outcome::Approve;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_script.isEmpty())
            outcome = m_script.dequeue();
        // Stored before the connection is dropped, so a client that looks the intent up after
        // losing the reply already finds it.
        if (outcome == Outcome::PreloadTimesOut)
            m_registeredIntents << QString::fromStdString(reference);
    }
    const bool middleware = m_api == Api::Middleware;
    // Builds the part shared by the JSON outcomes. Status 3 accompanies the finished ones and
    // Result tells them apart; only the name of the id member depends on the dialect.
    auto state = [&](int status, int result) {
        json reply;
        reply[idMember()] = "intent-1";
        reply["Status"] = status;
        reply["Result"] = result;
        return reply;
    };
    switch (outcome) {
    case Outcome::Approve: {
        json reply = state(3, 1);
        reply["TransactionId"] = "TX-1";
        // Fixed receipt data: the amount stays 12.40 with a 0.50 tip whatever the request asked
        // for. The RRN is the one that cancel() and transactions() report, which ties the payment
        // to its void.
        reply["Transaction"] = {{"Id", "INIT-1"},        {"Timestamp", "2024-05-10T10:20:40"},
                                {"RRN", Rrn},            {"AuthCode", "A1B2C3"},
                                {"BatchNumber", "7"},    {"CardPAN", "4111********1111"},
                                {"Amount", "12.40"},     {"TipAmount", "0.50"},
                                {"PaymentType", 1}};
        return FakeReply::json(200, reply);
    }
    case Outcome::ApproveBare: {
        json reply = state(3, 1);
        reply["TransactionId"] = "TX-2";
        return FakeReply::json(200, reply);
    }
    case Outcome::Decline:
        return FakeReply::json(200, state(3, 2));
    case Outcome::CancelledAtPos:
        return FakeReply::json(200, state(3, 3));
    case Outcome::Busy:
        return FakeReply::json(200, state(3, 6));
    case Outcome::Unknown:
        return FakeReply::json(200, state(3, 5));
    case Outcome::UnplacedResult:
        return FakeReply::json(200, state(3, 0));
    case Outcome::NotJson:
        return FakeReply::text(200, "<html><body>Service Unavailable</body></html>", "text/html");
    case Outcome::ServerError:
        return FakeReply::text(500, "Internal Server Error");
    case Outcome::PreloadRegistered:
        // The registered state is Status 1 for the middleware and 2 for the other dialect. Result
        // 5 is also what Unknown sends, so only the status separates the two.
        return FakeReply::json(200, state(middleware ? 1 : 2, 5));
    case Outcome::NoAnswer:
    case Outcome::PreloadTimesOut:
    case Outcome::PreloadLost:
        return FakeReply::hangUp();
    }
    // Reached only by a value outside the enum, since each case above returns.
    return FakeReply::text(500, "unknown outcome");
}

// Finds pre-loads by CustomerReference. Only starts scripted as PreloadTimesOut add to the list,
// so after PreloadLost the same lookup gives count 0.
FakeReply FakeCloudTerminal::intents(const FakeRequest& r) const
{
    if (!authorised(r))
        return unauthorised();
    // The middleware leaves pre-loads out unless asked for them, and a client that omits the flag
    // sees an empty list instead of an error.
    if (m_api == Api::Middleware && queryItem(r, QStringLiteral("IncludePreloaded")) != QLatin1String("true"))
        return FakeReply::json(200, {{"count", 0}, {"results", json::array()}});
    const QString reference = queryItem(r, QStringLiteral("CustomerReference"));
    QMutexLocker lock(&m_mutex);
    // Starts as an explicit array because a default json is null, and no match has to be sent as
    // [] for the client.
    json results = json::array();
    if (m_registeredIntents.contains(reference))
        results.push_back({{"Id", "intent-9"}, {"CustomerReference", reference.toStdString()}, {"Status", 2}, {"Result", 5}});
    return FakeReply::json(200, {{"count", results.size()}, {"results", results}});
}

// The outcome is a setting, not a queue: each void gets the same answer until setVoidOutcome()
// changes it.
FakeReply FakeCloudTerminal::cancel(const FakeRequest& r)
{
    if (!authorised(r))
        return unauthorised();
    QMutexLocker lock(&m_mutex);
    auto reply = [](int status, int result) {
        return FakeReply::json(200, {{"id", "void-1"}, {"Status", status}, {"Result", result}, {"Transaction", {{"RRN", Rrn}}}});
    };
    switch (m_voidOutcome) {
    case VoidOutcome::Completed:
        return reply(3, 3);
    case VoidOutcome::Refused:
        return reply(3, 4);
    // These three look the same here, Status 1 with Result 3; the difference shows only in what
    // transactions() lists afterwards.
    case VoidOutcome::Confirmed:
    case VoidOutcome::NeverConfirmed:
    case VoidOutcome::ConfirmedBesideAnother:
        return reply(1, 3);
    }
    return FakeReply::text(500, "unknown outcome");
}

FakeReply FakeCloudTerminal::transactions(const FakeRequest& r)
{
    if (!authorised(r))
        return unauthorised();
    QMutexLocker lock(&m_mutex);
    ++m_transactionLooks;
    // Looks one and two report the payment as not voided, the third and later ones as voided. The
    // count starts at construction and a void does not reset it, so looks made before the void
    // count as well.
    const bool voided = m_voidOutcome != VoidOutcome::NeverConfirmed && m_transactionLooks >= 3;
    json books = json::array({{{"RRN", Rrn}, {"Approved", true}, {"Voided", voided}}});
    if (m_voidOutcome == VoidOutcome::ConfirmedBesideAnother)
        books.push_back({{"RRN", "412345678902"}, {"Approved", true}, {"Voided", false}});
    const std::string rrn = queryItem(r, QStringLiteral("RRN")).toStdString();
    json results = json::array();
    // Without an RRN in the query the whole list is returned. With ConfirmedBesideAnother that is
    // two entries, the second never voided, while a query for Rrn returns just the first.
    for (const json& t : books)
        if (rrn.empty() || t.at("RRN") == rrn)
            results.push_back(t);
    return FakeReply::json(200, {{"count", results.size()}, {"results", results}});
}

} // namespace qv::test
