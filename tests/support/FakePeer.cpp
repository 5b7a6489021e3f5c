/*
 * Runs a real HTTP or HTTPS server on a free loopback port, inside the test process and on its own
 * thread, and answers from a table of routes. A request goes through Impl::handle(), which records
 * it and looks up its handler under the mutex, runs the handler without it, waits at the reply's
 * gate if there is one, and then sends the reply or cuts the connection. The constructor returns
 * only once the server is listening; the destructor releases held replies before it stops the
 * server and joins the thread.
 */
#include "tests/support/FakePeer.h"

#include "shell/net/ServiceEndpoints.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qv::test {

FakeReply FakeReply::json(int status, const nlohmann::ordered_json& body)
{
    FakeReply r;
    r.status = status;
    // dump() writes compact JSON in the order the keys were added, and throws on a string that is
    // not valid UTF-8. The content type stays at FakeReply's default.
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

FakeReply FakeReply::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeReply FakeReply::hangUp()
{
    FakeReply r;
    // Status, headers and body stay at their defaults: handle() returns before it reads them. A
    // gate set on the reply still holds it first.
    r.hangsUp = true;
    return r;
}

void FakeGate::open()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    // Held replies and waitForHeld() wait on the same condition, so all waiters must be woken. The
    // gate stays open: later replies pass without waiting.
    m_changed.notify_all();
}

int FakeGate::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

bool FakeGate::waitForHeld(int count) const
{
    std::unique_lock lock(m_mutex);
    // False means the time ran out before that many replies were held at the same moment; replies
    // that have already passed no longer count.
    return m_changed.wait_for(lock, std::chrono::milliseconds(GuardMs), [&] { return m_held >= count; });
}

// Runs on the server's thread for the request and blocks it until the gate opens, the peer stops
// or the guard time ends. After the guard time the reply goes out as if the gate were open, so a
// forgotten open() delays a test but does not hang it.
void FakeGate::pass(const std::function<bool()>& stopped)
{
    std::unique_lock lock(m_mutex);
    ++m_held;
    // Tells waitForHeld() about the new count before this thread goes to sleep.
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::milliseconds(GuardMs), [&] { return m_open || stopped(); });
    --m_held;
}

void FakeGate::wake()
{
    // Taken so that a waiter between its check and its wait sees the stop.
    { std::lock_guard lock(m_mutex); }
    m_changed.notify_all();
}

namespace {

int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    // Other families, such as a Unix socket pair, have no port; -1 matches no real one.
    return -1;
}

// The peer's end of the connection from the given client port: the one
// socket of this process bound to the peer's port whose other end is that
// client port (the client, when it runs in this process, holds the mirror
// image).
int connectionSocket(int peerPort, int clientPort)
{
    // The server library gives handlers no socket, so the process's own descriptors are searched,
    // which needs Linux's /proc. For peer port 40001 and client port 51234 the match has local
    // 40001 and remote 51234.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString& name : fds) {
        const int fd = name.toInt();
        sockaddr_storage local{};
        sockaddr_storage remote{};
        socklen_t localSize = sizeof local;
        socklen_t remoteSize = sizeof remote;
        // Files and pipes fail the first call; the listening socket, which has the peer's port but
        // no other end, fails the second.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0)
            continue;
        if (portOf(local) == peerPort && portOf(remote) == clientPort)
            return fd;
    }
    return -1;
}

// The method is folded to upper case and the path is taken exactly, so "get" and "GET" share a
// route but "/a" and "/A" do not.
QString routeKey(const QString& method, const QString& path) { return method.toUpper() + QLatin1Char(' ') + path; }

// Called while the SSL server is constructed; false makes its is_valid() false, which the FakePeer
// constructor turns into an exception.
bool setUpTls(SSL_CTX& ctx, const TlsIdentity& id, FakePeer::TlsVersions versions)
{
    if (SSL_CTX_use_certificate_chain_file(&ctx, QFile::encodeName(id.certFile).constData()) != 1
        || SSL_CTX_use_PrivateKey_file(&ctx, QFile::encodeName(id.keyFile).constData(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(&ctx) != 1)
        return false;
    SSL_CTX_set_options(&ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
    if (versions == FakePeer::TlsVersions::Tls11Only) {
        // An outdated peer: OpenSSL refuses TLS 1.1 above security level 0.
        SSL_CTX_set_security_level(&ctx, 0);
        SSL_CTX_set_cipher_list(&ctx, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(&ctx, TLS1_1_VERSION);
        // Minimum and maximum are equal, so a client that insists on TLS 1.2 cannot complete the
        // handshake.
        SSL_CTX_set_max_proto_version(&ctx, TLS1_1_VERSION);
    } else {
        // No maximum is set, so TLS 1.3 is negotiated where both sides have it.
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
    }
    return true;
}

} // namespace

// What the server's threads and the test share. The mutex guards routes, requests and gates. The
// stop flag is atomic instead, because pass() reads it while holding the gate's mutex: the
// destructor takes this mutex first and the gate's second, so taking them the other way round
// there could deadlock.
struct FakePeer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    QString scheme;

    mutable std::mutex mutex;
    std::atomic<bool> stopped{false};
    // Weak, so the list of gates to wake does not itself keep a test's gate alive.
    std::vector<std::weak_ptr<FakeGate>> gates;
    QHash<QString, FakeHandler> routes;
    QList<FakeRequest> requests;
    std::vector<std::unique_ptr<ScopedEndpoint>> endpoints;

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        FakeRequest r;
        r.method = QString::fromStdString(req.method);
        r.path = QString::fromStdString(req.path);
        r.target = QString::fromStdString(req.target);
        for (const auto& [name, value] : req.headers)
            r.headers.add(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        r.body = QByteArray::fromStdString(req.body);

        // The handler is copied out under the lock and called after it is released, so it may
        // itself call requests(), count() or on(). Its own request is already recorded: on the
        // first call count() gives 1.
        FakeHandler handler;
        {
            std::lock_guard lock(mutex);
            requests.append(r);
            handler = routes.value(routeKey(r.method, r.path));
        }
        const FakeReply reply = handler ? handler(r) : FakeReply::text(404, "no route");
        if (reply.gate) {
            {
                std::lock_guard lock(mutex);
                gates.push_back(reply.gate);
            }
            // Outside the peer's mutex, so other requests are still answered while this one is
            // held.
            reply.gate->pass([this] { return stopped.load(); });
        }
        if (reply.hangsUp) {
            // Both directions shut: the client reads the end of the
            // connection where its answer should start.
            const int fd = connectionSocket(port, req.remote_port);
            // Shut down but not closed: the descriptor belongs to the server library, which closes
            // it after the handler returns.
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
            else
                res.status = 500; // cannot happen on Linux; a visible failure all the same
            return;
        }
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers.fields())
            res.set_header(name.toStdString(), value.toStdString());
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }
};

FakePeer::FakePeer() : FakePeer(Options{}) {}

FakePeer::FakePeer(Options options) : d(std::make_unique<Impl>())
{
    static std::once_flag once;
    // Writing to a connection whose other end is gone raises SIGPIPE, which would end the whole
    // test process; ignored, the write just fails. The setting is process-wide, so once is enough.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });

    if (options.transport == Transport::Https) {
        const TestCa& ca = TestCa::trusted();
        // Installed even when the options bring their own identity, so such a certificate is still
        // judged by a client that knows the test CA.
        ca.installAsExtraCa();
        const TlsIdentity identity = options.identity.value_or(ca.server());
        const TlsVersions versions = options.versions;
        d->server = std::make_unique<httplib::SSLServer>(
            [identity, versions](SSL_CTX& ctx) { return setUpTls(ctx, identity, versions); });
        d->scheme = QStringLiteral("https");
    } else {
        d->server = std::make_unique<httplib::Server>();
        d->scheme = QStringLiteral("http");
    }
    if (!d->server->is_valid())
        throw std::runtime_error("fake peer: TLS set-up failed");

    // Without keep-alive, one request per connection, so no worker lingers on
    // an idle connection when the peer stops.
    d->server->set_keep_alive_max_count(options.keepAlive ? 1000 : 1);
    // In seconds: with keep-alive on, an idle connection gives its worker back after about one.
    d->server->set_keep_alive_timeout(1);
    // Replies go out at once instead of waiting for the client's delayed ACK.
    d->server->set_tcp_nodelay(true);
    // A loaded machine may take seconds between a client's connect and its
    // request, or before it reads a long reply: only a guard against a
    // client that never comes back.
    d->server->set_read_timeout(60, 0);
    d->server->set_write_timeout(60, 0);
    // The handlers and the thread hold the Impl, which stays at one address on the heap until the
    // destructor has joined the thread.
    Impl* impl = d.get();
    const auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
    d->server->Get(".*", handler);
    d->server->Post(".*", handler);
    d->server->Put(".*", handler);
    d->server->Patch(".*", handler);
    d->server->Delete(".*", handler);
    d->server->Options(".*", handler);

    // Bound here rather than on the thread, so the port is known before the first url() call and
    // connections can be told apart by it.
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("fake peer: no free port");
    d->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // stop() only reaches a server that has started listening (a minute at
    // most: a guard against one that never does).
    const auto givingUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!d->server->is_running()) {
        if (std::chrono::steady_clock::now() > givingUp) {
            d->server->stop();
            // A std::thread destroyed while still joinable terminates the program, so it is joined
            // before the exception leaves.
            d->thread.join();
            throw std::runtime_error("fake peer: the server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakePeer::~FakePeer()
{
    d->endpoints.clear();
    // Set before the gates are woken, or a waiter would find nothing changed and sleep on. A
    // request that registers its gate after the loop below sees the flag at once and does not
    // wait.
    d->stopped = true;
    {
        std::lock_guard lock(d->mutex);
        for (const std::weak_ptr<FakeGate>& g : d->gates)
            if (const std::shared_ptr<FakeGate> gate = g.lock())
                gate->wake();
    }
    // The server waits for its running handlers before the thread ends, so a reply still held
    // would delay the join.
    d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
}

int FakePeer::port() const { return d->port; }

QString FakePeer::url(const QString& path) const
{
    // The path is filled in last, so a percent sequence in it is not taken for a placeholder. It
    // must start with a slash or be empty.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(d->scheme).arg(d->port).arg(path);
}

void FakePeer::on(const QString& method, const QString& path, FakeHandler handler)
{
    std::lock_guard lock(d->mutex);
    // Inserting under an existing key replaces the handler, so a test can change a route's answer
    // midway.
    d->routes.insert(routeKey(method, path), std::move(handler));
}

void FakePeer::on(const QString& method, const QString& path, FakeReply reply)
{
    on(method, path, [reply](const FakeRequest&) { return reply; });
}

void FakePeer::script(const QString& method, const QString& path, QList<FakeReply> replies)
{
    if (replies.isEmpty())
        throw std::logic_error("fake peer: empty script");
    // Shared, because handle() copies the handler for each request: with a counter of its own
    // every copy would start again at the first reply.
    auto queue = std::make_shared<QList<FakeReply>>(std::move(replies));
    auto turn = std::make_shared<std::atomic<int>>(0);
    on(method, path, [queue, turn](const FakeRequest&) {
        const int i = turn->fetch_add(1);
        // The last reply repeats once the script is used up: two replies answer four requests as
        // first, second, second, second.
        return queue->at(std::min<qsizetype>(i, queue->size() - 1));
    });
}

void FakePeer::serve(const QString& serviceKey, const QString& path)
{
    auto scoped = std::make_unique<ScopedEndpoint>(serviceKey, url(path));
    std::lock_guard lock(d->mutex);
    d->endpoints.push_back(std::move(scoped));
}

QList<FakeRequest> FakePeer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

int FakePeer::count(const QString& method, const QString& path) const
{
    std::lock_guard lock(d->mutex);
    int n = 0;
    for (const FakeRequest& r : d->requests)
        if (r.method.compare(method, Qt::CaseInsensitive) == 0 && r.path == path)
            ++n;
    return n;
}

FakeRequest FakePeer::last() const
{
    std::lock_guard lock(d->mutex);
    // QList::last() must not be called on an empty list, so a test that asks too early gets an
    // exception with a clear message.
    if (d->requests.isEmpty())
        throw std::logic_error("fake peer: no request received");
    return d->requests.last();
}

void FakePeer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    // Only the record is emptied; routes and the position in a script go on as before.
    d->requests.clear();
}

} // namespace qv::test
