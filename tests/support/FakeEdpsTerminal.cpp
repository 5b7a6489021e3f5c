/*
 * Runs a small non-blocking TCP server by polling, with no thread or lock of its own. Each serve()
 * accepts connections, gathers bytes until they form one JSON message, lets handle() queue the
 * answer's pieces on that connection, and sends from the queue. Pairing requests are answered by
 * the mode set at construction, anything else by the next scripted Answer. Served hooks serve() to
 * the test clock's sleeps, so the terminal moves on only while the code under test waits.
 */
#include "tests/support/FakeEdpsTerminal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

using json = nlohmann::ordered_json;

namespace {

QByteArray Compact(const json& value) { return QByteArray::fromStdString(value.dump()); }

// Keeps the other descriptor flags. serve() shares the test's thread, so a blocking accept or recv
// would hang the test.
void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// A piece goes out at once, not held back until the driver acknowledges the
// one before it (the driver's acknowledgement may wait 40 real milliseconds,
// while a driver on the test's clock looks thousands of times in them).
void NoDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Waits until the driver's end has acknowledged every byte sent, so what was
// sent at one look of the driver is there at its next one, however loaded the
// machine. A generous guard only: on loopback this is a matter of microseconds.
void WaitDelivered(int fd)
{
    // SIOCOUTQ reports the bytes not yet acknowledged. The wait is real time, not the test
    // clock's: 60000 looks of 1 ms each give up after a minute at the earliest, and a failing
    // ioctl ends it at once.
    for (int looks = 0; looks < 60000; ++looks) {
        int unacknowledged = 0;
        if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0)
            return;
        ::usleep(1000);
    }
}

// The message at the start of data when it is one whole JSON value.
std::optional<json> WholeMessage(const QByteArray& data)
{
    // Half a message fails to parse and gives nullopt, which tells serve() to keep collecting. Two
    // messages run together fail as well, so a driver has to wait for one answer before it sends
    // the next request on a connection.
    json parsed = json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

} // namespace

FakeEdpsTerminal::FakeEdpsTerminal(Pairing pairing) : m_pairing(pairing)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so several terminals can run side by side;
    // getsockname() below reads back the one chosen, for address().
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("fake EDPS terminal: no socket to listen on");
    NonBlocking(m_listener);
    m_port = ntohs(address.sin_port);
}

FakeEdpsTerminal::~FakeEdpsTerminal() { stopListening(); }

QString FakeEdpsTerminal::address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

void FakeEdpsTerminal::next(Answer answer) { m_script.enqueue(answer); }

// Parses the stored bytes anew on each call. The throwing parse is fine because serve() stores
// only what WholeMessage() accepted.
QList<json> FakeEdpsTerminal::requests() const
{
    QList<json> out;
    for (const QByteArray& message : m_received)
        out << json::parse(message.toStdString());
    return out;
}

// Can be called again, as the destructor does after a test's own call: the list is empty and the
// descriptor is -1 by then, so nothing is closed twice. The -1 also stops serve() from accepting.
void FakeEdpsTerminal::stopListening()
{
    for (Connection& c : m_open)
        closeConnection(c);
    m_open.clear();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void FakeEdpsTerminal::closeConnection(Connection& c)
{
    if (c.fd >= 0)
        ::close(c.fd);
    // Marks the entry as dead; serve() skips it from here on and removes it after its loop.
    c.fd = -1;
}

void FakeEdpsTerminal::serve()
{
    for (int fd; m_listener >= 0 && (fd = ::accept(m_listener, nullptr, nullptr)) >= 0;) {
        // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, so it is set
        // again for each connection.
        NonBlocking(fd);
        NoDelay(fd);
        Connection c;
        c.fd = fd;
        m_open << c;
        ++m_connections;
    }
    for (Connection& c : m_open) {
        char buffer[4096];
        // Reads until the socket is drained (n < 0) or the driver has closed its side (n == 0).
        // The second case does not close our end, so queued pieces are still tried.
        for (ssize_t n; c.fd >= 0 && (n = ::recv(c.fd, buffer, sizeof buffer, 0)) != 0;) {
            if (n < 0)
                break; // nothing more for now
            c.in.append(buffer, n);
        }
        if (!c.in.isEmpty() && WholeMessage(c.in)) {
            const QByteArray message = c.in;
            // Emptied before handling so the next request starts from a clean buffer. The answer
            // queued by handle() can go out further down in this same call.
            c.in.clear();
            m_received << message;
            handle(c, message);
        }
        if (c.fd >= 0 && !c.out.isEmpty()) {
            QByteArray& piece = c.out.head();
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
            // SIGPIPE that would kill the test process. After a partial send the rest stays at the
            // head of the queue for the next serve().
            const ssize_t sent = ::send(c.fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
            if (sent > 0) {
                piece.remove(0, sent);
                WaitDelivered(c.fd);
            }
            if (piece.isEmpty())
                c.out.dequeue();
        }
        // Tested after sending, so an answer goes out completely before the close. With nothing
        // queued, as for Answer::Close, the connection closes in the same serve() that read the
        // request.
        if (c.out.isEmpty() && c.closeWhenSent)
            closeConnection(c);
    }
    // Left until the loop is over, because removing entries inside it would invalidate the
    // references it works on.
    m_open.removeIf([](const Connection& c) { return c.fd < 0; });
}

// Only queues pieces and sets closeWhenSent; the sending is left to serve(). A pairing request
// returns early and takes nothing from the script, so next() counts transaction requests alone.
void FakeEdpsTerminal::handle(Connection& c, const QByteArray& message)
{
    const json request = json::parse(message.toStdString());
    if (request.value("msgType", "") == "PairingRequest") {
        switch (m_pairing) {
        case Pairing::Tid:
            c.out.enqueue(Compact({{"msgType", "PairingResponse"}, {"tid", TerminalId}}));
            break;
        case Pairing::Eid:
            c.out.enqueue(Compact({{"msgType", "PairingResponse"}, {"eid", TerminalId}, {"tid", "EDPS-T9"}}));
            break;
        case Pairing::Other:
            c.out.enqueue(Compact({{"msgType", "PairingResponse"}, {"tid", "EDPS-T9"}}));
            break;
        case Pairing::Silent:
            break;
        case Pairing::NotJson:
            c.out.enqueue("PAIRING DENIED");
            break;
        case Pairing::Nameless:
            c.out.enqueue(Compact({{"msgType", "PairingResponse"}}));
            break;
        }
        // Queued as a piece of its own, so it follows the pairing answer one serve() later, and it
        // is sent even when the pairing itself is Silent.
        if (m_chatter)
            c.out.enqueue(Compact({{"msgType", "Heartbeat"}}));
        c.closeWhenSent = m_dropAfterPairing;
        return;
    }
    const Answer answer = m_script.isEmpty() ? Answer::Approve : m_script.dequeue();
    // Echoes the request's ecrRefNo so the driver can match the answer to its request. Only code
    // "00" carries the authorisation and transaction ids.
    auto outcome = [&](const char* rc) {
        json txn = {{"rc", rc}};
        if (QByteArray(rc) == "00") {
            txn["authId"] = AuthId;
            txn["transactionId"] = TransactionId;
        }
        return Compact({{"msgType", "TransactionResponse"}, {"ecrRefNo", request.value("ecrRefNo", "")}, {"txn", txn}});
    };
    switch (answer) {
    case Answer::Approve:
        c.out.enqueue(outcome("00"));
        break;
    case Answer::NotEntered:
        c.out.enqueue(outcome("C1"));
        break;
    case Answer::Declined:
        c.out.enqueue(outcome("C2"));
        break;
    case Answer::Expired:
        c.out.enqueue(outcome("C3"));
        break;
    case Answer::Busy:
        c.out.enqueue(outcome("BZ"));
        break;
    case Answer::OtherCode:
        c.out.enqueue(outcome("05"));
        break;
    case Answer::Split: {
        const QByteArray whole = outcome("00");
        // The last piece takes the remainder: 100 bytes give a third of 33 and pieces of 33, 33
        // and 34. None of the first two completes the JSON, so the driver has to join them.
        const qsizetype third = whole.size() / 3;
        c.out.enqueue(whole.left(third));
        c.out.enqueue(whole.mid(third, third));
        c.out.enqueue(whole.mid(2 * third));
        break;
    }
    case Answer::Silent:
        break;
    case Answer::NotJson:
        c.out.enqueue("ERROR 17 TERMINAL LOCKED");
        break;
    case Answer::WithoutTxn:
        c.out.enqueue(Compact({{"msgType", "TransactionResponse"}, {"status", "unknown"}}));
        break;
    case Answer::Oversized:
        // 70 * 1024 is 71680 filler bytes, and neither the string nor the object is closed, so the
        // text never parses however long the driver reads.
        c.out.enqueue("{\"msgType\": \"TransactionResponse\", \"pad\": \"" + QByteArray(70 * 1024, 'x'));
        break;
    case Answer::Close:
        c.closeWhenSent = true;
        break;
    }
}

// The hook holds a reference to the terminal, and the destructor uses the clock to remove it, so
// both must outlive this object.
FakeEdpsTerminal::Served::Served(FakeClock& clock, FakeEdpsTerminal& terminal) : m_clock(clock)
{
    m_clock.setOnSleep([&terminal](int) { terminal.serve(); });
}

FakeEdpsTerminal::Served::~Served() { m_clock.setOnSleep({}); }

} // namespace qv::test
