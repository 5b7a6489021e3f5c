/*
 * Answers a payment client's HTTPS calls from a script the test queues up. The constructor sets
 * the fixed routes; a start then takes the next scripted session, files it under the sessionId of
 * its body and adds the poll and delete routes for that id. Each authorised poll looks the session
 * up again and counts itself, and that count decides between 202 and the scripted outcome. Script,
 * sessions, counts and tokens are shared by the test's calls and the request handlers, so both
 * touch them under m_mutex.
 */
#include "tests/support/FakeViva.h"

namespace qv::test {

using json = nlohmann::ordered_json;

namespace {

FakeReply unauthorised() { return FakeReply::text(401, QByteArray()); }

} // namespace

FakeViva::FakeViva()
{
    m_peer.on(QStringLiteral("POST"), QStringLiteral("/auth/login"), [this](const FakeRequest& r) { return login(r); });
    m_peer.on(QStringLiteral("POST"), QStringLiteral("/devices:search"),
              [this](const FakeRequest& r) { return devices(r); });
    for (const char* path : {"/transactions:sale", "/transactions:refund", "/transactions:unreferenced-refund"})
        m_peer.on(QStringLiteral("POST"), QLatin1String(path), [this](const FakeRequest& r) { return start(r); });
}

void FakeViva::next(const Session& session)
{
    QMutexLocker lock(&m_mutex);
    m_script.enqueue(session);
}

int FakeViva::logins() const
{
    QMutexLocker lock(&m_mutex);
    return m_logins;
}

// An id that was never polled gives 0 and adds no entry.
int FakeViva::polls(const QString& sessionId) const
{
    QMutexLocker lock(&m_mutex);
    return m_polls.value(sessionId);
}

// Picked by path alone, so starts answered 401 or 404 are in the list too.
QList<FakeRequest> FakeViva::starts() const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_peer.requests())
        if (r.path.startsWith(QLatin1String("/transactions:")))
            out << r;
    return out;
}

QList<FakeRequest> FakeViva::deletions() const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_peer.requests())
        if (r.method == QLatin1String("DELETE"))
            out << r;
    return out;
}

// Takes m_mutex itself, and QMutex is not recursive, so a handler must call it before taking the
// lock. Tokens are only ever added, so one from an earlier login still passes.
bool FakeViva::authorised(const FakeRequest& r) const
{
    QMutexLocker lock(&m_mutex);
    const QByteArray bearer = r.header("Authorization");
    return bearer.startsWith("Bearer ") && m_tokens.contains(QString::fromUtf8(bearer.mid(7)));
}

FakeReply FakeViva::login(const FakeRequest& r)
{
    // The Base64 covers the whole "id:secret" text, as HTTP Basic wants, not the secret alone.
    const QByteArray basic = "Basic " + QByteArray(ClientId).append(':').append(ClientSecret).toBase64();
    // Compared exactly: an extra form field or a charset after the content type is answered 401.
    if (r.header("Authorization") != basic || r.body != "grant_type=client_credentials"
        || r.header("Content-Type") != "application/x-www-form-urlencoded")
        return FakeReply::json(401, {{"error", "invalid_client"}});
    QMutexLocker lock(&m_mutex);
    ++m_logins;
    const QString token = QStringLiteral("viva-token-%1").arg(m_logins);
    m_tokens << token;
    return FakeReply::json(200, {{"access_token", token.toStdString()},
                                 {"expires_in", TokenLifetimeSecs},
                                 {"token_type", "Bearer"},
                                 {"scope", "urn:viva:payments:ecr:api"}});
}

FakeReply FakeViva::devices(const FakeRequest& r) const
{
    if (!authorised(r))
        return unauthorised();
    // With exceptions off, a body that is not JSON parses to a discarded value, which is no object
    // and so finds no devices.
    const json search = json::parse(r.body.toStdString(), nullptr, false);
    if (!search.is_object() || search.value("statusId", 0) != 1 || search.value("sourceCode", "") != SourceCode)
        return FakeReply::json(200, json::array());
    // Two terminals share the source code, so a client cannot just rely on there being a single
    // match.
    return FakeReply::json(200, {{{"terminalId", TerminalId}, {"statusId", 1}, {"sourceCode", SourceCode}},
                                 {{"terminalId", "16000002"}, {"statusId", 1}, {"sourceCode", SourceCode}}});
}

FakeReply FakeViva::start(const FakeRequest& r)
{
    if (!authorised(r))
        return unauthorised();
    const json body = json::parse(r.body.toStdString(), nullptr, false);
    const QString sessionId = QString::fromStdString(body.is_object() ? body.value("sessionId", "") : "");
    Session session;
    {
        // A start without a valid token has returned by now and uses up no scripted session, while
        // a scripted 401 or 404 does: the client's next try gets the entry after it. The block
        // ends the lock before the routes are added.
        QMutexLocker lock(&m_mutex);
        if (!m_script.isEmpty())
            session = m_script.dequeue();
        m_sessions.insert(sessionId, session);
    }
    switch (session.start) {
    case Start::Unauthorised:
        return unauthorised();
    case Start::NotFound:
        return FakeReply::json(404, {{"detail", "The parent session was not found."}});
    case Start::Accept:
        break;
    }
    // The session's own address exists from now on.
    const QString path = QStringLiteral("/sessions/") + sessionId;
    // The id is captured by value because the handler outlives this call. The session is already
    // stored, so the first poll finds it.
    m_peer.on(QStringLiteral("GET"), path, [this, sessionId](const FakeRequest& p) { return poll(sessionId, p); });
    // A deletion leaves m_sessions alone: later polls of the id are still answered from the
    // script.
    m_peer.on(QStringLiteral("DELETE"), path, [this](const FakeRequest& d) {
        return authorised(d) ? FakeReply::text(200, QByteArray()) : unauthorised();
    });
    return FakeReply::text(200, QByteArray());
}

FakeReply FakeViva::poll(const QString& sessionId, const FakeRequest& r)
{
    if (!authorised(r))
        return unauthorised();
    Session session;
    int polls = 0;
    {
        QMutexLocker lock(&m_mutex);
        session = m_sessions.value(sessionId);
        polls = ++m_polls[sessionId];
    }
    // The count includes this poll: with pendingPolls 2, polls 1 and 2 get 202 and poll 3 the
    // outcome; with 0 the first poll gets it.
    if (session.outcome == Outcome::Never || polls <= session.pendingPolls)
        return FakeReply::text(202, QByteArray());
    return outcome(session, sessionId);
}

// The amounts are fixed, whatever the start asked for. NotJson and ServerError ignore the reply
// built here.
FakeReply FakeViva::outcome(const Session& session, const QString& sessionId) const
{
    json reply;
    reply["sessionId"] = sessionId.toStdString();
    reply["terminalId"] = TerminalId;
    reply["transactionId"] = TransactionId;
    reply["amount"] = 1240;
    reply["tipAmount"] = 50;
    reply["currencyCode"] = "978";
    switch (session.outcome) {
    case Outcome::Approve:
    case Outcome::ApproveIris: {
        const bool iris = session.outcome == Outcome::ApproveIris;
        reply["success"] = true;
        reply["message"] = "Transaction successful";
        reply["transactionDateTime"] = "2024-05-10T10:20:41.113Z";
        reply["authorizationId"] = iris ? "" : "246810";
        reply["applicationLabel"] = iris ? "IRIS" : "VISA";
        reply["primaryAccountNumberMasked"] = iris ? "" : "411111******1111";
        reply["transactionTypeId"] = iris ? 60 : 5;
        if (iris)
            reply["bankId"] = "NET_IRIS";
        return FakeReply::json(200, reply);
    }
    case Outcome::Decline:
        reply["success"] = false;
        reply["message"] = session.message.toStdString();
        return FakeReply::json(200, reply);
    case Outcome::NoMessage:
        reply["success"] = false;
        return FakeReply::json(200, reply);
    case Outcome::NotJson:
        return FakeReply::text(200, "<html><body>Gateway</body></html>", "text/html");
    case Outcome::ServerError:
        return FakeReply::text(500, "Internal Server Error");
    // poll() answers this case before calling; it stands here so the switch names every outcome.
    case Outcome::Never:
        break;
    }
    return FakeReply::text(202, QByteArray());
}

} // namespace qv::test
