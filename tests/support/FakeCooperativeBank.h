#pragma once

#include "tests/support/FakePeer.h"

#include <QMutex>
#include <QQueue>
#include <QStringList>

namespace qv::test {

// The cooperative banks' payment service played on 127.0.0.1 over HTTPS: a
// login with user name, password and the merchant's VAT number, the
// merchant's terminals, and payments processed in one request whose reply is
// the outcome, taken from the script in turn (an approval when none is left):
//
//     test::FakeCooperativeBank bank;
//     bank.next(FakeCooperativeBank::Outcome::Decline);
//     ... the provider's BaseURL is bank.baseUrl(), its AuthURL bank.authUrl()
//
// Everything but the login needs a login's token, sent as it is (401
// otherwise).
class FakeCooperativeBank {
public:
    enum class Outcome {
        Approve,      // "ResponseCode" "00" with the receipt of a card payment
        ApproveIris,  // approved through IRIS (type 17, "IRIS", "AUTHORISED")
        Decline,      // "ResponseCode" "51" with its message
        LettersCode,  // a "ResponseCode" that is not a number
        NotJson,      // 200 with a page that is not JSON
        ServerError,  // 500 with a text body
        NoAnswer,     // no reply: the connection closes once the request is in
    };

    static constexpr const char* User = "coop-merchant";
    static constexpr const char* Password = "coop-s3cret";
    static constexpr const char* VatNumber = "123456789";
    static constexpr const char* TerminalId = "EP000101";
    static constexpr const char* TransactionId = "C0-77120";

    FakeCooperativeBank();

    QString baseUrl() const { return m_peer.url(); }
    QString authUrl() const { return m_peer.url(QStringLiteral("/auth/login")); }

    void next(Outcome outcome);
    int logins() const;
    // The payment requests received.
    QList<FakeRequest> payments() const;
    FakePeer& peer() { return m_peer; }

private:
    bool authorised(const FakeRequest& r) const;
    FakeReply login(const FakeRequest& r);
    FakeReply process(const FakeRequest& r);

    FakePeer m_peer{FakePeer::Options{FakePeer::Transport::Https, std::nullopt, FakePeer::TlsVersions::Modern, false}};
    mutable QMutex m_mutex;
    QQueue<Outcome> m_script;
    QStringList m_tokens;
    int m_logins = 0;
};

} // namespace qv::test
