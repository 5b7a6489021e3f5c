#pragma once

#include "shell/net/Http.h"
#include "tests/support/TestCa.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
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

// What the fake peer answers; delayMs holds the answer back (the wait ends
// early when the peer is stopped, so a test never waits it out).
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    HttpHeaders headers;
    int delayMs = 0;

    static FakeReply json(int status, const nlohmann::ordered_json& body);
    static FakeReply text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain; charset=utf-8");
    FakeReply& delayed(int ms)
    {
        delayMs = ms;
        return *this;
    }
};

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;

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
