/*
 * Carries a request and its answer over one blocking socket. The caller opens the link, may drop
 * stale bytes, sends, then receives; receive polls the socket and asks WholeJsonLength whether the
 * bytes gathered so far complete their first JSON value. Only the socket lives on between calls:
 * the gathered answer is local to receive.
 */
#include "payments/PosTcpLink.h"

#include "shell/core/Clock.h"
#include "shell/core/Errors.h"

namespace qv {

PosTcpLink::PosTcpLink(QString host, quint16 port, int connectTimeoutMs)
    : m_host(std::move(host)), m_port(port), m_connectTimeoutMs(connectTimeoutMs)
{
}

void PosTcpLink::open()
{
    // Drops any earlier connection at once, so that connecting starts from an idle socket.
    m_socket.abort();
    m_socket.connectToHost(m_host, m_port);
    if (m_socket.waitForConnected(m_connectTimeoutMs)) {
        // One small request, then its answer: the request goes out whole at
        // once, not held back until the terminal acknowledges what went before.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return;
    }
    // Read before abort, because closing a socket can reset its error text.
    const QString reason = m_socket.errorString();
    m_socket.abort();
    throw Error(CannotConnect.arg(QStringLiteral("%1:%2").arg(m_host).arg(m_port), reason));
}

bool PosTcpLink::isOpen()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.waitForReadyRead(0); // a close by the terminal shows only when the socket is read
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void PosTcpLink::send(const QByteArray& message)
{
    qsizetype written = 0;
    // write may accept only part of the data, so each round goes on from the first byte not yet
    // taken.
    while (written < message.size()) {
        const qint64 n = m_socket.write(message.constData() + written, message.size() - written);
        if (n < 0)
            throw Error(SendFailed.arg(m_socket.errorString()));
        written += n;
    }
    // write only fills the socket's buffer; this loop waits until it has drained. The timeout
    // bounds each wait, not the whole send.
    while (m_socket.bytesToWrite() > 0)
        if (!m_socket.waitForBytesWritten(m_connectTimeoutMs))
            throw Error(SendFailed.arg(m_socket.errorString()));
}

QByteArray PosTcpLink::takeArrived()
{
    m_socket.waitForReadyRead(0);
    return m_socket.readAll();
}

void PosTcpLink::discardPending() { takeArrived(); }

std::optional<QByteArray> PosTcpLink::receive(int limitMs)
{
    Clock& clock = Clock::current();
    const QDateTime start = clock.now();
    QByteArray answer;
    for (;;) {
        answer += takeArrived();
        // Checked before the JSON test, so a complete value above 65536 bytes is refused too.
        if (answer.size() > MaxAnswerBytes)
            throw Error(TooLong);
        if (!answer.isEmpty()) {
            const qsizetype whole = WholeJsonLength(answer);
            if (whole > 0)
                return answer.left(whole);
            if (whole < 0)
                return answer; // not JSON: taken as it is
        }
        // Looked at only after the arrived bytes were taken, so an answer followed at once by a
        // close is still returned.
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            if (answer.isEmpty())
                throw Error(Closed);
            return answer; // cut short by the close
        }
        // Tested after a look at the socket, so even a limit of 0 looks once. With a limit of 120
        // the looks fall at about 0, 50, 100 and 150 ms, and the last one ends the wait.
        if (start.msecsTo(clock.now()) >= limitMs)
            return answer.isEmpty() ? std::nullopt : std::optional<QByteArray>(answer);
        clock.sleepMs(PollMs);
    }
}

qsizetype PosTcpLink::WholeJsonLength(const QByteArray& data)
{
    qsizetype i = 0;
    while (i < data.size() && QChar::isSpace(uchar(data[i])))
        ++i;
    if (i == data.size())
        return 0;
    if (data[i] != '{' && data[i] != '[')
        return -1;
    // Brackets inside strings must not count. In {"a":"}"} the first brace makes depth 1, the
    // quoted one is skipped, and the last brings depth to 0 at index 8, so the length is 9.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return 0;
}

} // namespace qv
