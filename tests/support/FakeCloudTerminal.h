#pragma once

#include "tests/support/FakePeer.h"

#include <QMutex>
#include <QQueue>
#include <QStringList>

namespace qv::test {

// A card-payment provider's cloud terminal service played on 127.0.0.1 over
// HTTPS, in the dialect of the cloud terminal group or of the EDPS middleware
// (member names, paths with or without their closing slash, the pre-load's
// registered status). One merchant login, one terminal with its API key:
//
//     test::FakeCloudTerminal pos(FakeCloudTerminal::Api::MellonGroup);
//     pos.next(FakeCloudTerminal::Outcome::Decline);
//     ... the provider's BaseURL is pos.baseUrl(), its AuthURL pos.authUrl()
//
// Every request but the login and the redemption needs the bearer token of a
// login and the terminal's API key (401 otherwise). Start requests are
// answered by the scripted outcomes in turn (Approve when none is left).
class FakeCloudTerminal {
public:
    enum class Api { MellonGroup, Middleware };
    enum class Outcome {
        Approve,            // Result 1 with the transaction and its receipt members
        ApproveBare,        // Result 1 with the transaction id but no transaction object
        Decline,            // Result 2
        CancelledAtPos,     // Result 3
        Busy,               // Result 6
        Unknown,            // Result 5
        UnplacedResult,     // Result 0, which no table places
        NotJson,            // 200 with a page that is not JSON
        ServerError,        // 500 with a text body
        NoAnswer,           // no reply: the connection closes once the request is in
        PreloadRegistered,  // Result 5 with the status that says the pre-load is registered
        PreloadTimesOut,    // no reply (as NoAnswer), the intent registered meanwhile
        PreloadLost,        // no reply (as NoAnswer), nothing registered
    };
    enum class VoidOutcome {
        Confirmed,      // under way (Status 1), the transaction list shows it voided at the third look
        Completed,      // Status 3, Result 3 at once
        Refused,        // Result 4
        NeverConfirmed, // under way, the transaction list never shows it voided
        ConfirmedBesideAnother, // as Confirmed, with another transaction in the books that a look by RRN leaves out
    };

    static constexpr const char* User = "merchant";
    static constexpr const char* Password = "s3cret";
    static constexpr const char* ApiKey = "API-KEY-77";
    static constexpr const char* TerminalPath = "term-77";
    static constexpr const char* TerminalId = "T-77";
    static constexpr const char* ActivationCode = "123456";
    static constexpr const char* Rrn = "412345678901";

    explicit FakeCloudTerminal(Api api);

    QString baseUrl() const { return m_peer.url(); }
    QString authUrl() const { return m_peer.url(QStringLiteral("/auth/login")); }
    QString redeemUrl() const { return m_peer.url(QStringLiteral("/redeem")); }

    void next(Outcome outcome);
    void setVoidOutcome(VoidOutcome outcome);

    int logins() const;
    // The start requests, voids and transaction-list looks received.
    QList<FakeRequest> starts() const;
    QList<FakeRequest> voids() const;
    int transactionLooks() const;
    FakePeer& peer() { return m_peer; }

private:
    bool authorised(const FakeRequest& r) const;
    FakeReply login(const FakeRequest& r);
    FakeReply start(const FakeRequest& r);
    FakeReply cancel(const FakeRequest& r);
    FakeReply transactions(const FakeRequest& r);
    FakeReply intents(const FakeRequest& r) const;
    FakeReply terminals(const FakeRequest& r) const;
    FakeReply redeem(const FakeRequest& r) const;
    QString path(const QString& group) const; // the middleware drops the closing slash
    const char* idMember() const { return m_api == Api::Middleware ? "id" : "Id"; }

    Api m_api;
    FakePeer m_peer{FakePeer::Options{FakePeer::Transport::Https, std::nullopt, FakePeer::TlsVersions::Modern, false}};
    mutable QMutex m_mutex;
    QQueue<Outcome> m_script;
    VoidOutcome m_voidOutcome = VoidOutcome::Confirmed;
    int m_logins = 0;
    int m_transactionLooks = 0;
    QStringList m_tokens;
    QStringList m_registeredIntents; // CustomerReference of registered pre-loads
};

} // namespace qv::test
