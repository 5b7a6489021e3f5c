/*
 * Answers login, terminal list and payment requests with canned JSON. login() issues a token that
 * authorised() later looks for, and process() then turns the next scripted outcome into the reply
 * of one payment. Script, tokens and login count are shared under m_mutex, which is held only
 * briefly and never across a call of authorised(), since that locks it too.
 */
#include "tests/support/FakeCooperativeBank.h"

namespace qv::test {

using json = nlohmann::ordered_json;

namespace {
FakeReply unauthorised() { return FakeReply::json(401, {{"ErrorMsg", "Unauthorized"}}); }
} // namespace

FakeCooperativeBank::FakeCooperativeBank()
{
    m_peer.on(QStringLiteral("POST"), QStringLiteral("/auth/login"), [this](const FakeRequest& r) { return login(r); });
    // A fixed list behind the token check; TerminalId comes first and a second terminal follows,
    // so a client has to choose.
    m_peer.on(QStringLiteral("GET"), QStringLiteral("/api/getAllTerminals"), [this](const FakeRequest& r) {
        if (!authorised(r))
            return unauthorised();
        return FakeReply::json(200, {{"terminals", {{{"tid", TerminalId}, {"name", "Ταμείο 1"}},
                                                    {{"tid", "EP000102"}, {"name", "Ταμείο 2"}}}}});
    });
    m_peer.on(QStringLiteral("POST"), QStringLiteral("/api/process"), [this](const FakeRequest& r) { return process(r); });
}

void FakeCooperativeBank::next(Outcome outcome)
{
    QMutexLocker lock(&m_mutex);
    m_script.enqueue(outcome);
}

int FakeCooperativeBank::logins() const
{
    QMutexLocker lock(&m_mutex);
    return m_logins;
}

// Compares the whole path, so logins and terminal lists are left out. Nothing here looks at how a
// payment was answered.
QList<FakeRequest> FakeCooperativeBank::payments() const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_peer.requests())
        if (r.path == QLatin1String("/api/process"))
            out << r;
    return out;
}

// The header must equal an issued token exactly; one sent as "Bearer coop-token-1" does not match
// "coop-token-1" and gets a 401.
bool FakeCooperativeBank::authorised(const FakeRequest& r) const
{
    QMutexLocker lock(&m_mutex);
    return m_tokens.contains(QString::fromUtf8(r.header("Authorization")));
}

FakeReply FakeCooperativeBank::login(const FakeRequest& r)
{
    const json body = json::parse(r.body.toStdString(), nullptr, false);
    // All three values must match, and a missing one counts as empty and fails. A body that is not
    // JSON parses to a discarded value and is refused here as well.
    if (!body.is_object() || body.value("username", "") != User || body.value("password", "") != Password
        || body.value("vatNumber", "") != VatNumber)
        return FakeReply::json(401, {{"ErrorMsg", "Invalid credentials"}});
    QMutexLocker lock(&m_mutex);
    // Runs only after a successful check, so refused logins neither count nor use up a number.
    // Earlier tokens stay in the list and remain valid.
    ++m_logins;
    const QString token = QStringLiteral("coop-token-%1").arg(m_logins);
    m_tokens << token;
    return FakeReply::json(200, {{"access_token", token.toStdString()}, {"refresh_token", "coop-refresh"}});
}

// Checks the token before touching the script, so an unauthorised payment does not use up an
// outcome meant for the next one.
FakeReply FakeCooperativeBank::process(const FakeRequest& r)
{
    if (!authorised(r))
        return unauthorised();
    const json request = json::parse(r.body.toStdString(), nullptr, false);
    Outcome outcome = Outcome::Approve;
    {
        // The inner scope releases the mutex once the outcome is taken; the reply is built from
        // local values alone.
        QMutexLocker lock(&m_mutex);
        if (!m_script.isEmpty())
            outcome = m_script.dequeue();
    }
    // Echoed back as the JSON value it arrived as, number or string. A body that is not an object,
    // or has no TransType, yields 0 and is still answered from the script.
    const json transType = request.is_object() && request.contains("TransType") ? request.at("TransType") : json(0);
    switch (outcome) {
    case Outcome::Approve:
    case Outcome::ApproveIris: {
        // An IRIS approval keeps the members of a card receipt but leaves ApprovalCode and CardNo
        // empty, so a client has to cope with blanks in an approved payment.
        const bool iris = outcome == Outcome::ApproveIris;
        return FakeReply::json(200, {{"ResponseCode", "00"},
                                     {"ErrorMsg", ""},
                                     {"transactionId", TransactionId},
                                     {"ApprovalCode", iris ? "" : "A77120"},
                                     {"BatchNumber", "12"},
                                     {"CardNo", iris ? "" : "5168********0012"},
                                     {"TransType", transType},
                                     {"TransName", iris ? "IRIS" : "SALE"},
                                     {"transactionStatus", "AUTHORISED"}});
    }
    case Outcome::Decline:
        // Declines travel with HTTP status 200, so only ResponseCode separates them from an
        // approval.
        return FakeReply::json(200, {{"ResponseCode", "51"}, {"ErrorMsg", "Ανεπαρκές υπόλοιπο"}});
    case Outcome::LettersCode:
        return FakeReply::json(200, {{"ResponseCode", "Z3"}, {"ErrorMsg", "Offline decline"}});
    case Outcome::NotJson:
        return FakeReply::text(200, "<html><body>Service Unavailable</body></html>", "text/html");
    case Outcome::ServerError:
        return FakeReply::text(500, "Internal Server Error");
    case Outcome::NoAnswer:
        return FakeReply::hangUp();
    }
    return FakeReply::text(500, "unknown outcome");
}

} // namespace qv::test
