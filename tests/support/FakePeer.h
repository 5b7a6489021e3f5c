#pragma once

#include "shell/net/Http.h"
#include "tests/support/TestCa.h"

#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qv::test {

// One request as the fake peer received it.
struct FakeRequest {
    QString method;
    QString path;   // without the query
    QString target; // path and query as sent
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name); }
    nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(body.toStdString()); }
};

// Holds the replies given to it (FakeReply::heldBy) until the test opens it,
// so a reply comes after what the test must see meanwhile (the wait panel
// while a call is under way), however fast or slow the machine is. A gate
// nobody opens lets its replies go when the peer stops, or after
// GuardMs as a guard against a test that hangs.
class FakeGate {
public:
    static constexpr int GuardMs = 60000;

    void open();
    // Replies held at this moment: a client that gave up on a held reply
    // left it here.
    int held() const;
    // Waits until that many replies are held (false after GuardMs).
    bool waitForHeld(int count = 1) const;

    // The peer's side: holds a reply until the gate opens, the peer stops
    // (wake() after stopped() turned true) or the guard runs out.
    void pass(const std::function<bool()>& stopped);
    void wake();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_open = false;
    int m_held = 0;
};

// What the fake peer answers. A reply that never comes is played without
// waiting for a time-out: hangUp() reads the whole request and closes the
// connection without a word, so the client knows at once that its request
// may have arrived and no answer will come.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    HttpHeaders headers;
    bool hangsUp = false;
    std::shared_ptr<FakeGate> gate;

    static FakeReply json(int status, const nlohmann::ordered_json& body);
    static FakeReply text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain; charset=utf-8");
    static FakeReply hangUp();
    // Held until the gate opens; a hang-up held so closes the connection then.
    FakeReply& heldBy(std::shared_ptr<FakeGate> g)
    {
        gate = std::move(g);
        return *this;
    }
};

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;

// The time-out a test gives a client of a fake peer: a guard against a peer
// that hangs, never what decides a case (a fake answers at once, hangs up, or
// holds its reply behind a gate).
constexpr int ClientGuardMs = 60000;

// An outside service played on 127.0.0.1 (a free port) by cpp-httplib on a
// background thread, stopped when the object goes. HTTPS by default, with a
// certificate of the test CA, which it also installs as the clients' extra
// CA; every request is recorded. Typical use:
//
//     test::FakePeer peer;
//     peer.on("POST", "/api/send", FakeReply::json(200, {{"ok", true}}));
//     peer.serve(ServiceKey::MyDataTest);   // the service now points here
//
// A request without a route gets 404.
class FakePeer {
public:
    enum class Transport { Https, Http };
    enum class TlsVersions { Modern, Tls11Only };
    struct Options {
        Transport transport = Transport::Https;
        std::optional<TlsIdentity> identity; // the test CA's 127.0.0.1 certificate when unset
        TlsVersions versions = TlsVersions::Modern;
        // Connections stay open between requests, as a real service keeps
        // them; stopping such a peer may wait up to a second for an idle one.
        bool keepAlive = false;
    };

    FakePeer();
    explicit FakePeer(Options options);
    ~FakePeer();
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    static Options plainHttp() { return Options{Transport::Http, std::nullopt, TlsVersions::Modern, false}; }

    int port() const;
    // "https://127.0.0.1:<port>" followed by path.
    QString url(const QString& path = {}) const;

    void on(const QString& method, const QString& path, FakeHandler handler);
    void on(const QString& method, const QString& path, FakeReply reply);
    // Answers in turn; the last answer repeats.
    void script(const QString& method, const QString& path, QList<FakeReply> replies);

    // Points a service's address at this peer (plus path) while it lives.
    void serve(const QString& serviceKey, const QString& path = {});

    QList<FakeRequest> requests() const;
    int count(const QString& method, const QString& path) const;
    FakeRequest last() const; // raises std::logic_error when nothing came
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qv::test
