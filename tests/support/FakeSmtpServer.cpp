/*
 * Runs a small SMTP server on the loopback interface, on one background thread that finishes each
 * client's dialogue before it accepts the next. Bytes from the socket gather in a Connection's
 * buffer, leave it as lines, and drive the command loop in serve(), which keeps the messages it
 * accepts. The test's thread and the server's thread share the refusal lists, the message reply
 * and the records under one mutex. The options, the TLS context and the listening socket are set
 * before the thread starts and released only after it is joined.
 */
#include "tests/support/FakeSmtpServer.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qv::test {

namespace {

int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// One client connection, plain or after the TLS handshake.
class Connection {
public:
    Connection(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}
    ~Connection()
    {
        // SSL_shutdown() still writes to the socket, so the descriptor is closed last.
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        ::close(m_fd);
    }

    bool startTls(SSL_CTX* ctx)
    {
        m_ssl = SSL_new(ctx);
        SSL_set_fd(m_ssl, m_fd);
        if (SSL_accept(m_ssl) != 1) {
            // Clearing the pointer keeps tls() false and stops the destructor from freeing the
            // session twice.
            SSL_free(m_ssl);
            m_ssl = nullptr;
            return false;
        }
        // Anything the client sent in plain text ahead of the handshake is dropped, so it cannot
        // be taken for a command that came over TLS.
        m_buffer.clear();
        return true;
    }
    bool tls() const { return m_ssl != nullptr; }

    bool write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        // One call may take only part of the bytes, so the loop goes on from where the last one
        // stopped.
        while (done < bytes.size()) {
            const int n = m_ssl ? SSL_write(m_ssl, bytes.constData() + done, int(bytes.size() - done))
                                : int(::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    bool reply(const QByteArray& line) { return write(line + "\r\n"); }

    // One line without its CR LF; nothing when the peer went or the server stops.
    std::optional<QByteArray> readLine()
    {
        for (;;) {
            // One read may bring several lines or half of one. With "NOOP\r\nQU" buffered, this
            // returns "NOOP" and leaves "QU" until fill() brings the rest.
            const qsizetype eol = m_buffer.indexOf("\r\n");
            if (eol >= 0) {
                QByteArray line = m_buffer.left(eol);
                m_buffer.remove(0, eol + 2);
                return line;
            }
            if (!fill())
                return std::nullopt;
        }
    }

private:
    bool fill()
    {
        char chunk[8192];
        for (;;) {
            // The wait is cut into slices of 100 ms so that a silent client cannot keep the thread
            // from noticing the stop.
            if (m_stopping)
                return false;
            // Bytes that OpenSSL has already decrypted no longer show on the socket, so poll()
            // could wait for data that is already here.
            if (!m_ssl || SSL_pending(m_ssl) == 0) {
                pollfd p{m_fd, POLLIN, 0};
                const int ready = ::poll(&p, 1, 100);
                if (ready == 0)
                    continue;
                if (ready < 0)
                    return false;
            }
            const int n = m_ssl ? SSL_read(m_ssl, chunk, sizeof chunk) : int(::recv(m_fd, chunk, sizeof chunk, 0));
            if (n <= 0)
                return false;
            m_buffer.append(chunk, n);
            return true;
        }
    }

    int m_fd;
    // Refers to the flag in Impl, which must outlive the connection.
    const std::atomic<bool>& m_stopping;
    SSL* m_ssl = nullptr;
    QByteArray m_buffer;
};

QByteArray addressIn(const QByteArray& argument)
{
    QByteArray a = argument.trimmed();
    const qsizetype open = a.indexOf('<');
    const qsizetype close = a.indexOf('>', open + 1);
    if (open >= 0 && close > open)
        a = a.mid(open + 1, close - open - 1);
    return a;
}

} // namespace

struct FakeSmtpServer::Impl {
    Options options;
    int listenFd = -1;
    int port = 0;
    // Atomic because the destructor sets it while the server's thread reads it without the mutex.
    std::atomic<bool> stopping{false};
    std::thread thread;
    SSL_CTX* ctx = nullptr;

    // Guards the members below it; mutable so that the const getters can lock it.
    mutable QMutex mutex;
    QSet<QString> refusedSenders;
    QSet<QString> refusedRecipients;
    // The first character also decides the message's fate: serve() stores it only when the reply
    // starts with '2'.
    QByteArray messageReply = "250 2.0.0 Ok: queued";
    QList<Message> messages;
    QStringList commands;
    int connections = 0;

    void run()
    {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            // The timeout brings the loop back to check the stop flag even when no client comes.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            {
                QMutexLocker lock(&mutex);
                // Counted before any handshake, so a client that fails at TLS is included.
                ++connections;
            }
            Connection c(fd, stopping);
            serve(c);
        }
    }

    void record(const QByteArray& line)
    {
        QMutexLocker lock(&mutex);
        commands << QString::fromUtf8(line);
    }

    // The login's lines after the mechanism name are never recorded.
    bool authenticate(Connection& c, const QByteArray& argument, QString& authUser)
    {
        // False means that the client went or the server stops, and ends the session. A refused
        // login returns true, so the client may try again on the same connection.
        const QList<QByteArray> words = argument.trimmed().split(' ');
        const QByteArray mechanism = words.value(0).toUpper();
        QByteArray user, password;
        if (mechanism == "PLAIN") {
            // The response may stand on the AUTH line itself; otherwise an empty 334 prompt asks
            // for it.
            QByteArray response = words.value(1);
            if (response.isEmpty()) {
                c.reply("334 ");
                const auto line = c.readLine();
                if (!line)
                    return false;
                response = *line;
            }
            // PLAIN packs three fields parted by NUL bytes: "\0user\0password" splits into an
            // empty first field, which is ignored, then the name and the password.
            const QList<QByteArray> fields = QByteArray::fromBase64(response).split('\0');
            if (fields.size() == 3) {
                user = fields[1];
                password = fields[2];
            }
        } else if (mechanism == "LOGIN") {
            // LOGIN sends name and password as separate base64 lines. A name already given on the
            // AUTH line skips the first prompt.
            QByteArray first = words.value(1);
            if (first.isEmpty()) {
                c.reply("334 VXNlcm5hbWU6");
                const auto line = c.readLine();
                if (!line)
                    return false;
                first = *line;
            }
            user = QByteArray::fromBase64(first);
            c.reply("334 UGFzc3dvcmQ6");
            const auto line = c.readLine();
            if (!line)
                return false;
            password = QByteArray::fromBase64(*line);
        } else {
            c.reply("504 5.5.4 Unrecognized authentication type");
            return true;
        }
        if (QString::fromUtf8(user) == options.user && QString::fromUtf8(password) == options.password) {
            authUser = options.user;
            c.reply("235 2.7.0 Authentication successful");
        } else {
            c.reply("535 5.7.8 Authentication credentials invalid");
        }
        return true;
    }

    void serve(Connection& c)
    {
        // With implicit TLS the handshake comes before the greeting, which is then already
        // encrypted.
        if (options.security == Security::ImplicitTls && !c.startTls(ctx))
            return;
        c.reply("220 fake.example.test ESMTP ready");
        QString authUser;
        Message current;
        bool inMail = false;
        while (auto line = c.readLine()) {
            const qsizetype space = line->indexOf(' ');
            const QByteArray verb = (space < 0 ? *line : line->left(space)).toUpper();
            const QByteArray argument = space < 0 ? QByteArray() : line->mid(space + 1);
            // For AUTH only the mechanism is kept, since a PLAIN response on the same line carries
            // the password.
            record(verb == "AUTH" ? "AUTH " + argument.trimmed().split(' ').value(0) : *line);

            if (verb == "EHLO") {
                c.write("250-fake.example.test\r\n");
                // STARTTLS disappears from the list once the connection is encrypted. The hyphen
                // after 250 marks lines that more will follow; the last has a space.
                if (options.security == Security::StartTls && !c.tls())
                    c.write("250-STARTTLS\r\n");
                c.write("250-AUTH PLAIN LOGIN\r\n250-8BITMIME\r\n250 SIZE 20971520\r\n");
            } else if (verb == "HELO") {
                c.reply("250 fake.example.test");
            } else if (verb == "STARTTLS") {
                if (options.security != Security::StartTls || c.tls()) {
                    c.reply("502 5.5.1 Not offered");
                    continue;
                }
                // This reply must go out in plain text, because the client starts its handshake
                // only after reading it.
                c.reply("220 2.0.0 Ready to start TLS");
                if (!c.startTls(ctx))
                    return;
                // The session starts afresh under TLS: an earlier login or open MAIL no longer
                // counts.
                authUser.clear();
                inMail = false;
            } else if (verb == "AUTH") {
                if (!authenticate(c, argument, authUser))
                    return;
            } else if (verb == "MAIL") {
                if (options.requireAuth && authUser.isEmpty()) {
                    c.reply("530 5.7.0 Authentication required");
                    continue;
                }
                // Takes what follows the colon. Without one, indexOf() gives -1 and the whole
                // argument is used.
                const QString from = QString::fromUtf8(addressIn(argument.mid(argument.indexOf(':') + 1)));
                bool refused;
                {
                    // The lock covers just the lookup, so a slow client cannot block the test's
                    // thread during the reply.
                    QMutexLocker lock(&mutex);
                    refused = refusedSenders.contains(from.toLower());
                }
                if (refused) {
                    // A refused sender also ends a transaction opened by an earlier MAIL, so a
                    // following RCPT gets 503.
                    inMail = false;
                    c.reply("550 5.7.1 <" + from.toUtf8() + ">: Sender address rejected");
                    continue;
                }
                // A second MAIL starts over and drops the recipients gathered so far.
                current = Message();
                current.from = from;
                current.overTls = c.tls();
                current.authUser = authUser;
                inMail = true;
                c.reply("250 2.1.0 Ok");
            } else if (verb == "RCPT") {
                if (!inMail) {
                    c.reply("503 5.5.1 Need MAIL first");
                    continue;
                }
                const QString to = QString::fromUtf8(addressIn(argument.mid(argument.indexOf(':') + 1)));
                bool refused;
                {
                    QMutexLocker lock(&mutex);
                    refused = refusedRecipients.contains(to.toLower());
                }
                // A refused recipient leaves the transaction open; the message can still go to
                // those accepted.
                if (refused) {
                    c.reply("550 5.1.1 <" + to.toUtf8() + ">: Recipient address rejected");
                } else {
                    current.recipients << to;
                    c.reply("250 2.1.5 Ok");
                }
            } else if (verb == "DATA") {
                if (!inMail || current.recipients.isEmpty()) {
                    c.reply("554 5.5.1 No valid recipients");
                    continue;
                }
                c.reply("354 End data with <CR><LF>.<CR><LF>");
                QByteArray data;
                for (;;) {
                    auto body = c.readLine();
                    if (!body)
                        return;
                    if (*body == ".")
                        break;
                    // Clients double a leading dot so that it cannot be taken for the end: "..x"
                    // on the wire is stored as ".x".
                    if (body->startsWith('.'))
                        body->remove(0, 1);
                    data += *body + "\r\n";
                }
                current.data = data;
                // Whatever the reply, the next message needs its own MAIL.
                inMail = false;
                QByteArray answer;
                {
                    // Stored before the reply is sent, so a client that has read the 250 finds its
                    // message in messages().
                    QMutexLocker lock(&mutex);
                    answer = messageReply;
                    if (answer.startsWith('2'))
                        messages << current;
                }
                c.reply(answer);
            } else if (verb == "RSET") {
                // Only the transaction ends; the login stays valid.
                inMail = false;
                c.reply("250 2.0.0 Ok");
            } else if (verb == "NOOP") {
                c.reply("250 2.0.0 Ok");
            } else if (verb == "QUIT") {
                c.reply("221 2.0.0 Bye");
                return;
            } else {
                c.reply("502 5.5.2 Command not recognized");
            }
        }
    }
};

FakeSmtpServer::FakeSmtpServer() : FakeSmtpServer(Options()) {}

FakeSmtpServer::FakeSmtpServer(Options options) : d(std::make_unique<Impl>())
{
    // SSL_write() has no counterpart to MSG_NOSIGNAL, so writing to a client that has gone would
    // otherwise end the process. This holds for the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    d->options = std::move(options);
    const TestCa& ca = TestCa::trusted();
    ca.installAsExtraCa();
    const TlsIdentity id = d->options.identity.value_or(ca.server());
    d->ctx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(d->ctx, QFile::encodeName(id.certFile).constData()) != 1
        || SSL_CTX_use_PrivateKey_file(d->ctx, QFile::encodeName(id.keyFile).constData(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("FakeSmtpServer: the test certificate cannot be loaded");
    SSL_CTX_set_min_proto_version(d->ctx, TLS1_2_VERSION);
    d->listenFd = listenOnLoopback(d->port);
    // Started last, because run() uses the socket, the context and the options at once.
    d->thread = std::thread([this] { d->run(); });
}

FakeSmtpServer::~FakeSmtpServer()
{
    // The thread must be joined before its socket and context are released.
    d->stopping = true;
    if (d->thread.joinable())
        d->thread.join();
    ::close(d->listenFd);
    SSL_CTX_free(d->ctx);
}

int FakeSmtpServer::port() const { return d->port; }

void FakeSmtpServer::refuseSender(const QString& address)
{
    QMutexLocker lock(&d->mutex);
    // Stored in lower case because serve() looks addresses up that way, so case does not matter.
    d->refusedSenders.insert(address.toLower());
}

void FakeSmtpServer::refuseRecipient(const QString& address)
{
    QMutexLocker lock(&d->mutex);
    d->refusedRecipients.insert(address.toLower());
}

void FakeSmtpServer::refuseMessage(const QByteArray& reply)
{
    QMutexLocker lock(&d->mutex);
    d->messageReply = reply;
}

QList<FakeSmtpServer::Message> FakeSmtpServer::messages() const
{
    QMutexLocker lock(&d->mutex);
    return d->messages;
}

QStringList FakeSmtpServer::commands() const
{
    QMutexLocker lock(&d->mutex);
    return d->commands;
}

int FakeSmtpServer::connections() const
{
    QMutexLocker lock(&d->mutex);
    return d->connections;
}

int UnusedLocalPort()
{
    int port = 0;
    // Listening makes the kernel choose a free port; closing the socket leaves it without a
    // listener.
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

} // namespace qv::test
