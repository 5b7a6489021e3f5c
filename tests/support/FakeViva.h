#pragma once

#include "tests/support/FakePeer.h"

#include <QHash>
#include <QMutex>
#include <QQueue>
#include <QStringList>

namespace qv::test {

// The cloud payment service of provider 4 played on 127.0.0.1 over HTTPS: a
// client-credentials login, the merchant's devices, sales and refunds started
// as sessions that are polled until the terminal has an outcome, and the
// deletion of a session. Each start takes the next scripted session (an
// approval after two polls answered 202 when none is left):
//
//     test::FakeViva viva;
//     viva.next({FakeViva::Start::Accept, 0, FakeViva::Outcome::Decline, "Terminal timed out"});
//     ... the provider's BaseURL is viva.baseUrl(), its AuthURL viva.authUrl()
//
// Everything but the login needs the bearer token of a login (401 otherwise).
class FakeViva {
public:
    enum class Start {
        Accept,       // 200: the session exists
        Unauthorised, // 401 without a body
        NotFound,     // 404 with a "detail"
    };
    enum class Outcome {
        Approve,     // success with the receipt details of a card payment
        ApproveIris, // success, paid through IRIS (type 60, bank NET_IRIS)
        Decline,     // success false with the session's message
        NoMessage,   // success false without a message
        NotJson,     // 200 with a page that is not JSON
        ServerError, // 500
        Never,       // 202 for as long as it is asked
    };
    struct Session {
        Start start = Start::Accept;
        int pendingPolls = 2; // answered 202 before the outcome
        Outcome outcome = Outcome::Approve;
        QString message;      // of a declined session
    };

    static constexpr const char* ClientId = "viva-client";
    static constexpr const char* ClientSecret = "viva-secret";
    static constexpr const char* SourceCode = "4321";
    static constexpr const char* TerminalId = "16000001";
    static constexpr const char* TransactionId = "b1d5a5c1-7f0e-4c5a-9e1f-5ad8d2b0c001";
    static constexpr int TokenLifetimeSecs = 3600;

    FakeViva();

    QString baseUrl() const { return m_peer.url(); }
    QString authUrl() const { return m_peer.url(QStringLiteral("/auth/login")); }

    void next(const Session& session);

    int logins() const;
    // The sale and refund requests received, in turn.
    QList<FakeRequest> starts() const;
    // The polls of a session, and the sessions deleted (with their query).
    int polls(const QString& sessionId) const;
    QList<FakeRequest> deletions() const;
    FakePeer& peer() { return m_peer; }

private:
    bool authorised(const FakeRequest& r) const;
    FakeReply login(const FakeRequest& r);
    FakeReply devices(const FakeRequest& r) const;
    FakeReply start(const FakeRequest& r);
    FakeReply poll(const QString& sessionId, const FakeRequest& r);
    FakeReply outcome(const Session& session, const QString& sessionId) const;

    FakePeer m_peer{FakePeer::Options{FakePeer::Transport::Https, std::nullopt, FakePeer::TlsVersions::Modern, false}};
    mutable QMutex m_mutex;
    QQueue<Session> m_script;
    QHash<QString, Session> m_sessions;
    QHash<QString, int> m_polls;
    QStringList m_tokens;
    int m_logins = 0;
};

} // namespace qv::test
