/*
 * Exercises the HTTP client, its settings, the CA bundle, service addresses and the reading of
 * JSON replies, with peers that run on this computer. A test of an exchange registers an answer on
 * a FakePeer for a method and path, sends an HttpRequest to the peer's url, then checks the
 * HttpResponse or HttpTransportError and often what the peer recorded. Failures are told apart by
 * kind() and by requestMayHaveArrived(), which says whether the peer could already have acted on
 * the request. Where cSr.dat matters, a TestHome has to exist before the call that reads it.
 */
#include "shell/core/Errors.h"
#include "shell/net/HttpClient.h"
#include "shell/net/ReplyJson.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/net/TrustStore.h"
#include "shell/core/IniFiles.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakePeer.h"
#include "tests/support/TestCa.h"
#include "tests/support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <thread>
#include <clocale>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qv;
using test::FakePeer;
using test::FakeReply;
using test::FakeRequest;

namespace {

// A listening socket on 127.0.0.1 that never accepts: the kernel completes
// the TCP handshake, nothing answers after that.
class SilentListener {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which makes bind() pick a free one, so parallel
        // runs do not fight over a fixed number.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 4);
        // The chosen port is known only after bind(). getsockname() writes it back into the same
        // struct in network byte order, hence ntohs() below.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    // The port is read before l's destructor closes the socket, so by the time the caller has the
    // number nobody listens on it and a connect is refused at once.
    SilentListener l;
    return l.port();
}

// Returns the caught error by value, so a test can go on checking its fields after the call.
// Another exception type is not caught here and fails the test by itself. When send() succeeds,
// the failure is recorded and a filler of kind Other comes back, so the caller still has an object
// to check.
HttpTransportError sendExpectingFailure(const HttpRequest& request)
{
    try {
        HttpClient().send(request);
    } catch (const HttpTransportError& e) {
        return e;
    }
    ADD_FAILURE() << "the exchange was expected to fail: " << request.url.toStdString();
    return HttpTransportError(HttpTransportError::Kind::Other, {}, false);
}

// Every case runs in a home of its own, so no settings of the machine leak in.
class HttpClientTest : public ::testing::Test {
    // gtest makes a new fixture object for each test, so this home is set up before the body and
    // gone after it. Tests declared with plain TEST do not get it; those that write cSr.dat create
    // a TestHome of their own.
    test::TestHome m_home;
};

} // namespace

TEST_F(HttpClientTest, PostsJsonAndReadsTheJsonReply)
{
    FakePeer peer;
    peer.on("POST", "/api/echo", [](const FakeRequest& r) {
        nlohmann::ordered_json reply = r.json();
        reply["seen"] = true;
        return FakeReply::json(200, reply);
    });

    HttpClient client;
    client.setHeader("X-Version", "3.0");
    client.setHeader("Accept", "*/*");
    HttpRequest request = HttpRequest::json("POST", peer.url("/api/echo"),
                                            nlohmann::ordered_json{{"name", "Αλφα"}, {"amount", 12.5}, {"count", 3}});
    request.headers.set("accept", "application/json"); // the request's own field wins
    const HttpResponse response = client.send(request);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, QStringLiteral("OK"));
    EXPECT_TRUE(response.isSuccess());
    EXPECT_EQ(response.headers.value("content-type"), QByteArray("application/json"));
    const nlohmann::json body = response.json();
    EXPECT_EQ(body["name"], "Αλφα");
    EXPECT_EQ(body["amount"], 12.5);
    EXPECT_EQ(body["seen"], true);

    const FakeRequest seen = peer.last();
    EXPECT_EQ(seen.method, QStringLiteral("POST"));
    EXPECT_EQ(seen.path, QStringLiteral("/api/echo"));
    // The exact bytes can be compared because ordered_json keeps the order of insertion. A plain
    // nlohmann::json would sort the keys and send amount, count, name. The Greek text goes out as
    // raw UTF-8, not as escapes.
    EXPECT_EQ(seen.body, QByteArray(R"({"name":"Αλφα","amount":12.5,"count":3})"));
    EXPECT_EQ(seen.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(seen.header("X-Version"), QByteArray("3.0"));
    // The client set "Accept" and the request set "accept". Field names compare without regard to
    // case, so the request's value has to replace the client's, not travel beside it as a second
    // field.
    EXPECT_EQ(seen.headers.count("Accept"), 1);
    EXPECT_EQ(seen.header("Accept"), QByteArray("application/json"));
    // An Expect field would ask the peer for an interim reply before the body is sent, and
    // Authorization must not appear when the request was given no login.
    EXPECT_FALSE(seen.headers.contains("Expect"));
    EXPECT_FALSE(seen.headers.contains("Authorization"));
}

TEST_F(HttpClientTest, AsciiEscapedJsonWritesEveryOtherCharacterAsUnicodeEscape)
{
    const nlohmann::ordered_json value{{"email", "άλφα@x.gr"}, {"tab", "a\tb"}};
    EXPECT_EQ(JsonText(value, JsonChars::AsciiEscaped),
              QByteArray(R"({"email":"\u03ac\u03bb\u03c6\u03b1@x.gr","tab":"a\tb"})"));
    EXPECT_EQ(JsonText(value), QByteArray(R"({"email":"άλφα@x.gr","tab":"a\tb"})"));
}

TEST_F(HttpClientTest, AnErrorStatusIsAReplyWithItsReasonAndBody)
{
    struct Case {
        int status;
        const char* reason;
    };
    FakePeer peer;
    // Statuses from 400 up do not throw: get() returns normally and the caller has to look at
    // isSuccess(). Every round registers /status again on the same peer and expects its own status
    // back, so the newest registration has to win.
    for (const Case& c : {Case{400, "Bad Request"}, Case{401, "Unauthorized"}, Case{403, "Forbidden"},
                          Case{404, "Not Found"}, Case{500, "Internal Server Error"}}) {
        SCOPED_TRACE(c.status);
        peer.on("GET", "/status", FakeReply::text(c.status, "λάθος " + QByteArray::number(c.status)));
        const HttpResponse r = HttpClient().get(peer.url("/status"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reason, QString::fromLatin1(c.reason));
        EXPECT_FALSE(r.isSuccess());
        EXPECT_EQ(r.text(), QStringLiteral("λάθος %1").arg(c.status));
    }
}

TEST_F(HttpClientTest, SendsBasicAuthentication)
{
    FakePeer peer;
    peer.on("GET", "/secure", FakeReply::text(200, "ok"));
    HttpRequest request;
    request.url = peer.url("/secure");
    // The Greek letters show that the pair is turned into UTF-8 before Base64. The colon inside
    // the password does no harm, since in Basic authentication the first colon ends the user name.
    request.basicAuth = HttpBasicAuth{QStringLiteral("user@example.gr"), QStringLiteral("κωδ:123")};
    EXPECT_EQ(HttpClient().send(request).status, 200);
    EXPECT_EQ(peer.last().header("Authorization"),
              "Basic " + QStringLiteral("user@example.gr:κωδ:123").toUtf8().toBase64());
}

TEST_F(HttpClientTest, PlainHttpPeer)
{
    FakePeer peer(FakePeer::plainHttp());
    peer.on("PUT", "/item/7", FakeReply::text(204, {}));
    HttpRequest request;
    // Written in small letters here, while the peer is expected to see "PUT". HTTP methods are
    // case-sensitive, so the capitals matter to a real server.
    request.method = "put";
    request.url = peer.url("/item/7");
    request.body = "x=1";
    request.headers.set("Content-Type", "text/plain");
    EXPECT_EQ(HttpClient().send(request).status, 204);
    EXPECT_TRUE(peer.url().startsWith(QStringLiteral("http://")));
    EXPECT_EQ(peer.last().method, QStringLiteral("PUT"));
    EXPECT_EQ(peer.last().body, QByteArray("x=1"));
}

TEST_F(HttpClientTest, RefusesPeersThatCannotProveWhoTheyAre)
{
    struct Case {
        const char* name;
        FakePeer::Options options;
        const char* detail; // what the TLS library says, after the line break
    };
    const test::TestCa& trusted = test::TestCa::trusted();
    // Each row spoils one thing and leaves the rest in order: the issuer, the host name, the
    // validity period or the protocol version. That way the detail text shows which check stopped
    // the exchange, and a check that was switched off would let exactly its own row through.
    const Case cases[] = {
        {"certificate of an unknown CA",
         {FakePeer::Transport::Https, test::TestCa::untrusted().server(), FakePeer::TlsVersions::Modern},
         "unable to get local issuer certificate"},
        {"certificate for another host",
         {FakePeer::Transport::Https, trusted.issue({QStringLiteral("wrong.example")}), FakePeer::TlsVersions::Modern},
         "no alternative certificate subject name matches"},
        {"expired certificate",
         {FakePeer::Transport::Https, trusted.issue({QStringLiteral("127.0.0.1")}, -30, -1), FakePeer::TlsVersions::Modern},
         "certificate has expired"},
        {"TLS 1.1 only", {FakePeer::Transport::Https, std::nullopt, FakePeer::TlsVersions::Tls11Only},
         "protocol version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePeer peer(c.options);
        peer.on("GET", "/", FakeReply::text(200, "should not be reached"));
        HttpRequest request;
        request.url = peer.url("/");
        const HttpTransportError e = sendExpectingFailure(request);
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::Tls) << e.message().toStdString();
        // The handshake breaks off before any HTTP is written, so the request cannot have reached
        // the peer. The empty request list below confirms it from the other side.
        EXPECT_FALSE(e.requestMayHaveArrived());
        // The Greek message for the user names just host and port; the TLS library's own English
        // wording is kept apart in detail().
        EXPECT_EQ(e.message(), QStringLiteral("Η ασφαλής σύνδεση με τον διακομιστή 127.0.0.1:%1 απέτυχε.").arg(peer.port()));
        EXPECT_TRUE(e.detail().contains(QLatin1String(c.detail))) << e.detail().toStdString();
        EXPECT_TRUE(peer.requests().isEmpty());
    }
    // The same kind of peer with a proper certificate is accepted.
    FakePeer good;
    good.on("GET", "/", FakeReply::text(200, "ok"));
    EXPECT_EQ(HttpClient().get(good.url("/")).status, 200);
}

// The client's own limit, on the real clock: the one case here that waits
// for it. Over plain HTTP the request is out within the first moments of the
// call (a connect and a write on this computer, no other thread involved),
// long before the limit; the reply is held until the peer stops.
TEST_F(HttpClientTest, TimeOutAfterSendingSaysTheRequestMayHaveArrived)
{
    FakePeer peer(FakePeer::plainHttp());
    auto never = std::make_shared<test::FakeGate>();
    peer.on("POST", "/slow", FakeReply::json(200, {{"late", true}}).heldBy(never));
    HttpRequest request = HttpRequest::json("POST", peer.url("/slow"), nlohmann::json{{"a", 1}});
    // Set on the request itself, so this call gives up after 3 seconds and not after the 120
    // seconds that HttpSettings::load() gives by default.
    request.totalTimeoutMs = 3000;
    const HttpTransportError e = sendExpectingFailure(request);
    EXPECT_TRUE(never->waitForHeld()) << "the limit ended the call, not the reply";
    EXPECT_EQ(e.kind(), HttpTransportError::Kind::Timeout);
    // The peer held the complete request when the time ran out and may have acted on it. A caller
    // that simply repeated the POST could have the work done twice.
    EXPECT_TRUE(e.requestMayHaveArrived());
    EXPECT_EQ(e.className(), QStringLiteral("EHttpTransportError"));
    EXPECT_EQ(e.message(), QStringLiteral("Ο διακομιστής 127.0.0.1:%1 δεν απάντησε εγκαίρως.").arg(peer.port()));
    EXPECT_EQ(peer.count("POST", "/slow"), 1);
}

// A peer that hangs up once the request is in: no reply, and the request
// may have arrived.
TEST_F(HttpClientTest, AConnectionClosedWithoutAReplySaysTheRequestMayHaveArrived)
{
    for (const FakePeer::Transport transport : {FakePeer::Transport::Https, FakePeer::Transport::Http}) {
        SCOPED_TRACE(transport == FakePeer::Transport::Https ? "https" : "http");
        FakePeer peer(FakePeer::Options{transport, std::nullopt, FakePeer::TlsVersions::Modern, false});
        peer.on("POST", "/gone", FakeReply::hangUp());
        peer.on("GET", "/after", FakeReply::text(200, "ok"));
        const HttpTransportError e =
            sendExpectingFailure(HttpRequest::json("POST", peer.url("/gone"), nlohmann::json{{"a", 1}}));
        // Receive, not Connect or Tls: the connection was made, with its handshake in the https
        // round, and broke only while the reply was awaited.
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::Receive);
        EXPECT_TRUE(e.requestMayHaveArrived());
        EXPECT_EQ(e.message(), QStringLiteral("Η επικοινωνία με τον διακομιστή 127.0.0.1:%1 διακόπηκε.").arg(peer.port()));
        EXPECT_EQ(peer.count("POST", "/gone"), 1) << "sent once, never again on another connection";
        // The next call of the thread finds its way as usual.
        EXPECT_EQ(HttpClient().get(peer.url("/after")).status, 200);
    }
}

TEST_F(HttpClientTest, FailuresBeforeTheRequestLeftSayItDidNotArrive)
{
    SilentListener silent;
    HttpRequest handshakeStalls;
    handshakeStalls.url = QStringLiteral("https://127.0.0.1:%1/x").arg(silent.port());
    // The kernel accepts the TCP connection, so the client gets as far as the TLS handshake and
    // waits there until the 200 ms are over. The kind is Timeout, as in the /slow test, but no
    // request was written yet; only requestMayHaveArrived() tells the two apart.
    handshakeStalls.totalTimeoutMs = 200;
    const HttpTransportError stalled = sendExpectingFailure(handshakeStalls);
    EXPECT_EQ(stalled.kind(), HttpTransportError::Kind::Timeout);
    EXPECT_FALSE(stalled.requestMayHaveArrived());

    HttpRequest refused;
    refused.url = QStringLiteral("https://127.0.0.1:%1/x").arg(closedPort());
    const HttpTransportError e = sendExpectingFailure(refused);
    EXPECT_EQ(e.kind(), HttpTransportError::Kind::Connect);
    EXPECT_FALSE(e.requestMayHaveArrived());

    HttpRequest otherScheme;
    // The scheme is turned down as an address error. Had the client tried to reach the host, the
    // kind would be one of a connection or an exchange.
    otherScheme.url = QStringLiteral("ftp://127.0.0.1/x");
    EXPECT_EQ(sendExpectingFailure(otherScheme).kind(), HttpTransportError::Kind::InvalidAddress);
}

TEST_F(HttpClientTest, WorkerThreadsEachWithTheirOwnClientRunAtOnce)
{
    FakePeer peer;
    peer.on("POST", "/n", [](const FakeRequest& r) { return FakeReply::json(200, {{"n", r.json()["n"]}}); });
    constexpr int Threads = 8;
    constexpr int Calls = 5;
    std::atomic<int> answered{0};
    std::mutex failedMutex;
    // Appending to a QStringList from several threads needs the mutex, while the counter is atomic
    // and needs none. The checks after the loop read both without a lock, because join() has ended
    // the workers by then.
    QStringList failed;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            HttpClient client;
            for (int i = 0; i < Calls; ++i) {
                // Gives every call a number of its own, as i stays below 100: thread 3, call 2
                // sends 302. A reply that strayed to another thread would carry a different n and
                // not be counted, leaving the total below 8 * 5 = 40.
                const int n = t * 100 + i;
                // An exception that left the thread's function would end the whole process through
                // std::terminate, so it is turned into text here and reported after the join.
                try {
                    const HttpResponse r = client.postJson(peer.url("/n"), nlohmann::json{{"n", n}});
                    if (r.status == 200 && r.json()["n"] == n)
                        ++answered;
                } catch (const std::exception& e) {
                    std::lock_guard lock(failedMutex);
                    failed << errorText(e);
                }
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_TRUE(failed.isEmpty()) << failed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(answered.load(), Threads * Calls);
    EXPECT_EQ(peer.count("POST", "/n"), Threads * Calls);
}

TEST_F(HttpClientTest, RefusesHeaderFieldsThatWouldSplitTheRequest)
{
    FakePeer peer;
    HttpClient client;
    HttpRequest request;
    request.url = peer.url("/");
    // The line break would end the field early and make "Injected: yes" a header field of its own.
    // set() takes the value as it is; the refusal comes from send().
    request.headers.set("X-Note", "a\r\nInjected: yes");
    EXPECT_THROW(client.send(request), Error);
    // Starts from empty headers again. Otherwise the X-Note value would still be there and the
    // second refusal would prove nothing about the space in the field name.
    request.headers = HttpHeaders();
    request.headers.set("Bad Name", "x");
    EXPECT_THROW(client.send(request), Error);
    EXPECT_TRUE(peer.requests().isEmpty());
}

TEST_F(HttpClientTest, JsonNumbersUseAPointWhateverTheLocale)
{
    // A locale whose decimal separator is a comma, made for the test.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("comma.src"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    }
    QProcess localedef;
    localedef.setProcessChannelMode(QProcess::MergedChannels);
    localedef.setStandardOutputFile(QProcess::nullDevice());
    // The source defines LC_NUMERIC alone, which draws warnings from localedef; -c makes it write
    // the locale all the same. Its exit code is not looked at, because setlocale() below decides
    // whether the locale can be used.
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                  QStringLiteral("-i"), source, dir.filePath(QStringLiteral("xx_XX.UTF-8"))});
    localedef.waitForFinished(60000);
    // glibc searches the folder in LOCPATH for locales, so nothing has to be installed on the
    // system. The old value is kept to be put back on both ways out of this test.
    const QByteArray oldLocPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    // Copied into a std::string, because the pointer setlocale() returns may be overwritten by the
    // next call to it.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "xx_XX.UTF-8")) {
        qputenv("LOCPATH", oldLocPath);
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    }
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 12.5);

    // Writing and parsing both run while the comma locale is in force, and the results are only
    // stored. The checks wait until the old locale is back, since a failed ASSERT leaves the
    // function at once and would hand the comma to the tests that follow.
    const QByteArray text = JsonText(nlohmann::ordered_json{{"amount", 12.5}, {"vat", 0.13}});
    HttpResponse reply;
    reply.body = R"({"amount":1234.56})";
    const double parsed = reply.json()["amount"].get<double>();

    std::setlocale(LC_NUMERIC, previous.c_str());
    qputenv("LOCPATH", oldLocPath);
    ASSERT_STREQ(printed, "12,5"); // the locale really uses a comma
    EXPECT_EQ(text, QByteArray(R"({"amount":12.5,"vat":0.13})"));
    EXPECT_EQ(parsed, 1234.56);
}

TEST(HttpSettings, ComeFromTheNetworkSectionOfTheConnectionFile)
{
    test::TestHome home;
    EXPECT_EQ(HttpSettings::load().connectTimeoutMs, 15000);
    EXPECT_EQ(HttpSettings::load().totalTimeoutMs, 120000);
    EXPECT_TRUE(HttpSettings::load().extraCaFile.isEmpty());

    // The file holds seconds and HttpSettings milliseconds, so 5 becomes 5000. The relative CAFile
    // is resolved against the home folder, not the working directory. The next load() sees the new
    // file although the earlier ones ran without it.
    home.write(QStringLiteral("cSr.dat"),
               QStringLiteral("[network]\nconnecttimeout=5\nTimeout=0\nCAFile=certs/company-ca.pem\n"));
    const HttpSettings s = HttpSettings::load();
    EXPECT_EQ(s.connectTimeoutMs, 5000);
    EXPECT_EQ(s.totalTimeoutMs, 120000); // 0 would mean "no limit": the default stays
    EXPECT_EQ(s.extraCaFile, home.file(QStringLiteral("certs/company-ca.pem")));
}

TEST(TrustStore, TheExtraCaIsAddedToTheSystemAuthorities)
{
    const QString system = SystemCaFile();
    QFile systemFile(system);
    if (system.isEmpty() || !systemFile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "libcurl has no CA bundle on this system";
    const QByteArray systemBundle = systemFile.readAll();
    QFile extraFile(test::TestCa::trusted().certFile());
    ASSERT_TRUE(extraFile.open(QIODevice::ReadOnly));
    const QByteArray extra = extraFile.readAll();

    // The system's bundle has to come first and the extra CA last, with both contents unchanged.
    // Were the extra one to replace the system's, public servers would no longer be accepted.
    const QByteArray combined = CombinedCaBundle(test::TestCa::trusted().certFile());
    EXPECT_TRUE(combined.startsWith(systemBundle));
    EXPECT_TRUE(combined.endsWith(extra));

    QTemporaryDir dir;
    // An extra CA file that cannot be found is an error. Going on with the system's authorities
    // alone would hide a wrong CAFile setting until a handshake failed.
    EXPECT_THROW(CombinedCaBundle(dir.filePath(QStringLiteral("missing.pem"))), Error);
}

// Programs killed after their first HTTPS call leave no bundle behind them:
// the file is named by its content in the user's private folder, so each run
// finds the one the first wrote; one cut short is written again whole, and a
// folder that others may enter is never used.
TEST(TrustStore, TheBundleFileIsOnePerContentWhateverHowManyProgramsAreKilled)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString extra = test::TestCa::trusted().certFile();
    // Runs the helper program with its temporary folder moved by TMPDIR into temp, and returns the
    // path it printed. The helper is expected to die by a crash, so no tidying at exit can have
    // run, and whatever stays on disk is what a killed program leaves.
    auto runChild = [&]() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(QV_CA_BUNDLE_CHILD), {extra});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    };
    const QByteArray bundle = CombinedCaBundle(extra);
    // The effective user id is part of the folder's name, so users who share one temporary folder
    // each get their own: id 1000 gives qv-ca-1000.
    const QString folder = temp.filePath(QStringLiteral("qv-ca-%1").arg(::geteuid()));
    // The expected name is worked out here independently as the SHA-256 of the bundle in hex.
    // Equal content gives an equal name, which is why three runs must print the same path.
    const QString expected = QStringLiteral("%1/%2.pem")
                                 .arg(folder, QString::fromLatin1(QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex()));
    auto bundleFiles = [&]() { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };

    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(runChild(), expected) << "run " << run;
    // Hidden entries are listed too, so a half-written or temporary file left beside the folder,
    // or inside it in the next check, makes the test fail.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(folder).fileName()});
    EXPECT_EQ(bundleFiles(), QStringList{QFileInfo(expected).fileName()});
    // The mask picks the six permission bits of group and others; an empty result means the folder
    // is open to its owner alone.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    QFile written(expected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bundle);
    written.close();

    // Cut short by a crash: written again, whole, under the same name.
    ASSERT_TRUE(written.resize(100));
    EXPECT_EQ(runChild(), expected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bundle);
    EXPECT_EQ(bundleFiles().size(), 1);

    // A folder others may write into is not ours to trust.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::Permissions(0x7777)));
    const QString elsewhere = runChild();
    // The child still has to deliver a bundle, only from another place: turning the folder down
    // must not mean going without a file.
    EXPECT_FALSE(elsewhere.isEmpty());
    EXPECT_FALSE(elsewhere.startsWith(folder + QLatin1Char('/'))) << elsewhere.toStdString();
}

// A renewed CA may have the same length as the old one and be written within
// the same second: the new one is trusted at the next call, the old one no more.
TEST(TrustStore, AReplacedCaFileIsTrustedAtOnceWhateverItsSizeAndTime)
{
    FakePeer peer({FakePeer::Transport::Https, test::TestCa::untrusted().server(), FakePeer::TlsVersions::Modern});
    peer.on(QStringLiteral("GET"), QStringLiteral("/ping"), FakeReply::text(200, "pong"));

    auto pem = [](const test::TestCa& ca) {
        QFile f(ca.certFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The peer's certificate was issued by TestCa::untrusted(), so newCa is the file that lets it
    // in and oldCa, from the other CA, the one that does not.
    QByteArray oldCa = pem(test::TestCa::trusted()), newCa = pem(test::TestCa::untrusted());
    ASSERT_FALSE(oldCa.isEmpty());
    ASSERT_FALSE(newCa.isEmpty());
    // Text outside the certificate block is allowed in a PEM file: pad both to one length.
    const qsizetype length = std::max(oldCa.size(), newCa.size()) + 16;
    oldCa.append(QByteArray(length - oldCa.size(), '#'));
    newCa.append(QByteArray(length - newCa.size(), '#'));

    QTemporaryDir dir;
    const QString caFile = dir.filePath(QStringLiteral("company-ca.pem"));
    auto writeCa = [&](const QByteArray& content, const QDateTime& time) {
        QFile f(caFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(content), content.size());
        // Giving each version the same modification time leaves the content as the only
        // difference, so a cache that compares size and time would miss the change.
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    HttpSettings settings;
    settings.extraCaFile = caFile;
    // One client serves all three calls and is built before the CA file exists. The file therefore
    // has to be looked at on each call and not once at construction.
    const HttpClient client(settings);
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-60);

    writeCa(oldCa, stamp);
    try {
        client.get(peer.url(QStringLiteral("/ping")));
        ADD_FAILURE() << "a peer of a CA that is not trusted was accepted";
    } catch (const HttpTransportError& e) {
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::Tls);
    }

    writeCa(newCa, stamp);
    EXPECT_EQ(client.get(peer.url(QStringLiteral("/ping"))).body, QByteArray("pong"));

    writeCa(oldCa, stamp);
    // Going back to the old CA must stop the peer again, so neither a connection kept from the
    // successful call nor a remembered CA may carry this one.
    EXPECT_THROW(client.get(peer.url(QStringLiteral("/ping"))), HttpTransportError);
}

// The addresses, the CA file and the plain-HTTP permissions come from
// cSr.dat: when it exists but cannot be read, a request with a login, key or
// token is refused before anything is sent (it would otherwise go to the
// built-in addresses); one without goes on with the defaults.
TEST(HttpClient, AnUnreadableSettingsFileStopsRequestsThatCarryCredentials)
{
    FakePeer peer;
    peer.on(QStringLiteral("GET"), QStringLiteral("/ping"), FakeReply::text(200, "pong"));
    enum class File { Missing, Readable, OverTheCap, AFolder };
    struct Case {
        const char* name;
        File file;
        bool credential;
        bool refused;
    } cases[] = {
        {"no settings file", File::Missing, true, false},
        {"a readable file", File::Readable, true, false},
        {"a file over the size cap", File::OverTheCap, true, true},
        {"a folder in the file's place", File::AFolder, true, true},
        {"over the cap, nothing secret", File::OverTheCap, false, false},
        {"a folder, nothing secret", File::AFolder, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each round, so the cSr.dat of one case cannot reach the next. The peer is
        // shared, which is why its record is cleared below before the empty list is checked.
        test::TestHome home;
        const QString settings = home.file(QStringLiteral("cSr.dat"));
        switch (c.file) {
        case File::Missing:
            break;
        case File::Readable:
            home.write(QStringLiteral("cSr.dat"), QStringLiteral("[Network]\nTimeout=30\n"));
            break;
        case File::OverTheCap:
            // The section is well formed and the filler sits in a ';' comment line. The filler
            // alone is MaxBytes long, so the lines before it push the file over the cap, and size
            // is the one thing wrong with it.
            home.write(QStringLiteral("cSr.dat"), QStringLiteral("[Network]\nTimeout=30\n;")
                                                      + QString(IniFile::MaxBytes, QLatin1Char('x')));
            break;
        case File::AFolder:
            ASSERT_TRUE(QDir().mkpath(settings));
            break;
        }
        peer.clearRequests();
        HttpRequest r;
        r.url = peer.url(QStringLiteral("/ping"));
        r.service = ServiceKey::MyDataTest;
        if (c.credential) {
            r.headers.set("Ocp-Apim-Subscription-Key", "k3y");
            r.carriesCredential = true;
        }
        if (c.refused) {
            // The text must name the settings file and the size cap. send() is called a second
            // time for the exception type, and only then is the peer's record checked, so it
            // covers both attempts.
            EXPECT_EQ(test::errorOf([&] { HttpClient().send(r); }), IniFile::Unreadable.arg(settings).arg(IniFile::MaxBytes));
            EXPECT_THROW(HttpClient().send(r), UnreadableSettingsError);
            EXPECT_TRUE(peer.requests().isEmpty());
        } else {
            EXPECT_EQ(HttpClient().send(r).body, QByteArray("pong"));
        }
    }
}

TEST(HttpClient, RetryAfterIsReadInEachOfItsForms)
{
    // A fixed moment stands in for the clock, so a date in the header gives an exact wait:
    // 09:00:30 is 30 seconds after 09:00:00, or 30000 ms.
    const QDateTime now(QDate(2024, 5, 10), QTime(9, 0), Qt::UTC);
    // The longest wait handed out: 31622400000 ms, which needs 64 bits, hence LL on the first
    // factor. The twenty-digit value in the table is too large for a qint64 and still has to end
    // up here, not wrap round or count as unreadable.
    const qint64 year = 366LL * 24 * 3600 * 1000;
    struct Case {
        const char* value;
        // No value means the header could not be read, which differs from 0, "try again now". A
        // date already past, 08:59:00, gives 0 and not -60000, while a written "-1" is no valid
        // number of seconds and gives no value.
        std::optional<qint64> ms;
    } cases[] = {
        {"120", 120000},
        {" 7 ", 7000},
        {"0", 0},
        {"Fri, 10 May 2024 09:00:30 GMT", 30000},
        {"Friday, 10-May-24 09:00:30 GMT", 30000},
        {"Fri May 10 09:00:30 2024", 30000},
        {"Fri May  10 09:00:30 2024", 30000},
        {"Fri, 10 May 2024 08:59:00 GMT", 0},
        {"99999999999999999999", year},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"Fri, 32 May 2024 09:00:30 GMT", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetryAfterMs(c.value, now), c.ms) << c.value;
}

// Logins, keys and tokens go over TLS only; this computer, and a service for
// which the administrator allowed plain HTTP, are the exceptions.
TEST(HttpClient, CredentialsNeverTravelInTheClearToAnotherComputer)
{
    test::TestHome home;
    // One service is allowed and one is refused explicitly. The rows below use this to show that a
    // permission counts for its own service: Provider1 may use plain HTTP, and Provider2Login
    // gains nothing from it.
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[PlainHttp]\nProvider1=1\nMyDataTest=0\n"));
    struct Case {
        const char* name;
        QString url;
        QString service;
        // Three ways in which a request can carry a secret: the caller's carriesCredential flag, a
        // basic login, or an Authorization field. One of them is enough to make plain HTTP to
        // another computer a refusal.
        bool flag, basic, bearer;
        bool refused;
    } cases[] = {
        {"key over http", QStringLiteral("http://mydata.example/SendInvoices"), ServiceKey::MyDataTest, true, false, false, true},
        {"key over HTTP in capitals", QStringLiteral("HTTP://mydata.example/x"), ServiceKey::MyDataTest, true, false, false, true},
        {"basic login over http", QStringLiteral("http://10.1.2.3:8080/sendInvoice"), QString(), false, true, false, true},
        {"bearer token over http", QStringLiteral("http://10.1.2.3/api/send"), QString(), false, false, true, true},
        {"key over https", QStringLiteral("https://mydata.example/SendInvoices"), ServiceKey::MyDataTest, true, false, false, false},
        {"no scheme is https", QStringLiteral("mydata.example/SendInvoices"), ServiceKey::MyDataTest, true, false, false, false},
        {"nothing secret over http", QStringLiteral("http://10.1.2.3/version"), QString(), false, false, false, false},
        {"loopback", QStringLiteral("http://127.0.0.1:8080/x"), ServiceKey::MyDataTest, true, true, true, false},
        {"loopback by name", QStringLiteral("http://localhost/x"), QString(), false, true, false, false},
        {"IPv6 loopback", QStringLiteral("http://[::1]:8080/x"), QString(), false, true, false, false},
        {"allowed for the service", QStringLiteral("http://10.1.2.3:8080/sendInvoice"), ServiceKey::Provider1, false, true, false, false},
        {"allowed for another service", QStringLiteral("http://10.1.2.3:8080/x"), ServiceKey::Provider2Login, true, false, false, true},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        r.url = c.url;
        r.service = c.service;
        r.carriesCredential = c.flag;
        if (c.basic)
            r.basicAuth = HttpBasicAuth{QStringLiteral("user"), QStringLiteral("secret")};
        if (c.bearer)
            r.headers.set("Authorization", "Bearer abc");
        EXPECT_EQ(SendsCredentialsInTheClear(r), c.refused) << c.name;
    }

    // Refused before anything is sent: no connection is even tried.
    HttpRequest key;
    key.method = "POST";
    key.url = QStringLiteral("http://10.255.255.1/SendInvoices");
    key.carriesCredential = true;
    key.headers.set("Ocp-Apim-Subscription-Key", "k3y");
    try {
        HttpClient().send(key);
        ADD_FAILURE() << "a key went out over plain HTTP";
    } catch (const HttpTransportError& e) {
        // A connection that was tried would have ended as Connect or Timeout; InvalidAddress shows
        // that the address was judged first.
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::InvalidAddress);
        EXPECT_FALSE(e.requestMayHaveArrived());
        // Error messages can end up on screen or in a log, so the key must not be repeated in
        // them.
        EXPECT_FALSE(e.message().contains(QStringLiteral("k3y")));
    }

    // To this computer it goes.
    FakePeer plain(FakePeer::plainHttp());
    plain.on(QStringLiteral("POST"), QStringLiteral("/SendInvoices"), FakeReply::text(200, "ok"));
    // The same request with its key, only the address changed: the peer is on the loopback, so the
    // secret does not leave this computer.
    key.url = plain.url(QStringLiteral("/SendInvoices"));
    EXPECT_EQ(HttpClient().send(key).body, QByteArray("ok"));
}

// A reply is read up to the request's limit; a longer one ends the call as an
// exchange that may have reached the peer.
TEST(HttpClient, AReplyAboveItsLimitIsNotRead)
{
    FakePeer peer;
    peer.on(QStringLiteral("GET"), QStringLiteral("/big"), FakeReply::text(200, QByteArray(2 * 1024 * 1024, 'x')));
    HttpRequest r;
    r.url = peer.url(QStringLiteral("/big"));
    // The reply is 2 MiB and the limit 1 MiB, so the call has to end part of the way through. By
    // then the peer had the request and was answering, hence requestMayHaveArrived() is true.
    r.maxReplyBytes = 1024 * 1024;
    try {
        HttpClient().send(r);
        ADD_FAILURE() << "a reply above the limit was read";
    } catch (const HttpTransportError& e) {
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::Receive);
        EXPECT_TRUE(e.requestMayHaveArrived());
    }
    // With the limit raised to 3 MiB the same reply arrives whole, which shows that the limit and
    // not the size as such ended the first call.
    r.maxReplyBytes = 3 * 1024 * 1024;
    EXPECT_EQ(HttpClient().send(r).body.size(), 2 * 1024 * 1024);
    EXPECT_EQ(HttpRequest().maxReplyBytes, HttpRequest::DefaultMaxReplyBytes);
}

// Four sources are tried in falling rank: an override in force, cSr.dat, the address the caller
// passes, and the built-in one. The steps climb that ladder and then come down again as the scopes
// close.
TEST(ServiceEndpoints, AnAddressIsFoundInOnePlaceInOrder)
{
    test::TestHome home;
    const QString key = ServiceKey::MyDataTest;
    EXPECT_EQ(ServiceEndpoints::url(key), QStringLiteral("https://mydataapidev.aade.gr"));
    EXPECT_EQ(ServiceEndpoints::url(key, QStringLiteral("https://configured")), QStringLiteral("https://configured"));

    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[ENDPOINTS]\nmydatatest=https://from-file\n"));
    EXPECT_EQ(ServiceEndpoints::url(key, QStringLiteral("https://configured")), QStringLiteral("https://from-file"));
    {
        ScopedEndpoint scoped(key, QStringLiteral("https://override"));
        EXPECT_EQ(ServiceEndpoints::url(key, QStringLiteral("https://configured")), QStringLiteral("https://override"));
        {
            FakePeer peer;
            // serve() sets an override inside the one already in force. When the peer is destroyed
            // the outer override must return, not the file's address, so overrides have to be
            // undone in reverse order of their making.
            peer.serve(key, QStringLiteral("/base"));
            EXPECT_EQ(ServiceEndpoints::url(key), peer.url(QStringLiteral("/base")));
        }
        EXPECT_EQ(ServiceEndpoints::url(key), QStringLiteral("https://override"));
    }
    EXPECT_EQ(ServiceEndpoints::url(key), QStringLiteral("https://from-file"));

    // This service has no built-in address. url() reports that as an empty string, which the
    // caller must check, while require() throws with the name of the service.
    EXPECT_TRUE(ServiceEndpoints::url(ServiceKey::UpdateServer).isEmpty());
    try {
        ServiceEndpoints::require(ServiceKey::UpdateServer);
        FAIL() << "a service without address must be refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Δεν έχει οριστεί η διεύθυνση της υπηρεσίας UpdateServer."));
    }
}

// User, password, path and query are left out, so a token in an address cannot get into a message
// through this name. A missing port is filled in from the scheme, 443 for https, and an address
// without a scheme counts as https.
TEST_F(HttpClientTest, PeerNameShowsOnlyHostAndPort)
{
    EXPECT_EQ(HttpPeerName(QStringLiteral("https://user:pw@api.example.gr/path?token=abc")),
              QStringLiteral("api.example.gr:443"));
    EXPECT_EQ(HttpPeerName(QStringLiteral("http://127.0.0.1:8080/x")), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(HttpPeerName(QStringLiteral("login.example.gr")), QStringLiteral("login.example.gr:443"));
}

// Outside JSON is read only as deep as MaxReplyJsonNesting: brackets inside
// strings (escaped quotes too) do not count; a deeper text is no JSON to the
// program, whichever reader takes it.
TEST(ReplyJson, ATextNestedDeeperThanTheLimitIsNotRead)
{
    const int limit = MaxReplyJsonNesting;
    // Builds a text of exactly the given depth: nested(3, "1") is [[[1]]]. objects() below does
    // the same with {"a":...}, so both kinds of bracket are tried at the limit and one past it.
    auto nested = [](int depth, const QByteArray& inner = {}) {
        return QByteArray("[").repeated(depth) + inner + QByteArray("]").repeated(depth);
    };
    auto objects = [](int depth) {
        return QByteArray("{\"a\":").repeated(depth) + "1" + QByteArray("}").repeated(depth);
    };
    // Holds twice as many opening brackets as the limit and no closing ones. Inside a string they
    // must count as nothing; a counter that ignored strings would refuse the text.
    const QByteArray brackets = QByteArray("[{").repeated(limit);
    struct Case {
        const char* name;
        QByteArray text;
        bool read;
    } cases[] = {
        {"flat", "{\"a\":[1,2,{\"b\":null}]}", true},
        {"arrays at the limit", nested(limit, "1"), true},
        {"arrays past it", nested(limit + 1, "1"), false},
        {"objects at the limit", objects(limit), true},
        {"objects past it", objects(limit + 1), false},
        {"brackets in a string", "{\"a\":\"" + brackets + "\"}", true},
        {"brackets after an escaped quote", "{\"a\":\"\\\"" + brackets + "\\\\\"}", true},
        {"side by side, never deep", "[" + QByteArray("[[1]],").repeated(1000) + "1]", true},
        {"half a million deep", nested(500000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonNestsDeeperThan(c.text, limit), !c.read);
        // ParseReplyJson reports a refused text as a discarded value and does not throw; callers
        // have to test is_discarded(). The methods of HttpResponse below turn the same refusal
        // into an Error.
        EXPECT_EQ(ParseReplyJson<nlohmann::json>(c.text).is_discarded(), !c.read);
        EXPECT_EQ(ParseReplyJson<nlohmann::ordered_json>(c.text).is_discarded(), !c.read);
        HttpResponse reply;
        reply.body = c.text;
        if (c.read)
            EXPECT_NO_THROW(reply.json());
        else
            EXPECT_THROW(reply.orderedJson(), Error);
    }
}
